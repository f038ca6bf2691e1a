// Search: folding (case, accents, the letters whose folding is not one to one),
// phrases, prefixes, ranking, snippets, hostile queries, and incremental updates
// agreeing with a fresh build of the index.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/library/edits.hpp"
#include "core/search/fold.hpp"
#include "core/search/index.hpp"

namespace {

using vandrel::json::parse;
using vandrel::json::Value;
using vandrel::search::Index;
using vandrel::search::Result;

// A step per text, in one checklist of one project.
Value library_of_steps(const std::vector<std::string>& titles,
                       const std::vector<std::string>& details = {}) {
  std::string tasks;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (i) tasks += ",";
    tasks += R"({"id":"s)" + std::to_string(i) + R"(","title":)" +
             vandrel::json::write(Value(titles[i])) + R"(,"details":)" +
             vandrel::json::write(Value(i < details.size() ? details[i] : "")) + "}";
  }
  return parse(R"({"projects":[{"id":"p1","name":"Hall","checklists":[{"id":"c1","name":"Setup",)"
               R"("updatedAt":"2026-01-01T00:00:00.000Z","sections":[{"id":"x1","name":"",)"
               R"("tasks":[)" +
               tasks + "]}]}]}]}");
}

std::vector<std::string> step_ids(const std::vector<Result>& results) {
  std::vector<std::string> out;
  for (const Result& r : results) out.push_back(r.step_id.empty() ? r.kind : r.step_id);
  return out;
}

TEST(SearchFold, FoldsCaseAndAccentsTheWayAVolunteerTypes) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"Straße", "strasse"},
      {"STRASSE", "strasse"},
      {"\u1E9E", "ss"},  // capital sharp s
      {"Café", "cafe"},
      {"Cafe\u0301", "cafe"},  // combining acute joins the word
      {"İstanbul", "istanbul"},
      {"ISTANBUL", "istanbul"},
      {"ıstanbul", "istanbul"},        // dotless ı
      {"ΣΟΦΟΣ σοφος", "σοφοσ σοφοσ"},  // final sigma folds to σ
      {"Ångström", "angstrom"},
      {"ﬁle", "file"},  // the fi ligature is two letters
      {"e-mail 42", "e-mail 42"},
  };
  for (const Case& c : cases) EXPECT_EQ(vandrel::search::fold(c.text), c.folded) << c.text;
}

TEST(SearchFold, WordsKeepTheirUtf16PlaceInTheOriginal) {
  // "😀" takes two UTF-16 units; the combining mark belongs to the word before it.
  auto words = vandrel::search::words_of("😀 Cafe\u0301 bar");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].folded, "cafe");
  EXPECT_EQ(words[0].unit_start, 3u);
  EXPECT_EQ(words[0].unit_end, 8u);
  EXPECT_EQ(words[1].unit_start, 9u);
  EXPECT_EQ(words[1].unit_end, 12u);
}

