// Run history: summaries newest first counting only steps that still exist, a new run
// only after a tick, and a deleted run restorable from Recently deleted.
#include <gtest/gtest.h>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/library/edits.hpp"
#include "core/library/runs.hpp"

namespace {

using vandrel::json::parse;
using vandrel::json::Value;
using namespace vandrel::library;

// Project p1 holds one checklist with steps a, b and c, plus four runs stored out of start order.
// r1 ticked a twice and also a step that no longer exists, and other belongs to another checklist.
Value fixture() {
  return parse(R"({"activeProjectId":"p1","archive":[],"projects":[{"id":"p1","name":"Hall",
    "archive":[],"checklists":[{"id":"c1","name":"Setup","sections":[
      {"id":"x1","name":"","tasks":[{"id":"a","title":"A"},{"id":"b","title":"B"},{"id":"c","title":"C"}]}]}],
    "runs":[
      {"id":"r1","checklistId":"c1","startedAt":"2026-01-01T10:00:00.000Z","done":["a","gone","a"]},
      {"id":"r3","checklistId":"c1","startedAt":"2026-01-15T10:00:00.000Z","done":["a","b","c"]},
      {"id":"other","checklistId":"c9","startedAt":"2026-02-01T10:00:00.000Z","done":["a"]},
      {"id":"r2","checklistId":"c1","startedAt":"2026-01-08T10:00:00.000Z","done":[]}]}]})");
}

// Renders the history of c1 as id:done/total entries, each followed by a space, so a whole
// sequence compares as one string.
std::string history(const Value& lib) {
  Project p{lib["projects"][0]};
  std::string out;
  for (const RunSummary& r : run_history(p, *p.find_checklist("c1")))
    out += r.id + ":" + std::to_string(r.done) + "/" + std::to_string(r.total) + " ";
  return out;
}

TEST(RunHistory, ListsRunsNewestFirstCountingStepsThatStillExist) {
  // r1 ticked a deleted step and "a" twice: one of three.
  EXPECT_EQ(history(fixture()), "r3:3/3 r2:0/3 r1:1/3 ");
}

TEST(RunHistory, StartingARunNeedsATickAndTheNewRunBecomesCurrent) {
  int n = 0;
  // The id maker counts upward, so the first run started here gets new1.
  ChangeContext ctx{"2026-03-01T10:00:00.000Z", [&] { return "new" + std::to_string(++n); }};
  Value lib = fixture();
  Value started =
      *apply_operation(lib, parse(R"({"op":"startRun","projectId":"p1","checklistId":"c1"})"), ctx);
  // The new run has the latest start, so it is listed first with no ticks and becomes current.
  EXPECT_EQ(history(started), "new1:0/3 r3:3/3 r2:0/3 r1:1/3 ");
  EXPECT_EQ(current_run(Project{started["projects"][0]}, "c1")->id(), "new1");
  // The new run has no tick yet: starting again changes nothing.
  Value again = *apply_operation(
      started, parse(R"({"op":"startRun","projectId":"p1","checklistId":"c1"})"), ctx);
  EXPECT_TRUE(again.same(started));
  // Unknown project or checklist: unchanged.
  for (const char* op : {R"({"op":"startRun","projectId":"p9","checklistId":"c1"})",
                         R"({"op":"startRun","projectId":"p1","checklistId":"c9"})",
                         R"({"op":"deleteRun","projectId":"p1","runId":"nope"})"}) {
    EXPECT_TRUE(apply_operation(lib, parse(op), ctx)->same(lib)) << op;
  }
  // A request missing checklistId gives no result at all, unlike the unknown ids above, which give
  // back the input itself.
  EXPECT_FALSE(apply_operation(lib, parse(R"({"op":"startRun","projectId":"p1"})"), ctx));
}

TEST(RunHistory, ADeletedRunGoesToRecentlyDeletedAndComesBack) {
  ChangeContext ctx{"2026-03-01T10:00:00.000Z", {}};
  Value lib = fixture();
  Value deleted =
      *apply_operation(lib, parse(R"({"op":"deleteRun","projectId":"p1","runId":"r3"})"), ctx);
  EXPECT_EQ(history(deleted), "r2:0/3 r1:1/3 ");
  // Rows are computed against ctx.now. The run row is named after its checklist and the day the
  // run started.
  auto rows = recently_deleted_rows(deleted, ctx.now);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, "Run");
  EXPECT_EQ(rows[0].name, "Setup, run of 2026-01-15");
  // The row's entry is written back into a restore operation as it is. Restoring puts r3 back
  // among the runs and empties the project archive.
  Value restored = *apply_operation(
      deleted, parse(R"({"op":"restore","entry":)" + vandrel::json::write(rows[0].entry) + "}"),
      ctx);
  EXPECT_EQ(history(restored), "r3:3/3 r2:0/3 r1:1/3 ");
  EXPECT_TRUE(restored["projects"][0]["archive"].empty());
}

}  // namespace
