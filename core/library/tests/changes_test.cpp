/*
 * Exercises the library's change functions, which take a JSON library value and return a new one
 * rather than editing it in place, so tests chain calls as lib = f(lib, ...) and compare results
 * by value with EXPECT_EQ or by node identity with same(). A ChangeContext from the fixture
 * supplies the clock and the ids given to new things, which appear as new-1, new-2 and so on in
 * the order they are made. Most tests start from testing::two_projects(), where the active project
 * P1 holds checklists C1 and C2, docs D1 and D2 and file F1, and P2 is empty. The groups cover
 * runs of ticked tasks, structural sharing, projects, items, the Recently deleted archive,
 * diagrams, files and imports.
 */
#include "core/library/changes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/library/tests/changes_fixture.hpp"

namespace vandrel::library {
namespace {

using json::Value;
using testing::context;
using ::testing::ElementsAre;
using testing::parse;

// Flattens a list into its ids: string entries such as done lists are taken as they are, and
// objects give their "id" field, so the one helper reads runs' done lists and item lists alike.
std::vector<std::string> ids(const Value& list) {
  std::vector<std::string> out;
  for (const Value& v : list.items())
    out.push_back(v.is_string() ? v.as_string() : v["id"].as_string());
  return out;
}

// Dereferences find_project without a check, so callers pass only ids the library holds; the
// unknown-id cases call the change functions directly instead.
const Value& project(const Value& lib, std::string_view id) { return *find_project(lib, id); }

TEST(ToggleTasks, TicksGoIntoTheCurrentRunOrANewOne) {
  // One fixed time is reused so the run's startedAt can be checked exactly.
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  Value lib = testing::two_projects();
  std::string s2[] = {"S2"}, s1s3[] = {"S1", "S3"}, all[] = {"S1", "S2", "S3"};

  // The first tick starts a run now.
  lib = toggle_tasks(lib, "P1", "C1", s2, true, ctx);
  const Value& runs = project(lib, "P1")["runs"];
  ASSERT_EQ(runs.size(), 1u);
  // The run's id is the context's first new id, and startedAt is the context time of the first
  // tick.
  EXPECT_EQ(runs[0], parse(R"({"id": "new-1", "checklistId": "C1", "done": ["S2"],
                               "startedAt": "2025-03-01T10:00:00.000Z"})"));

  // Later ticks go into that run, in the order ticked, without duplicates.
  lib = toggle_tasks(lib, "P1", "C1", s1s3, true, context("2025-03-02T00:00:00.000Z"));
  // The previous call used a later context, yet the run keeps its first startedAt; re-ticking S2
  // here adds nothing, as the expected order S2, S1, S3 shows.
  lib = toggle_tasks(lib, "P1", "C1", s2, true, ctx);
  EXPECT_THAT(ids(project(lib, "P1")["runs"][0]["done"]), ElementsAre("S2", "S1", "S3"));

  // "Uncheck all" empties the run; it keeps its id and start.
  lib = toggle_tasks(lib, "P1", "C1", all, false, ctx);
  EXPECT_EQ(project(lib, "P1")["runs"], parse(R"([{"id": "new-1", "checklistId": "C1", "done": [],
                                                    "startedAt": "2025-03-01T10:00:00.000Z"}])"));
  // Ticking never stamps the checklist.
  EXPECT_FALSE(find_item(project(lib, "P1"), "checklists", "C1")->has("updatedAt"));
}

TEST(ToggleTasks, UntickingWithoutARunStartsAnEmptyRun) {
  std::string all[] = {"S1", "S2", "S3"};
  // No run exists yet for C1, so even unticking creates one, with an empty done list.
  Value lib = toggle_tasks(testing::two_projects(), "P1", "C1", all, false, context());
  const Value& runs = project(lib, "P1")["runs"];
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["done"], parse("[]"));
}

TEST(ToggleTasks, OlderDataWithTwoRunsTicksTheLatest) {
  Value lib = testing::two_projects();
  // C1 gets several runs: R1 older, R2 and R3 sharing the latest startedAt, and R4 belonging to
  // C2.
  Value p = project(lib, "P1").with("runs", parse(R"([
      {"id": "R1", "checklistId": "C1", "done": ["S1"], "startedAt": "2025-01-02T00:00:00.000Z"},
      {"id": "R2", "checklistId": "C1", "done": [], "startedAt": "2025-01-05T00:00:00.000Z"},
      {"id": "R3", "checklistId": "C1", "done": [], "startedAt": "2025-01-05T00:00:00.000Z"},
      {"id": "R4", "checklistId": "C2", "done": [], "startedAt": "2025-02-01T00:00:00.000Z"}])"));
  // Puts the edited project back at index 0, where P1 sits in the fixture.
  lib = lib.with("projects", lib["projects"].with_item(0, p));
  std::string s3[] = {"S3"};
  lib = toggle_tasks(lib, "P1", "C1", s3, true, context());
  const Value& runs = project(lib, "P1")["runs"];
  // The tie between R2 and R3 goes to list order, so R2 at index 1 takes the tick while R1 and R3
  // keep their done lists.
  EXPECT_THAT(ids(runs[1]["done"]), ElementsAre("S3")) << "the first of the latest runs";
  EXPECT_THAT(ids(runs[0]["done"]), ElementsAre("S1"));
  EXPECT_THAT(ids(runs[2]["done"]), ElementsAre());
  // Ticking into an existing run adds no run, so the count stays at four.
  EXPECT_EQ(runs.size(), 4u);
  // current_run picks the same run toggle_tasks ticked into.
  EXPECT_EQ(current_run(Project{project(lib, "P1")}, "C1")->v["id"].as_string(), "R2");
}