TEST(SearchFold, TheAsciiShortcutsAgreeWithIcuOnEveryWord) {
  // The index's loop (for_each_folded) and words_of take ASCII shortcuts; ICU folding
  // every code point is the reference. Mixed words are where the shortcuts hand over.
  const char* const texts[] = {
      "Check the BREAKER panel",
      "Café au lait, CAFÉ",
      "naïve Straße STRASSE",
      "abcÄdef xyzß QQé",                  // ASCII letters, then non-ASCII inside the word
      "Ärger ÉCOLE école e\u0301cole",     // non-ASCII first; a combining mark
      "\u0301abc x\u0301 a\u0301\u0301b",  // marks at a word's start, after, doubled
      "İstanbul DİYARBAKIR ıi",
      "ΣΊΣΥΦΟΣ σοφος",
      "ﬁle ǅemal Ｆｕｌｌ",  // ligature, titlecase digraph, fullwidth
      "\u212Aelvin",         // Kelvin sign folds to k
      "e-mail foo_bar a.b/c 42x X42",
      "ab\xff\xfe"
      "cd \xc3 end\xe2\x82",  // invalid UTF-8 separates
      "emoji😀inside 東京タワー",
      "UPPERCASEWORDLONGERTHANSIXTEENLETTERS mixedCaseLongWordThatGoesOnAndOn",
      "   ",
      "",
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  // The index's loop reads eight bytes at a time: generated texts of every length up to
  // 200 bytes and beyond, where words (ASCII, capitals, non-ASCII, a zero byte) end at
  // every place of those eight, and runs far longer than eight.
  const std::string pieces[] = {"a", "Q",  "7",        " ",         "-", ".",
                                "é", "ß",  "İ",        "\u0301",    "😀", "\xff",
                                "Σ", "xy", "longword", "MIXEDcase", "W", std::string("\0", 1)};
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 16; };
  for (int t = 0; t < 400; ++t) {
    std::string text;
    const std::size_t length = t < 200 ? t : next() % 400;
    while (text.size() < length) {
      const uint32_t r = next();
      if (r % 29 == 0)
        text += std::string(40 + r % 100, r % 2 ? 'k' : 'K');  // a long run
      else
        text += pieces[r % std::size(pieces)];
    }
    all.push_back(text);
  }
  for (const std::string& text : all) {
    std::vector<std::string> fast;
    vandrel::search::for_each_folded(text, [&](std::string_view w, uint64_t head) {
      fast.emplace_back(w);
      EXPECT_EQ(head, vandrel::search::word_head(w)) << w;
    });
    std::vector<std::string> positioned;
    for (const auto& w : vandrel::search::words_of(text)) positioned.push_back(w.folded);
    const auto reference = vandrel::search::folded_words_by_icu(text);
    EXPECT_EQ(fast, reference) << text;
    EXPECT_EQ(positioned, reference) << text;
  }
}

TEST(SearchQuery, MatchesIgnoreCaseAndAccentsAndFindPrefixesAndPhrases) {
  Index index;
  index.build(library_of_steps({
      "Check the breaker panel",        // s0
      "Panel of judges, then breaker",  // s1
      "Straße sign at the Café",        // s2
      "İzmir crates",                   // s3
      "ΤΕΛΟΣ of the day",               // s4
      "Set up the e-mail list",         // s5
      "Crème brûlée for 40 (a+b)*",     // s6
  }));
  struct Case {
    const char* query;
    std::vector<std::string> steps;  // in any order
  };
  const Case cases[] = {
      {"BREAKER", {"s0", "s1"}},
      {"break pan", {"s0", "s1"}},    // every word as the start of a word
      {"\"breaker panel\"", {"s0"}},  // the phrase in order
      {"\"panel breaker\"", {}},
      {"\"breaker pa", {"s0"}},  // an unclosed phrase while typing
      {"strasse cafe", {"s2"}},
      {"STRASSE CAFÉ", {"s2"}},
      {"izmir", {"s3"}},
      {"IZMIR", {"s3"}},
      {"τελος", {"s4"}},  // final sigma in the text, σ typed
      {"τέλος", {"s4"}},  // with an accent typed
      {"e-mail", {"s5"}},
      {"email", {}},
      {"creme brulee", {"s6"}},
      {"(a+b)*", {"s6"}},  // regular-expression characters are only separators
      {"breaker missing", {}},
  };
  for (const Case& c : cases) {
    auto got = step_ids(index.query(c.query));
    std::sort(got.begin(), got.end());
    auto want = c.steps;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.query;
  }
}

