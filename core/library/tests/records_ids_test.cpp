/*
 * Checks the identifier and time helpers. Fresh ids must be distinct version 4 UUIDs. Times must
 * convert to and from UTC text with milliseconds, and each text must parse back to the same
 * millisecond count.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/library/ids.hpp"
#include "records_support.hpp"

namespace vandrel::library {
namespace {

TEST(Ids, NewIdsAreDistinctVersion4Uuids) {
  std::set<std::string> seen;
  // A thousand draws must all match the UUID pattern, and none may repeat.
  for (int i = 0; i < 1000; ++i) {
    const std::string id = new_id();
    ASSERT_TRUE(testing::is_uuid_v4(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Ids, TimesFormatAsUtcWithMilliseconds) {
  struct Case {
    int64_t ms;
    std::string text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1, "1970-01-01T00:00:00.001Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {1781484374123, "2026-06-15T00:46:14.123Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "+010000-01-01T00:00:00.000Z"},
      {-62167219200001, "-000001-12-31T23:59:59.999Z"},
  };
  // Each case is also parsed back, so formatting and parsing must agree. Years beyond four digits
  // take a sign and six digits.
  for (const auto& c : cases) {
    EXPECT_EQ(format_time(from_millis(c.ms)), c.text) << c.ms;
    const auto back = parse_time(c.text);
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_EQ(to_millis(*back), c.ms) << c.text;
  }
  // Below a millisecond is cut off, never rounded up into the next one.
  EXPECT_EQ(format_time(Clock::time_point(std::chrono::microseconds(5999))),
            "1970-01-01T00:00:00.005Z");
  // Cutting goes toward the past, so -4999 µs is -4.999 ms, which floors to -5 ms and gives .995
  // of the second before.
  EXPECT_EQ(format_time(Clock::time_point(std::chrono::microseconds(-4999))),
            "1969-12-31T23:59:59.995Z");
  // 24 is the fixed length of the four-digit-year form with milliseconds and Z: 10 date
  // characters, T, 8 clock characters, 4 for the fraction and 1 for Z.
  EXPECT_EQ(now_text().size(), 24u);
}

TEST(Ids, ParseTimeAcceptsIsoFormsOnly) {
  struct Case {
    const char* text;
    int64_t ms;  // -1: refused
  } cases[] = {
      {"2026-01-02T03:04:05.678Z", 1767323045678},
      {"2026-01-02T03:04:05Z", 1767323045000},
      {"2026-01-02T03:04Z", 1767323040000},
      {"2026-01-02", 1767312000000},
      {"2026-01-02T03:04:05.6Z", 1767323045600},
      {"2026-01-02T03:04:05.678999Z", 1767323045678},
      {"2026-01-02T05:04:05.678+02:00", 1767323045678},
      {"2026-01-02T01:04:05.678-0200", 1767323045678},
      {"2026-01-02T03:04:05.678", 1767323045678},
      {"2026-01-02 03:04:05.678Z", 1767323045678},
      {"2026-01-02T24:00:00Z", 1767398400000},
      {"2026-13-01", -1},
      {"2026-02-29", -1},
      {"2026-01-02T25:00Z", -1},
      {"2026-01-02T24:00:01Z", -1},
      {"2026-01-02T03:60Z", -1},
      {"2026-01-02T03:04:05.Z", -1},
      {"2026-01-02T03:04:05ZZ", -1},
      {"2026-01-02T03:04:05+2", -1},
      {"2026-1-2", -1},
      {"26-01-02", -1},
      {"", -1},
      {"yesterday", -1},
      {"2026-01-02T", -1},
  };
  // Fraction digits past three are cut, and a single digit means tenths. A missing zone means UTC,
  // a space may replace T, and offsets are taken with or without a colon. 24:00:00 alone counts as
  // the next midnight. Impossible months, days, hours or minutes and short fields are refused.
  for (const auto& c : cases) {
    const auto t = parse_time(c.text);
    if (c.ms < 0) {
      EXPECT_FALSE(t.has_value()) << c.text;
    } else {
      ASSERT_TRUE(t.has_value()) << c.text;
      EXPECT_EQ(to_millis(*t), c.ms) << c.text;
    }
  }
}

}  // namespace
}  // namespace vandrel::library
