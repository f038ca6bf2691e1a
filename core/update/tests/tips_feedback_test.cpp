// Tips (placeholders, the shuffle, the next tip for a view) and what feedback sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/json/value.hpp"
#include "core/update/feedback.hpp"
#include "core/update/tips.hpp"

using namespace vandrel::update;

// Each case is filled for both systems, and unknown placeholders and a lone "{" come back
// unchanged.
TEST(Tips, PlaceholdersFollowTheSystem) {
  struct Case {
    const char* text;
    const char* apple;
    const char* other;
  };
  const Case cases[] = {
      {"{mod}B", "⌘B", "Ctrl+B"},
      {"{alt}+click", "Option+click", "Alt+click"},
      {"hold {ctrl}", "hold ⌘", "hold Ctrl"},
      {"{copy} / {window} / {back}", "⇧⌘S / ⌘⇧N / ⌘[", "Ctrl+Shift+S / Ctrl+Shift+N / Alt+←"},
      {"{mod}+ and {mod}−", "⌘+ and ⌘−", "Ctrl++ and Ctrl+−"},
      {"{unknown} {", "{unknown} {", "{unknown} {"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_placeholders(c.text, true), c.apple);
    EXPECT_EQ(fill_placeholders(c.text, false), c.other);
  }
  // Mac, iPhone and iPad agents must count as Apple, and the Linux agent must not.
  for (const char* agent : {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)",
                            "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", "Mozilla/5.0 (iPad)"})
    EXPECT_TRUE(is_apple_agent(agent)) << agent;
  EXPECT_FALSE(is_apple_agent("Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2"));
  // every placeholder a tip uses is one of the six
  for (const Tip& tip : all_tips()) {
    // Filling every tip for both systems must leave no "{", which catches a tip that uses a
    // placeholder outside the six.
    for (bool apple : {true, false})
      EXPECT_EQ(fill_placeholders(tip.text, apple).find('{'), std::string::npos) << tip.id;
  }
}

TEST(Tips, ShuffleIsAPermutationThatVaries) {
  std::vector<std::string> ids;
  for (const Tip& tip : all_tips()) ids.emplace_back(tip.id);
  std::set<std::vector<std::string>> orders;
  std::map<std::string, int> first;
  // Each of seeds 0 to 399 must give a permutation, checked by sorting both the order and the tip
  // ids and requiring them to be equal.
  for (std::uint64_t seed = 0; seed < 400; ++seed) {
    auto order = shuffled_tip_ids(seed);
    auto sorted = order;
    std::ranges::sort(sorted);
    auto expected = ids;
    std::ranges::sort(expected);
    ASSERT_EQ(sorted, expected);
    ++first[order.front()];
    orders.insert(std::move(order));
  }
  // At least 396 of the 400 orders must differ from one another.
  EXPECT_GT(orders.size(), 395u);
  // Over 400 draws each of 40 tips leads about 10 times; none should dominate or vanish.
  EXPECT_GT(first.size(), 30u);
  for (const auto& [id, n] : first) EXPECT_LT(n, 30) << id;
}

TEST(Tips, NextTipGoesRoundTheViewOnce) {
  // A fixed order mixing views: doc-only, diagram-only, all-view and checklist-only tips.
  const std::vector<std::string> order = {
      "fold-all",     "diagram-copy", "settings-key",           "hover-e-edit",
      "doc-contents", "not-a-tip",    "rename-diagram-name-box"};
  const std::vector<std::string> none;
  struct Case {
    const char* view;
    std::optional<std::string_view> after;
    std::vector<std::string> dismissed;
    std::optional<std::string> expected;
  };
  // The cases require that only the view's own and all-view tips are eligible, that "not-a-tip"
  // and other views' tips are skipped, that the search wraps after the last eligible tip, and that
  // neither dismissed tips nor the one just shown are returned. Trace: in "doc" after "fold-all",
  // "diagram-copy" is skipped and "settings-key" follows.
  const Case cases[] = {
      {"doc", std::nullopt, {}, "fold-all"},
      {"doc", "fold-all", {}, "settings-key"},
      {"doc", "doc-contents", {}, "fold-all"},  // wraps round
      {"doc", "settings-key", {"doc-contents"}, "fold-all"},
      {"doc", "fold-all", {"settings-key", "doc-contents"}, std::nullopt},  // only itself left
      {"doc", std::nullopt, {"fold-all", "settings-key", "doc-contents"}, std::nullopt},
      {"diagram", std::nullopt, {}, "diagram-copy"},  // diagram tips only while one is open
      {"diagram", "diagram-copy", {}, "settings-key"},
      {"checklist", std::nullopt, {}, "settings-key"},
      {"checklist", "hover-e-edit", {}, "settings-key"},
      {"none", std::nullopt, {}, "settings-key"},
      {"none", "settings-key", {}, std::nullopt},
      {"doc", "hover-e-edit", {}, "fold-all"},  // a tip of another view starts from the top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_tip(order, c.view, c.after, c.dismissed), c.expected)
        << c.view << " after " << c.after.value_or("-");
  }
}