TEST(SearchQuery, RanksTitleHitsThenClosenessThenRecency) {
  Value lib = parse(R"({"projects":[{"id":"p1","name":"Hall","checklists":[
    {"id":"old","name":"Old","updatedAt":"2025-01-01T00:00:00.000Z","sections":[{"id":"x","name":"","tasks":[
      {"id":"far","title":"Coffee","details":"then a long way later the urns"},
      {"id":"body","title":"Kitchen","details":"coffee urns"},
      {"id":"title-old","title":"Coffee urns","details":""}]}]},
    {"id":"new","name":"New","updatedAt":"2026-01-01T00:00:00.000Z","sections":[{"id":"y","name":"","tasks":[
      {"id":"title-new","title":"Coffee urns","details":""},
      {"id":"apart","title":"Coffee and the urns","details":""}]}]}]}]})");
  Index index;
  index.build(lib);
  EXPECT_EQ(step_ids(index.query("coffee urns")),
            (std::vector<std::string>{"title-new", "title-old", "apart", "body", "far"}));
  EXPECT_EQ(index.query("coffee urns", {.limit = 2}).size(), 2u);
}

TEST(SearchQuery, SnippetsCarryTheMatchedRangesInUtf16) {
  std::string details = std::string(300, 'x') + " the 😀 breaker panel " + std::string(300, 'y');
  Index index;
  index.build(library_of_steps({"Power", "😀 Café au lait"}, {details, ""}));
  auto r = index.query("breaker");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].field, "details");
  EXPECT_TRUE(r[0].snippet.starts_with("\u2026"));
  EXPECT_TRUE(r[0].snippet.ends_with("\u2026"));
  ASSERT_EQ(r[0].ranges.size(), 1u);
  // Count the snippet's UTF-16 units up to the range and read the word there.
  std::u16string wide;
  for (std::size_t pos = 0; pos < r[0].snippet.size();) {
    char32_t cp = 0;
    unsigned char b = r[0].snippet[pos];
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    cp = n == 1 ? b : b & (0x7F >> n);
    for (int i = 1; i < n; ++i) cp = cp << 6 | (r[0].snippet[pos + i] & 0x3F);
    pos += n;
    if (cp > 0xFFFF) {
      wide += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      wide += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      wide += char16_t(cp);
    }
  }
  auto [a, b] = r[0].ranges[0];
  EXPECT_EQ(wide.substr(a, b - a), u"breaker");

  auto t = index.query("cafe");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].field, "title");
  EXPECT_EQ(t[0].snippet, "😀 Café au lait");
  EXPECT_EQ(t[0].ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 7}}));
}

TEST(SearchQuery, HostileQueriesAnswerWithoutError) {
  Index index;
  index.build(library_of_steps({"Check the breaker panel"}));
  const std::string queries[] = {
      "",
      "     ",
      std::string(10000, 'b'),
      std::string(10000, ' ') + "breaker",
      "\xED\xA0\x80 breaker",  // a lone surrogate, as bytes
      "\xFF\xFE",
      ".*[(?<",
      "\"\"\"\"",
  };
  for (const std::string& q : queries) EXPECT_NO_THROW(index.query(q)) << q.size();
  EXPECT_EQ(index.query("\xED\xA0\x80 breaker").size(), 1u);
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "b ";
  EXPECT_EQ(index.query(many).size(), 1u);
}

TEST(SearchQuery, DocHitsNameTheHeadingAboveAndEmptyQueriesListRecentItems) {
  Value lib = parse(R"({"projects":[{"id":"p1","name":"Hall","docs":[
    {"id":"d1","name":"Runbook","updatedAt":"2026-02-01T00:00:00.000Z",
     "body":"Intro\n\n## Power\n\nFind the breaker.\n\n```\n# not a heading\nbreaker\n```\n"}],
    "checklists":[{"id":"c1","name":"Older","updatedAt":"2026-01-01T00:00:00.000Z","sections":[]}],
    "files":[{"id":"f1","label":"Floor plan","target":"/tmp/hall/plan.pdf","kind":"file"}],
    "diagrams":[{"id":"g1","name":"Stage map","updatedAt":"2025-01-01T00:00:00.000Z"}]}]})");
  Index index;
  index.build(lib);
  auto r = index.query("breaker");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].kind, "doc");
  EXPECT_EQ(r[0].field, "body");
  EXPECT_EQ(r[0].heading, "Power");
  auto files = index.query("plan.pdf");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].kind, "file");
  EXPECT_EQ(files[0].field, "name");
  EXPECT_EQ(index.query("stage")[0].kind, "diagram");
  auto recent = index.query("  ");
  ASSERT_EQ(recent.size(), 3u);
  EXPECT_EQ(recent[0].item_id, "d1");
  EXPECT_EQ(recent[1].item_id, "c1");
  EXPECT_EQ(recent[2].item_id, "g1");
}

