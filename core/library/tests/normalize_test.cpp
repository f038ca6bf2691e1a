/*
 * Tests the library, project and checklist normalisers by feeding them stored JSON in older,
 * damaged or odd shapes and comparing each result with an expected normal form. Most tests run a
 * table of Case rows through check_cases, which also normalises each result a second time and
 * requires the very same node back, so normal form must be a fixed point that is handed back
 * without rebuilding. lib and proj pin the migration time to kMigration, which becomes the start
 * time of runs built from older done flags. The last test passes no time and checks that such runs
 * start at the current clock instead.
 */
#include "core/library/normalize.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/value.hpp"
#include "core/library/ids.hpp"
#include "core/library/records.hpp"
#include "records_support.hpp"

namespace vandrel::library {
namespace {

using json::parse;
using json::Value;
using testing::difference;
using testing::is_uuid_v4;

// Migration time that lib and proj pass to the normalisers. Expected outputs use it as startedAt
// for every run built from done flags on steps. Stored runs that lack a usable startedAt get a
// fixed default time instead, as the stored-runs row shows.
constexpr std::string_view kMigration = "2026-02-03T04:05:06.789Z";

// One table row: a label shown through SCOPED_TRACE when a check fails, the stored JSON text to
// normalise, and the JSON text of the normal form it should become.
struct Case {
  const char* name;
  const char* stored;
  const char* expected;
};

// Every case: the first normalisation gives the expected shape, and normalising the result
// again hands back the very same value (idempotent, and nothing rebuilt).
void check_cases(std::span<const Case> cases, auto normalize) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // parse turns the stored text into a Value before normalising, so each row starts from freshly
    // built nodes that share nothing with other rows.
    const Value once = normalize(parse(c.stored));
    // An empty string from difference counts as a match. Any other text it returns is printed by
    // EXPECT_EQ when the check fails.
    EXPECT_EQ(difference(once, parse(c.expected)), "");
    const Value twice = normalize(once);
    // same compares node identity rather than content, so this fails if normalising an already
    // normal value builds a new copy even when it is equal. The written JSON is printed to help
    // find the difference.
    EXPECT_TRUE(twice.same(once)) << json::write(twice);
  }
}

// Both wrappers pass kMigration so migrated runs get a predictable start time, and both keep only
// the normalised JSON held in .v of the returned wrapper.
Value lib(const Value& v) { return normalize_library(v, kMigration).v; }
Value proj(const Value& v) { return normalize_project(v, kMigration).v; }

