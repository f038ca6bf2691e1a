/*
 * Tests the project-wide scans and rewrites over a parsed project JSON: where drawings are placed,
 * which files are attached or linked and from where, and how removing, renaming or moving links
 * edits the tree. Most tests share the festival fixture and compare results against hand-built
 * expectations. The rewrite tests also check structural sharing with same(), so untouched subtrees
 * and no-op rewrites return the very nodes of the input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/links.hpp"
#include "core/library/project_files.hpp"

namespace vandrel::library {
namespace {

// A festival project: a checklist whose overview and steps place drawings and link
// files, and docs linking back. The site map is attached to the project and to a
// step, and linked (percent-encoded) from that step's text.
const json::Value& festival() {
  // The fixture is parsed on the first call and then reused by every test through a const
  // reference. A rewrite therefore has to return a new value and leave this one as it is.
  static const json::Value project = json::parse(R"json({
    "id": "p1", "name": "Festival",
    "checklists": [{
      "id": "c1", "name": "Load-in",
      "description": "See [plan](C:/event/plan.pdf) and ![Stage|300](images/diagram-aaa.svg)",
      "resources": [{"id": "r1", "label": "", "kind": "doc", "target": "d1"}],
      "sections": [{"id": "s1", "name": "", "collapsed": false, "tasks": [
        {"id": "t1", "title": "Unload",
         "details": "![diagram](images/diagram-aaa.svg) ![ x ](images/diagram-aaa.svg)\n[map](<C:/event/site%20map.pdf> \"Map\") ![map](<C:/event/site map.pdf>)",
         "resources": [{"id": "r2", "label": "Map", "kind": "file", "target": "C:/event/site map.pdf"}]},
        {"id": "t2", "title": "Wire",
         "details": "[Power](vdl:doc/d2) ![p](images/diagram-bbb-dark.svg)", "resources": []}
      ]}]
    }],
    "docs": [
      {"id": "d1", "name": "Plan",
       "body": "[Load-in](vdl:checklist/c1) [notes](notes.txt) [web](https://y.org) ![Stage](images/diagram-bbb.svg)",
       "resources": []},
      {"id": "d2", "name": "Power", "body": "", "resources": []}
    ],
    "files": [
      {"id": "f1", "label": "Site map", "kind": "file", "target": "C:/event/site map.pdf"},
      {"id": "f2", "label": "Web", "kind": "web", "target": "https://x.org"}
    ],
    "diagrams": [], "runs": [], "archive": [],
    "fileGroups": {"C:/event/site map.pdf": "Maps", "other": "Misc"}
  })json");
  return project;
}

// Keys of the checklist and the doc that the fixture's drawing uses point back to.
const ItemKey kLoadIn{"checklist", "c1"};
const ItemKey kPlan{"doc", "d1"};

// Each use records the drawing id, caption, place and owning item. The caption is the alt text
// before any |, trimmed, so ![Stage|300] gives Stage and ![ x ] gives x. The -dark rendering in t2
// is not counted. drawings_referenced keeps only the first use of each drawing id in scan order.
TEST(ProjectScans, DrawingUsesInScanOrder) {
  const std::vector<DrawingUse> expected = {
      {"diagram-aaa", "Stage", "Load-in", kLoadIn},
      {"diagram-aaa", "", "Load-in \u203a Unload", kLoadIn},
      {"diagram-aaa", "x", "Load-in \u203a Unload", kLoadIn},
      {"diagram-bbb", "Stage", "Plan", kPlan},
  };
  EXPECT_EQ(drawing_uses(festival()), expected);
  EXPECT_EQ(drawings_referenced(festival()), (std::vector<DrawingUse>{expected[0], expected[3]}));
  EXPECT_EQ(uses_of_drawing(festival(), "diagram-aaa"),
            (std::vector<DrawingUse>{expected[0], expected[1], expected[2]}));
  EXPECT_TRUE(uses_of_drawing(festival(), "diagram-ccc").empty());
}

// Flattens a FileUse to the three things the tests compare: its label, its target and its place.
struct Row {
  std::string label, target, place;
  friend bool operator==(const Row&, const Row&) = default;
};

// project_files lists the Files entries first, then each linked file once per target. The step's
// link to the site map decodes to f1's target, so it is not listed again. The web entry f2 and the
// https link do not appear. The relative notes.txt link is kept here but is dropped by the drive
// test below.
TEST(ProjectScans, ProjectFilesAttachedFirstThenLinkedOncePerTarget) {
  auto rows = [](const std::vector<FileUse>& uses) {
    std::vector<Row> out;
    for (const auto& u : uses) {
      out.push_back({u.resource["label"].as_string(), u.resource["target"].as_string(), u.place});
    }
    return out;
  };
  EXPECT_EQ(rows(project_files(festival())),
            (std::vector<Row>{{"Site map", "C:/event/site map.pdf", "Project"},
                              {"plan", "C:/event/plan.pdf", "Load-in"},
                              {"notes", "notes.txt", "Plan"}}));
  // A test that only admits absolute drive paths drops the relative link; the
  // linked site map is found decoded under the step.
  auto drive = [](std::string_view t) { return t.size() > 2 && t[1] == ':'; };
  EXPECT_EQ(rows(markdown_file_links(festival(), drive)),
            (std::vector<Row>{{"plan", "C:/event/plan.pdf", "Load-in"},
                              {"map", "C:/event/site map.pdf", "Load-in \u203a Unload"}}));
  // A linked file comes back as a synthetic resource whose id is the decoded target and whose kind
  // is file.
  const auto linked = markdown_file_links(festival(), drive);
  EXPECT_EQ(linked[1].resource["id"].as_string(), "C:/event/site map.pdf");
  EXPECT_EQ(linked[1].resource["kind"].as_string(), "file");
}

// f1 and r1 share hash h1 although their targets differ, so only the first one listed is kept.
// a.txt and b.txt have no hash, and both stay.
TEST(ProjectScans, ProjectFilesListACopyOfTheSameContentOnce) {
  // The Files list's picture and the copy attached to a step share a hash; a file
  // without a hash is never taken for another.
  const json::Value project = json::parse(R"json({
    "files": [{"id": "f1", "kind": "file", "label": "map.png",
               "target": "/data/attachments/aa-map.png", "hash": "h1"},
              {"id": "f2", "kind": "file", "label": "a.txt", "target": "/x/a.txt"}],
    "checklists": [{"id": "c", "name": "Load-in", "resources": [], "sections": [{"id": "s",
      "tasks": [{"id": "t", "title": "Unload", "resources": [
        {"id": "r1", "kind": "file", "label": "map.png",
         "target": "/data/attachments/bb-map.png", "hash": "h1"},
        {"id": "r2", "kind": "file", "label": "b.txt", "target": "/x/b.txt"}]}]}]}],
    "docs": []})json");
  std::vector<std::string> targets;
  for (const auto& use : project_files(project))
    targets.push_back(use.resource["target"].as_string());
  EXPECT_EQ(targets,
            (std::vector<std::string>{"/data/attachments/aa-map.png", "/x/a.txt", "/x/b.txt"}));
}

// A link with empty text takes its label from the target's last path segment. /srv/dir/ ends in a
// slash, so the whole target is used. The angled <x y> is unwrapped and then used whole.
TEST(ProjectScans, LinkLabelFallsBackToLastSegmentThenTarget) {
  const json::Value project = json::parse(R"json({"checklists": [], "docs": [
    {"id": "d", "name": "D", "body": "[](C:\\a\\b.txt) [](/srv/dir/) [](<x y>)"}]})json");
  std::vector<std::string> labels;
  for (const auto& u : markdown_file_links(project, is_local_path)) {
    labels.push_back(u.resource["label"].as_string());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"b.txt", "/srv/dir/", "x y"}));
}

// A FileUsage holds the attached places, then the linked places. The site map is attached to the
// project and to the step, and it is linked from the step's text, where %20 is matched after
// decoding. An unknown path gives an empty usage.
TEST(ProjectScans, FileUsageListsAttachedAndLinkedPlaces) {
  EXPECT_EQ(file_usage(festival(), "C:/event/site map.pdf"),
            (FileUsage{{"Project", "Load-in \u203a Unload"}, {"Load-in \u203a Unload"}}));
  EXPECT_EQ(file_usage(festival(), "C:/event/plan.pdf"), (FileUsage{{}, {"Load-in"}}));
  EXPECT_EQ(file_usage(festival(), "C:/nowhere"), FileUsage{});
}

// unlink_target replaces each plain link whose decoded target matches with the link's text, so the
// %2E-encoded link also goes, while pictures stay. retarget rewrites both links and pictures and
// keeps their text, title and quote style. It adds angle brackets only when the new target needs
// them. Retargeting to the same decoded target keeps the original spelling.
TEST(TextRewrites, UnlinkAndRetarget) {
  struct Case {
    const char* what;
    std::string got, expected;
  };
  const std::vector<Case> cases = {
      {"unlink keeps pictures and other links",
       unlink_target("[a](x.pdf) ![a](x.pdf) [b](y.pdf) [c](<x%2Epdf>)", "x.pdf"),
       "a ![a](x.pdf) [b](y.pdf) c"},
      {"retarget keeps text and title, drops brackets when not needed",
       retarget("[Doc](<C:/a b.pdf> \"Title\") ![p](C:/a%20b.pdf)", "C:/a b.pdf", "C:/c.pdf"),
       "[Doc](C:/c.pdf \"Title\") ![p](C:/c.pdf)"},
      {"retarget writes brackets when needed",
       retarget("[Doc](C:/old.pdf 'T')", "C:/old.pdf", "C:/new (2).pdf"),
       "[Doc](<C:/new (2).pdf> 'T')"},
      {"retarget to the same target changes nothing",
       retarget("[Doc](<C:/a%20b.pdf>)", "C:/a b.pdf", "C:/a b.pdf"), "[Doc](<C:/a%20b.pdf>)"},
      {"no match", retarget("[a](b)", "c", "d"), "[a](b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// f1 and the step's r2 are dropped. The step's [map] link becomes plain text, but the ![map]
// picture of the same file stays. The ASSERTs guard the indexing that follows.
TEST(ProjectRewrites, RemovingAFileDropsResourcesAndUnlinksText) {
  const json::Value& before = festival();
  const RemovedFile result = remove_file_everywhere(before, "C:/event/site map.pdf");
  ASSERT_TRUE(result.removed.has_value());
  EXPECT_EQ((*result.removed)["id"].as_string(), "f1");
  const json::Value& p = result.project;
  ASSERT_EQ(p["files"].size(), 1u);
  EXPECT_EQ(p["files"][0]["id"].as_string(), "f2");
  const json::Value& step = p["checklists"][0]["sections"][0]["tasks"][0];
  EXPECT_TRUE(step["resources"].empty());
  EXPECT_EQ(step["details"].as_string(),
            "![diagram](images/diagram-aaa.svg) ![ x ](images/diagram-aaa.svg)\nmap "
            "![map](<C:/event/site map.pdf>)");
  // Untouched parts are shared, not copied; the input is unchanged.
  EXPECT_TRUE(p["docs"].same(before["docs"]));
  EXPECT_TRUE(p["checklists"][0]["sections"][0]["tasks"][1].same(
      before["checklists"][0]["sections"][0]["tasks"][1]));
  EXPECT_EQ(before["files"].size(), 2u);

  // With no match, removed is empty and the returned project is the input node itself.
  const RemovedFile nothing = remove_file_everywhere(before, "C:/nowhere");
  EXPECT_FALSE(nothing.removed.has_value());
  EXPECT_TRUE(nothing.project.same(before));
}

// The Files entry, each attached resource (with its label) and each text reference are rewritten,
// including the percent-encoded link and the picture. The brackets go because the new path has no
// space. The fileGroups key moves to the new path and, as the written JSON shows, now comes after
// the untouched other entry.
TEST(ProjectRewrites, RenamingAFileMovesEveryReferenceAndItsFolder) {
  const json::Value p =
      rename_file_everywhere(festival(), "C:/event/site map.pdf", "C:/event/maps/site.pdf", "Site");
  EXPECT_EQ(p["files"][0]["target"].as_string(), "C:/event/maps/site.pdf");
  EXPECT_EQ(p["files"][0]["label"].as_string(), "Site");
  const json::Value& step = p["checklists"][0]["sections"][0]["tasks"][0];
  EXPECT_EQ(step["resources"][0]["target"].as_string(), "C:/event/maps/site.pdf");
  EXPECT_EQ(step["resources"][0]["label"].as_string(), "Site");
  EXPECT_EQ(step["details"].as_string(),
            "![diagram](images/diagram-aaa.svg) ![ x ](images/diagram-aaa.svg)\n[map]"
            "(C:/event/maps/site.pdf \"Map\") ![map](C:/event/maps/site.pdf)");
  EXPECT_EQ(json::write(p["fileGroups"]), R"({"other":"Misc","C:/event/maps/site.pdf":"Maps"})");

  // A rename that keeps the path only changes labels and leaves the folder entry.
  const json::Value same_path = rename_file_everywhere(festival(), "C:/event/site map.pdf",
                                                       "C:/event/site map.pdf", "Map v2");
  EXPECT_EQ(same_path["files"][0]["label"].as_string(), "Map v2");
  EXPECT_TRUE(same_path["fileGroups"].same(festival()["fileGroups"]));
}

// Each doc resource becomes a list item under a Links heading appended to the body. Trailing
// whitespace is trimmed from the body first, and a blank line separates the text from the heading.
// Doc and checklist targets become vdl: links labelled with the item's name, and labels lose their
// brackets and are trimmed. The web entry with target c1 still takes the checklist's name but
// keeps c1 as its target. resources is left as an empty array.
TEST(ProjectRewrites, DocResourcesMoveIntoALinksList) {
  const json::Value project = json::parse(R"json({"checklists": [{"id": "c1", "name": "Load-in"}],
    "docs": [
      {"id": "d1", "name": "Empty", "body": "", "resources": [
        {"id": "a", "label": "", "kind": "doc", "target": "d2"},
        {"id": "b", "label": " Budget [v2] ", "kind": "file", "target": "C:/a b.xlsx"},
        {"id": "c", "label": "", "kind": "web", "target": "https://x.org"},
        {"id": "d", "label": "", "kind": "checklist", "target": "c1"},
        {"id": "e", "label": "", "kind": "web", "target": "c1"}]},
      {"id": "d2", "name": "Written", "body": "Intro  \n\n", "resources": [
        {"id": "f", "label": "Site", "kind": "web", "target": "https://site.org"}]},
      {"id": "d3", "name": "Plain", "body": "Keep", "resources": []}]})json");
  const json::Value moved = move_doc_resources_into_text(project);
  EXPECT_EQ(moved["docs"][0]["body"].as_string(),
            "## Links\n\n- [Written](vdl:doc/d2)\n- [Budget v2](<C:/a b.xlsx>)\n"
            "- [https://x.org](https://x.org)\n- [Load-in](vdl:checklist/c1)\n- [Load-in](c1)\n");
  EXPECT_EQ(moved["docs"][1]["body"].as_string(),
            "Intro\n\n## Links\n\n- [Site](https://site.org)\n");
  EXPECT_TRUE(moved["docs"][0]["resources"].is_array());
  EXPECT_TRUE(moved["docs"][0]["resources"].empty());
  EXPECT_TRUE(moved["docs"][2].same(project["docs"][2]));
  // Once moved, nothing changes on the next load.
  EXPECT_TRUE(move_doc_resources_into_text(moved).same(moved));
  // The fixture's docs have empty resource lists, so nothing moves and the same node comes back.
  EXPECT_TRUE(move_doc_resources_into_text(festival()).same(festival()));
}

TEST(ProjectScans, SurviveOddShapes) {
  // Missing lists, non-object entries and non-string texts are skipped, not fatal.
  const json::Value odd = json::parse(R"json({"checklists": [3, {"sections": "x"}, {"id": "c",
      "description": 5, "sections": [{"tasks": [null, {"details": ["no"]}]}]}],
      "docs": {"not": "a list"}, "files": [null, "x", {"kind": "file"}]})json");
  const json::Value odd_docs = json::parse(R"json({"docs": [{"id": "d", "body": "b",
      "resources": {"kind": "web"}}, "not a doc"]})json");
  EXPECT_TRUE(move_doc_resources_into_text(odd_docs).same(odd_docs));
  EXPECT_TRUE(drawing_uses(odd).empty());
  // Of the files entries, only the object {kind: file} is counted; the null and string entries are
  // skipped.
  EXPECT_EQ(project_files(odd).size(), 1u);
  EXPECT_TRUE(remove_file_everywhere(odd, "x").project.same(odd));
  EXPECT_TRUE(move_doc_resources_into_text(odd).same(odd));
}

}  // namespace
}  // namespace vandrel::library
