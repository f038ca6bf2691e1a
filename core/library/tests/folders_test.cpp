/*
 * Tests the folder functions directly on project values. Folders are paths joined by "/". A
 * project stores its paths per kind under groups; checklists, docs and diagrams name their folder
 * in each item's group field, and files are filed by target in the fileGroups map. Each function
 * returns a new project, or the very same value when nothing changes, which the tests check with
 * same. derived merges the stored folders with those that items imply, and add stores that merged
 * list, so implied folders become stored the first time one is added.
 */
#include "core/library/folders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::library::folders {
namespace {

using json::Value;
using Paths = std::vector<std::string>;

Value parse(std::string_view text) { return json::parse(text); }

Paths stored(const Value& project, std::string_view kind) {
  Paths out;
  for (const Value& v : project["groups"][kind].items()) out.push_back(v.as_string());
  return out;
}

// "(top)" means the item has no group; "(missing)" means no item has the id.
std::string group_of(const Value& project, std::string_view list, std::string_view id) {
  for (const Value& item : project[list].items()) {
    if (item["id"].as_string() == id)
      return item.has("group") ? item["group"].as_string() : "(top)";
  }
  return "(missing)";
}

// Checklists Doors (in Setup) and Mixer (in Setup/Sound), Lights at the top; docs filed
// under a folder that is not stored; one file filed.
Value event_project() {
  // Setup/Sound, Venue and Venue/Floors exist only through the items that name them, while Empty
  // is stored but holds nothing; the file's folder comes from fileGroups, keyed by its target.
  return parse(R"({
    "id": "P1", "name": "Event",
    "checklists": [
      {"id": "C1", "name": "Doors", "group": "Setup"},
      {"id": "C2", "name": "Mixer", "group": "Setup/Sound"},
      {"id": "C3", "name": "Lights"}],
    "docs": [{"id": "D1", "name": "Map", "group": "Venue/Floors"}],
    "diagrams": [],
    "files": [{"id": "F1", "kind": "file", "label": "a.pdf", "target": "attachments/a.pdf"}],
    "groups": {"checklist": ["Setup", "Empty"]},
    "fileGroups": {"attachments/a.pdf": "Papers"}
  })");
}