// Whole-library shapes. A store that is missing projects or is not an object becomes one default
// project named My library, which is also the active project, with active null and an empty
// library archive. An unknown activeProjectId falls back to the first project, while an active
// item reference is kept even when it points at nothing.
TEST(NormalizeLibrary, ShapesOfTheWholeLibrary) {
  // In the older-shape row, checklist c1's done flags on s1 and s3 become one run with done [s1,
  // s3], started at kMigration. The tasks lose their done field and move into one unnamed section.
  // The doc gains an empty resources list, the file keeps its extra field, activeChecklistId c1
  // becomes an active reference of kind checklist, and theme is dropped. In the archive row, only
  // the entry with a text kind, a text deletedAt and a record item survives, and it is kept as
  // stored, odd field included.
  const Case cases[] = {
      {"empty projects and nothing older: one empty project, open", R"({"projects":[]})",
       R"({"projects":[{"id":"<new id>","name":"My library","checklists":[],"docs":[],
           "files":[],"diagrams":[],"runs":[],"archive":[]}],
           "activeProjectId":"<new id>","active":null,"archive":[]})"},
      {"not even an object", R"([1,2])",
       R"({"projects":[{"id":"<new id>","name":"My library","checklists":[],"docs":[],
           "files":[],"diagrams":[],"runs":[],"archive":[]}],
           "activeProjectId":"<new id>","active":null,"archive":[]})"},
      {"older single list with ticks on steps and an active checklist",
       R"({"checklists":[{"id":"c1","name":"Old","tasks":[
             {"id":"s1","title":"A","done":true},{"id":"s2","title":"B","done":false},
             {"id":"s3","title":"C","done":true}]}],
           "docs":[{"id":"d1","name":"Notes","body":"x"}],
           "files":[{"id":"f1","label":"a.pdf","kind":"file","target":"/a.pdf","extra":1}],
           "activeChecklistId":"c1","theme":"dark"})",
       R"({"projects":[{"id":"<new id>","name":"My library",
           "checklists":[{"id":"c1","name":"Old","description":"","resources":[],
             "sections":[{"id":"<new id>","name":"","collapsed":false,"tasks":[
               {"id":"s1","title":"A"},{"id":"s2","title":"B"},{"id":"s3","title":"C"}]}]}],
           "docs":[{"id":"d1","name":"Notes","body":"x","resources":[]}],
           "files":[{"id":"f1","label":"a.pdf","kind":"file","target":"/a.pdf","extra":1}],
           "diagrams":[],
           "runs":[{"id":"<new id>","checklistId":"c1","done":["s1","s3"],
                    "startedAt":"2026-02-03T04:05:06.789Z"}],
           "archive":[]}],
           "activeProjectId":"<new id>","active":{"kind":"checklist","id":"c1"},"archive":[]})"},
      {"unknown active project falls back to the first; a dangling active item stays",
       R"({"projects":[{"id":"p1","name":"One"},{"id":"p2","name":"Two"}],
           "activeProjectId":"gone","active":{"kind":"doc","id":"deleted"},"extra":true})",
       R"({"projects":[
           {"id":"p1","name":"One","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]},
           {"id":"p2","name":"Two","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]}],
           "activeProjectId":"p1","active":{"kind":"doc","id":"deleted"},"archive":[]})"},
      {"a known active project is kept; active wins over the older active checklist",
       R"({"projects":[{"id":"p1","name":"One"},{"id":"p2","name":"Two"}],
           "activeProjectId":"p2","active":{"kind":"doc","id":"d"},"activeChecklistId":"c"})",
       R"({"projects":[
           {"id":"p1","name":"One","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]},
           {"id":"p2","name":"Two","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]}],
           "activeProjectId":"p2","active":{"kind":"doc","id":"d"},"archive":[]})"},
      {"library archive keeps only entries that can be archive entries, as stored",
       R"({"projects":[{"id":"p1","name":"One"}],"activeProjectId":"p1",
           "archive":[{"kind":"project","deletedAt":"2026-01-01T00:00:00.000Z","item":{"id":"p0","odd":1}},
                      {"kind":"project","item":{"id":"p9"}},
                      {"kind":"project","deletedAt":"x","item":null},
                      {"kind":3,"deletedAt":"x","item":{}},
                      "junk"]})",
       R"({"projects":[
           {"id":"p1","name":"One","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]}],
           "activeProjectId":"p1","active":null,
           "archive":[{"kind":"project","deletedAt":"2026-01-01T00:00:00.000Z","item":{"id":"p0","odd":1}}]})"},
  };
  check_cases(cases, lib);
}