TEST(Sharing, AChangeToOneProjectKeepsEveryOtherProjectTheSameNode) {
  // Fifty projects make it visible that only the changed path is rebuilt.
  Value lib = testing::many_projects(50);
  std::string s[] = {"p10-s2"};
  Value next = toggle_tasks(lib, "p10", "p10-c", s, true, context());
  for (std::size_t i = 0; i < 50; ++i) {
    // same() tests node identity, not equality: every project but index 10 must be the very node
    // from the old library.
    EXPECT_EQ(next["projects"][i].same(lib["projects"][i]), i != 10) << i;
  }
  // Inside the changed project, untouched lists are shared too.
  EXPECT_TRUE(next["projects"][10]["checklists"].same(lib["projects"][10]["checklists"]));
  // The library-level archive is not rebuilt either.
  EXPECT_TRUE(next["archive"].same(lib["archive"]));
}

TEST(Changes, AnUnknownProjectLeavesTheLibraryAsItWas) {
  const Value lib = testing::two_projects();
  const ChangeContext ctx = context();
  std::string s[] = {"S1"};
  // Each change function given the unknown id "nope" must hand back the input node itself, not an
  // equal copy.
  const Value results[] = {
      toggle_tasks(lib, "nope", "C1", s, true, ctx),
      rename_project(lib, "nope", "x"),
      delete_project(lib, "nope", ctx),
      select_project(lib, "nope"),
      update_doc(lib, "nope", parse(R"({"id": "D1", "name": "x"})"), ctx),
      set_diagram_listed(lib, "nope", "diagram-1", true, "D", ctx),
      add_files(lib, "nope", parse(R"([{"id": "f", "kind": "file", "target": "/x"}])")),
  };
  for (const Value& r : results) EXPECT_TRUE(r.same(lib));
}

TEST(Projects, SelectAddAndRename) {
  const ChangeContext ctx = context();
  Value lib = testing::two_projects();

  // P2 has no items, so selecting it leaves no active item.
  EXPECT_EQ(select_project(lib, "P2")["active"], Value(nullptr));
  // Going back to P1 gives it an active item again, C1.
  lib = select_project(select_project(lib, "P2"), "P1");
  EXPECT_EQ(lib["active"], parse(R"({"kind": "checklist", "id": "C1"})"));

  // add_project appends after the two existing projects, takes the context's first id and opens
  // with nothing selected.
  lib = add_project(lib, ctx);
  EXPECT_EQ(lib["projects"][2], parse(R"({"id": "new-1", "name": "New project", "checklists": [],
      "docs": [], "files": [], "diagrams": [], "runs": [], "archive": []})"));
  EXPECT_EQ(lib["activeProjectId"].as_string(), "new-1");
  EXPECT_TRUE(lib["active"].is_null());

  // Names are stored untrimmed, and renaming a project adds no updatedAt, unlike renaming an item.
  lib = rename_project(lib, "P2", "  Spaced  ");
  EXPECT_EQ(project(lib, "P2"), parse(R"({"id": "P2", "name": "  Spaced  ", "checklists": [],
      "docs": [], "files": [], "diagrams": [], "runs": [], "archive": []})"))
      << "as given, not stamped";
}

TEST(Projects, DeleteAsksOnlyForAProjectWithItems) {
  Value lib = testing::two_projects();
  // The result is optional: empty for an unknown project, present without confirm for a project
  // with no items, and with a confirm otherwise.
  auto q = delete_project_question(lib, "P1");
  ASSERT_TRUE(q && q->confirm);
  EXPECT_EQ(q->items, 5);  // two checklists, two docs, one file
  // The count is written into the message after the project's name in curly quotes; the thirty-day
  // wait matches the DaysLeft cases below.
  EXPECT_EQ(q->confirm->message,
            "\u201c"
            "Event\u201d holds 5 items. Delete the project and everything in it?\n\n"
            "It waits in Recently deleted for 30 days.");
  EXPECT_EQ(q->confirm->title, "Delete project");
  EXPECT_EQ(q->confirm->ok, "Delete");

  auto empty = delete_project_question(lib, "P2");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->confirm);

  // Gives P2 a single doc so the singular "item" wording can be checked.
  Value one = project(lib, "P2").with(
      "docs", parse(R"([{"id": "d", "name": "x", "body": "", "resources": []}])"));
  lib = lib.with("projects", lib["projects"].with_item(1, one));
  EXPECT_THAT(delete_project_question(lib, "P2")->confirm->message,
              ::testing::HasSubstr("holds 1 item."));
  EXPECT_FALSE(delete_project_question(lib, "nope"));
}