// Stored paths come first in stored order, then folders that items imply but the list lacks, each
// parent before its child: Venue/Floors yields Venue, then Venue/Floors. Files take their folders
// from fileGroups' values; an unknown kind gives nothing.
TEST(Folders, DerivedListsStoredThenItemFoldersWithAncestorsFirst) {
  const Value p = event_project();
  struct Case {
    const char* kind;
    Paths want;
  } cases[] = {
      {"checklist", {"Setup", "Empty", "Setup/Sound"}},
      {"doc", {"Venue", "Venue/Floors"}},
      {"diagram", {}},
      {"file", {"Papers"}},
      {"nonsense", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(derived(p, c.kind), c.want) << c.kind;
}

TEST(Folders, AddingNamesNewFoldersUniquelyAmongSiblingsIgnoringCase) {
  Value p = parse(R"({"id": "P", "checklists": [], "docs": []})");
  Paths made;
  // Each add works on the project the previous one returned, so the names count up.
  for (int i = 0; i < 3; ++i) {
    Added a = add(p, "doc", "");
    made.push_back(a.path);
    p = a.project;
  }
  EXPECT_EQ(made, (Paths{"New folder", "New folder 2", "New folder 3"}));
  EXPECT_EQ(stored(p, "doc"), made);

  // Other letter case counts as taken; only siblings count.
  Value q = parse(R"({"id": "P", "groups": {"checklist": ["new FOLDER", "a", "a/New folder"]}})");
  EXPECT_EQ(add(q, "checklist", "").path, "New folder 2");
  EXPECT_EQ(add(q, "checklist", "a").path, "a/New folder 2");
  EXPECT_EQ(add(q, "checklist", "b").path, "b/New folder");

  // Adding stores the whole derived list, so folders only implied by items become stored.
  Added d = add(event_project(), "doc", "Venue");
  EXPECT_EQ(stored(d.project, "doc"), (Paths{"Venue", "Venue/Floors", "Venue/New folder"}));
  // The other kinds' lists stay as they were, in their fixed key order.
  EXPECT_EQ(json::write(d.project["groups"]),
            R"({"checklist":["Setup","Empty"],"doc":["Venue","Venue/Floors","Venue/New folder"]})");
}

TEST(Folders, RenameRebasesTheFolderItsSubfoldersAndTheirItems) {
  const Value p = event_project();
  // Renaming Setup to Stage rewrites the stored paths in place, including the subfolder, and the
  // group of every checklist at or below it; C3 at the top is left alone.
  Value r = rename(p, "checklist", "Setup", "Stage");
  EXPECT_EQ(stored(r, "checklist"), (Paths{"Stage", "Empty", "Stage/Sound"}));
  EXPECT_EQ(group_of(r, "checklists", "C1"), "Stage");
  EXPECT_EQ(group_of(r, "checklists", "C2"), "Stage/Sound");
  EXPECT_EQ(group_of(r, "checklists", "C3"), "(top)");
  // The docs are another list: untouched, the very same value.
  EXPECT_TRUE(r["docs"].same(p["docs"]));

  Value ab =
      parse(R"({"id": "P", "groups": {"doc": ["a/b"]}, "docs": [{"id": "D", "group": "a/b"}]})");
  // The name is trimmed and its / becomes "-", so it stays one path segment. The parent a, which
  // a/b only implied, is stored afterward.
  Value cd = rename(ab, "doc", "a/b", "  c/d ");
  EXPECT_EQ(stored(cd, "doc"), (Paths{"a", "a/c-d"}));
  EXPECT_EQ(group_of(cd, "docs", "D"), "a/c-d");
}

TEST(Folders, RenamesThatChangeNothingKeepTheSameValue) {
  const Value p = event_project();
  for (const char* name : {"", "   ", "Setup"}) {
    EXPECT_TRUE(rename(p, "checklist", "Setup", name).same(p)) << "'" << name << "'";
  }
  EXPECT_TRUE(rename(p, "checklist", "No such folder", "X").same(p));
}

TEST(Folders, RenamingOntoASiblingMergesTheTwo) {
  Value p = parse(R"({"id": "P",
    "groups": {"checklist": ["A", "B", "A/Inner", "B/Inner"]},
    "checklists": [{"id": "C1", "group": "A/Inner"}, {"id": "C2", "group": "B"}]})");
  // A takes B's name. The stored list keeps one B and one B/Inner, and C1 moves from A/Inner to
  // B/Inner.
  Value r = rename(p, "checklist", "A", "B");
  EXPECT_EQ(stored(r, "checklist"), (Paths{"B", "B/Inner"}));
  EXPECT_EQ(group_of(r, "checklists", "C1"), "B/Inner");
  EXPECT_EQ(group_of(r, "checklists", "C2"), "B");
}

TEST(Folders, RemovingMovesContentsUpOneLevel) {
  // Removing Setup sends C1 to the top and lifts Setup/Sound to Sound; Empty is unaffected.
  Value r = remove(event_project(), "checklist", "Setup");
  EXPECT_EQ(stored(r, "checklist"), (Paths{"Empty", "Sound"}));
  EXPECT_EQ(group_of(r, "checklists", "C1"), "(top)");
  EXPECT_EQ(group_of(r, "checklists", "C2"), "Sound");

  Value nested = parse(R"({"id": "P", "groups": {"doc": ["a/b/c"]},
    "docs": [{"id": "D1", "group": "a/b"}, {"id": "D2", "group": "a/b/c"}, {"id": "D3", "group": "a"}]})");
  // Removing a/b moves D1 up to a and a/b/c to a/c, and D3, already in a, stays. a, once only
  // implied, is now stored.
  Value n = remove(nested, "doc", "a/b");
  EXPECT_EQ(stored(n, "doc"), (Paths{"a", "a/c"}));
  EXPECT_EQ(group_of(n, "docs", "D1"), "a");
  EXPECT_EQ(group_of(n, "docs", "D2"), "a/c");
  EXPECT_EQ(group_of(n, "docs", "D3"), "a");

  // The last folder gone: the `groups` field goes too.
  Value only = parse(
      R"({"id": "P", "groups": {"diagram": ["X"]}, "diagrams": [{"id": "G", "group": "X"}]})");
  Value o = remove(only, "diagram", "X");
  EXPECT_FALSE(o.has("groups"));
  EXPECT_EQ(group_of(o, "diagrams", "G"), "(top)");
}

// A folder may not move into itself or into one of its descendants; both moves return the
// unchanged value. Moving a into x rebases a and a/b to x/a and x/a/b, which keep their places
// ahead of x.
TEST(Folders, MovingAFolderRefusesItselfAndItsOwnInside) {
  const Value p = parse(R"({"id": "P", "groups": {"checklist": ["a", "a/b", "x"]},
    "checklists": [{"id": "C", "group": "a/b"}]})");
  struct Case {
    const char* path;
    const char* parent;
    Paths want;  // empty: refused, the same value
  } cases[] = {
      {"a", "a", {}},
      {"a", "a/b", {}},
      {"a/b", "", {"a", "b", "x"}},
      {"a", "x", {"x/a", "x/a/b", "x"}},
  };
  for (const auto& c : cases) {
    Value m = move(p, "checklist", c.path, c.parent);
    if (c.want.empty()) {
      EXPECT_TRUE(m.same(p)) << c.path << " → " << c.parent;
    } else {
      EXPECT_EQ(stored(m, "checklist"), c.want) << c.path << " → " << c.parent;
    }
  }
  // Moving a/b to the top also rebases C's group to b.
  EXPECT_EQ(group_of(move(p, "checklist", "a/b", ""), "checklists", "C"), "b");
}