// Per-project rules. A blank name becomes Untitled project, while a non-blank name is kept
// untrimmed. List fields of the wrong type become empty lists. Docs and diagrams keep a fixed set
// of fields. Files and archive entries are kept whole as long as they are records, and archive
// entries also need deletedAt. Folders, groups and fileGroups are cleaned, and the key is left out
// entirely when nothing remains.
TEST(NormalizeProject, FieldsAndOlderShapes) {
  // Worked example from the third row: steps a (done true), b (done "yes") and c2 (done true) give
  // one run with done [a, c2] in section order, so only a literal true counts as a tick. When the
  // checklist already has a stored run, the flags are dropped and no run is added. In the folders
  // row, ["/a","/a","",4,"/c"] plus folder "/b" becomes ["/a","/c","/b"]: duplicates, empty
  // strings and non-texts go, and the single folder is appended last unless it is already listed.
  const Case cases[] = {
      {"blank name, missing id, missing lists", R"({"name":"   "})",
       R"({"id":"<new id>","name":"Untitled project","checklists":[],"docs":[],"files":[],
           "diagrams":[],"runs":[],"archive":[]})"},
      {"name kept untrimmed; non-text name replaced",
       R"({"id":"p","name":" Stage ","checklists":"nope","docs":{},"files":7})",
       R"({"id":"p","name":" Stage ","checklists":[],"docs":[],"files":[],
           "diagrams":[],"runs":[],"archive":[]})"},
      {"ticks on steps with no run become one run in section order",
       R"({"id":"p","name":"P","checklists":[{"id":"c","name":"C","sections":[
             {"id":"x","name":"One","tasks":[{"id":"a","title":"A","done":true},{"id":"b","done":"yes"}]},
             {"id":"y","name":"Two","tasks":[{"id":"c2","done":true,"note":"kept"}]}]}]})",
       R"({"id":"p","name":"P","checklists":[{"id":"c","name":"C","description":"","resources":[],
             "sections":[
               {"id":"x","name":"One","collapsed":false,"tasks":[{"id":"a","title":"A"},{"id":"b"}]},
               {"id":"y","name":"Two","collapsed":false,"tasks":[{"id":"c2","note":"kept"}]}]}],
           "docs":[],"files":[],"diagrams":[],
           "runs":[{"id":"<new id>","checklistId":"c","done":["a","c2"],
                    "startedAt":"2026-02-03T04:05:06.789Z"}],
           "archive":[]})"},
      {"ticks on steps when the checklist has a run: flags dropped, stored run alone",
       R"({"id":"p","name":"P",
           "checklists":[{"id":"c","name":"C","tasks":[{"id":"a","done":true},{"id":"b","done":true}]}],
           "runs":[{"id":"r","checklistId":"c","done":["b"]}]})",
       R"({"id":"p","name":"P","checklists":[{"id":"c","name":"C","description":"","resources":[],
             "sections":[{"id":"<new id>","name":"","collapsed":false,"tasks":[{"id":"a"},{"id":"b"}]}]}],
           "docs":[],"files":[],"diagrams":[],
           "runs":[{"id":"r","checklistId":"c","done":["b"],"startedAt":"1970-01-01T00:00:00.000Z"}],
           "archive":[]})"},
      {"stored runs: kept when id and checklistId are text; done keeps only texts",
       R"({"id":"p","name":"P","runs":[
             {"id":"r1","checklistId":"c","done":["a",3,null,"b"],"startedAt":"2026-01-01T00:00:00.000Z","x":1},
             {"id":"r2","checklistId":"c","done":"a","startedAt":5},
             {"id":7,"checklistId":"c"},{"id":"r3"},"junk"]})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],
           "runs":[{"id":"r1","checklistId":"c","done":["a","b"],"startedAt":"2026-01-01T00:00:00.000Z"},
                   {"id":"r2","checklistId":"c","done":[],"startedAt":"1970-01-01T00:00:00.000Z"}],
           "archive":[]})"},
      {"docs: empty name stays, missing name and id filled, other fields dropped",
       R"({"id":"p","name":"P","docs":[
             {"id":"d1","name":"","body":"b","resources":[{"id":"r"}],"group":"  Setup/Stage ",
              "updatedAt":"2026-01-01T00:00:00.000Z","stray":1},
             {"body":5,"resources":"no","group":"  ","updatedAt":""}]})",
       R"({"id":"p","name":"P","checklists":[],
           "docs":[{"id":"d1","name":"","body":"b","resources":[{"id":"r"}],"group":"Setup/Stage",
                    "updatedAt":"2026-01-01T00:00:00.000Z"},
                   {"id":"<new id>","name":"Untitled doc","body":"","resources":[]}],
           "files":[],"diagrams":[],"runs":[],"archive":[]})"},
      {"diagrams: empty name replaced, entries without a text id dropped",
       R"({"id":"p","name":"P","diagrams":[
             {"id":"diagram-1","name":"","group":"G","updatedAt":"t","scene":{}},
             {"id":"diagram-2","name":"Plan"},{"name":"no id"},{"id":4},"junk"]})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],
           "diagrams":[{"id":"diagram-1","name":"Untitled diagram","group":"G","updatedAt":"t"},
                       {"id":"diagram-2","name":"Plan"}],
           "runs":[],"archive":[]})"},
      {"files are kept as stored, apart from elements that are not records",
       R"({"id":"p","name":"P","files":[{"id":"f","kind":"file","target":"/x","hash":"00","any":[1]},"odd"],
           "archive":[{"kind":"doc","deletedAt":"2026-01-01T00:00:00.000Z","item":{"id":"d","name":""}},
                      {"kind":"doc","item":{"id":"d2"}}]})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],
           "files":[{"id":"f","kind":"file","target":"/x","hash":"00","any":[1]}],
           "diagrams":[],"runs":[],
           "archive":[{"kind":"doc","deletedAt":"2026-01-01T00:00:00.000Z","item":{"id":"d","name":""}}]})"},
      {"folders: duplicates and empty texts go, the older single folder follows",
       R"({"id":"p","name":"P","folders":["/a","/a","",4,"/c"],"folder":"/b"})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],
           "archive":[],"folders":["/a","/c","/b"]})"},
      {"folders: only the older single folder, already listed",
       R"({"id":"p","name":"P","folders":["/b"],"folder":"/b"})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],
           "archive":[],"folders":["/b"]})"},
      {"folders: nothing left means no field",
       R"({"id":"p","name":"P","folders":["",""],"folder":""})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]})"},
      {"groups: trimmed, distinct, known kinds in their order, empty kinds left out",
       R"({"id":"p","name":"P","groups":{"file":["F"],"doc":[" Setup ","Setup",""],
           "checklist":[],"weird":["x"],"diagram":"no"}})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],
           "archive":[],"groups":{"doc":["Setup"],"file":["F"]}})"},
      {"groups: nothing left means no field",
       R"({"id":"p","name":"P","groups":{"doc":["  "],"file":[]}})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]})"},
      {"fileGroups: blank values go, others trimmed",
       R"({"id":"p","name":"P","fileGroups":{"/a":" Stage ","/b":"  ","/c":3,"/d":"X"}})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],
           "archive":[],"fileGroups":{"/a":"Stage","/d":"X"}})"},
      {"fileGroups: an only blank entry means no field",
       R"({"id":"p","name":"P","fileGroups":{"/a":" "}})",
       R"({"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]})"},
  };
  check_cases(cases, proj);
}