// Every result of every probe, as the command line prints them.
std::string answers(const Index& index) {
  std::string out;
  for (const char* q : {"", "breaker", "panel", "coffee", "hall", "runbook", "urns", "b", "c",
                        "\"the breaker\"", "zebra", "new"}) {
    out += std::string(q) + ":\n";
    for (const Result& r : index.query(q, {.limit = 100}))
      out += vandrel::json::write(vandrel::search::to_json(r)) + "\n";
  }
  return out;
}

TEST(SearchIndex, IncrementalUpdatesAgreeWithAFreshBuild) {
  using namespace vandrel::library;
  int next = 0;
  ChangeContext ctx{"2026-03-01T00:00:00.000Z", [&] { return "id" + std::to_string(++next); }};
  Value lib = parse(R"({"activeProjectId":"p1","archive":[],"projects":[
    {"id":"p1","name":"Hall","archive":[],"runs":[],"docs":[{"id":"d1","name":"Runbook","body":"the breaker"}],
     "checklists":[{"id":"c1","name":"Setup","sections":[{"id":"x1","name":"","tasks":[
       {"id":"s1","title":"Check the breaker panel","details":""},
       {"id":"s2","title":"Coffee urns","details":""}]}]}]},
    {"id":"p2","name":"Zebra crossing","archive":[],"runs":[],"checklists":[],"docs":[]}]})");
  auto op = [&](const std::string& json) {
    auto r = apply_operation(lib, parse(json), ctx);
    EXPECT_TRUE(r.has_value()) << json;
    return *r;
  };
  Index live;
  live.build(lib);
  std::vector<Value> history{lib};
  auto step = [&](const char* what, Value next_lib) {
    lib = next_lib;
    history.push_back(lib);
    live.update(lib);
    Index fresh;
    fresh.build(lib);
    EXPECT_EQ(answers(live), answers(fresh)) << what;
    EXPECT_EQ(live.words(), fresh.words()) << what;
  };
  step(
      "tick",
      op(R"({"op":"toggleTasks","projectId":"p1","checklistId":"c1","taskIds":["s1"],"done":true})"));
  Value renamed = parse(R"({"id":"c1","name":"Setup","sections":[{"id":"x1","name":"","tasks":[
       {"id":"s1","title":"Check the new panel","details":""},
       {"id":"s2","title":"Coffee urns","details":""}]}]})");
  step("rename a step", op(R"({"op":"updateChecklist","projectId":"p1","checklist":)" +
                           vandrel::json::write(renamed) + "}"));
  step("add", op(R"({"op":"addChecklist"})"));
  step("rename a project", op(R"({"op":"renameProject","projectId":"p1","name":"Big hall"})"));
  step("delete a doc", op(R"({"op":"remove","kind":"doc","id":"d1"})"));
  Value entry = lib["projects"][0]["archive"][0];
  step("restore it", op(R"({"op":"restore","entry":)" + vandrel::json::write(entry) + "}"));
  step("delete a project", op(R"({"op":"deleteProject","projectId":"p2"})"));
  EXPECT_TRUE(live.query("zebra").empty());
  // Deleted for good: no word of it is left in the index.
  Value gone = lib["archive"][0];
  step("purge", op(R"({"op":"purge","entry":)" + vandrel::json::write(gone) + "}"));
  const auto words = live.words();
  EXPECT_EQ(std::find(words.begin(), words.end(), "zebra"), words.end());
  EXPECT_EQ(std::find(words.begin(), words.end(), "crossing"), words.end());
  // Undo: the interface sends the earlier value's records back; an earlier library
  // value as a whole must index as it did.
  step("undo to the start", history.front());
  step("redo the rename", history[2]);
}