TEST(Projects, DeletingTheOnlyProjectLeavesAnEmptyMyLibrary) {
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  // P1 is the active project, so deleting P2 leaves the active project and its active item alone.
  Value lib = delete_project(testing::two_projects(), "P2", ctx);
  EXPECT_EQ(lib["activeProjectId"].as_string(), "P1") << "another project was active";
  EXPECT_FALSE(lib["active"].is_null());

  Value p1 = project(lib, "P1");
  // Deleting the last project puts a fresh "My library" project in its place, made active with no
  // item selected, so the library is not left without projects.
  lib = delete_project(lib, "P1", ctx);
  ASSERT_EQ(lib["projects"].size(), 1u);
  EXPECT_EQ(lib["projects"][0]["name"].as_string(), "My library");
  EXPECT_EQ(lib["activeProjectId"], lib["projects"][0]["id"]);
  EXPECT_TRUE(lib["active"].is_null());
  // Both deleted projects land in the library-level archive, newest first: P1 at index 0, P2 at
  // index 1.
  ASSERT_EQ(lib["archive"].size(), 2u);
  EXPECT_EQ(lib["archive"][0]["kind"].as_string(), "project");
  // deletedAt is the context time of the delete.
  EXPECT_EQ(lib["archive"][0]["deletedAt"].as_string(), "2025-03-01T10:00:00.000Z");
  EXPECT_TRUE(lib["archive"][0]["item"].same(p1)) << "newest first, the whole project";
  EXPECT_EQ(lib["archive"][1]["item"]["id"].as_string(), "P2");
}

TEST(Items, AddedItemsAreStampedAndBecomeActive) {
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  // add_checklist takes no project id; it adds to the active project P1, after C1 and C2.
  Value lib = add_checklist(testing::two_projects(), ctx);
  // The new checklist comes with one empty section; the section takes new-1 and the checklist
  // new-2, so ids are drawn in that order.
  EXPECT_EQ(project(lib, "P1")["checklists"][2], parse(R"({"id": "new-2", "name": "New checklist",
      "description": "", "resources": [],
      "sections": [{"id": "new-1", "name": "", "collapsed": false, "tasks": []}],
      "updatedAt": "2025-03-01T10:00:00.000Z"})"));
  EXPECT_EQ(lib["active"], parse(R"({"kind": "checklist", "id": "new-2"})"));

  // Reusing ctx continues its id count, so the doc gets new-3.
  lib = add_doc(lib, ctx);
  EXPECT_EQ(project(lib, "P1")["docs"][2], parse(R"({"id": "new-3", "name": "New doc", "body": "",
      "resources": [], "updatedAt": "2025-03-01T10:00:00.000Z"})"));
  EXPECT_EQ(lib["active"], parse(R"({"kind": "doc", "id": "new-3"})"));
}

TEST(Items, RenameAndUpdateStampOnlyTheItemNamed) {
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  // rename names only kind and id and acts on the active project P1.
  Value lib = rename(testing::two_projects(), "doc", "D2", "Site map", ctx);
  EXPECT_EQ(*find_item(project(lib, "P1"), "docs", "D2"),
            parse(R"({"id": "D2", "name": "Site map", "body": "m", "resources": [],
                      "updatedAt": "2025-03-01T10:00:00.000Z"})"));
  // D1 stays unstamped, so stamping is per item, not per project.
  EXPECT_FALSE(find_item(project(lib, "P1"), "docs", "D1")->has("updatedAt"));

  // Folding a section is an update: it stamps.
  Value c1 = *find_item(project(lib, "P1"), "checklists", "C1");
  // Builds the folded checklist by hand; update_checklist replaces C1 by id with this value and
  // stamps it.
  Value folded =
      c1.with("sections", c1["sections"].with_item(0, c1["sections"][0].with("collapsed", true)));
  lib = update_checklist(lib, "P1", folded, ctx);
  const Value& updated = *find_item(project(lib, "P1"), "checklists", "C1");
  EXPECT_TRUE(updated["sections"][0]["collapsed"].as_bool());
  EXPECT_EQ(updated["updatedAt"].as_string(), "2025-03-01T10:00:00.000Z");

  // An update for an item the project does not have replaces nothing.
  Value before = lib;
  // D9 is not in P1, so the library comes back equal to before; this checks equality, not node
  // identity.
  lib = update_doc(lib, "P1", parse(R"({"id": "D9", "name": "Ghost", "body": ""})"), ctx);
  EXPECT_EQ(lib, before);
}