// Checklist rules. Steps stored directly on the checklist become one unnamed section, but they are
// ignored when a sections list with entries is present, as the third row shows. A checklist always
// ends up with at least one section. collapsed follows truthiness: 1, "yes" and {} become true,
// while "" and 0 become false.
TEST(NormalizeChecklist, SectionsAndFields) {
  // Section names are filled with "" when absent but are not trimmed or defaulted, so "  " stays
  // as stored. The checklist's group is trimmed. A step's done flag survives here, because only
  // the project normaliser turns flags into runs.
  const Case cases[] = {
      {"steps directly on the checklist make one unnamed section",
       R"({"id":"c","name":"C","tasks":[{"id":"a","title":"A","custom":{"k":1}}]})",
       R"({"id":"c","name":"C","description":"","resources":[],
           "sections":[{"id":"<new id>","name":"","collapsed":false,
                        "tasks":[{"id":"a","title":"A","custom":{"k":1}}]}]})"},
      {"no steps at all still gives one section", R"({"id":"c","name":"C","sections":[]})",
       R"({"id":"c","name":"C","description":"","resources":[],
           "sections":[{"id":"<new id>","name":"","collapsed":false,"tasks":[]}]})"},
      {"sections: ids filled, names defaulted, collapsed by truthiness, tasks defaulted",
       R"({"id":"c","name":"C","description":"**d**","resources":[{"id":"r","kind":"web"}],
           "group":" A/B","updatedAt":"2026-01-01T00:00:00.000Z","tasks":[{"id":"ignored"}],
           "sections":[{"id":"s1","name":"One","collapsed":1,"tasks":[{"id":"a"}]},
                       {"collapsed":"","tasks":"no"},
                       {"id":"s3","name":"  ","collapsed":"yes"},
                       {"id":"s4","collapsed":0},
                       {"id":"s5","collapsed":{}}]})",
       R"({"id":"c","name":"C","description":"**d**","resources":[{"id":"r","kind":"web"}],
           "sections":[{"id":"s1","name":"One","collapsed":true,"tasks":[{"id":"a"}]},
                       {"id":"<new id>","name":"","collapsed":false,"tasks":[]},
                       {"id":"s3","name":"  ","collapsed":true,"tasks":[]},
                       {"id":"s4","name":"","collapsed":false,"tasks":[]},
                       {"id":"s5","name":"","collapsed":true,"tasks":[]}],
           "group":"A/B","updatedAt":"2026-01-01T00:00:00.000Z"})"},
      {"a step's done flag is left for the project to turn into a run",
       R"({"id":"c","name":"C","sections":[{"id":"s","name":"","collapsed":false,
           "tasks":[{"id":"a","done":true}]}]})",
       R"({"id":"c","name":"C","description":"","resources":[],"sections":[{"id":"s","name":"",
           "collapsed":false,"tasks":[{"id":"a","done":true}]}]})"},
      {"missing id and name", R"({"description":7})",
       R"({"id":"<new id>","name":"","description":"","resources":[],
           "sections":[{"id":"<new id>","name":"","collapsed":false,"tasks":[]}]})"},
  };
  // normalize_checklist is called without a migration time, and none of these rows produce a run.
  check_cases(cases, [](const Value& v) { return normalize_checklist(v).v; });
}

