/*
 * Checks the record views over parsed JSON: typed accessors, library lookups, text trimming,
 * archive entries and their keeping period, purging, and the run helpers. Accessors read stored
 * keys and answer empty values on any other shape. Operations return new values. The tests use
 * same() to require that an operation changing nothing hands back the very same value, and they
 * check that the input stays as it was.
 */
#include "core/library/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/ids.hpp"

namespace vandrel::library {
namespace {

using json::parse;
using json::Value;

// Parses a test time. A bad string records a failure but still returns a default Time, so the test
// runs on.
Time at(std::string_view text) {
  auto t = parse_time(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(Time{});
}

// Copies the views into owning strings so they compare against plain string vectors.
std::vector<std::string> strings(const std::vector<std::string_view>& v) {
  return {v.begin(), v.end()};
}

TEST(Records, AccessorsReadStoredKeysAndToleratOtherShapes) {
  const Project p{parse(R"({"id":"p","name":"P",
      "checklists":[{"id":"c","name":"C","sections":[{"id":"s","name":"S","collapsed":true,
        "tasks":[{"id":"a","title":"A","details":"d","resources":[{"id":"r","label":"L",
          "kind":"web","target":"https://x"}]}]}],"group":"G","updatedAt":"T"}],
      "docs":[{"id":"d","name":"D","body":"B"}],
      "runs":[{"id":"r","checklistId":"c","done":["a",1,"b"],"startedAt":"T"}],
      "folders":["/f",2],"groups":{"doc":["G1","G2"]},"fileGroups":{"/f/x":"G"}})")};
  const Checklist c = p.checklists()[0];
  EXPECT_EQ(c.group(), "G");
  EXPECT_EQ(c.updated_at(), "T");
  const Section s = c.sections()[0];
  EXPECT_TRUE(s.collapsed());
  const Step step = s.tasks()[0];
  EXPECT_EQ(step.details(), "d");
  EXPECT_EQ(step.resources()[0].target(), "https://x");
  // Entries that are not strings, such as the 1 in done or the 2 in folders, are skipped rather
  // than failing.
  EXPECT_EQ(strings(p.runs()[0].done()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(strings(p.folders()), (std::vector<std::string>{"/f"}));
  EXPECT_EQ(strings(p.groups("doc")), (std::vector<std::string>{"G1", "G2"}));
  // A missing group kind or file path reads as empty. Each find looks only among its own kind, so
  // a doc id is not found as a checklist.
  EXPECT_TRUE(p.groups("file").empty());
  EXPECT_EQ(p.file_group("/f/x"), "G");
  EXPECT_EQ(p.file_group("/other"), "");
  EXPECT_EQ(p.find_doc("d")->body(), "B");
  EXPECT_FALSE(p.find_checklist("d").has_value());
  EXPECT_FALSE(p.find_diagram("x").has_value());

  // Another shape answers with empty values instead of failing.
  const Project odd{parse(R"({"id":5,"checklists":"x","docs":[7]})")};
  EXPECT_EQ(odd.id(), "");
  EXPECT_TRUE(odd.checklists().empty());
  EXPECT_EQ(odd.docs()[0].name(), "");
  EXPECT_TRUE(odd.docs()[0].resources().empty());

  // A list outlives the record it came from.
  RecordList<Checklist> list;
  {
    const Project temporary{parse(R"({"checklists":[{"id":"kept"}]})")};
    // The list is taken from a temporary project and must still hold its data after that project
    // is gone.
    list = temporary.checklists();
  }
  EXPECT_EQ(list[0].id(), "kept");
}

TEST(Records, LibraryActiveAndProjectLookup) {
  const Library l{parse(R"({"projects":[{"id":"p1"},{"id":"p2"}],"activeProjectId":"p2",
      "active":{"kind":"doc","id":"d"}})")};
  // active_project resolves activeProjectId against the project list. A null active reads as no
  // value.
  EXPECT_EQ(l.active_project()->id(), "p2");
  EXPECT_EQ(l.active()->kind(), "doc");
  EXPECT_FALSE(Library{parse(R"({"active":null})")}.active().has_value());
  EXPECT_EQ(ItemRef::make("checklist", "c").v, parse(R"({"kind":"checklist","id":"c"})"));
}

TEST(Records, TrimAndBlankFollowTheScriptLanguage) {
  struct Case {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {"  a b  ", "a b"},
      {"\t\n\r\v\fx\n", "x"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},      // no-break space, ideographic space
      {"\xE2\x80\xA8x\xEF\xBB\xBF", "x"},  // line separator, byte order mark
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not whitespace
      {"\xFF x \xFF", "\xFF x \xFF"},      // broken bytes are kept
      {" \xC3\xA9 ", "\xC3\xA9"},
  };
  // Whitespace is judged by code point over UTF-8, so multibyte spaces are trimmed. Bytes that do
  // not decode are left in place.
  for (const auto& c : cases) EXPECT_EQ(trim_space(c.text), c.trimmed) << c.text;
  // is_blank follows the same rule: a no-break space counts as blank, a dot does not.
  EXPECT_TRUE(is_blank(" \xC2\xA0\t"));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(Records, IsArchiveEntry) {
  struct Case {
    const char* value;
    bool entry;
  } cases[] = {
      {R"({"kind":"doc","deletedAt":"t","item":{}})", true},
      {R"({"kind":"doc","deletedAt":"not a time","item":{"id":"x"},"extra":1})", true},
      {R"({"kind":"doc","item":{}})", false},
      {R"({"kind":"doc","deletedAt":5,"item":{}})", false},
      {R"({"deletedAt":"t","item":{}})", false},
      {R"({"kind":"doc","deletedAt":"t","item":null})", false},
      {R"({"kind":"doc","deletedAt":"t","item":[]})", false},
      {R"({"kind":"doc","deletedAt":"t"})", false},
      {R"([1])", false},
      {R"("x")", false},
  };
  // An entry needs a kind, a string deletedAt that need not parse, and an object item. Extra keys
  // are allowed, and any value that is not an object fails.
  for (const auto& c : cases) EXPECT_EQ(is_archive_entry(parse(c.value)), c.entry) << c.value;
}

TEST(Records, DaysLeft) {
  const Time now = at("2026-03-31T12:00:00.000Z");
  struct Case {
    const char* deleted_at;
    int64_t left;
  } cases[] = {
      {"2026-03-31T12:00:00.000Z", 30},  // a moment ago
      {"2026-03-31T11:59:59.999Z", 30},
      {"2026-03-30T12:00:00.001Z", 30},
      {"2026-03-30T12:00:00.000Z", 29},
      {"2026-03-01T12:00:00.001Z", 1},  // 29 days and 23:59:59.999 ago
      {"2026-03-01T13:00:00.000Z", 1},  // 29 days and 23 hours ago
      {"2026-03-01T12:00:00.000Z", 0},  // exactly 30 days ago
      {"2026-01-01T00:00:00.000Z", -59},
      {"2026-04-01T12:00:00.000Z", 31},  // dated a day ahead of the clock
      {"2026-03-31T12:00:00.001Z", 31},  // a millisecond ahead still rounds down
      {"2026-03-01", 0},                 // date only: midnight UTC, 30.5 days ago
      {"2026-03-01T14:00:00+02:00", 0},  // the same moment as 12:00Z
      {"yesterday", 30},
      {"", 30},
      {"2026-02-30T00:00:00.000Z", 30},
  };
  // The expected values equal 30 minus the whole days elapsed, counted toward the past. For
  // example, 1 ms elapsed leaves 30, 29 days and 23:59:59.999 leaves 1, and exactly 30 days leaves
  // 0. A stamp 1 ms in the future counts as -1 day elapsed, which leaves 31. A deletedAt that does
  // not parse, including an impossible day, keeps the full 30.
  for (const auto& c : cases) EXPECT_EQ(days_left(c.deleted_at, now), c.left) << c.deleted_at;
}

TEST(Records, PurgeExpiredDropsEntriesWithNoDaysLeft) {
  const Value stored = parse(R"({
    "projects":[
      {"id":"p1","archive":[
         {"kind":"doc","deletedAt":"2026-03-01T13:00:00.000Z","item":{"id":"d1"}},
         {"kind":"doc","deletedAt":"2026-03-01T12:00:00.000Z","item":{"id":"d2"}},
         {"kind":"file","deletedAt":"garbled","item":{"id":"f"}}]},
      {"id":"p2","archive":[{"kind":"doc","deletedAt":"2026-03-30T00:00:00.000Z","item":{"id":"d3"}}]},
      {"id":"p3"}],
    "activeProjectId":"p1",
    "archive":[
      {"kind":"project","deletedAt":"2026-03-31T00:00:00.000Z","item":{"id":"old",
         "archive":[{"kind":"doc","deletedAt":"2000-01-01T00:00:00.000Z","item":{"id":"ancient"}}]}},
      {"kind":"project","deletedAt":"2020-01-01T00:00:00.000Z","item":{"id":"gone"}}]})");
  // At this moment d1 has 1 day left and d2 has 0, so only d2 goes, and the garbled f keeps 30.
  // Among archived projects, the one deleted 12 hours earlier stays and the other is dropped.
  const Library purged = purge_expired(Library{stored}, at("2026-03-31T12:00:00.000Z"));

  auto ids = [](const RecordList<ArchiveEntry>& archive) {
    std::vector<std::string> out;
    for (const ArchiveEntry e : archive) out.push_back(e.item()["id"].as_string());
    return out;
  };
  EXPECT_EQ(ids(purged.projects()[0].archive()), (std::vector<std::string>{"d1", "f"}));
  // A project with nothing expired is kept as the same value, not a copy.
  EXPECT_TRUE(purged.projects()[1].v.same(stored["projects"][1]));
  EXPECT_TRUE(purged.projects()[2].v["archive"].is_array()) << "a missing archive is given one";
  EXPECT_EQ(ids(purged.archive()), (std::vector<std::string>{"old"}));
  EXPECT_EQ(purged.archive()[0].item()["archive"].size(), 1u)
      << "archived projects are not visited";
  EXPECT_EQ(purged.active_project_id(), "p1");

  // Nothing expired: the library comes back as the same value.
  const Library fresh = purge_expired(purged, at("2026-03-31T12:00:00.000Z"));
  EXPECT_TRUE(fresh.v.same(purged.v));
}

TEST(Records, CurrentRunIsTheLatestStartFirstOfEquals) {
  const Project p{parse(R"({"runs":[
      {"id":"epoch","checklistId":"c","done":[],"startedAt":"1970-01-01T00:00:00.000Z"},
      {"id":"early","checklistId":"c","done":["a"],"startedAt":"2026-01-01T00:00:00.000Z"},
      {"id":"late1","checklistId":"c","done":["b"],"startedAt":"2026-02-01T00:00:00.000Z"},
      {"id":"other","checklistId":"x","done":[],"startedAt":"2027-01-01T00:00:00.000Z"},
      {"id":"late2","checklistId":"c","done":[],"startedAt":"2026-02-01T00:00:00.000Z"},
      {"id":"alone","checklistId":"e","done":[],"startedAt":"1970-01-01T00:00:00.000Z"}]})")};
  // late1 and late2 share the latest start, and late1 wins because it comes first. other starts
  // later but belongs to another checklist. A start at time zero is still a valid run.
  EXPECT_EQ(current_run(p, "c")->id(), "late1");
  EXPECT_EQ(current_run(p, "e")->id(), "alone");
  EXPECT_FALSE(current_run(p, "none").has_value());
  // ticked_set gathers the done ids of the current run, and no run gives an empty set.
  EXPECT_EQ(ticked_set(current_run(p, "c")), (std::unordered_set<std::string>{"b"}));
  EXPECT_TRUE(ticked_set(std::nullopt).empty());
}

TEST(Records, SetTicksAddsInOrderAndRemoves) {
  const library::Run run{parse(R"({"id":"r","checklistId":"c","done":["a","b"],"startedAt":"T"})")};
  struct Case {
    std::vector<std::string> ids;
    bool on;
    std::vector<std::string> done;
  } cases[] = {
      {{"c", "a", "d", "c"}, true, {"a", "b", "c", "d"}},
      {{"a"}, false, {"b"}},
      {{"a", "b", "zz"}, false, {}},
      {{}, true, {"a", "b"}},
  };
  // Adding appends only ids not yet ticked, in the order given and without repeats, so c,a,d,c on
  // a,b gives a,b,c,d. Removing ignores unknown ids. All other fields carry over unchanged.
  for (const auto& c : cases) {
    const library::Run out = set_ticks(run, c.ids, c.on);
    EXPECT_EQ(strings(out.done()), c.done);
    EXPECT_EQ(out.id(), "r");
    EXPECT_EQ(out.checklist_id(), "c");
    EXPECT_EQ(out.started_at(), "T");
  }
  EXPECT_TRUE(set_ticks(run, std::vector<std::string>{"a"}, true).v.same(run.v))
      << "a tick that changes nothing keeps the run";
  // The run passed in still holds its ticks after every call above.
  EXPECT_EQ(strings(run.done()), (std::vector<std::string>{"a", "b"}));

  const library::Run fresh = new_run("c", "2026-01-01T00:00:00.000Z");
  // 36 is the length of a UUID in text form.
  EXPECT_EQ(fresh.v["id"].as_string().size(), 36u);
  EXPECT_EQ(fresh.checklist_id(), "c");
  EXPECT_TRUE(fresh.v["done"].is_array());
  EXPECT_EQ(fresh.started_at(), "2026-01-01T00:00:00.000Z");
}

TEST(Records, AllStepsAndHeaded) {
  const Checklist c{parse(R"({"sections":[{"name":"","tasks":[{"id":"a"},{"id":"b"}]},
      {"name":"x"},{"name":"y","tasks":[{"id":"c"}]}]})")};
  std::vector<std::string> ids;
  // Sections without tasks add nothing, and steps come out in section order.
  for (const Step& s : all_steps(c)) ids.push_back(s.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));

  struct Case {
    const char* sections;
    bool headed;
  } cases[] = {
      {R"([])", false},   {R"([{"name":""}])", false},       {R"([{"name":" \u00a0\t"}])", false},
      {R"([{}])", false}, {R"([{"name":" Setup "}])", true}, {R"([{"name":""},{"name":""}])", true},
  };
  // headed is true once any section name has non-blank text, or once there are two sections even
  // if both are blank. A single blank or missing name is not headed.
  for (const auto& h : cases)
    EXPECT_EQ(headed(RecordList<Section>(parse(h.sections))), h.headed) << h.sections;
}

}  // namespace
}  // namespace vandrel::library