TEST(Items, RemovingTheActiveItemMovesToASibling) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> removals;  // kind, id; the first is active
    Value active;
  };
  // Each case removes items in order and says where the active item ends up: another doc first,
  // then a checklist, then a doc, and null once nothing is left.
  const Case cases[] = {
      {"a doc with a doc left", {{"doc", "D1"}}, parse(R"({"kind": "doc", "id": "D2"})")},
      {"the last doc, checklists left",
       {{"doc", "D1"}, {"doc", "D2"}},
       parse(R"({"kind": "checklist", "id": "C1"})")},
      {"the last checklist, docs left",
       {{"checklist", "C1"}, {"checklist", "C2"}},
       parse(R"({"kind": "doc", "id": "D1"})")},
      {"everything",
       {{"checklist", "C1"}, {"checklist", "C2"}, {"doc", "D1"}, {"doc", "D2"}},
       Value(nullptr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value lib = testing::two_projects();
    // Selecting each item before removing it makes every removal one of the active item.
    for (const auto& [kind, id] : c.removals) {
      lib = select(lib, item_ref(kind, id));
      lib = remove(lib, kind, id, context());
    }
    EXPECT_EQ(lib["active"], c.active);
    // Every removal adds one entry to P1's own archive.
    EXPECT_EQ(project(lib, "P1")["archive"].size(), c.removals.size());
  }
}

TEST(Items, RemovingAnotherItemKeepsTheActiveOneAndArchivesTheWholeItem) {
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  Value lib = testing::two_projects();
  std::string s1[] = {"S1"};
  // Ticking C2 first gives it a run, to show the run outlives the checklist.
  lib = toggle_tasks(lib, "P1", "C2", s1, true, ctx);
  Value c2 = *find_item(project(lib, "P1"), "checklists", "C2");
  // C1 is active, so removing C2 does not move the selection.
  lib = remove(lib, "checklist", "C2", ctx);
  EXPECT_EQ(lib["active"], parse(R"({"kind": "checklist", "id": "C1"})"));
  const Value& archive = project(lib, "P1")["archive"];
  ASSERT_EQ(archive.size(), 1u);
  EXPECT_EQ(archive[0]["kind"].as_string(), "checklist");
  // The archive holds the very node that was removed.
  EXPECT_TRUE(archive[0]["item"].same(c2));
  EXPECT_EQ(project(lib, "P1")["runs"].size(), 1u) << "runs outlive their checklist";

  // A second removal of C2 finds nothing and returns the input node.
  Value unchanged = remove(lib, "checklist", "C2", ctx);
  EXPECT_TRUE(unchanged.same(lib)) << "an item that is gone already changes nothing";
}

TEST(RecentlyDeleted, RestoringAChecklistBringsItsTicksBack) {
  const ChangeContext ctx = context();
  Value lib = testing::two_projects();
  std::string s[] = {"S1", "S3"};
  // The ticks go into a run in the project's runs list, apart from the checklist itself.
  lib = toggle_tasks(lib, "P1", "C1", s, true, ctx);
  lib = remove(lib, "checklist", "C1", ctx);
  Value entry = project(lib, "P1")["archive"][0];
  // restore takes the archive entry itself.
  lib = restore(lib, entry);
  EXPECT_THAT(ids(project(lib, "P1")["checklists"]), ElementsAre("C2", "C1")) << "appended";
  EXPECT_EQ(project(lib, "P1")["archive"].size(), 0u);
  // The run kept through the removal is found again as C1's current run, with both ticks.
  EXPECT_THAT(ids(current_run(Project{project(lib, "P1")}, "C1")->v["done"]),
              ElementsAre("S1", "S3"));
  EXPECT_EQ(lib["active"], parse(R"({"kind": "checklist", "id": "C2"})"))
      << "restore does not select";
}

TEST(RecentlyDeleted, DeletedRestoredAndDeletedAgainIsListedOnce) {
  const ChangeContext ctx = context();
  Value lib = remove(testing::two_projects(), "doc", "D1", ctx);
  // Restoring clears the archive entry, so the second removal adds a fresh one and the archive
  // holds just one.
  lib = restore(lib, project(lib, "P1")["archive"][0]);
  lib = remove(lib, "doc", "D1", ctx);
  EXPECT_EQ(project(lib, "P1")["archive"].size(), 1u);
  // A stale second restore of the same entry does not give the doc twice.
  Value entry = project(lib, "P1")["archive"][0];
  // The second restore finds the doc already back and adds no copy.
  lib = restore(restore(lib, entry), entry);
  EXPECT_THAT(ids(project(lib, "P1")["docs"]), ElementsAre("D2", "D1"));
}

TEST(RecentlyDeleted, RestoringAProjectMakesItActiveWithNothingSelected) {
  const ChangeContext ctx = context();
  Value lib = delete_project(testing::two_projects(), "P2", ctx);
  lib = select_project(lib, "P1");
  // Deleted projects are archived on the library, not on a project.
  lib = restore(lib, lib["archive"][0]);
  // Restored P2 is appended after P1 and, unlike an item restore, becomes active with no item
  // selected.
  EXPECT_THAT(ids(lib["projects"]), ElementsAre("P1", "P2"));
  EXPECT_EQ(lib["activeProjectId"].as_string(), "P2");
  EXPECT_TRUE(lib["active"].is_null());
  EXPECT_EQ(lib["archive"].size(), 0u);
}

TEST(RecentlyDeleted, PurgeDropsOnlyThatEntry) {
  const ChangeContext ctx = context();
  // D1 is removed first, so it sits at archive index 1 behind D2.
  Value lib = remove(remove(testing::two_projects(), "doc", "D1", ctx), "doc", "D2", ctx);
  lib = delete_project(lib, "P2", ctx);
  // purge drops the entry without restoring: docs stay empty and only D2 remains archived.
  Value purged = purge(lib, project(lib, "P1")["archive"][1]);
  EXPECT_THAT(ids(project(purged, "P1")["docs"]), ElementsAre());
  ASSERT_EQ(project(purged, "P1")["archive"].size(), 1u);
  EXPECT_EQ(project(purged, "P1")["archive"][0]["item"]["id"].as_string(), "D2");
  EXPECT_EQ(purged["archive"].size(), 1u);
  // purge works on library-level project entries too.
  purged = purge(purged, purged["archive"][0]);
  EXPECT_EQ(purged["archive"].size(), 0u);
}

TEST(RecentlyDeleted, PanelRowsShowKindNameAndTimeLeft) {
  Value lib = testing::two_projects();
  lib = remove(lib, "doc", "D1", context("2025-02-01T00:00:00.000Z"));        // 29.5 days before
  lib = remove(lib, "checklist", "C2", context("2025-03-02T11:59:00.000Z"));  // a moment ago
  lib = delete_project(lib, "P2", context("2025-02-02T00:00:00.000Z"));       // 28.5 days before
  Value p1 = project(lib, "P1");
  // An archive entry with an unreadable deletedAt and an empty label, added by hand.
  Value file_entry = parse(R"({"kind": "file", "deletedAt": "not a time",
                                "item": {"id": "F9", "label": "", "kind": "file", "target": "/a"}})");
  p1 = p1.with("archive", p1["archive"].pushed(file_entry));
  lib = lib.with("projects", lib["projects"].with_item(0, p1));

  // Rows merge P1's archive with the library's project archive, newest deletion first; the
  // unreadable time comes first, matching DaysLeft, which treats it like a deletion at now.
  auto rows = recently_deleted_rows(lib, "2025-03-02T12:00:00.000Z");
  std::vector<std::string> shown;
  for (const auto& r : rows) shown.push_back(r.kind + " | " + r.name + " | " + r.time_left);
  // The shown counts are one below what days_left_at gives for the same pair: D1 has half a day to
  // go, which days_left_at counts as 1, and reads Goes today; P2 has 1.5 days, counted 2, and
  // reads 1 day left; an empty label reads Untitled.
  EXPECT_THAT(shown,
              ElementsAre("File | Untitled | 29 days left",  // unreadable time sorts first, 30 left
                          "Checklist | Teardown | 29 days left", "Project | Other | 1 day left",
                          "Doc | Notes | Goes today"));
  // Each row carries its archive entry; the third row's is P2's.
  EXPECT_EQ(rows[2].entry["item"]["id"].as_string(), "P2");
}

