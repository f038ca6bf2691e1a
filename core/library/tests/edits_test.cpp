/*
 * Tests the entry points that turn messages into changes. apply_operation takes a whole library
 * and a message naming its operation under "op". apply_edit takes one project and an edit naming
 * it under "type", and apply_edit_to_library performs such an edit on the library. Bad messages
 * must fail with errors saying what is wrong, every name operation_names() lists must be accepted,
 * and an edit applied to a pop-out's copy of a project and to the library must leave the two
 * projects equal. Each call gets its ChangeContext from context(), optionally with a fixed time.
 */
#include "core/library/edits.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "core/library/tests/changes_fixture.hpp"

namespace vandrel::library {
namespace {

using json::Value;
using testing::context;
using ::testing::HasSubstr;
using testing::parse;

// Every message is tried against the same fixture library and must fail. Its error need only
// contain the given phrase, so some cases check the operation prefix, such as "toggleTasks: ", and
// others only the reason.
TEST(ApplyOperation, BadMessagesAreClearErrors) {
  struct Case {
    const char* message;
    const char* says;
  };
  const Case cases[] = {
      {R"([1])", "must be an object"},
      {R"({"projectId": "P1"})", "needs a text \"op\""},
      {R"({"op": 5})", "needs a text \"op\""},
      {R"({"op": "explode"})", "unknown operation \"explode\""},
      {R"({"op": "toggleTasks", "checklistId": "C1", "taskIds": ["S1"], "done": true})",
       "toggleTasks: \"projectId\" is missing"},
      {R"({"op": "toggleTasks", "projectId": "P1", "checklistId": "C1", "taskIds": "S1", "done": true})",
       "toggleTasks: \"taskIds\" must be a list"},
      {R"({"op": "toggleTasks", "projectId": "P1", "checklistId": "C1", "taskIds": [1], "done": true})",
       "\"taskIds\" must be a list of texts"},
      {R"({"op": "toggleTasks", "projectId": "P1", "checklistId": "C1", "taskIds": [], "done": "yes"})",
       "\"done\" must be true or false"},
      {R"({"op": "renameProject", "projectId": "P1", "name": null})",
       "renameProject: \"name\" must be a text"},
      {R"({"op": "rename", "kind": "file", "id": "F1", "name": "x"})",
       "\"kind\" must be \"checklist\" or \"doc\""},
      {R"({"op": "updateDoc", "projectId": "P1", "doc": {"name": "no id"}})",
       "\"doc\" must have a text \"id\""},
      {R"({"op": "restore", "entry": {"kind": "doc"}})",
       "restore: \"entry\" must be a Recently deleted entry"},
      {R"({"op": "select", "item": "C1"})", "select: \"item\" must be null or an object"},
      {R"({"op": "addFiles", "projectId": "P1", "files": [{"label": "x"}]})",
       "\"files\" must be a list of objects"},
      {R"({"op": "addImportedItem", "kind": "diagram", "item": {}})",
       "\"kind\" must be \"project\", \"checklist\" or \"doc\""},
      {R"({"op": "edit", "edit": {"type": "fly", "projectId": "P1"}})", "unknown edit \"fly\""},
      {R"({"op": "addGroup", "projectId": "P1", "kind": "project"})",
       "addGroup: \"kind\" must be \"checklist\""},
  };
  // Cases are not chained; each starts from this untouched fixture.
  const Value lib = testing::two_projects();
  for (const Case& c : cases) {
    auto result = apply_operation(lib, parse(c.message), context());
    ASSERT_FALSE(result) << c.message;
    EXPECT_THAT(result.error(), HasSubstr(c.says)) << c.message;
  }
}

TEST(ApplyOperation, EveryOperationIsReachableByItsName) {
  // One well-formed message per operation; each must be accepted.
  const Value lib = testing::two_projects();
  // Each message runs on the untouched fixture, not on the previous result, so ids such as C2, R1,
  // D9 and diagram-1 refer to the fixture, and the second batch of checklist folder messages does
  // not build on the first.
  const char* messages[] = {
      R"({"op": "select", "item": {"kind": "doc", "id": "D1"}})",
      R"({"op": "select", "item": null})",
      R"({"op": "selectProject", "projectId": "P2"})",
      R"({"op": "addProject"})",
      R"({"op": "renameProject", "projectId": "P2", "name": "Renamed"})",
      R"({"op": "deleteProject", "projectId": "P2"})",
      R"({"op": "addChecklist"})",
      R"({"op": "addDoc"})",
      R"({"op": "rename", "kind": "doc", "id": "D1", "name": "N"})",
      R"({"op": "remove", "kind": "checklist", "id": "C2"})",
      R"({"op": "updateChecklist", "projectId": "P1", "checklist": {"id": "C2", "name": "T", "description": "", "resources": [], "sections": []}})",
      R"({"op": "updateDoc", "projectId": "P1", "doc": {"id": "D1", "name": "N", "body": "b", "resources": []}})",
      R"({"op": "editDocText", "projectId": "P1", "docId": "D1", "from": 1, "to": 1, "insert": "c", "length": 1})",
      R"({"op": "toggleTasks", "projectId": "P1", "checklistId": "C1", "taskIds": ["S1"], "done": true})",
      R"({"op": "startRun", "projectId": "P1", "checklistId": "C1"})",
      R"({"op": "deleteRun", "projectId": "P1", "runId": "R1"})",
      R"({"op": "restore", "entry": {"kind": "doc", "deletedAt": "2025-01-01T00:00:00.000Z", "item": {"id": "D9", "name": "x"}}})",
      R"({"op": "purge", "entry": {"kind": "doc", "deletedAt": "2025-01-01T00:00:00.000Z", "item": {"id": "D9", "name": "x"}}})",
      R"({"op": "setDiagramListed", "projectId": "P1", "id": "diagram-1", "listed": true})",
      R"({"op": "removeDiagram", "id": "diagram-1"})",
      R"({"op": "renameDiagram", "projectId": "P1", "id": "diagram-1", "name": "D"})",
      R"({"op": "touchDiagram", "projectId": "P1", "id": "diagram-1"})",
      R"({"op": "addStoredDiagramFile", "projectId": "P1", "added": [], "replacedId": null})",
      R"({"op": "addFiles", "projectId": "P1", "files": []})",
      R"({"op": "removeFile", "projectId": "P1", "target": "/home/u/Plan.pdf"})",
      R"({"op": "renameFile", "projectId": "P1", "oldTarget": "/a", "newTarget": "/b", "label": "b"})",
      R"({"op": "linkFolder", "projectId": "P1", "path": "/f"})",
      R"({"op": "unlinkFolder", "projectId": "P1", "path": "/f"})",
      R"({"op": "locateFolder", "projectId": "P1", "path": "/f", "newPath": "/g"})",
      R"({"op": "addGroup", "projectId": "P1", "kind": "doc", "parent": null})",
      R"({"op": "moveGroup", "projectId": "P1", "kind": "doc", "path": "a/b", "parent": null})",
      R"({"op": "renameGroup", "projectId": "P1", "kind": "file", "path": "a", "name": "b"})",
      R"({"op": "deleteGroup", "projectId": "P1", "kind": "diagram", "path": "a"})",
      R"({"op": "moveToGroup", "projectId": "P1", "kind": "checklist", "id": "C1", "group": "Setup"})",
      R"({"op": "addImportedItem", "kind": "doc", "item": {"id": "N", "name": "New", "body": "", "resources": []}})",
      R"({"op": "edit", "edit": {"type": "touchDiagram", "projectId": "P1", "id": "diagram-1"}})",
      R"({"op": "addGroup", "projectId": "P1", "kind": "checklist"})",
      R"({"op": "moveGroup", "projectId": "P1", "kind": "checklist", "path": "New folder", "parent": null})",
      R"({"op": "renameGroup", "projectId": "P1", "kind": "checklist", "path": "New folder", "name": "Setup"})",
      R"({"op": "moveToGroup", "projectId": "P1", "kind": "checklist", "id": "C1", "group": "Setup"})",
      R"({"op": "deleteGroup", "projectId": "P1", "kind": "checklist", "path": "Setup"})",
  };
  // seen gathers the op names used. The last loop then fails the test for any name in
  // operation_names() that has no message here.
  std::set<std::string> seen;
  for (const char* m : messages) {
    auto result = apply_operation(lib, parse(m), context());
    EXPECT_TRUE(result) << m << ": " << result.error();
    seen.insert(parse(m)["op"].as_string());
  }
  // contains needs C++20 std::set.
  for (const std::string& name : operation_names()) EXPECT_TRUE(seen.contains(name)) << name;
}

// The run for C1 must record S2 and S1 in the order the message gave them. P2 must come back as
// the very same value, not a rebuilt copy.
TEST(ApplyOperation, MessagesDoWhatTheFunctionsDo) {
  const Value lib = testing::two_projects();
  const ChangeContext ctx = context("2025-03-01T10:00:00.000Z");
  auto ticked =
      apply_operation(lib, parse(R"({"op": "toggleTasks", "projectId": "P1", "checklistId": "C1",
                                               "taskIds": ["S2", "S1"], "done": true})"),
                      ctx);
  ASSERT_TRUE(ticked);
  EXPECT_EQ((*ticked)["projects"][0]["runs"][0]["done"], parse(R"(["S2", "S1"])"));
  EXPECT_TRUE((*ticked)["projects"][1].same(lib["projects"][1]));

