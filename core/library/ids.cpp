/*
 * Makes random ids and converts between the library's Time values and UTC text in ISO 8601 form.
 * new_id draws its bytes from libsodium, started once through ensure_sodium. format_time writes
 * milliseconds and a trailing Z; parse_time also accepts a date alone, a space separator, missing
 * seconds, any fraction length and numeric offsets.
 */
#include "core/library/ids.hpp"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace vandrel::library {

namespace {

// The static's initializer runs once even across threads; if sodium_init fails, the exception
// leaves it uninitialized, so a later call tries again.
void ensure_sodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) throw std::runtime_error("Could not start the random number source");
    return true;
  }();
  (void)ready;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly n digits at text[pos], advancing pos.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t n) {
  // On failure pos is left where it was; on success it moves past the field, e.g. "2025-03" with n
  // 4 gives 2025 and pos 4.
  if (pos + n > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[pos + i];
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return value;
}

bool take(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

std::string new_id() {
  ensure_sodium();
  std::array<unsigned char, 16> b;
  randombytes_buf(b.data(), b.size());
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of 36 characters that the
    // reserve expects.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
  return out;
}

// The count of Time's duration since the epoch; from_millis goes back from a count of
// milliseconds.
int64_t to_millis(Time t) { return t.time_since_epoch().count(); }

Time from_millis(int64_t ms) { return Time(std::chrono::milliseconds(ms)); }

std::string format_time(Time t) {
  using namespace std::chrono;
  const auto ms = t;
  // floor rather than truncation keeps the time of day non-negative before the epoch: one
  // millisecond before it formats as 1969-12-31T23:59:59.999Z.
  const auto day = floor<days>(ms);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{ms - day};
  const int year = static_cast<int>(ymd.year());
  char buf[64];
  // Years 0 to 9999 use four digits; others get an explicit sign and six digits, so year -5 prints
  // as "-000005" and 12345 as "+012345".
  const char* year_format = (year >= 0 && year <= 9999) ? "%04d" : (year < 0 ? "-%06d" : "+%06d");
  int n = std::snprintf(buf, sizeof buf, year_format, year < 0 ? -year : year);
  std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n),
                "-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
                static_cast<int>(hms.subseconds().count()));
  return buf;
}

std::string now_text() { return format_time(current_time()); }

std::optional<Time> parse_time(std::string_view text) {
  using namespace std::chrono;
  std::size_t pos = 0;
  int year_sign = 1;
  std::optional<int> year;
  // A leading sign means an expanded year of exactly six digits, the form format_time writes
  // outside 0 to 9999.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    year_sign = text[0] == '-' ? -1 : 1;
    pos = 1;
    year = digits(text, pos, 6);
  } else {
    year = digits(text, pos, 4);
  }
  if (!year || !take(text, pos, '-')) return std::nullopt;
  const auto month = digits(text, pos, 2);
  if (!month || !take(text, pos, '-')) return std::nullopt;
  const auto day = digits(text, pos, 2);
  if (!day) return std::nullopt;
  const year_month_day ymd{std::chrono::year(year_sign * *year),
                           std::chrono::month(static_cast<unsigned>(*month)),
                           std::chrono::day(static_cast<unsigned>(*day))};
  // Impossible dates such as February 30 are rejected before any arithmetic.
  if (!ymd.ok()) return std::nullopt;
  int64_t ms = static_cast<int64_t>(sys_days(ymd).time_since_epoch().count()) * 86'400'000;
  // A date alone is midnight UTC.
  if (pos == text.size()) return from_millis(ms);

  // Either 'T' or a space may separate date and time.
  if (!take(text, pos, 'T') && !take(text, pos, ' ')) return std::nullopt;
  const auto hour = digits(text, pos, 2);
  if (!hour || !take(text, pos, ':')) return std::nullopt;
  const auto minute = digits(text, pos, 2);
  if (!minute) return std::nullopt;
  int second = 0, millis = 0;
  // Seconds and the fraction are optional: "10:30" is read as 10:30:00.000.
  if (take(text, pos, ':')) {
    const auto s = digits(text, pos, 2);
    if (!s) return std::nullopt;
    second = *s;
    if (take(text, pos, '.')) {
      const std::size_t start = pos;
      // Any number of fraction digits is read but only the first three count, and shorter
      // fractions are scaled up: ".5" gives 500 ms, ".1234" gives 123 ms.
      while (pos < text.size() && is_digit(text[pos])) {
        if (pos - start < 3) millis = millis * 10 + (text[pos] - '0');
        ++pos;
      }
      if (pos == start) return std::nullopt;
      for (std::size_t n = pos - start; n < 3; ++n) millis *= 10;
    }
  }
  // 24:00:00 is the end of the day; anything else past 23:59:59 is not a time.
  if (*minute > 59 || second > 59 || *hour > 24 ||
      (*hour == 24 && (*minute != 0 || second != 0 || millis != 0)))
    return std::nullopt;
  ms += ((static_cast<int64_t>(*hour) * 60 + *minute) * 60 + second) * 1000 + millis;

  // Text with no zone designator is read as UTC, the same as 'Z'.
  if (pos == text.size()) return from_millis(ms);
  if (take(text, pos, 'Z'))
    return pos == text.size() ? std::optional(from_millis(ms)) : std::nullopt;
  if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
  const int sign = text[pos] == '-' ? -1 : 1;
  ++pos;
  const auto oh = digits(text, pos, 2);
  if (!oh) return std::nullopt;
  // The colon in the offset is optional, so "+0200" and "+02:00" both parse.
  take(text, pos, ':');
  const auto om = digits(text, pos, 2);
  if (!om || pos != text.size() || *oh > 23 || *om > 59) return std::nullopt;
  // The offset is subtracted to reach UTC: "2025-03-01T10:00+02:00" gives 08:00 UTC.
  ms -= sign * (static_cast<int64_t>(*oh) * 60 + *om) * 60'000;
  return from_millis(ms);
}

}  // namespace vandrel::library