TEST(RecentlyDeleted, DaysLeft) {
  struct Case {
    const char* deleted;
    const char* now;
    int left;
  };
  // Thirty days run from deletion and a part-day counts up: 29 days 23 hours gone leaves 1,
  // exactly 30 leaves 0, and the fourth pair lies 61 days apart, giving -31; the leap-year pair
  // spans a leap day, so two days pass and 28 remain. The +01:00 time is the same instant as now,
  // and unreadable or out-of-range times count as deleted at now, giving 30.
  const Case cases[] = {
      {"2025-03-01T00:00:00.000Z", "2025-03-01T00:00:00.000Z", 30},
      {"2025-02-01T00:00:00.000Z", "2025-03-02T23:00:00.000Z", 1},  // 29 days 23 hours
      {"2025-02-01T00:00:00.000Z", "2025-03-03T00:00:00.000Z", 0},  // exactly 30 days
      {"2025-02-01T00:00:00.000Z", "2025-04-03T00:00:00.000Z", -31},
      {"2024-02-28T12:00:00.000Z", "2024-03-01T12:00:00.000Z", 28},  // leap day counted
      {"2025-03-01T01:00:00+01:00", "2025-03-01T00:00:00.000Z", 30},
      {"garbage", "2025-03-01T00:00:00.000Z", 30},
      {"", "2025-03-01T00:00:00.000Z", 30},
      {"2025-13-01T00:00:00.000Z", "2025-03-01T00:00:00.000Z", 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(days_left_at(c.deleted, c.now), c.left) << c.deleted << " at " << c.now;
}

TEST(Diagrams, ListingUnlistingRenamingAndTouching) {
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  // Listing with an empty name stores Untitled diagram, and each listing is stamped with the
  // context time.
  Value lib = set_diagram_listed(testing::two_projects(), "P1", "diagram-a", true, "", ctx);
  lib = set_diagram_listed(lib, "P1", "diagram-b", true, "Stage", ctx);
  // Listing an already listed drawing ignores the new name and time and returns the input node.
  Value again = set_diagram_listed(lib, "P1", "diagram-b", true, "Other name",
                                   context("2026-01-01T00:00:00.000Z"));
  EXPECT_TRUE(again.same(lib)) << "listing a listed drawing changes nothing";
  EXPECT_EQ(project(lib, "P1")["diagrams"], parse(R"([
      {"id": "diagram-a", "name": "Untitled diagram", "updatedAt": "2025-03-01T10:00:00.000Z"},
      {"id": "diagram-b", "name": "Stage", "updatedAt": "2025-03-01T10:00:00.000Z"}])"));

  const ChangeContext later = context("2025-03-05T00:00:00.000Z");
  // rename_diagram and touch_diagram both stamp updatedAt with the later time.
  lib = rename_diagram(lib, "P1", "diagram-a", "Floor", later);
  lib = touch_diagram(lib, "P1", "diagram-b", later);
  EXPECT_EQ(project(lib, "P1")["diagrams"], parse(R"([
      {"id": "diagram-a", "name": "Floor", "updatedAt": "2025-03-05T00:00:00.000Z"},
      {"id": "diagram-b", "name": "Stage", "updatedAt": "2025-03-05T00:00:00.000Z"}])"));
  // Touching an unlisted id returns the input node.
  EXPECT_TRUE(touch_diagram(lib, "P1", "diagram-zzz", later).same(lib));

  // remove_diagram takes no project id, and the drawing leaves the list without an archive entry.
  lib = remove_diagram(lib, "diagram-a", later);
  EXPECT_THAT(ids(project(lib, "P1")["diagrams"]), ElementsAre("diagram-b"));
  EXPECT_EQ(project(lib, "P1")["archive"].size(), 0u) << "drawings are never archived";
}

TEST(Diagrams, RenamingRewritesEveryPlacementAndKeepsWidths) {
  Value lib = testing::two_projects();
  Value p = project(lib, "P1");
  Value c1 = p["checklists"][0];
  // Places diagram-a twice in a task's details, once with a width after the bar and once with a
  // title, beside a diagram-b placement that must stay as it is.
  Value step = c1["sections"][0]["tasks"][0].with(
      "details",
      "Before ![Old|320](images/diagram-a.svg) mid ![diagram](images/diagram-a.svg \"t\") "
      "and ![Keep](images/diagram-b.svg)");
  Value sections = c1["sections"].with_item(
      0, c1["sections"][0].with("tasks", c1["sections"][0]["tasks"].with_item(0, step)));
  p = p.with("checklists", p["checklists"].with_item(0, c1.with("sections", sections)));
  // A third placement, in D2's body, uses the angle-bracket link form.
  p = p.with("docs",
             p["docs"].with_item(1, p["docs"][1].with("body", "![Old](<images/diagram-a.svg>)")));
  lib = lib.with("projects", lib["projects"].with_item(0, p));
  // Lists diagram-a as Old so the rename has a listing to change.
  lib =
      set_diagram_listed(lib, "P1", "diagram-a", true, "Old", context("2025-01-01T00:00:00.000Z"));

  Value renamed =
      rename_diagram(lib, "P1", "diagram-a", "Stage [left]", context("2025-03-01T10:00:00.000Z"));
  const Value& q = project(renamed, "P1");
  // Every diagram-a alt text becomes the new name with its square brackets dropped, whatever it
  // said before; the |320 width, the title and diagram-b's placement stay.
  EXPECT_EQ(q["checklists"][0]["sections"][0]["tasks"][0]["details"].as_string(),
            "Before ![Stage left|320](images/diagram-a.svg) mid ![Stage left](images/diagram-a.svg "
            "\"t\") "
            "and ![Keep](images/diagram-b.svg)");
  EXPECT_EQ(q["docs"][1]["body"].as_string(), "![Stage left](<images/diagram-a.svg>)");
  // The listing keeps the brackets; only the alt texts lose them.
  EXPECT_EQ(q["diagrams"][0]["name"].as_string(), "Stage [left]");
  EXPECT_EQ(q["diagrams"][0]["updatedAt"].as_string(), "2025-03-01T10:00:00.000Z");
  EXPECT_FALSE(q["docs"][1].has("updatedAt")) << "rewriting other items' texts does not stamp";
  EXPECT_FALSE(q["checklists"][0].has("updatedAt"));
  EXPECT_TRUE(q["docs"][0].same(p["docs"][0])) << "untouched items stay shared";
  EXPECT_TRUE(q["checklists"][1].same(p["checklists"][1]));

  // diagram_name_of prefers the listed name.
  EXPECT_EQ(diagram_name_of(q, "diagram-a"), "Stage [left]");
  // Once unlisted, the name comes from the first placement's alt text; an id with neither listing
  // nor placement gives an empty string.
  Value unlisted = set_diagram_listed(renamed, "P1", "diagram-a", false, "", context());
  EXPECT_EQ(diagram_name_of(project(unlisted, "P1"), "diagram-a"), "Stage left")
      << "its first placement";
  EXPECT_EQ(diagram_name_of(q, "diagram-zzz"), "");
}

TEST(Diagrams, RemoveQuestionSaysWhereTheDrawingStays) {
  // diagram-a is listed as Stage and placed once in task Chairs of checklist Setup; diagram-b is
  // unlisted and placed in that task and in doc Map.
  Value p =
      parse(R"json({"id": "P", "name": "x", "diagrams": [{"id": "diagram-a", "name": "Stage"}],
    "checklists": [{"id": "C", "name": "Setup", "description": "", "resources": [], "sections": [
      {"id": "X", "name": "", "collapsed": false, "tasks": [
        {"id": "S", "title": "Chairs", "details": "![Stage](images/diagram-a.svg) ![b](images/diagram-b.svg)", "resources": []}]}]}],
    "docs": [{"id": "D", "name": "Map", "body": "![](images/diagram-b.svg)", "resources": []}]})json");
  // A single page showing the drawing is named as checklist › task.
  EXPECT_EQ(remove_diagram_question(p, "diagram-a").message,
            "Remove \u201cStage\u201d from Diagrams?\n\nIt stays on Setup \u203a Chairs.");
  // diagram-b has no listing, so its name comes from its first alt text, b; two pages are counted,
  // not named.
  EXPECT_EQ(remove_diagram_question(p, "diagram-b").message,
            "Remove \u201c"
            "b\u201d from Diagrams?\n\nIt stays on the 2 pages that show it.");
  // With no listing and no placement the question warns that the drawing cannot be opened again.
  Confirmation nowhere = remove_diagram_question(p, "diagram-c");
  EXPECT_EQ(nowhere.message,
            "Remove \u201cthis diagram\u201d from Diagrams?\n\n"
            "It isn\u2019t on any page, so you won\u2019t be able to open it again.");
  EXPECT_EQ(nowhere.title, "Remove diagram");
  EXPECT_EQ(nowhere.ok, "Remove");
}

TEST(Diagrams, StoredDrawingFilesReplaceOrAdd) {
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  Value lib = testing::two_projects();
  const Value& p1 = project(lib, "P1");

  // Names are compared ignoring case, so plan.PDF meets F1's Plan.pdf.
  auto clash = diagram_file_clash(p1, "plan.PDF");
  ASSERT_TRUE(clash);
  EXPECT_EQ(clash->existing["id"].as_string(), "F1");
  // keep_both numbers the incoming name, in its own case, before its extension.
  EXPECT_EQ(clash->keep_both, "plan 2.PDF");
  // The message shows the existing file's label, not the incoming name.
  EXPECT_EQ(clash->question.message,
            "Files already has \u201cPlan.pdf\u201d. Replace it with this one, or keep both?");
  EXPECT_EQ(clash->question.title, "A file with that name");
  EXPECT_FALSE(diagram_file_clash(p1, "Stage.pdf"));

  Value added = parse(
      R"([{"id": "F2", "label": "Plan.pdf", "kind": "file", "target": "/data/attachments/x-Plan.pdf"}])");
  // Passing F1's id replaces it: F2 takes its place and F1 is archived as a file.
  Value replaced = add_stored_diagram_file(lib, "P1", added, "F1", ctx);
  EXPECT_THAT(ids(project(replaced, "P1")["files"]), ElementsAre("F2"));
  const Value& archive = project(replaced, "P1")["archive"];
  ASSERT_EQ(archive.size(), 1u);
  EXPECT_EQ(archive[0]["kind"].as_string(), "file");
  EXPECT_EQ(archive[0]["item"]["id"].as_string(), "F1");

  // An empty id keeps both: F2 is appended and nothing is archived.
  Value both = add_stored_diagram_file(lib, "P1", added, "", ctx);
  EXPECT_THAT(ids(project(both, "P1")["files"]), ElementsAre("F1", "F2"));
  EXPECT_EQ(project(both, "P1")["archive"].size(), 0u);
}

TEST(Diagrams, KeepBothSkipsNumbersInUse) {
  Value p = parse(R"({"files": [{"id": "a", "kind": "file", "label": "Plan.pdf", "target": "/a"},
                                {"id": "b", "kind": "file", "label": "PLAN 2.pdf", "target": "/b"},
                                {"id": "c", "kind": "file", "label": ".hidden", "target": "/c"}]})");
  // PLAN 2.pdf takes number 2 ignoring case, so the next free one is 3.
  EXPECT_EQ(diagram_file_clash(p, "Plan.pdf")->keep_both, "Plan 3.pdf");
  // A name starting with a dot counts as having no extension, so the number goes at the end.
  EXPECT_EQ(diagram_file_clash(p, ".hidden")->keep_both, ".hidden 2");
}

