// Imports: the kind checks, the value readers, restored resources and drawings, links
// that follow new ids, Markdown files with their pictures, exported pages, pasted AI
// answers, and files made to do harm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "core/exchange/import_answer.hpp"
#include "core/exchange/import_file.hpp"
#include "core/exchange/import_markdown.hpp"
#include "core/exchange/import_page.hpp"
#include "core/exchange/import_prompts.hpp"
#include "core/exchange/import_value.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/links.hpp"

namespace vandrel::exchange {
namespace {
namespace fs = std::filesystem;
using json::Value;

Value parse(std::string_view text) { return json::parse(text); }

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every regular file under a folder, relative paths.
std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  // A folder that was never made counts as empty, so a test can ask about data/images before
  // anything was written there; passing the error code keeps exists from throwing.
  if (!fs::exists(root, ec)) return out;
  // Paths are made relative to root, so a count or an emptiness check does not depend on where the
  // temp folder is.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
  return out;
}

// Each test gets its own folder under the system temp directory, with data standing for the
// library's data folder and in holding files to import; TearDown removes it all.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name make the folder unique per test and per run, so separate
    // test processes never share files.
    root_ = fs::temp_directory_path() /
            ("vandrel-import-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first removes anything a crashed earlier run of the same test left, so file counts
    // start from zero.
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "in");
  }
  void TearDown() override { fs::remove_all(root_); }
  // Every import in these tests writes into this data folder; the other options keep their
  // defaults unless a test changes its own copy.
  ImportOptions options() const { return {.data_folder = root_ / "data"}; }
  // Writes the bytes to a file under in, making any subfolders the name holds, and returns its
  // path; names may contain spaces and slashes.
  fs::path put(const std::string& name, std::string_view bytes) {
    const fs::path p = root_ / "in" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path root_;
};

// ---- Kinds -----------------------------------------------------------------------------

TEST(ImportedKind, ProjectThenDocThenChecklist) {
  // As these cases show, an itemKind decides first, then a checklists array marks a project, then
  // a string body marks a doc, and anything else, even a non-object, falls to checklist. A
  // checklists object is not an array, so that case is decided by its string body; a numeric body
  // with tasks is a checklist.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"itemKind": "project"})", "project"},
      {R"({"checklists": [], "body": "x"})", "project"},
      {R"({"checklists": {}, "body": "x"})", "doc"},
      {R"({"itemKind": "doc", "sections": []})", "doc"},
      {R"({"name": "x", "body": ""})", "doc"},
      {R"({"name": "x", "body": 3, "tasks": []})", "checklist"},
      {R"([1, 2])", "checklist"},
      {R"("text")", "checklist"},
  };
  // Each failure prints the JSON text, so the failing case is named.
  for (const auto& [text, kind] : cases) EXPECT_EQ(imported_kind(parse(text)), kind) << text;
}

// Importing with a kind that does not match what the file holds throws an ImportError whose
// message says where that kind is imported, and nothing is written to the data folder.
TEST_F(ImportTest, AKindOtherThanAskedForIsRefusedNamingWhereItBelongs) {
  const std::string checklist = R"({"name": "C", "tasks": []})";
  const std::string doc = R"({"itemKind": "doc", "name": "D", "body": ""})";
  const std::string project = R"({"itemKind": "project", "name": "P", "checklists": []})";
  // Wraps JSON in a page the way an export does, with the data in a script element carrying the id
  // that the page reader looks for.
  const auto page = [](const std::string& json) {
    return "<html><body><script type=\"application/json\" id=\"vdl-data\">" + json +
           "</script></body></html>";
  };
  struct Case {
    std::string file, text, as, message;
  };
  // A project is refused whatever smaller kind was asked for, with one message for both; a .vdl
  // file is read as bare JSON, and a Markdown file holds a doc.
  const Case cases[] = {
      {"c.html", page(checklist), "doc",
       "That file holds a checklist — import it with the button beside Checklists."},
      {"d.html", page(doc), "checklist",
       "That file holds a doc — import it with the button beside Docs."},
      {"p.html", page(project), "doc",
       "That file holds a whole project — import it from the project menu."},
      {"p.html", page(project), "checklist",
       "That file holds a whole project — import it from the project menu."},
      {"c.vdl", checklist, "project",
       "That file holds a checklist — import it with the button beside Checklists."},
      {"notes.md", "# Notes\nhello\n", "checklist",
       "That file holds a doc — import it with the button beside Docs."},
  };
  for (const Case& c : cases) {
    try {
      // The path only supplies the name and extension that pick the reader; the text is passed in
      // directly, so the file need not exist.
      import_text(c.text, (root_ / "in" / c.file).string(), c.as, options());
      // Returning normally is a failure for every case in this table.
      ADD_FAILURE() << c.file << " as " << c.as << " was accepted";
    } catch (const ImportError& e) {
      EXPECT_EQ(e.what(), c.message) << c.file << " as " << c.as;
    }
  }
  // Checked once after all cases: no refused import left a file in the data folder.
  EXPECT_TRUE(files_under(root_ / "data").empty());
}

// ---- Checklists and docs ------------------------------------------------------------