TEST(SearchIndex, UpdatesAgreeWithAFreshBuildWhenRecordsMoveOrShareAnId) {
  // An update passes over a record that is the same at the same place; records that move,
  // and ids met twice (a damaged file), must still end as a fresh build of that library.
  Value lib = parse(R"({"projects":[
    {"id":"p1","name":"Hall","checklists":[
      {"id":"c1","name":"Breaker","sections":[]},{"id":"c2","name":"Coffee","sections":[]},
      {"id":"c3","name":"Panel","sections":[{"id":"x","name":"","tasks":[
        {"id":"s","title":"Urns","details":""}]}]}]},
    {"id":"p2","name":"Zebra","checklists":[{"id":"c9","name":"Runbook","sections":[]}]}]})");
  auto project = [&](int p) { return lib["projects"][p]; };
  auto with_lists = [&](int p, const Value& lists) {
    return lib.with("projects", lib["projects"].with_item(p, project(p).with("checklists", lists)));
  };
  using Change = std::function<Value()>;
  const std::pair<const char*, Change> changes[] = {
      {"projects swap places",
       [&] {
         return lib.with("projects", Value::array({project(1), project(0)}));
       }},
      {"a checklist moves to the front",
       [&] {
         const Value lists = project(1)["checklists"];
         return with_lists(1, Value::array({lists[2], lists[0], lists[1]}));
       }},
      {"a project's id is met twice",
       [&] { return lib.with("projects", lib["projects"].pushed(project(1))); }},
      {"a checklist's id is met twice",
       [&] { return with_lists(1, project(1)["checklists"].pushed(project(1)["checklists"][0])); }},
      {"the second of the two changes",
       [&] {
         const Value lists = project(1)["checklists"];
         return with_lists(1, lists.with_item(3, lists[3].with("name", "New")));
       }},
      {"the first goes", [&] { return with_lists(1, project(1)["checklists"].without_item(0)); }},
      {"the doubled project goes, the other moves",
       [&] {
         return lib.with("projects", Value::array({project(1), project(0)}));
       }},
  };
  Index live;
  live.build(lib);
  for (const auto& [what, change] : changes) {
    lib = change();
    live.update(lib);
    Index fresh;
    fresh.build(lib);
    EXPECT_EQ(answers(live), answers(fresh)) << what;
    EXPECT_EQ(live.words(), fresh.words()) << what;
  }
}