// Normalising a library that is already normal, with no migration time, must return the identical
// node. After one project is edited, only that project is renormalised.
TEST(NormalizeLibrary, NormalFormIsHandedBackUnchanged) {
  const Value stored = lib(parse(R"({"projects":[
      {"id":"p1","name":"One","checklists":[{"id":"c","name":"C","tasks":[{"id":"a","done":true}]}],
       "docs":[{"id":"d","name":"D","body":"text"}],"folders":["/x"],
       "groups":{"doc":["G"]},"fileGroups":{"/x/y":"G"}},
      {"id":"p2","name":"Two"}],"activeProjectId":"p2"})"));
  // lib already turned the done flag into a run, so this second pass without a migration time
  // should find nothing to migrate and return the stored node.
  const Library again = normalize_library(stored);
  EXPECT_TRUE(again.v.same(stored));

  // One project changed: the other keeps its identity, the changed one is renormalised.
  const Value edited = stored.with(
      "projects", stored["projects"].with_item(1, stored["projects"][1].with("name", "  ")));
  const Library after = normalize_library(edited, kMigration);
  // The untouched first project must still be the stored node, showing that unchanged projects are
  // not rebuilt.
  EXPECT_TRUE(after.projects()[0].v.same(stored["projects"][0]));
  EXPECT_EQ(after.projects()[1].name(), "Untitled project");
  // Inside the renormalised project, the already normal runs list is still the stored node, so
  // renormalising a project reuses its lists that are already in normal form.
  EXPECT_TRUE(after.projects()[1].v["runs"].same(stored["projects"][1]["runs"]));
}

// Invariants over malformed inputs: at least one project, an activeProjectId that resolves to a
// project, non-empty ids on projects, checklists, sections and docs, a non-blank project name, at
// least one section per checklist, a non-empty checklistId on each run, and a result that is a
// fixed point.
TEST(NormalizeLibrary, EveryInvariantHoldsForOddInputs) {
  const char* inputs[] = {
      "null",
      "0",
      "\"text\"",
      "{}",
      R"({"projects":{}})",
      R"({"projects":[null,3,"x",[]]})",
      R"({"projects":[{"checklists":[null,{"sections":[null,7]},{"tasks":5}],"docs":[null,1],
          "diagrams":{},"runs":[{}],"archive":{},"folders":"x","groups":[],"fileGroups":[]}]})",
      R"({"checklists":{"a":1},"docs":"x","files":null,"activeChecklistId":null,"active":null})",
  };
  for (const char* text : inputs) {
    SCOPED_TRACE(text);
    const Library l = normalize_library(parse(text), kMigration);
    ASSERT_FALSE(l.projects().empty());
    EXPECT_TRUE(l.find_project(l.active_project_id()).has_value());
    for (const Project p : l.projects()) {
      EXPECT_TRUE(is_uuid_v4(p.id()) || !p.id().empty());
      EXPECT_FALSE(is_blank(p.name()));
      for (const Checklist c : p.checklists()) {
        EXPECT_FALSE(c.id().empty());
        EXPECT_GE(c.sections().size(), 1u);
        for (const Section s : c.sections()) EXPECT_FALSE(s.id().empty());
      }
      for (const Doc d : p.docs()) EXPECT_FALSE(d.id().empty());
      for (const library::Run r : p.runs()) EXPECT_FALSE(r.checklist_id().empty());
    }
    // The fixed-point pass runs without a migration time, so it would fail if the first pass had
    // left anything still to migrate or repair.
    EXPECT_TRUE(normalize_library(l.v).v.same(l.v));
  }
}