TEST_F(ImportTest, ValuesThatFailTheirCheckGiveTheirMessage) {
  // A value read as a checklist fails when its name is not a string, or when neither sections nor
  // tasks is an array; an array or null also falls to checklist and fails. A doc fails its check
  // when name is missing or null.
  const std::pair<const char*, std::string_view> cases[] = {
      {R"({"sections": []})", kNotAChecklist},
      {R"({"name": 4, "sections": []})", kNotAChecklist},
      {R"({"name": "x"})", kNotAChecklist},
      {R"({"name": "x", "sections": {}, "tasks": "y"})", kNotAChecklist},
      {R"([{"name": "x", "tasks": []}])", kNotAChecklist},
      {R"(null)", kNotAChecklist},
      {R"({"itemKind": "doc", "body": "text"})", kNotADoc},
      {R"({"body": "text", "name": null})", kNotADoc},
  };
  for (const auto& [text, message] : cases) {
    try {
      // read_imported_value checks kind and shape on an already parsed value, with no file name
      // involved.
      read_imported_value(parse(text), options());
      ADD_FAILURE() << text << " was accepted";
    } catch (const ImportError& e) {
      EXPECT_EQ(e.what(), message) << text;
    }
  }
}

TEST_F(ImportTest, ATasksOnlyChecklistBecomesOneUnnamedSectionWithFreshIds) {
  const Value in = parse(R"({
    "id": "old", "name": "Setup", "description": 7, "group": "  Venue  ",
    "resources": [{"id": "r", "label": "Site", "kind": "web", "target": "https://x.org", "hash": "h"}],
    "tasks": [{"id": "t1", "title": "Unlock", "done": true},
              {"id": "t2", "title": "Lights", "details": "All **on**", "resources": [{"id": "r2", "label": "Map", "kind": "file", "target": "/tmp/map.pdf"}]},
              "not a step"]})");
  const Imported got = read_imported_value(in, options());
  ASSERT_EQ(got.kind, "checklist");
  const Value& c = got.item;
  // Every id is replaced, so an imported copy never collides with the item it came from.
  EXPECT_NE(c["id"].as_string(), "old");
  EXPECT_EQ(c["name"].as_string(), "Setup");
  // A description that is not a string becomes empty rather than failing the import.
  EXPECT_EQ(c["description"].as_string(), "");
  // Group names are trimmed: the spaces around Venue are gone.
  EXPECT_EQ(c["group"].as_string(), "Venue");
  // With no sections array, the tasks array becomes the single section; its string entry is not an
  // object and is dropped, leaving two tasks.
  ASSERT_EQ(c["sections"].size(), 1u);
  const Value& s = c["sections"][0];
  EXPECT_EQ(s["name"].as_string(), "");
  EXPECT_FALSE(s["collapsed"].as_bool());
  ASSERT_EQ(s["tasks"].size(), 2u);
  EXPECT_FALSE(s["tasks"][0].has("done")) << "ticks never come in";
  // A task without details gets an empty string, while Markdown details pass through unchanged.
  EXPECT_EQ(s["tasks"][0]["details"].as_string(), "");
  EXPECT_EQ(s["tasks"][1]["details"].as_string(), "All **on**");
  // A file resource without a payload keeps its target path as written.
  EXPECT_EQ(s["tasks"][1]["resources"][0]["target"].as_string(), "/tmp/map.pdf");
  // The resource's hash field is not carried over.
  EXPECT_FALSE(c["resources"][0].has("hash"));
  // Five ids are gathered, for the checklist, the section, the resource and the two tasks; a set
  // of size five proves they are distinct, and none may equal an old id.
  std::set<std::string> ids{c["id"].as_string(), s["id"].as_string(),
                            c["resources"][0]["id"].as_string()};
  for (const Value& t : s["tasks"].items()) ids.insert(t["id"].as_string());
  EXPECT_EQ(ids.size(), 5u);
  for (const char* old : {"old", "t1", "t2", "r"}) EXPECT_FALSE(ids.contains(old)) << old;
}

TEST_F(ImportTest, NamedSectionsKeepNameAndFoldAndAnEmptySectionListFallsBackToTasks) {
  // A missing section name becomes empty, collapsed is kept as given, and a tasks value that is
  // not an array gives an empty list.
  const Value named = read_imported_value(parse(R"({"name": "N", "sections": [
      {"name": "Before", "collapsed": true, "tasks": [{"title": "a"}]},
      {"collapsed": false, "tasks": "none"}]})"),
                                          options())
                          .item;
  ASSERT_EQ(named["sections"].size(), 2u);
  EXPECT_EQ(named["sections"][0]["name"].as_string(), "Before");
  EXPECT_TRUE(named["sections"][0]["collapsed"].as_bool());
  EXPECT_EQ(named["sections"][1]["name"].as_string(), "");
  EXPECT_TRUE(named["sections"][1]["tasks"].empty());
  // An empty sections array is treated like a missing one, so the tasks array supplies the one
  // section.
  const Value empty =
      read_imported_value(parse(R"({"name": "N", "sections": [], "tasks": [{"title": "t"}]})"),
                          options())
          .item;
  ASSERT_EQ(empty["sections"].size(), 1u);
  EXPECT_EQ(empty["sections"][0]["tasks"][0]["title"].as_string(), "t");
}