TEST(SearchIndex, AnUpdatedIndexStillAnswersOnceTheLibraryIsLetGo) {
  // The index reads its units' records where its items hold them, without a reference of
  // each unit's own. After updates that keep a step while its list is new, keep a
  // project's name while the project is new, edit a step and move one between sections,
  // the libraries are let go and their memory reused: the answers must not change.
  const char* const kText = R"({"activeProjectId":"p1","archive":[],"projects":[
    {"id":"p1","name":"Hall","archive":[],"runs":[],"docs":[{"id":"d1","name":"Runbook","body":"the breaker"}],
     "checklists":[
      {"id":"c1","name":"Setup","sections":[{"id":"x1","name":"Power","tasks":[
        {"id":"s1","title":"Check the breaker panel","details":"coffee"},
        {"id":"s2","title":"Coffee urns","details":"the hall kitchen"}]},
        {"id":"x2","name":"Doors","tasks":[{"id":"s3","title":"Open the zebra doors","details":""}]}]},
      {"id":"c2","name":"Teardown","sections":[{"id":"x3","name":"","tasks":[
        {"id":"s4","title":"Stack the chairs","details":"new urns"}]}]}]}]})";
  Value lib = parse(kText);
  Index live;
  live.build(lib);
  // Each change shares every record it does not touch, as the library's edits do.
  auto set_c1 = [&](const Value& checklist) {
    const Value& p1 = lib["projects"][0];
    lib = lib.with("projects",
                   lib["projects"].with_item(
                       0, p1.with("checklists", p1["checklists"].with_item(0, checklist))));
    live.update(lib);
  };
  auto c1 = [&] { return lib["projects"][0]["checklists"][0]; };
  // s1 renamed: its list is new, s2 is the same record in it, the project keeps its name.
  {
    const Value sections = c1()["sections"];
    const Value tasks = sections[0]["tasks"];
    const Value s1 = tasks[0].with("title", "Check the new panel");
    set_c1(c1().with("sections",
                     sections.with_item(0, sections[0].with("tasks", tasks.with_item(0, s1)))));
  }
  // s2 moves to the other section, unchanged.
  {
    const Value sections = c1()["sections"];
    const Value s2 = sections[0]["tasks"][1];
    set_c1(c1().with(
        "sections",
        sections.with_item(0, sections[0].with("tasks", sections[0]["tasks"].without_item(1)))
            .with_item(1, sections[1].with("tasks", sections[1]["tasks"].pushed(s2)))));
  }
  // The other checklist renamed: the project's list is new, c1 the same record in it.
  {
    const Value& p1 = lib["projects"][0];
    lib = lib.with("projects",
                   lib["projects"].with_item(
                       0, p1.with("checklists", p1["checklists"].with_item(
                                                    1, p1["checklists"][1].with("name", "Pack")))));
    live.update(lib);
  }
  std::string want;
  {
    Index fresh;
    fresh.build(lib);
    want = answers(fresh);
  }
  ASSERT_EQ(answers(live), want);
  lib = Value();
  // Whatever the index still pointed at in the libraries let go is overwritten.
  std::vector<std::unique_ptr<unsigned char[]>> reuse;
  for (int round = 0; round < 32; ++round) {
    for (std::size_t size = 8; size <= 1024; size += 8) {
      reuse.emplace_back(new unsigned char[size]);
      std::memset(reuse.back().get(), 0xA5, size);
    }
  }
  EXPECT_EQ(answers(live), want);
  EXPECT_EQ(live.query("pack").size(), 1u);
}

TEST(SearchIndex, WordsStayFoundAfterManyOthersLeave) {
  // Thousands of distinct words (short ones, and long ones that share their first bytes
  // or differ only in length), one project per hundred; dropping every other project
  // takes half the words out of the dictionary, and each word left must still be found.
  auto word = [](int i) {
    switch (i % 3) {
      case 0:
        return "w" + std::to_string(i);
      case 1:
        return "abcdefgh" + std::to_string(i);  // same first eight bytes
      default:
        return std::string("abcdefgh").substr(0, 1 + i % 8) + "z" + std::to_string(i);
    }
  };
  auto library = [&](bool all) {
    std::string projects;
    for (int p = 0; p < 40; ++p) {
      if (!all && p % 2) continue;
      std::string title;
      for (int i = p * 100; i < p * 100 + 100; ++i) title += word(i) + " ";
      if (!projects.empty()) projects += ",";
      projects += R"({"id":"p)" + std::to_string(p) +
                  R"(","name":"Hall","checklists":[{"id":"c",)"
                  R"("name":"L","sections":[{"id":"x","name":"","tasks":[{"id":"s","title":")" +
                  title + R"("}]}]}]})";
    }
    return parse(R"({"projects":[)" + projects + "]}");
  };
  Index live;
  live.build(library(true));
  live.update(library(false));
  Index fresh;
  fresh.build(library(false));
  EXPECT_EQ(live.words(), fresh.words());
  for (int p = 0; p < 40; ++p) {
    for (int i = p * 100; i < p * 100 + 100; i += 7) {
      const auto found = live.query("\"" + word(i) + "\"");
      ASSERT_EQ(found.size(), p % 2 ? 0u : 1u) << word(i);
      if (!found.empty()) EXPECT_EQ(found[0].project_id, "p" + std::to_string(p));
    }
  }
}