TEST(Files, RemovingAFileArchivesTheFirstReferenceAndUnlinksTexts) {
  Value lib = testing::two_projects();
  Value p = project(lib, "P1");
  // The body points at the file's target once as a plain link and once as an image.
  Value d1 =
      p["docs"][0].with("body", "See [the plan](</home/u/Plan.pdf>) and ![pic](/home/u/Plan.pdf).");
  p = p.with("docs", p["docs"].with_item(0, d1));
  lib = lib.with("projects", lib["projects"].with_item(0, p));

  // remove_file finds the file by its target.
  Value removed = remove_file(lib, "P1", "/home/u/Plan.pdf", context("2025-03-01T10:00:00.000Z"));
  const Value& q = project(removed, "P1");
  EXPECT_EQ(q["files"].size(), 0u);
  // The plain link is reduced to its text while the image to the same path stays.
  EXPECT_EQ(q["docs"][0]["body"].as_string(), "See the plan and ![pic](/home/u/Plan.pdf).");
  ASSERT_EQ(q["archive"].size(), 1u);
  EXPECT_EQ(q["archive"][0], parse(R"({"kind": "file", "deletedAt": "2025-03-01T10:00:00.000Z",
      "item": {"id": "F1", "label": "Plan.pdf", "kind": "file", "target": "/home/u/Plan.pdf"}})"));

  // Old and new target are the same, so only the label changes.
  Value renamed = rename_file(lib, "P1", "/home/u/Plan.pdf", "/home/u/Plan.pdf", "Floor plan");
  EXPECT_EQ(project(renamed, "P1")["files"][0]["label"].as_string(), "Floor plan");
}