TEST_F(ImportTest, CarriedFilesAreRestoredUnderNewNamesAndOthersKeepTheirPaths) {
  // "hello" in base64, split over lines as some writers do.
  const Value in = parse(R"({"itemKind": "doc", "name": "D", "body": "",
    "resources": [
      {"id": "a", "label": "Plan", "kind": "file", "target": "C:\\docs\\plan.pdf", "data": "data:application/pdf;base64,aGVs\nbG8="},
      {"id": "b", "label": "Left out", "kind": "file", "target": "/home/x/big.mov"},
      {"id": "c", "label": "Evil", "kind": "file", "target": "../../../etc/passwd", "data": "data:text/plain;base64,eA=="},
      {"id": "d", "label": "Broken", "kind": "file", "target": "/x/broken.bin", "data": "data:;base64,@@@@"}]})");
  // Holds the latest progress call; only the last pair is checked.
  std::pair<std::uint64_t, std::uint64_t> last{0, 0};
  ImportOptions watched = options();
  // The callback receives bytes done and bytes in total while attachment payloads are written.
  watched.progress = [&](std::uint64_t done, std::uint64_t total) { last = {done, total}; };
  const Imported got = read_imported_value(in, watched);
  EXPECT_GT(last.first, 0u) << "progress is heard while files are written";
  EXPECT_LE(last.first, last.second);
  const Value& r = got.item["resources"];
  const fs::path attachments = root_ / "data" / "attachments";
  // path_from_utf8 turns the stored UTF-8 target back into a filesystem path.
  const fs::path plan = library::path_from_utf8(r[0]["target"].as_string());
  EXPECT_EQ(plan.parent_path(), attachments);
  // A restored file is named with a prefix, a hyphen and the original file name, which here is the
  // last part of a Windows path.
  EXPECT_TRUE(plan.filename().string().ends_with("-plan.pdf")) << plan;
  // A 36-character prefix, the hyphen and the 8 characters of plan.pdf make 45.
  EXPECT_EQ(plan.filename().string().size(), 36 + 1 + 8u);
  EXPECT_EQ(slurp(plan), "hello");
  // The payload is removed from the resource once written, so the stored item does not carry the
  // bytes.
  EXPECT_FALSE(r[0].has("data"));
  // A file resource without data is not restored and keeps its original path.
  EXPECT_EQ(r[1]["target"].as_string(), "/home/x/big.mov");
  // Only the last part of the target's name is used, so the parent steps are dropped and the file
  // lands in attachments as prefix-passwd.
  const fs::path evil = library::path_from_utf8(r[2]["target"].as_string());
  EXPECT_EQ(evil.parent_path(), attachments) << "a climbing name stays in the attachments folder";
  EXPECT_TRUE(evil.filename().string().ends_with("-passwd"));
  EXPECT_EQ(r[3]["target"].as_string(), "/x/broken.bin") << "a payload that fails keeps its path";
  // The payload that fails is reported once in the log under its label, not thrown, so the rest of
  // the import goes on.
  ASSERT_EQ(got.log.size(), 1u);
  EXPECT_TRUE(got.log[0].starts_with("Could not restore attachment: Broken")) << got.log[0];
  EXPECT_EQ(files_under(attachments).size(), 2u) << "the failed one left nothing behind";
  // created lists every file the import wrote, two here; discard_created deletes them, which is
  // how a caller undoes an import it will not keep.
  EXPECT_EQ(got.created.size(), 2u);
  discard_created(got);
  EXPECT_TRUE(files_under(attachments).empty());
}

TEST_F(ImportTest, EmbeddedPicturesAreStoredOnceAndPointedAt) {
  // The same data address is used three times: twice in the description and once in a task's
  // details.
  const std::string png = "data:image/png;base64,iVBORw0KGgo=";
  const Value in = Value::object(
      {{"name", "C"},
       {"description", "![Logo|200](" + png + ") and ![again](" + png + ")"},
       {"tasks",
        Value::array({Value::object({{"title", "t"}, {"details", "![x](" + png + ")"}})})}});
  const Imported got = read_imported_value(in, options());
  const std::string description = got.item["description"].as_string();
  // Every embedded picture is replaced by a relative images/ path.
  EXPECT_EQ(description.find("data:"), std::string::npos) << description;
  // The alt text, including the size after the bar, is kept as written.
  EXPECT_NE(description.find("![Logo|200](images/"), std::string::npos) << description;
  // The stored name ends with the alt text before the bar and the extension from the media type,
  // so Logo|200 with image/png gives -Logo.png.
  EXPECT_NE(description.find("-Logo.png)"), std::string::npos) << description;
  // Identical bytes are stored once: three references, one file.
  EXPECT_EQ(files_under(root_ / "data" / "images").size(), 1u);
}

// ---- Projects --------------------------------------------------------------------------