TEST(SearchIndex, ABuildOnSeveralThreadsAgreesWithOneUnitAtATime) {
  // Enough steps for a build to read them on several threads; update() on an empty
  // index lists them one by one. Words repeat across the parts and one title in the
  // last part is the only place of its word.
  std::string lists;
  for (int c = 0; c < 60; ++c) {
    std::string tasks;
    for (int t = 0; t < 100; ++t) {
      if (t) tasks += ",";
      const int n = c * 100 + t;
      const std::string title = n == 5999 ? "Lone zither" : "Step " + std::to_string(n % 37);
      tasks += R"({"id":"s)" + std::to_string(t) + R"(","title":")" + title +
               R"(","details":"check )" + std::to_string(n % 101) + R"( step"})";
    }
    if (c) lists += ",";
    lists += R"({"id":"c)" + std::to_string(c) + R"(","name":"List )" + std::to_string(c) +
             R"(","updatedAt":"2026-01-01T00:00:00.000Z","sections":[{"id":"x","name":"",)"
             R"("tasks":[)" +
             tasks + "]}]}";
  }
  const Value lib =
      parse(R"({"projects":[{"id":"p1","name":"Hall","checklists":[)" + lists + "]}]}");
  Index built, listed;
  built.build(lib);
  listed.update(lib);
  EXPECT_EQ(built.words(), listed.words());
  for (const char* q : {"step", "step 12", "check 7", "\"step 36\"", "zither", "list 5", "1"}) {
    const auto a = built.query(q, {.limit = 200});
    const auto b = listed.query(q, {.limit = 200});
    ASSERT_EQ(a.size(), b.size()) << q;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(vandrel::json::write(to_full_json(a[i])), vandrel::json::write(to_full_json(b[i])))
          << q << " #" << i;
    }
  }
  ASSERT_EQ(built.query("zither").size(), 1u);
  EXPECT_EQ(built.query("zither")[0].item_id, "c59");
}

TEST(SearchIndex, AnUpdateReindexesOnlyWhatChanged) {
  using namespace vandrel::library;
  ChangeContext ctx{"2026-03-01T00:00:00.000Z", [] { return std::string("r1"); }};
  std::string lists;
  for (int c = 0; c < 50; ++c) {
    if (c) lists += ",";
    lists +=
        R"({"id":"c)" + std::to_string(c) +
        R"(","name":"List","sections":[{"id":"x","name":"","tasks":[{"id":"s","title":"Step","details":""}]}]})";
  }
  Value lib = parse(
      R"({"activeProjectId":"p1","projects":[{"id":"p1","name":"Hall","runs":[],"checklists":[)" +
      lists + "]}]}");
  Index index;
  index.build(lib);
  Value ticked = *apply_operation(
      lib,
      parse(
          R"({"op":"toggleTasks","projectId":"p1","checklistId":"c3","taskIds":["s"],"done":true})"),
      ctx);
  EXPECT_EQ(index.update(ticked), 0u);
  Value renamed = ticked.with(
      "projects",
      ticked["projects"].with_item(
          0,
          ticked["projects"][0].with(
              "checklists", ticked["projects"][0]["checklists"].with_item(
                                3, ticked["projects"][0]["checklists"][3].with("name", "Other")))));
  EXPECT_EQ(index.update(renamed), 1u);  // the checklist; its step is the same record
  EXPECT_EQ(index.query("other").size(), 1u);
}

}  // namespace