  auto listed =
      apply_operation(lib, parse(R"({"op": "setDiagramListed", "projectId": "P1", "id": "diagram-1",
                                               "listed": true})"),
                      ctx);
  // The message gives no name, yet the listed diagram must read "Untitled diagram".
  EXPECT_EQ((*listed)["projects"][0]["diagrams"][0]["name"].as_string(), "Untitled diagram");
}

// The pop-out applies an edit to its copy of the project; the main window performs the
// same edit on the library. Both must end with the same project (ids and time fixed).
TEST(ApplyEdit, PopOutAndMainWindowAgree) {
  // The edits are chained, each applied to the result of the one before. updateDoc sets D2's body
  // to "new", so the editDocText after it sends length 3 and turns units 0 to 1 into "N", giving
  // "New". diagram-z is listed, renamed, touched and unlisted in turn.
  const char* edits[] = {
      R"({"type": "updateDoc", "projectId": "P1", "doc": {"id": "D2", "name": "Map", "body": "new", "resources": []}})",
      R"({"type": "editDocText", "projectId": "P1", "docId": "D2", "from": 0, "to": 1, "insert": "N", "length": 3})",
      R"({"type": "updateChecklist", "projectId": "P1", "checklist": {"id": "C2", "name": "T2", "description": "", "resources": [], "sections": []}})",
      R"({"type": "toggleTasks", "projectId": "P1", "checklistId": "C1", "taskIds": ["S3"], "done": true})",
      R"({"type": "addFiles", "projectId": "P1", "files": [{"id": "F2", "label": "a.png", "kind": "file", "target": "/a.png"}]})",
      R"({"type": "addDiagramFile", "projectId": "P1", "added": [{"id": "F3", "label": "Plan.pdf", "kind": "file", "target": "/d/x-Plan.pdf"}], "replacedId": "F1"})",
      R"({"type": "setDiagramListed", "projectId": "P1", "id": "diagram-z", "listed": true, "name": "Z"})",
      R"({"type": "renameDiagram", "projectId": "P1", "id": "diagram-z", "name": "Zed"})",
      R"({"type": "touchDiagram", "projectId": "P1", "id": "diagram-z"})",
      R"({"type": "setDiagramListed", "projectId": "P1", "id": "diagram-z", "listed": false})",
  };
  Value lib = testing::two_projects();
  Value copy = lib["projects"][0];
  // second runs 0 to 9 across the ten edits, so each edit gets its own one-digit second in the
  // time string.
  int second = 0;
  for (const char* e : edits) {
    SCOPED_TRACE(e);
    const std::string now = "2025-03-01T10:00:0" + std::to_string(second++) + ".000Z";
    // Both sides get the same time string, so any timestamp either writes matches.
    auto in_popout = apply_edit(copy, parse(e), context(now));
    auto in_main = apply_edit_to_library(lib, parse(e), context(now));
    ASSERT_TRUE(in_popout) << in_popout.error();
    ASSERT_TRUE(in_main) << in_main.error();
    // An edit that changed nothing would let the equality check below pass trivially.
    EXPECT_FALSE(in_popout->same(copy)) << "every edit here changes something";
    copy = *in_popout;
    lib = *in_main;
    EXPECT_EQ(copy, lib["projects"][0]);
    // P2 must end equal to a fresh fixture's P2, so no edit reaches another project.
    EXPECT_EQ(lib["projects"][1], testing::two_projects()["projects"][1]);
  }
  // addDiagramFile with replacedId F1 must leave F1 as the first entry in the project's own
  // archive.
  EXPECT_EQ(copy["archive"][0]["item"]["id"].as_string(), "F1");
}