constexpr std::string_view kProject = R"j({
  "itemKind": "project", "id": "P", "name": "Event",
  "checklists": [{"id": "C1", "name": "Setup",
     "description": "See [Notes](vdl:doc/D1) and [Other](vdl:doc/GONE)",
     "resources": [{"id": "r1", "label": "", "kind": "doc", "target": "D1"}],
     "sections": [{"id": "S1", "name": "", "collapsed": false, "tasks": [
        {"id": "T1", "title": "Draw", "details": "![Stage](images/diagram-old.svg)"}]}]}],
  "docs": [{"id": "D1", "name": "Notes", "body": "Back to [Setup](<vdl:checklist/C1>)",
            "resources": [{"id": "r2", "label": "S", "kind": "checklist", "target": "C1"}]}],
  "files": [{"id": "f", "label": "Budget", "kind": "file", "target": "/a/budget.xlsx", "data": "data:x;base64,YQ=="}],
  "diagrams": [{"id": "diagram-old", "name": "Stage"}, {"id": "diagram-nofile", "name": "Lost"}],
  "runs": [{"id": "R", "checklistId": "C1", "done": ["T1"], "startedAt": "2026-01-01T00:00:00.000Z"}],
  "archive": [{"kind": "doc", "deletedAt": "2026-01-01T00:00:00.000Z", "item": {"id": "Z", "name": "z"}}],
  "folders": ["/somewhere"], "fileGroups": {"/a/budget.xlsx": "Money"},
  "groups": {"doc": ["Reference"]},
  "drawingFiles": [{"id": "diagram-old", "scene": {"type": "excalidraw", "elements": []},
                    "svg": "<svg>light</svg>", "darkSvg": "<svg>dark</svg>"}]})j";

// The project links checklist C1 and doc D1 to each other by Markdown links and by resources, and
// one link points at an id the project does not hold.
TEST_F(ImportTest, AProjectComesBackWithNewIdsAndLinksThatFollowThem) {
  // The drawing's id is already used in this data folder, so it gets a new one.
  fs::create_directories(root_ / "data" / "diagrams");
  // A scene file named after the drawing's id makes the import choose a new id for the carried
  // drawing.
  std::ofstream(root_ / "data" / "diagrams" / "diagram-old.excalidraw") << "{}";
  const Imported got = read_imported_value(parse(kProject), options());
  ASSERT_EQ(got.kind, "project");
  const Value& p = got.item;
  // The new ids are read back so that the expected link texts can be built from them.
  const std::string c1 = p["checklists"][0]["id"].as_string();
  const std::string d1 = p["docs"][0]["id"].as_string();
  EXPECT_NE(p["id"].as_string(), "P");
  EXPECT_NE(c1, "C1");
  EXPECT_NE(d1, "D1");
  // Links to items inside the project follow the new ids; the link to GONE is left as it was.
  EXPECT_EQ(p["checklists"][0]["description"].as_string(),
            "See [Notes](vdl:doc/" + d1 + ") and [Other](vdl:doc/GONE)");
  EXPECT_EQ(p["checklists"][0]["resources"][0]["target"].as_string(), d1);
  // An angle-bracket link target comes back in plain form with the new id.
  EXPECT_EQ(p["docs"][0]["body"].as_string(), "Back to [Setup](vdl:checklist/" + c1 + ")");
  EXPECT_EQ(p["docs"][0]["resources"][0]["target"].as_string(), c1);

  // The carried drawing gets a new diagram- id because its old one is taken.
  const std::string drawing = p["diagrams"][0]["id"].as_string();
  EXPECT_TRUE(drawing.starts_with("diagram-") && drawing != "diagram-old") << drawing;
  // A diagram entry with no matching drawing file keeps its id, since nothing is written for it.
  EXPECT_EQ(p["diagrams"][1]["id"].as_string(), "diagram-nofile");
  // Picture references to the drawing's rendering are rewritten to the new id.
  EXPECT_EQ(p["checklists"][0]["sections"][0]["tasks"][0]["details"].as_string(),
            "![Stage](images/" + drawing + ".svg)");
  // The dark rendering is stored beside the light one, with a -dark suffix.
  EXPECT_EQ(slurp(root_ / "data" / "images" / (drawing + "-dark.svg")), "<svg>dark</svg>");
  // The scene is stored where the library can load it by the new id.
  EXPECT_EQ(library::load_scene(root_ / "data", drawing).value()["type"].as_string(), "excalidraw");
  EXPECT_EQ(slurp(root_ / "data" / "diagrams" / "diagram-old.excalidraw"), "{}")
      << "the drawing already here is untouched";

  // Runs and archived items are emptied, and folders, fileGroups and the carried drawing files are
  // dropped from the stored project, while groups are kept.
  EXPECT_TRUE(p["runs"].empty());
  EXPECT_TRUE(p["archive"].empty());
  EXPECT_FALSE(p.has("folders"));
  EXPECT_FALSE(p.has("fileGroups"));
  EXPECT_FALSE(p.has("drawingFiles"));
  EXPECT_EQ(p["groups"]["doc"][0].as_string(), "Reference");
  // The carried budget payload is restored, and the target points at the written file.
  EXPECT_EQ(slurp(library::path_from_utf8(p["files"][0]["target"].as_string())), "a");
  EXPECT_EQ(got.created.size(), 4u) << "three drawing files and one attachment";
}