TEST(Tips, DismissedSetReadsOnlyAnArrayOfTexts) {
  // An array of strings comes back in order. Empty text, non-JSON, an object, null, a bare string,
  // or an array with any non-string element all give an empty list.
  EXPECT_EQ(read_dismissed(R"(["a","b"])"), (std::vector<std::string>{"a", "b"}));
  for (const char* bad : {"", "garbage", "{}", R"(["a",1])", "null", R"("a")"})
    EXPECT_TRUE(read_dismissed(bad).empty()) << bad;
}

TEST(Feedback, VersionInfoText) {
  struct Case {
    std::optional<SystemInfo> os;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, "Vandrel 0.16.2"},
      {SystemInfo{"linux", "6.1", "x86_64"}, "Vandrel 0.16.2 · Linux 6.1 · 64-bit"},
      {SystemInfo{"linux", "12", "aarch64"}, "Vandrel 0.16.2 · Linux 12 · ARM"},
      {SystemInfo{"macos", "14.2", "aarch64"}, "Vandrel 0.16.2 · macOS 14.2 · Apple Silicon"},
      {SystemInfo{"macos", "13.0", "x86_64"}, "Vandrel 0.16.2 · macOS 13.0 · Intel"},
      {SystemInfo{"windows", "10.0", "x86_64"}, "Vandrel 0.16.2 · Windows 10.0 · 64-bit"},
      {SystemInfo{"freebsd", "14", "riscv64"}, "Vandrel 0.16.2 · freebsd 14 · riscv64"},
  };
  // An unknown platform and arch pass through unchanged, as the freebsd case shows.
  for (const Case& c : cases) EXPECT_EQ(version_info_text("0.16.2", c.os), c.expected);
}

TEST(Feedback, BodyCarriesNullsForWhatIsLeftOut) {
  namespace json = vandrel::json;
  struct Case {
    Feedback feedback;
    const char* expected;
  };
  const Case cases[] = {
      {{"  It crashed\n", " me@example.org ", true},
       R"({"message":"It crashed","email":"me@example.org","version":"0.16.2","platform":"Vandrel 0.16.2 · Linux 6.1 · 64-bit"})"},
      {{"Hi", "   ", true},
       R"({"message":"Hi","email":null,"version":"0.16.2","platform":"Vandrel 0.16.2 · Linux 6.1 · 64-bit"})"},
      {{"Hi", "", false}, R"({"message":"Hi","email":null,"version":null,"platform":null})"},
      {{"\u3000quote \" and \\ \u00A0", "", false},
       R"({"message":"quote \" and \\","email":null,"version":null,"platform":null})"},
  };
  // Both sides go through the same json parse and write, so only content is compared, not spacing.
  // The cases show trimmed message and email, an all-space email becoming null, include_system
  // false nulling version and platform together, and U+3000 and U+00A0 trimmed while the escaped
  // quote and backslash survive.
  for (const Case& c : cases) {
    EXPECT_EQ(json::write(json::parse(
                  feedback_body(c.feedback, "0.16.2", "Vandrel 0.16.2 · Linux 6.1 · 64-bit"))),
              json::write(json::parse(c.expected)));
  }
}

TEST(Feedback, RefusedAnswerShowsItsErrorOrStatus) {
  struct Case {
    int status;
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {400, R"({"error":"Message too long"})", "Message too long"},
      {429, R"({"error":""})", "The site answered 429"},
      {500, R"({"error":42})", "The site answered 500"},
      {502, "<html>Bad gateway</html>", "The site answered 502"},
      {404, "", "The site answered 404"},
      {403, R"(["error"])", "The site answered 403"},
  };
  // Only a non-empty string "error" in a JSON object is shown. An empty or numeric error, HTML, an
  // empty body or a top-level array falls back to the status.
  for (const Case& c : cases) EXPECT_EQ(feedback_error(c.status, c.body), c.expected);
}