// Moving a file rewrites its fileGroups entry. Moving it to the top removes the entry, and with
// the last entry the whole field goes. Renaming Papers rewrites the value, and removing it leaves
// neither the mapping nor a stored file list.
TEST(Folders, FilesAreFiledByTargetInFileGroups) {
  const Value p = event_project();
  Value moved = move_to(p, "file", "attachments/a.pdf", "Papers/Old");
  EXPECT_EQ(moved["fileGroups"]["attachments/a.pdf"].as_string(), "Papers/Old");
  Value top = move_to(p, "file", "attachments/a.pdf", "");
  EXPECT_FALSE(top.has("fileGroups"));
  Value renamed = rename(p, "file", "Papers", "Docs");
  EXPECT_EQ(renamed["fileGroups"]["attachments/a.pdf"].as_string(), "Docs");
  Value removed = remove(p, "file", "Papers");
  EXPECT_FALSE(removed.has("fileGroups"));
  EXPECT_FALSE(removed.has("groups") && removed["groups"].has("file"));
}

// An empty group removes the field. Moving an item to the folder it already has, keeping a top
// item at the top, or naming an unknown id returns the same value.
TEST(Folders, MoveToSetsOrDropsAnItemsGroup) {
  const Value p = event_project();
  EXPECT_EQ(group_of(move_to(p, "checklist", "C3", "New/Place"), "checklists", "C3"), "New/Place");
  EXPECT_EQ(group_of(move_to(p, "checklist", "C1", ""), "checklists", "C1"), "(top)");
  EXPECT_TRUE(move_to(p, "checklist", "C1", "Setup").same(p));
  EXPECT_TRUE(move_to(p, "checklist", "C3", "").same(p));
  EXPECT_TRUE(move_to(p, "checklist", "missing", "X").same(p));
}

// in_project runs the function only on the project with that id, and the other projects stay the
// very same values. An unknown id gives back the library unchanged.
TEST(Folders, InProjectReplacesOnlyThatProject) {
  Value lib = parse(R"({"projects": [{"id": "P1", "checklists": [{"id": "C", "group": "g"}]},
                                    {"id": "P2", "checklists": []}], "activeProjectId": "P1"})");
  Value next = in_project(lib, "P1", [](const Value& p) { return remove(p, "checklist", "g"); });
  EXPECT_TRUE(next["projects"][1].same(lib["projects"][1]));
  EXPECT_FALSE(next["projects"][0]["checklists"][0].has("group"));
  EXPECT_TRUE(in_project(lib, "nope", [](const Value& p) {
                return remove(p, "checklist", "g");
              }).same(lib));
}

}  // namespace
}  // namespace vandrel::library::folders

#include "core/library/edits.hpp"

namespace vandrel::library::folders {
namespace {

// The folder operations as the interface sends them.
TEST(FolderMessages, EachOperationReachesTheNamedProject) {
  // Every case starts from this library, where C sits in a/b and no folder is stored.
  const Value lib = parse(R"({"activeProjectId": "P1", "active": null, "archive": [],
    "projects": [{"id": "P1", "name": "E", "checklists": [{"id": "C", "name": "c", "group": "a/b"}],
                  "docs": [], "files": [], "diagrams": [], "runs": [], "archive": []}]})");
  ChangeContext ctx{"2025-01-01T00:00:00.000Z", [] { return std::string("id"); }};
  struct Case {
    const char* message;
    Paths groups;
    const char* group;
  } cases[] = {
      {R"({"op":"addGroup","projectId":"P1","kind":"checklist","parent":null})",
       {"a", "a/b", "New folder"},
       "a/b"},
      {R"({"op":"renameGroup","projectId":"P1","kind":"checklist","path":"a/b","name":"c/d"})",
       {"a", "a/c-d"},
       "a/c-d"},
      {R"({"op":"moveGroup","projectId":"P1","kind":"checklist","path":"a/b"})", {"a", "b"}, "b"},
      {R"({"op":"deleteGroup","projectId":"P1","kind":"checklist","path":"a"})", {"b"}, "b"},
      {R"({"op":"moveToGroup","projectId":"P1","kind":"checklist","id":"C","group":"z"})", {}, "z"},
  };
  // The cases are not chained, so each expected list is measured from that starting library.
  for (const auto& c : cases) {
    auto next = apply_operation(lib, parse(c.message), ctx);
    ASSERT_TRUE(next.has_value()) << c.message << ": " << next.error();
    const Value& p = (*next)["projects"][0];
    EXPECT_EQ(stored(p, "checklist"), c.groups) << c.message;
    EXPECT_EQ(group_of(p, "checklists", "C"), c.group) << c.message;
  }
  auto bad = apply_operation(
      lib, parse(R"({"op":"renameGroup","projectId":"P1","kind":"checklist","name":"x"})"), ctx);
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().find("\"path\""), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace vandrel::library::folders