// An edit whose projectId is not the given project's returns that project as the same value.
// deleteProject is an operation but not an edit, so as an edit it is unknown, and a missing field
// is named in the error.
TEST(ApplyEdit, AnEditForAnotherProjectIsIgnoredAndBadEditsAreErrors) {
  const Value project = testing::two_projects()["projects"][0];
  auto other = apply_edit(
      project, parse(R"({"type": "touchDiagram", "projectId": "P2", "id": "x"})"), context());
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->same(project));

  struct Case {
    const char* edit;
    const char* says;
  };
  const Case cases[] = {
      {R"("toggleTasks")", "must be an object"},
      {R"({"projectId": "P1"})", "needs a text \"type\""},
      {R"({"type": "deleteProject", "projectId": "P1"})", "unknown edit \"deleteProject\""},
      {R"({"type": "toggleTasks", "projectId": "P1", "checklistId": "C1", "done": true})",
       "\"taskIds\" is missing"},
      {R"({"type": "renameDiagram", "projectId": "P1", "id": "d"})",
       "renameDiagram: \"name\" is missing"},
  };
  for (const Case& c : cases) {
    auto result = apply_edit(project, parse(c.edit), context());
    ASSERT_FALSE(result) << c.edit;
    EXPECT_THAT(result.error(), HasSubstr(c.says));
  }
}

}  // namespace
}  // namespace vandrel::library