TEST_F(ImportTest, ADrawingPlacedOnAPageAndCarriedAsItsRenderingPointsAtTheDrawingAgain) {
  // The export copy embeds the light rendering of a placed drawing as a data address.
  const Value p = parse(R"j({"itemKind": "project", "name": "P", "checklists": [], "diagrams": [],
    "docs": [{"id": "D", "name": "Stage", "body": "![Stage|400](data:image/svg+xml;base64,PHN2Zz5saWdodDwvc3ZnPg==) ![Other](data:image/svg+xml;base64,PHN2Zy8+)"}],
    "drawingFiles": [{"id": "diagram-placed", "scene": {"type": "excalidraw"},
                      "svg": "<svg>light</svg>", "darkSvg": "<svg>dark</svg>"}]})j");
  const Imported got = read_imported_value(p, options());
  const std::string body = got.item["docs"][0]["body"].as_string();
  // The drawing keeps its id here because no scene with that id exists in the data folder.
  EXPECT_TRUE(body.starts_with("![Stage|400](images/diagram-placed.svg) ![Other](images/")) << body;
  // The two renderings are the drawing's light and dark ones; the picture is the other embedded
  // address.
  EXPECT_EQ(files_under(root_ / "data" / "images").size(), 3u) << "two renderings and one picture";
}

TEST_F(ImportTest, AProjectFileWithoutScenesStillImportsItsDrawingEntries) {
  // without gives the project minus drawingFiles, so the diagram entries arrive with no scene or
  // renderings.
  const Value without = parse(kProject).without("drawingFiles");
  const Imported got = read_imported_value(without, options());
  // With nothing written, the id stays, references to its rendering are unchanged, and no log line
  // is added.
  EXPECT_EQ(got.item["diagrams"][0]["id"].as_string(), "diagram-old");
  EXPECT_EQ(got.item["checklists"][0]["sections"][0]["tasks"][0]["details"].as_string(),
            "![Stage](images/diagram-old.svg)");
  EXPECT_TRUE(got.log.empty());
}

// In a single imported item, only links to its own old id and its own kind are rewritten.
TEST_F(ImportTest, ASingleItemKeepsLinksThatPointOutsideIt) {
  const Value doc = parse(R"j({"itemKind": "doc", "id": "D", "name": "N",
      "body": "[me](vdl:doc/D) [other](vdl:doc/X) [list](vdl:checklist/D)"})j");
  const Value got = read_imported_value(doc, options()).item;
  // vdl:checklist/D keeps its target although D is this doc's old id, because the kind differs.
  EXPECT_EQ(got["body"].as_string(), "[me](vdl:doc/" + got["id"].as_string() +
                                         ") [other](vdl:doc/X) [list](vdl:checklist/D)");
}

TEST_F(ImportTest, DrawingScenesWithHostileIdsNeverLandOnOtherFiles) {
  // A stored picture that a forged drawing id would overwrite.
  fs::create_directories(root_ / "data" / "images");
  // This is the name that a drawing id of 0123456789abcdef-photo would give its rendering.
  std::ofstream(root_ / "data" / "images" / "0123456789abcdef-photo.svg") << "mine";
  // Three forged entries: an id naming an existing picture, an id with parent steps, and one whose
  // scene is not an object.
  const Value p = parse(R"({"itemKind": "project", "name": "P", "checklists": [],
    "drawingFiles": [
      {"id": "0123456789abcdef-photo", "scene": {}, "svg": "<svg/>"},
      {"id": "../../escape", "scene": {}, "svg": "<svg/>"},
      {"id": "diagram-x", "scene": "not an object", "svg": "<svg/>"}]})");
  const Imported got = read_imported_value(p, options());
  // The existing picture is not overwritten.
  EXPECT_EQ(slurp(root_ / "data" / "images" / "0123456789abcdef-photo.svg"), "mine");
  // Every created file must sit inside the data folder and carry a fresh diagram- name, whatever
  // id it came with.
  for (const fs::path& f : got.created) {
    // The first part of the path relative to the data folder must hold no parent step.
    EXPECT_EQ(fs::relative(f, root_ / "data").begin()->string().find(".."), std::string::npos) << f;
    EXPECT_TRUE(f.filename().string().starts_with("diagram-")) << f;
  }
  EXPECT_EQ(got.created.size(), 6u) << "two drawings brought in under new ids, the third skipped";
  // Nothing lands in the test root, where the climbing id would have pointed.
  EXPECT_FALSE(fs::exists(root_ / "escape.svg"));
}

// ---- Markdown files -------------------------------------------------------------------