// Records the interface reads must hold the types it reads: damaged stores once left the
// window black at every start.
TEST(NormalizeProject, ElementsThatAreNotRecordsAreLeftOutAndWrongTypesRepaired) {
  // Non-record elements such as null, numbers, strings and arrays are removed from every list of
  // records, down to resources inside tasks. Text fields holding numbers or booleans become their
  // text, so 42 becomes "42" and false becomes "false". A null or non-scalar title or target
  // becomes "". A resource without a text id gets a new one, a non-text hash is removed, and
  // fields that were absent stay absent.
  const Case cases[] = {
      {"null and odd elements in every list of records",
       R"({"id":"p","name":"P","files":[null,{"id":"f","label":"a","kind":"file","target":"/a"},7],
           "checklists":[null,{"id":"c","name":"C","resources":[null,"x"],
             "sections":[null,{"id":"s","name":"","collapsed":false,
               "tasks":[null,{"id":"t","title":"T","resources":[null,{"id":"r","kind":"web","label":"L","target":"https://x"}]},[],"loose"]}]}],
           "docs":[null,{"id":"d","name":"D","body":"b","resources":[null]}]})",
       R"({"id":"p","name":"P",
           "checklists":[{"id":"c","name":"C","description":"","resources":[],
             "sections":[{"id":"s","name":"","collapsed":false,
               "tasks":[{"id":"t","title":"T","resources":[{"id":"r","kind":"web","label":"L","target":"https://x"}]}]}]}],
           "docs":[{"id":"d","name":"D","body":"b","resources":[]}],
           "files":[{"id":"f","label":"a","kind":"file","target":"/a"}],
           "diagrams":[],"runs":[],"archive":[]})"},
      {"texts that are numbers or booleans keep what they say; absent fields stay absent",
       R"({"id":"p","name":"P","checklists":[{"id":3,"name":2026,"sections":[{"id":"s","name":false,
             "tasks":[{"id":12,"title":42,"details":1.5,"resources":{}},{"id":"u","title":null},{"id":"v"},
                      {"title":["a"],"resources":[{"id":null,"label":7,"kind":"web","target":{},"hash":5,"data":"d"}]}]}]}],
           "docs":[{"id":"d","name":404,"body":"b"}],
           "files":[{"id":"f","label":true,"kind":"file","target":"/a","hash":"0011"}]})",
       R"({"id":"p","name":"P",
           "checklists":[{"id":"3","name":"2026","description":"","resources":[],
             "sections":[{"id":"s","name":"false","collapsed":false,
               "tasks":[{"id":"12","title":"42","details":"1.5","resources":[]},{"id":"u","title":""},{"id":"v"},
                        {"title":"","resources":[{"id":"<new id>","label":"7","kind":"web","target":"","data":"d"}]}]}]}],
           "docs":[{"id":"d","name":"404","body":"b","resources":[]}],
           "files":[{"id":"f","label":"true","kind":"file","target":"/a","hash":"0011"}],
           "diagrams":[],"runs":[],"archive":[]})"},
      {"sections that are all damaged give the one empty section",
       R"({"id":"p","name":"P","checklists":[{"id":"c","name":"C","sections":[null,3]}]})",
       R"({"id":"p","name":"P","checklists":[{"id":"c","name":"C","description":"","resources":[],
             "sections":[{"id":"<new id>","name":"","collapsed":false,"tasks":[]}]}],
           "docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]})"},
  };
  check_cases(cases, proj);
}

// Non-record entries in projects are dropped before the active project is resolved. An active
// reference whose id is not text becomes null, while a well-formed reference to a missing item is
// kept. A missing activeProjectId resolves to the first remaining project.
TEST(NormalizeLibrary, DamagedProjectsAndActiveReference) {
  const Case cases[] = {
      {"elements of projects that are not records are left out",
       R"({"projects":[null,{"id":"p","name":"P"},4],"activeProjectId":"p","active":{"kind":"doc","id":7}})",
       R"({"projects":[{"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],
           "runs":[],"archive":[]}],"activeProjectId":"p","active":null,"archive":[]})"},
      {"an active reference naming nothing that exists is kept",
       R"({"projects":[{"id":"p","name":"P"}],"active":{"kind":"doc","id":"gone"}})",
       R"({"projects":[{"id":"p","name":"P","checklists":[],"docs":[],"files":[],"diagrams":[],
           "runs":[],"archive":[]}],"activeProjectId":"p","active":{"kind":"doc","id":"gone"},"archive":[]})"},
  };
  check_cases(cases, lib);
}

// With no migration time given, a run built from done flags takes its start time from the clock.
// The time must parse and must fall between the clock read before the call and the clock read
// after it.
TEST(NormalizeProject, MigratedRunsStartNowWithoutAGivenTime) {
  const Time before = current_time();
  const Project p = normalize_project(
      parse(R"({"id":"p","name":"P","checklists":[{"id":"c","tasks":[{"id":"a","done":true}]}]})"));
  ASSERT_EQ(p.runs().size(), 1u);
  const auto started = parse_time(p.runs()[0].started_at());
  ASSERT_TRUE(started.has_value()) << p.runs()[0].started_at();
  EXPECT_GE(*started, before);
  EXPECT_LE(*started, current_time());
}

}  // namespace
}  // namespace vandrel::library
