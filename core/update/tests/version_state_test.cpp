// Version comparison, the strict release form, the stored update state and the versions
// offered from it, and the updater's feed.
#include <gtest/gtest.h>

#include "core/update/manifest.hpp"
#include "core/update/state.hpp"
#include "core/update/version.hpp"

using namespace vandrel::update;

// "0.16.10" against "0.16.9" shows the rule at work: the third parts are the digit runs "10" and
// "9", and the longer run wins before any text comparison, so the result is 1 even though "10"
// sorts before "9" as text.
TEST(Versions, CompareByDecimalParts) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // "007.1" and "7.1" tie because leading zeros are stripped before lengths are compared. "" and
  // "0" tie because "0" loses its only zero and becomes the same empty run. "V1" keeps its
  // capital, so its part has no leading digits and counts as 0.
  const Case cases[] = {
      {"0.16.10", "0.16.9", 1},  // numbers, not text
      {"1.0", "1.0.0", 0},       // a missing part is 0
      {"v0.17", "0.16.2", 1},    // a leading v is dropped
      {"0.16.2", "0.16.2", 0},
      {"0.16.2", "0.17", -1},
      {"0.16.2-beta", "0.16.2", 0},  // only the leading digits count
      {"x.1", "0.1", 0},             // no digits counts as 0
      {"", "0", 0},
      {"007.1", "7.1", 0},                                  // leading zeros
      {"99999999999999999999", "99999999999999999998", 1},  // beyond 64 bits, exactly
      {"99999999999999999999", "1", 1},
      {"1..2", "1.0.2", 0},
      {"V1", "0", 0},  // only a small v is dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // The swapped call must give the negated result, so every row also checks symmetry; for the
    // equal rows -0 is 0.
    EXPECT_EQ(compare_versions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

// The good list includes a nine-digit part, the longest allowed. "1234567890.0.0" fails on its ten
// digits, and the twenty-digit text fails on both length and part count.
TEST(Versions, ReleaseFormIsThreePlainNumbers) {
  for (const char* good : {"0.17.0", "1.0.0", "123456789.0.1"})
    EXPECT_TRUE(is_release_version(good)) << good;
  for (const char* bad : {"v0.17.0", "1.0", "0.17.0.1", "99999999999999999999", "1.0.0-rc1", "1..0",
                          "1.0.", "", " 1.0.0", "1234567890.0.0", "1.+2.3"})
    EXPECT_FALSE(is_release_version(bad)) << bad;
}

// A text that is not a JSON object reads as the default state. Inside an object each field is
// judged on its own, so a wrong type resets only that field.
TEST(UpdateState, ReadingFallsBackToDefaults) {
  struct Case {
    const char* text;
    UpdateState expected;
  };
  // The last two rows show that a negative checkedAt, or one too large for a double, also falls
  // back to the default, just as a wrong type does.
  const Case cases[] = {
      {R"({"latest":"0.17.0","checkedAt":1700000000000,"skipped":"0.16.9"})",
       {"0.17.0", 1700000000000.0, "0.16.9"}},
      {"", {}},
      {"not json", {}},
      {"[1,2]", {}},
      {"null", {}},
      {R"("0.17.0")", {}},
      // one bad field keeps the others
      {R"({"latest":17,"checkedAt":5,"skipped":null})", {std::nullopt, 5, std::nullopt}},
      {R"({"latest":"0.17.0","checkedAt":"yesterday"})", {"0.17.0", 0, std::nullopt}},
      {R"({"checkedAt":-4})", {}},
      {R"({"checkedAt":1e999})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_update_state(c.text), c.expected) << c.text;
}

TEST(UpdateState, WrittenStateReadsBack) {
  const UpdateState state{"0.17.0", 12.0, std::nullopt};
  EXPECT_EQ(read_update_state(vandrel::json::write(update_state_json(state))), state);
  // This pins the exact text of the default state: absent strings are written as null and
  // checkedAt as 0, which the reader accepts again.
  EXPECT_EQ(vandrel::json::write(update_state_json({})),
            R"({"latest":null,"checkedAt":0,"skipped":null})");
}

// The running version is 0.16.2 throughout. newer_version reports any stored latest that compares
// newer, even a skipped one. offered_version also drops the one that was skipped. "v0.17" comes
// back as written: the comparison drops the v, but the stored text is what is returned.
TEST(UpdateState, OfferedAndNewerVersions) {
  struct Case {
    UpdateState state;
    std::optional<std::string> offered;
    std::optional<std::string> newer;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{"0.17.0", 0, std::nullopt}, "0.17.0", "0.17.0"},
      {{"v0.17", 0, std::nullopt}, "v0.17", "v0.17"},
      {{"0.16.2", 0, std::nullopt}, std::nullopt, std::nullopt},  // the running version
      {{"0.16.1", 0, std::nullopt}, std::nullopt, std::nullopt},
      {{"0.17.0", 0, "0.17.0"}, std::nullopt, "0.17.0"},  // skipped, still named in About
      {{"0.18.0", 0, "0.17.0"}, "0.18.0", "0.18.0"},      // a newer one than the skipped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offered_version(c.state, "0.16.2"), c.offered) << c.state.latest.value_or("-");
    EXPECT_EQ(newer_version(c.state, "0.16.2"), c.newer) << c.state.latest.value_or("-");
  }
}

// read_manifest's result has two layers. The outer value carries an error text when the feed is
// refused. The inner optional is empty when the feed is valid but names nothing newer than the
// running version.
TEST(Manifest, OffersOnlyASignedNewerRelease) {
  const char* good = R"({"version":"0.17.0","notes":"n","pub_date":"2026-01-01T00:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://site/a.tar.gz","signature":"c2ln"}}})";
  const auto release = read_manifest(good, "linux-x86_64", "0.16.2");
  ASSERT_TRUE(release.has_value()) << release.error();
  ASSERT_TRUE(release->has_value());
  EXPECT_EQ((*release)->version, "0.17.0");
  EXPECT_EQ((*release)->url, "https://site/a.tar.gz");
  EXPECT_EQ((*release)->signature, "c2ln");

  // The same feed read with running version 0.17.0 is accepted, so there is no error, but it
  // offers nothing.
  const auto current = read_manifest(good, "linux-x86_64", "0.17.0");
  ASSERT_TRUE(current.has_value());
  EXPECT_FALSE(current->has_value());

  struct Bad {
    const char* text;
    const char* says;
  };
  // A version must pass is_release_version, so "v0.17", "1.0" and the twenty-digit number are
  // refused rather than compared. A package must exist for the requested platform with a non-empty
  // url and a signature; an entry for another platform does not count.
  const Bad bad[] = {
      {"<html>", "not JSON"},
      {"[]", "not a JSON object"},
      {R"({"platforms":{}})", "no version"},
      {R"({"version":17})", "no version"},
      {R"({"version":"v0.17"})", "not a release number"},
      {R"({"version":"1.0"})", "not a release number"},
      {R"({"version":"99999999999999999999"})", "not a release number"},
      {R"({"version":"0.17.0"})", "no signed package"},
      {R"({"version":"0.17.0","platforms":{"linux-x86_64":{"url":"u"}}})", "no signed package"},
      {R"({"version":"0.17.0","platforms":{"linux-x86_64":{"url":"","signature":"s"}}})",
       "no signed package"},
      {R"({"version":"0.17.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
       "no signed package"},
  };
  for (const Bad& b : bad) {
    const auto r = read_manifest(b.text, "linux-x86_64", "0.16.2");
    ASSERT_FALSE(r.has_value()) << b.text;
    // The phrase is searched as a substring, so the error may carry more detail around it.
    EXPECT_NE(r.error().find(b.says), std::string::npos) << b.text << ": " << r.error();
  }
}