TEST(SplitNameAndBody, HeadingRulesLineEndingsAndByteOrderMark) {
  struct Case {
    const char* text;
    const char* path;
    const char* name;
    const char* body;
  };
  // Only a level-one heading with a space after the # gives the name; it is removed from the body
  // with the blank lines after it, and trailing #s are trimmed. A file that is only a heading
  // keeps it as body. Otherwise the name is the file's stem, or Imported doc when the name is just
  // an extension, and only the last extension is cut, so plan.v2.txt gives plan.v2. Line endings
  // become \n and a leading byte order mark is dropped.
  const Case cases[] = {
      {"# Sound check\n\nBody\n", "/x/a.md", "Sound check", "Body\n"},
      {"\n\n  # Spaced out ##  \n\n\nBody", "/x/a.md", "Spaced out", "Body"},
      {"\xEF\xBB\xBF# Title\r\n\r\nLine one\r\nLine two\rend", "/x/a.md", "Title",
       "Line one\nLine two\nend"},
      {"## Level two\nBody\n", "/x/Run sheet.md", "Run sheet", "## Level two\nBody\n"},
      {"# Only a heading", "/x/notes.txt", "notes", "# Only a heading"},
      {"#NoSpace\nBody", "/x/b.markdown", "b", "#NoSpace\nBody"},
      {"text", "/x/.md", "Imported doc", "text"},
      {"text", "C:\\docs\\plan.v2.txt", "plan.v2", "text"},
  };
  for (const Case& c : cases) {
    const NameAndBody got = split_name_and_body(c.text, c.path);
    EXPECT_EQ(got.name, c.name) << c.text;
    EXPECT_EQ(got.body, c.body) << c.text;
  }
}

TEST(RelativePicture, SchemesRootsAndDriveLetters) {
  // A target counts as relative only when it is not empty, has no scheme, and does not start at a
  // root, a home tilde or a drive letter; ../ still counts here, and the climb is judged later
  // against the file's folder.
  const std::pair<const char*, bool> cases[] = {
      {"pics/a.png", true},       {"a%20b.png", true},
      {"../up.png", true},        {"https://x.org/a.png", false},
      {"HTTP://x", false},        {"data:image/png;base64,", false},
      {"/etc/a.png", false},      {"~/a.png", false},
      {"C:\\a.png", false},       {"c:/a.png", false},
      {"my+app.v2:thing", false}, {"", false},
  };
  for (const auto& [target, relative] : cases)
    EXPECT_EQ(is_relative_picture(target), relative) << target;
}

TEST_F(ImportTest, MarkdownPicturesAreReadFromBesideTheFileOnly) {
  // The picture sits in a folder with spaces in its name, which the Markdown writes as %20.
  put("Setup notes images/stage plan.png", "PNG bytes");
  put("secret.png", "outside");  // beside the in folder's parent: root_/in/secret.png
  fs::create_directories(root_ / "in" / "docs");
  // The Markdown lives in docs/, one level below the picture.
  const fs::path md = put("docs/notes.md",
                          "# Notes\n"
                          "![Plan](../Setup%20notes%20images/stage%20plan.png)\n"
                          "![web](https://example.org/a.png)\n"
                          "![missing](gone.png)\n");
  // From docs/, "../" climbs out of the file's folder: left as written.
  const Imported climbed = import_file(md, "doc", options());
  // The climbing target, the web address and the missing file are all left as written, and nothing
  // is stored.
  EXPECT_NE(climbed.item["body"].as_string().find("(../Setup%20notes%20images/stage%20plan.png)"),
            std::string::npos);
  EXPECT_NE(climbed.item["body"].as_string().find("(https://example.org/a.png)"),
            std::string::npos);
  EXPECT_TRUE(files_under(root_ / "data" / "images").empty());
  // Only the missing file is logged; the climbing target is left without a log line.
  ASSERT_EQ(climbed.log.size(), 1u);
  EXPECT_TRUE(
      climbed.log[0].starts_with("Could not bring in a picture from the Markdown file: gone.png"));

  // The same picture, referenced from a file beside it, is read in.
  const fs::path beside =
      put("notes.md", "# Notes\n![Plan](Setup%20notes%20images/stage%20plan.png)\n");
  const Imported got = import_file(beside, "doc", options());
  const std::string body = got.item["body"].as_string();
  // A stored name with a space is written in angle brackets, by the link grammar.
  EXPECT_TRUE(body.starts_with("![Plan](<images/")) << body;
  // The %20 escapes are undone in the stored name.
  EXPECT_TRUE(body.ends_with("-stage plan.png>)\n")) << body;
  ASSERT_EQ(files_under(root_ / "data" / "images").size(), 1u);
  // created holds the stored picture, whose bytes are the source file's.
  EXPECT_EQ(slurp(got.created.at(0)), "PNG bytes");
}

TEST_F(ImportTest, ASymbolicLinkBesideTheFileCannotReachOutsideIt) {
  // The private file sits in the test root, outside the in folder that holds the Markdown.
  const fs::path outside = root_ / "private.png";
  std::ofstream(outside) << "private";
  // A link to a file and a link to a folder both lead outside the Markdown's folder, though their
  // names look local.
  fs::create_symlink(outside, root_ / "in" / "link.png");
  fs::create_directory_symlink(root_, root_ / "in" / "up");
  const fs::path md = put("n.md", "![a](link.png) ![b](up/private.png)");
  const Imported got = import_file(md, "doc", options());
  // Both targets stay as written and nothing is stored, because links are judged by where they
  // lead rather than by their names.
  EXPECT_EQ(got.item["body"].as_string(), "![a](link.png) ![b](up/private.png)");
  EXPECT_TRUE(files_under(root_ / "data").empty());
}

// ---- Exported pages -------------------------------------------------------------------