TEST(Files, LinkedFoldersStayUniqueAndVanishWhenEmpty) {
  Value lib = testing::two_projects();
  lib = link_folder(lib, "P1", "/a");
  lib = link_folder(lib, "P1", "/b");
  // Linking /a again adds nothing.
  lib = link_folder(lib, "P1", "/a");
  EXPECT_EQ(project(lib, "P1")["folders"], parse(R"(["/a", "/b"])"));
  // locate_folder swaps the old path for the new one in place.
  lib = locate_folder(lib, "P1", "/a", "/c");
  EXPECT_EQ(project(lib, "P1")["folders"], parse(R"(["/c", "/b"])")) << "keeps its position";
  // Moving /c onto the already linked /b leaves one /b, not two.
  lib = locate_folder(lib, "P1", "/c", "/b");
  EXPECT_EQ(project(lib, "P1")["folders"], parse(R"(["/b"])"));
  // Unlinking the last folder removes the folders key rather than leaving an empty list.
  lib = unlink_folder(lib, "P1", "/b");
  EXPECT_FALSE(project(lib, "P1").has("folders"));
}

TEST(Files, AddFilesSkipsTargetsAlreadyListed) {
  // n1's target is already F1's and n3 repeats n2's target within the batch; both are skipped.
  Value lib = add_files(testing::two_projects(), "P1", parse(R"([
      {"id": "n1", "label": "Plan.pdf", "kind": "file", "target": "/home/u/Plan.pdf"},
      {"id": "n2", "label": "Map.png", "kind": "file", "target": "/home/u/Map.png"},
      {"id": "n3", "label": "Map.png", "kind": "file", "target": "/home/u/Map.png"}])"));
  EXPECT_THAT(ids(project(lib, "P1")["files"]), ElementsAre("F1", "n2"));
}

