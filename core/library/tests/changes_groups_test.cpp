/*
 * Tests folder operations on one-project libraries written as JSON text. library_with files each
 * checklist under a slash-separated group path and stores extra folders under groups.checklist.
 * folders and filed read back the derived folder list and each checklist's id:group pair. The
 * cases cover derived ancestors, unique new-folder names, renaming with rebasing and merging,
 * refused moves, removal moving content up a level, and files filed by target.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/library/changes.hpp"
#include "core/library/tests/changes_fixture.hpp"

namespace vandrel::library {
namespace {

using json::Value;
using ::testing::ElementsAre;
using testing::parse;

// One project P whose checklists are filed as given ("" at the top level), with stored
// checklist folders `groups`.
Value library_with(std::vector<std::pair<std::string, std::string>> checklists,
                   std::string groups = "[]") {
  std::string list;
  for (const auto& [id, group] : checklists) {
    if (!list.empty()) list += ",";
    list += R"({"id": ")" + id + R"(", "name": ")" + id +
            R"(", "description": "", "resources": [], "sections": [])";
    // An empty group leaves the "group" key out, which is how a top-level checklist is stored.
    if (!group.empty()) list += R"(, "group": ")" + group + R"(")";
    list += "}";
  }
  return parse(R"({"projects": [{"id": "P", "name": "x", "checklists": [)" + list +
               R"(], "docs": [], "files": [], "diagrams": [], "runs": [], "archive": [],
               "groups": {"checklist": )" +
               groups + R"(}}], "activeProjectId": "P", "active": null, "archive": []})");
}

const Value& project(const Value& lib) { return lib["projects"][0]; }

std::vector<std::string> folders(const Value& lib) {
  return derived_folders(project(lib), "checklist");
}

std::vector<std::string> filed(const Value& lib) {
  std::vector<std::string> out;
  for (const Value& c : project(lib)["checklists"].items())
    out.push_back(c["id"].as_string() + ":" + c["group"].as_string());
  return out;
}

TEST(Groups, DerivedFoldersIncludeAncestorsAndItemFolders) {
  Value lib = library_with({{"A", "Stage/Sound/Mics"}, {"B", ""}}, R"(["Doors"])");
  // The stored folder Doors comes first, then A's path with both of its ancestors; B at the top
  // level adds nothing.
  EXPECT_THAT(folders(lib), ElementsAre("Doors", "Stage", "Stage/Sound", "Stage/Sound/Mics"));
}

TEST(Groups, NewFoldersGetUniqueNamesAmongTheirSiblings) {
  Value lib = library_with({}, R"(["new FOLDER", "Setup"])");
  lib = add_group(lib, "P", "checklist", "");
  lib = add_group(lib, "P", "checklist", "");
  lib = add_group(lib, "P", "checklist", "Setup");
  // The stored "new FOLDER" blocks the plain name despite its case, so the first two additions
  // become "New folder 2" and "New folder 3"; under Setup the plain name is still free.
  EXPECT_THAT(folders(lib), ElementsAre("new FOLDER", "Setup", "New folder 2", "New folder 3",
                                        "Setup/New folder"));
  // Only proposes a name: "Setup/New folder" now exists, so it gives the next number.
  EXPECT_EQ(new_group_path(project(lib), "checklist", "Setup"), "Setup/New folder 2");
  Value docs = add_group(testing::two_projects(), "P1", "doc", "");
  EXPECT_EQ(docs["projects"][0]["groups"], parse(R"({"doc": ["New folder"]})"));
  docs = delete_group(docs, "P1", "doc", "New folder");
  EXPECT_FALSE(docs["projects"][0].has("groups")) << "absent when no folder is left";
}

TEST(Groups, RenameRebasesFoldersAndItems) {
  struct Case {
    const char* path;
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> filed;
  };
  // A slash in the new name becomes a dash, a blank name leaves everything as it was, and a name
  // equal to the parent's is allowed.
  const Case cases[] = {
      {"a/b", "c/d", {"a", "a/c-d", "a/c-d/x"}, {"A:a/c-d", "B:a/c-d/x", "C:a"}},
      {"a/b", "   ", {"a", "a/b", "a/b/x"}, {"A:a/b", "B:a/b/x", "C:a"}},
      {"a/b", "a", {"a", "a/a", "a/a/x"}, {"A:a/a", "B:a/a/x", "C:a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value lib = library_with({{"A", "a/b"}, {"B", "a/b/x"}, {"C", "a"}});
    lib = rename_group(lib, "P", "checklist", c.path, c.name);
    EXPECT_EQ(folders(lib), c.folders);
    EXPECT_EQ(filed(lib), c.filed);
  }
  // Renaming to a sibling's name merges the two.
  Value lib = library_with({{"A", "x"}, {"B", "y"}});
  lib = rename_group(lib, "P", "checklist", "y", "x");
  EXPECT_THAT(folders(lib), ElementsAre("x"));
  EXPECT_THAT(filed(lib), ElementsAre("A:x", "B:x"));
}

TEST(Groups, MovingIntoItselfIsRefused) {
  const Value lib = library_with({{"A", "a/b"}});
  // same compares identity, so a refused move must return the very library passed in.
  EXPECT_TRUE(move_group(lib, "P", "checklist", "a", "a/b").same(lib));
  EXPECT_TRUE(move_group(lib, "P", "checklist", "a", "a").same(lib));
  EXPECT_TRUE(move_group(lib, "P", "checklist", "a/b", "a").same(lib)) << "it is already there";
  // Moving a/b to the top level rebases A to "b" while the folder "a" stays derived.
  Value top = move_group(lib, "P", "checklist", "a/b", "");
  EXPECT_THAT(folders(top), ElementsAre("a", "b"));
  EXPECT_THAT(filed(top), ElementsAre("A:b"));
}

TEST(Groups, RemovingAFolderMovesItsContentUpALevel) {
  Value lib = library_with({{"Doors", "Setup"}, {"Mixer", "Setup/Sound"}, {"Other", "Else"}});
  lib = delete_group(lib, "P", "checklist", "Setup");
  // Removing Setup moves Doors to the top and Sound up one level; Else is untouched.
  EXPECT_THAT(filed(lib), ElementsAre("Doors:", "Mixer:Sound", "Other:Else"));
  EXPECT_THAT(folders(lib), ElementsAre("Sound", "Else"));
  EXPECT_FALSE(project(lib)["checklists"][0].has("group")) << "no empty group field";

  // Removing a middle folder splices its child into the parent: "a/b/c" becomes "a/c".
  Value nested = delete_group(library_with({{"A", "a/b/c"}}), "P", "checklist", "a/b");
  EXPECT_THAT(filed(nested), ElementsAre("A:a/c"));
}

TEST(Groups, FilesAreFiledByTarget) {
  Value lib = testing::two_projects();
  lib = move_to_group(lib, "P1", "file", "/home/u/Plan.pdf", "Docs/Maps");
  // Files are filed under their target path in fileGroups, not on the file record itself.
  EXPECT_EQ(lib["projects"][0]["fileGroups"], parse(R"({"/home/u/Plan.pdf": "Docs/Maps"})"));
  EXPECT_THAT(derived_folders(lib["projects"][0], "file"), ElementsAre("Docs", "Docs/Maps"));
  Value renamed = rename_group(lib, "P1", "file", "Docs", "Papers");
  EXPECT_EQ(renamed["projects"][0]["fileGroups"], parse(R"({"/home/u/Plan.pdf": "Papers/Maps"})"));
  Value top = move_to_group(lib, "P1", "file", "/home/u/Plan.pdf", "");
  // Moving the only filed file to the top removes fileGroups, and no empty groups member is left
  // behind.
  EXPECT_FALSE(top["projects"][0].has("fileGroups"));
  EXPECT_FALSE(top["projects"][0].has("groups"));

  Value doc = move_to_group(lib, "P1", "doc", "D2", "Reference");
  EXPECT_EQ(doc["projects"][0]["docs"][1]["group"].as_string(), "Reference");
  EXPECT_FALSE(doc["projects"][0]["docs"][1].has("updatedAt")) << "filing does not stamp";
  // The other project is left as the very same value.
  EXPECT_TRUE(doc["projects"][1].same(lib["projects"][1]));
}

}  // namespace
}  // namespace vandrel::library