TEST(ExportedPage, TheDataElementIsFoundAsABrowserWouldFindIt) {
  struct Case {
    const char* html;
    const char* name;  // the value's name, or nullptr for the no-data message
  };
  // The page is read as a browser builds its tree: markup inside a comment or in escaped text is
  // not an element, the attribute may use either quote or none, the element need not be a script,
  // and an element holding only whitespace counts as no data.
  const Case cases[] = {
      {"<script id=\"vdl-data\" type=\"application/json\">{\"name\":\"A\"}</script>", "A"},
      // A comment or a text that mimics the element is not the element.
      {"<!-- <script id=\"vdl-data\">{\"name\":\"Fake\"}</script> -->"
       "<p>&lt;script id=\"vdl-data\"&gt;</p>"
       "<script id='vdl-data'>{\"name\":\"Real\"}</script>",
       "Real"},
      // The first element with the id counts, in document order.
      {"<div><div><span id=vdl-data>{\"name\":\"Deep\"}</span></div></div>"
       "<script id=\"vdl-data\">{\"name\":\"Later\"}</script>",
       "Deep"},
      {"<script>document.title='x'</script><p>No data here</p>", nullptr},
      {"<script id=\"vdl-data\">   \n </script>", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    if (c.name) {
      EXPECT_EQ(read_exported_page(c.html)["name"].as_string(), c.name) << c.html;
    } else {
      try {
        read_exported_page(c.html);
        ADD_FAILURE() << c.html;
      } catch (const ImportError& e) {
        EXPECT_EQ(e.what(), kNoPageData);
      }
    }
  }
}

TEST(ExportedPage, APageMadeToExhaustTheParserIsGivenUpOn) {
  // About two million bytes of small elements, each costing parser nodes.
  std::string soup;
  while (soup.size() < 2'000'000) soup += "<p>tag soup</p>";
  std::string deep;
  // Twenty thousand nested elements that are never closed.
  for (int i = 0; i < 20000; ++i) deep += "<div>";
  // One element whose text is half a million characters.
  const std::string fine =
      "<script id=\"vdl-data\">{\"name\": \"" + std::string(500000, 'a') + "\"}</script>";
  struct Case {
    const std::string* html;
    PageLimits limits;
    bool refused;
  };
  // A four-megabyte memory limit stops the tag soup, a zero-second time limit stops the deep
  // nesting, and the large text fits in the same memory limit.
  const Case cases[] = {
      {&soup, {.memory_bytes = 4 << 20}, true},
      {&deep, {.seconds = 0}, true},
      // A large data element costs little memory: the text is one node.
      {&fine, {.memory_bytes = 4 << 20}, false},
  };
  for (const Case& c : cases) {
    try {
      read_exported_page(*c.html, c.limits);
      // Returning normally is only right for a case that should pass.
      EXPECT_FALSE(c.refused) << c.html->substr(0, 20);
    } catch (const ImportError& e) {
      EXPECT_TRUE(c.refused) << e.what();
      // A refusal must give the page-too-hard message, not some other error.
      EXPECT_EQ(e.what(), kPageTooHard);
    }
  }
}

// ---- Pasted answers -------------------------------------------------------------------

TEST_F(ImportTest, PastedAnswersFencedInProseOrBare) {
  struct Case {
    std::string answer;
    std::string kind;  // or the message
    bool ok;
  };
  // An answer may fence its JSON, wrap it in prose, or give it bare, and the JSON taken is one
  // balanced object even with stray braces after it. Only a checklist or a doc comes back: an
  // itemKind of project gives a doc when there is a string body and otherwise fails as a
  // checklist. In the trailing comma case the brace is at byte 13, counted from zero, and at
  // column 14, counted from one.
  const Case cases[] = {
      {"Here you go:\n```json\n{\"name\": \"Fenced\", \"sections\": []}\n```\nEnjoy {!}",
       "checklist", true},
      {"Sure! {\"name\": \"Prose\", \"tasks\": [{\"title\": \"a\", \"done\": true, \"id\": "
       "\"x\"}]} Hope "
       "that helps.",
       "checklist", true},
      {"```\n{\"itemKind\": \"doc\", \"name\": \"Doc\", \"body\": "
       "\"![d](REPLACE_WITH_IMAGE_PATH)\"}\n```",
       "doc", true},
      {"{\"itemKind\": \"project\", \"name\": \"P\", \"body\": \"b\"}", "doc", true},
      {"   \n\t ", std::string(kNothingPasted), false},
      {"no braces here", std::string(kNoJson), false},
      {"} backwards {", std::string(kNoJson), false},
      {"{\"name\": \"x\",}", "That isn't valid JSON: JSON error at line 1, column 14 (byte 13)",
       false},
      {"{\"title\": \"no name\"}", std::string(kNotAChecklist), false},
      {"{\"itemKind\": \"project\", \"checklists\": []}", std::string(kNotAChecklist), false},
      {"{\"itemKind\": \"doc\", \"body\": \"x\"}", std::string(kNotADoc), false},
  };
  for (const Case& c : cases) {
    try {
      const Imported got = read_pasted_answer(c.answer, options());
      EXPECT_TRUE(c.ok) << c.answer;
      EXPECT_EQ(got.kind, c.kind) << c.answer;
      // Ticks and ids from the answer are dropped, as with file imports.
      if (got.kind == "checklist" && !got.item["sections"][0]["tasks"].empty()) {
        const Value& step = got.item["sections"][0]["tasks"][0];
        EXPECT_FALSE(step.has("done"));
        EXPECT_NE(step["id"].as_string(), "x");
      }
      // A placeholder picture target is neither a data address nor a file beside anything, so it
      // is kept.
      if (got.kind == "doc" && got.item["name"].as_string() == "Doc")
        EXPECT_EQ(got.item["body"].as_string(), "![d](REPLACE_WITH_IMAGE_PATH)");
    } catch (const ImportError& e) {
      EXPECT_FALSE(c.ok) << c.answer << ": " << e.what();
      EXPECT_TRUE(std::string(e.what()).starts_with(c.kind)) << e.what();
    }
  }
}

TEST(ConversionPrompt, BothEndWithTheLineToPasteBelow) {
  for (const char* variant : {"checklist", "doc"}) {
    const std::string_view prompt = conversion_prompt(variant);
    // Each prompt ends with the instruction line and a rule of 60 hyphens.
    EXPECT_TRUE(prompt.ends_with(" below this line, then send.\n" + std::string(60, '-') + "\n"))
        << variant;
    EXPECT_NE(prompt.find("\"Vandrel\""), std::string_view::npos);
    // The example in the prompt is itself an answer the import reads.
    const std::size_t example = prompt.find("## Example output\n\n") + 19;
    const std::size_t end = prompt.find("\n\n## ", example);
    EXPECT_EQ(imported_kind(json::parse(prompt.substr(example, end - example))), variant);
  }
  // No prompt is offered for a project, which shows as an empty view.
  EXPECT_TRUE(conversion_prompt("project").empty());
}

// ---- Files made to do harm ------------------------------------------------------------

TEST_F(ImportTest, HostileFilesAreRefusedWithAReasonAndLeaveNothingBehind) {
  // 200,000 bytes of nested brackets, which must fail as a JSON error.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The first payload is 4000 base64 characters, which is 3000 bytes and over the 2000-byte limit
  // set below; the second is small.
  const std::string big_payload =
      R"({"name": "C", "tasks": [], "resources": [{"label": "a", "kind": "file", "target": "a", "data": "data:x;base64,)" +
      std::string(4000, 'A') +
      R"("}, {"label": "b", "kind": "file", "target": "b", "data": "data:x;base64,AAAA"}]})";
  // The page has scripts and a handler but no data element, so it gives the no-data message.
  const std::string scripts =
      "<html><head><script>while(true){}</script></head><body onload=\"alert(1)\">" +
      std::string(1000, 'x') + "<script src=\"https://evil.example/x.js\"></script></body></html>";
  struct Case {
    std::string file;
    std::string text;
    std::string as;
    std::string reason;  // the start of the message
  };
  // Each case names only the start of its message, since details such as positions vary.
  const Case cases[] = {
      {"deep.vdl", deep, "project", "JSON error"},
      {"deep.html", "<script id=\"vdl-data\">" + deep + "</script>", "checklist", "JSON error"},
      {"scripts.html", scripts, "checklist", std::string(kNoPageData)},
      {"forged.html",
       "<script id=\"vdl-data\">{\"name\": [\"not text\"], \"sections\": 1}</script>", "checklist",
       std::string(kNotAChecklist)},
      {"forged-doc.html", "<script id=\"vdl-data\">{\"itemKind\": \"doc\", \"name\": {}}</script>",
       "doc", std::string(kNotADoc)},
      {"bad.vdl", "{\"name\": \"\xC3\x28\", \"tasks\": []}", "checklist",
       "That file isn't UTF-8 text"},
      {"bad.md", "# Caf\xE9\n", "doc", "That file isn't UTF-8 text"},
      {"cut.vdl", R"({"itemKind": "project", "name": "P", "checklists": [{"name": )", "project",
       "JSON error"},
      {"cut.html", "<html><script id=\"vdl-data\">{\"name\": \"x\", \"tas", "checklist",
       "JSON error"},
      {"big.vdl", big_payload, "checklist", "That file carries"},
  };
  ImportOptions small = options();
  // max_bytes caps file payloads, not the text: the 200,000-byte bracket cases fail as JSON
  // errors, while the large payload fails with the size message.
  small.max_bytes = 2000;
  for (const Case& c : cases) {
    try {
      import_text(c.text, (root_ / "in" / c.file).string(), c.as, small);
      ADD_FAILURE() << c.file << " was accepted";
    } catch (const ImportError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.reason)) << c.file << ": " << e.what();
    }
    // Checked after each case, so a refusal leaves no file, even for a resource handled before the
    // one that failed.
    EXPECT_TRUE(files_under(root_ / "data").empty()) << c.file;
  }
}

TEST_F(ImportTest, AFileThatCannotBeReadIsAnImportError) {
  // A missing file and a folder both fail as ImportError, not as a stream or filesystem error.
  EXPECT_THROW(import_file(root_ / "in" / "nothing.vdl", "project", options()), ImportError);
  EXPECT_THROW(import_file(root_ / "in", "project", options()), ImportError);
}

}  // namespace
}  // namespace vandrel::exchange