TEST(Imports, NamesAreMadeFreeWithACopySuffix) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;
    const char* expected;
  };
  // Names compare trimmed and ignoring case. A free name is kept; a clashing one loses any
  // numbered (copy N) suffix, matched ignoring case, and gets the first free (copy N) from 1, so
  // Plan (COPY 4) becomes Plan (copy 1). A suffix without a number stays part of the name.
  const Case cases[] = {
      {"Plan", {"Other"}, "Plan"},
      {"Plan", {"plan "}, "Plan (copy 1)"},
      {"Plan", {"Plan", "Plan (copy 1)"}, "Plan (copy 2)"},
      {"Plan (copy 1)", {"Plan", "Plan (copy 1)"}, "Plan (copy 2)"},
      {"Plan (COPY 4)", {"plan (copy 4)"}, "Plan (copy 1)"},
      {"  Plan  ", {"Plan"}, "Plan (copy 1)"},
      {"Plan (copy x)", {"Plan (copy x)"}, "Plan (copy x) (copy 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(free_import_name(c.name, c.taken), c.expected) << c.name;
}

TEST(Imports, ImportedItemsAreAppendedAndOpened) {
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  Value lib = testing::two_projects();

  // The imported name clashes with P1's Event ignoring case and the id P2 is taken, so both are
  // replaced.
  Value imported = add_imported_item(lib, "project", parse(R"({"id": "P2", "name": "event",
      "checklists": [], "docs": [{"id": "Q", "name": "Readme", "body": "", "resources": []}],
      "files": [], "diagrams": [], "runs": [], "archive": []})"),
                                     ctx);
  const Value& added = imported["projects"][2];
  EXPECT_EQ(added["name"].as_string(), "event (copy 1)");
  EXPECT_EQ(added["id"].as_string(), "new-1") << "a taken project id is replaced";
  EXPECT_EQ(imported["activeProjectId"].as_string(), "new-1");
  // Having no checklists, the imported project opens on its doc Q.
  EXPECT_EQ(imported["active"], parse(R"({"kind": "doc", "id": "Q"})"));
  // An imported project is not stamped, while an imported doc is.
  EXPECT_FALSE(added.has("updatedAt"));

  // A doc goes into the active project P1 and keeps its id N.
  Value with_doc = add_imported_item(
      lib, "doc", parse(R"({"id": "N", "name": "Notes", "body": "x", "resources": []})"), ctx);
  EXPECT_EQ(project(with_doc, "P1")["docs"][2],
            parse(R"json({"id": "N", "name": "Notes (copy 1)", "body": "x",
      "resources": [], "updatedAt": "2025-03-01T10:00:00.000Z"})json"));
  EXPECT_EQ(with_doc["active"], parse(R"({"kind": "doc", "id": "N"})"));

  // An imported checklist is read as a stored one: nothing the page cannot draw comes in.
  Value with_checklist = add_imported_item(lib, "checklist", parse(R"({"id": "K", "name": 5,
      "resources": [null], "sections": [{"id": "s", "name": "", "collapsed": false,
        "tasks": [null, {"id": "t", "title": 42, "resources": [null]}]}]})"),
                                           ctx);
  const Value& checklist = project(with_checklist, "P1")["checklists"].items().back();
  EXPECT_EQ(checklist["name"].as_string(), "5");
  EXPECT_EQ(checklist["resources"], parse("[]"));
  EXPECT_EQ(checklist["sections"][0]["tasks"],
            parse(R"([{"id": "t", "title": "42", "resources": []}])"));
}

}  // namespace
}  // namespace vandrel::library
