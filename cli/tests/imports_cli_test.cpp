// import-item, read-answer and prompt on real files: exit codes, the exact failure
// texts, names made unique against a library, files written into the data folder, and
// round trips through the export commands.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/tests/cli_run.hpp"
#include "core/json/value.hpp"

namespace {

using cli_test::Result;
using cli_test::run_cli;
namespace fs = std::filesystem;
using vandrel::json::Value;

// Standard output alone (the data folder line and log lines go to standard error).
Result run_out(const std::string& args) {
  // Standard error goes to /dev/null so the output can be parsed as JSON without the data folder
  // line or log lines in it.
  const std::string command = std::string(VANDREL_CLI) + " " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Collects the paths of regular files under root, relative to root. The ordered set lets tests
// compare whole listings and take the first and last entries by name. A root that doesn't exist
// gives an empty set.
std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
  return out;
}

// A command counts as built when help for it exits 0; the round-trip tests skip themselves
// otherwise.
bool has_command(const std::string& name) { return run_cli("help " + name).status == 0; }

class ImportCommands : public cli_test::FolderTest {
 protected:
  // The fixture never creates this folder, so anything found in it was written by the command.
  std::string data() const { return (dir_ / "data").string(); }
  // Project p already has checklists named Setup and Setup (copy 1) and a doc named Notes, and
  // project q is named Event, so the imported names collide with these.
  std::string library() {
    return file("lib.json", R"j({"activeProjectId": "p", "projects": [
      {"id": "p", "name": "Crew", "checklists": [{"id": "c", "name": "Setup", "sections": []},
                                                   {"id": "c2", "name": "Setup (copy 1)", "sections": []}],
       "docs": [{"id": "d", "name": "Notes", "body": ""}]},
      {"id": "q", "name": "Event", "checklists": []}]})j");
  }
};

TEST_F(ImportCommands, ImportItemPrintsTheItemOrTheFailureWithItsExitCode) {
  const std::string lib = library();
  const std::string checklist =
      file("setup.vdl", R"j({"name": "SETUP (copy 1)", "tasks": [{"title": "a"}]})j");
  const std::string project =
      file("event.vdl", R"j({"itemKind": "project", "name": "event", "checklists": []})j");
  const std::string notes = file("notes.md", "# Notes\r\nText\r\n");
  const std::string page =
      file("doc.html", R"j(<script id="vdl-data">{"itemKind": "doc", "name": "Page"}</script>)j");
  struct Case {
    std::string args;
    int status;
    std::string expect;  // the name printed, or the exact standard error
  };
  // Names are made unique against the library without regard to case. SETUP (copy 1) meets the
  // stored Setup (copy 1) and comes out as SETUP (copy 2); event meets Event and becomes event
  // (copy 1). Without --library, Page keeps its name. JSON errors give a 1-based column and a
  // 0-based byte, so the stray brace in bad.vdl is column 24, byte 23.
  const Case cases[] = {
      {"--as checklist --library " + lib + " " + checklist, 0, "SETUP (copy 2)"},
      {"--as project --library " + lib + " " + project, 0, "event (copy 1)"},
      {"--as doc --library " + lib + " " + notes, 0, "Notes (copy 1)"},
      {"--as doc " + page, 0, "Page"},
      {"--as doc " + checklist, 1,
       "That file holds a checklist — import it with the button beside Checklists.\n"},
      {"--as checklist " + page, 1,
       "That file holds a doc — import it with the button beside Docs.\n"},
      {"--as checklist " + project, 1,
       "That file holds a whole project — import it from the project menu.\n"},
      {"--as checklist " + file("empty.html", "<p>nothing</p>"), 1,
       "This HTML file has no embedded checklist data.\n"},
      {"--as checklist " + file("bad.vdl", "{\"name\": \"x\", \"tasks\": }"), 1,
       "JSON error at line 1, column 24 (byte 23): unexpected '}'\n"},
      {"--as checklist " + file("shape.vdl", "{\"title\": \"x\"}"), 1,
       "That doesn't look like a checklist — it needs a \"name\" and a \"sections\" or \"tasks\" "
       "list.\n"},
      {"--as checklist /dev/zero", 1, "Could not read /dev/zero: it is not a file.\n"},
      {"--as list " + checklist, 2, ""},
      {"--as doc", 2, ""},
      {checklist, 2, ""},
  };
  for (const Case& c : cases) {
    // Every case runs once with both streams merged, to check the exit code and the exact failure
    // text.
    const Result r = run_cli("import-item --data-folder " + data() + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    if (c.status == 0) {
      // A success runs a second time with standard output alone so its JSON can be parsed, and
      // only the printed name is compared.
      const Result out = run_out("import-item --data-folder " + data() + " " + c.args);
      EXPECT_EQ(vandrel::json::parse(out.output)["name"].as_string(), c.expect) << c.args;
    } else if (c.status == 1) {
      EXPECT_EQ(r.output, c.expect) << c.args;
    } else {
      // For exit 2 it is enough that the usage text appears somewhere in the output.
      EXPECT_NE(r.output.find("Usage: vandrel-cli import-item"), std::string::npos) << r.output;
    }
  }
  // None of these items carry files, so even the successful imports must write nothing into the
  // data folder.
  EXPECT_TRUE(files_under(dir_ / "data").empty());
}

TEST_F(ImportCommands, CarriedFilesLandInTheDataFolderOrATemporaryOne) {
  // The doc carries an inline picture as a data URL and a file resource with its bytes in data, so
  // importing it must write two files.
  const std::string doc = file("d.vdl", R"j({"itemKind": "doc", "name": "D",
    "body": "![p](data:image/png;base64,iVBORw0KGgo=)",
    "resources": [{"label": "Plan", "kind": "file", "target": "/x/plan.pdf", "data": "data:;base64,aGk="}]})j");
  const Result r = run_out("import-item --as doc --data-folder " + data() + " " + doc);
  ASSERT_EQ(r.status, 0);
  const Value item = vandrel::json::parse(r.output);
  const auto files = files_under(dir_ / "data");
  ASSERT_EQ(files.size(), 2u);
  // In the sorted set attachments/ comes before images/, so the first entry is the resource's file
  // and the last is the picture.
  EXPECT_TRUE(files.begin()->starts_with("attachments/")) << *files.begin();
  EXPECT_TRUE(files.rbegin()->starts_with("images/")) << *files.rbegin();
  // The resource's target is rewritten from its exported path to the file stored in the data
  // folder.
  EXPECT_EQ(item["resources"][0]["target"].as_string(), (dir_ / "data" / *files.begin()).string());

  // Without --data-folder the command makes a folder of its own and reports it on a "data folder:
  // " line, which this run finds in the merged output.
  const Result temp = run_cli("import-item --as doc " + doc);
  ASSERT_EQ(temp.status, 0);
  const std::size_t at = temp.output.find("data folder: ");
  ASSERT_NE(at, std::string::npos) << temp.output;
  // 13 is the length of "data folder: ", so the path runs from just after it to the end of that
  // line. The folder is removed here because it lies outside the test's folder.
  const fs::path folder = temp.output.substr(at + 13, temp.output.find('\n', at) - at - 13);
  EXPECT_EQ(files_under(folder).size(), 2u);
  fs::remove_all(folder);
}

TEST_F(ImportCommands, ReadAnswerTakesAFileOrStandardInput) {
  struct Case {
    std::string answer;
    int status;
    std::string expect;  // the kind's telltale member, or the exact standard error
  };
  const Case cases[] = {
      {"Here:\n```json\n{\"name\": \"A\", \"sections\": []}\n```\nThanks", 0, "sections"},
      {"So {\"itemKind\": \"doc\", \"name\": \"B\", \"body\": \"x\"} there", 0, "body"},
      {"", 1, "Nothing pasted yet.\n"},
      {"no json", 1, "Couldn't find any JSON in what you pasted.\n"},
      {"{\"name\": }", 1,
       "That isn't valid JSON: JSON error at line 1, column 10 (byte 9): unexpected '}'\n"},
      {"{\"itemKind\": \"doc\"}", 1, "That file doesn't contain a valid doc.\n"},
  };
  for (const Case& c : cases) {
    const std::string path = file("answer.txt", c.answer);
    // Each answer is read once from the file and once from standard input through '-', with the
    // same expected result both times.
    for (const std::string& args : {path, "- < " + path}) {
      const Result r = run_cli("read-answer " + args);
      EXPECT_EQ(r.status, c.status) << c.answer << "\n" << r.output;
      // A success is checked only by the member that sets its kind apart: sections for a
      // checklist, body for a doc.
      if (c.status == 0)
        EXPECT_TRUE(vandrel::json::parse(r.output).has(c.expect)) << r.output;
      else
        EXPECT_EQ(r.output, c.expect);
    }
  }
  EXPECT_EQ(run_cli("read-answer").status, 2);
}

TEST_F(ImportCommands, PromptPrintsEitherPromptAndRefusesOtherNames) {
  const Result checklist = run_out("prompt checklist");
  EXPECT_EQ(checklist.status, 0);
  EXPECT_TRUE(checklist.output.starts_with("You convert existing checklists into the \"Vandrel\""));
  // The checklist prompt ends with a rule of 60 dashes after the closing instruction.
  EXPECT_TRUE(checklist.output.ends_with("Paste your checklist below this line, then send.\n" +
                                         std::string(60, '-') + "\n"));
  const Result doc = run_out("prompt doc");
  EXPECT_TRUE(doc.output.find("REPLACE_WITH_IMAGE_PATH") != std::string::npos);
  // Only checklist and doc name a prompt; any other name, or none at all, is a command-line error.
  EXPECT_EQ(run_cli("prompt project").status, 2);
  EXPECT_EQ(run_cli("prompt").status, 2);
}

TEST_F(ImportCommands, AHundredMegabytePageOfTagsIsRefusedWithAReason) {
  const std::string path = (dir_ / "big.html").string();
  {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk = [] {
      std::string s;
      while (s.size() < (1 << 20)) s += "<div><p>tag soup</p></div>";
      return s;
    }();
    for (int i = 0; i < 100; ++i) out << chunk;
  }
  const Result r = run_cli("import-item --as checklist --data-folder " + data() + " " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "This HTML file is too large or too deeply nested to read.\n");
}

// ---- Round trips through the export commands ----------------------------------------

// Every text of an item with its ids taken out, to compare an export with its import.
std::string shape(const Value& v) {
  // Objects keep their member order with id and updatedAt dropped, arrays keep their item order,
  // and other values are written as JSON. Two items therefore compare equal when only their ids
  // and times differ.
  if (v.is_object()) {
    std::string out = "{";
    for (const auto& m : v.members())
      if (m.key != "id" && m.key != "updatedAt") out += m.key.str() + ":" + shape(m.value) + ",";
    return out + "}";
  }
  if (v.is_array()) {
    std::string out = "[";
    for (const Value& x : v.items()) out += shape(x) + ",";
    return out + "]";
  }
  return vandrel::json::write(v);
}

TEST_F(ImportCommands, AnExportedProjectComesBackItemForItemWithConsistentNewIds) {
  if (!has_command("export-project")) GTEST_SKIP() << "export-project is not part of this build";
  const std::string lib =
      file("lib.json", R"j({"activeProjectId": "p", "projects": [{"id": "p", "name": "Crew",
    "checklists": [{"id": "c", "name": "Setup", "description": "See [Wiring](vdl:doc/d)",
      "resources": [], "sections": [{"id": "s", "name": "Before", "collapsed": false,
        "tasks": [{"id": "t", "title": "Plug in", "details": "Order **matters**", "resources": []}]}]}],
    "docs": [{"id": "d", "name": "Wiring", "body": "Back to [Setup](vdl:checklist/c)\n\n![Stage](images/diagram-1.svg)", "resources": []}],
    "files": [], "diagrams": [{"id": "diagram-1", "name": "Stage"}]}]})j");
  // The diagram's drawing and both its light and dark pictures exist in the source data folder,
  // and all three must arrive in the other one.
  fs::create_directories(dir_ / "data" / "diagrams");
  fs::create_directories(dir_ / "data" / "images");
  file("data/diagrams/diagram-1.excalidraw", R"({"type":"excalidraw","elements":[]})");
  file("data/images/diagram-1.svg", "<svg>light</svg>");
  file("data/images/diagram-1-dark.svg", "<svg>dark</svg>");
  const Result exported = run_out("export-project --project p " + lib + " " + data());
  ASSERT_EQ(exported.status, 0) << exported.output;
  const std::string vdl = file("crew.vdl", exported.output);
  // Into another computer's data folder, where the drawing's id is free.
  const std::string other = (dir_ / "other").string();
  // The target data folder doesn't exist yet and holds no diagram, so diagram-1 can keep its id
  // there.
  const Result imported = run_out("import-item --as project --data-folder " + other + " " + vdl);
  ASSERT_EQ(imported.status, 0);
  const Value back = vandrel::json::parse(imported.output);
  const Value before = vandrel::json::parse(exported.output);
  EXPECT_EQ(back["checklists"].size(), before["checklists"].size());
  const std::string c = back["checklists"][0]["id"].as_string();
  const std::string d = back["docs"][0]["id"].as_string();
  // The checklist and the doc get new ids, and the vdl: links between them are rewritten to those
  // new ids in both directions.
  EXPECT_NE(c, "c");
  EXPECT_EQ(back["checklists"][0]["description"].as_string(), "See [Wiring](vdl:doc/" + d + ")");
  EXPECT_EQ(back["docs"][0]["body"].as_string(),
            "Back to [Setup](vdl:checklist/" + c + ")\n\n![Stage](images/diagram-1.svg)");
  EXPECT_EQ(back["diagrams"][0]["id"].as_string(), "diagram-1");
  EXPECT_EQ(files_under(dir_ / "other"),
            (std::set<std::string>{"diagrams/diagram-1.excalidraw", "images/diagram-1-dark.svg",
                                   "images/diagram-1.svg"}));
  // Sections, tasks and their texts must match, apart from ids and updated times.
  EXPECT_EQ(shape(back["checklists"][0]["sections"]), shape(before["checklists"][0]["sections"]));
}

TEST_F(ImportCommands, AnExportedPageComesBackAsTheSameItem) {
  if (!has_command("export-page")) GTEST_SKIP();
  const std::string lib =
      file("lib.json", R"j({"activeProjectId": "p", "projects": [{"id": "p", "name": "Crew",
    "checklists": [{"id": "c", "name": "Setup", "description": "Doors at **9**", "resources": [],
      "sections": [{"id": "s", "name": "", "collapsed": false,
        "tasks": [{"id": "t", "title": "Unlock", "details": "Key in the box", "resources": []}]}]}],
    "docs": [{"id": "d", "name": "Wiring", "body": "## Signal\n\n- mic", "resources": []}]}]})j");
  for (const std::string kind : {"checklist", "doc"}) {
    const std::string id = kind == "checklist" ? "c" : "d";
    const Result page = run_out("export-page --" + kind + " " + id + " " + lib + " " + data());
    ASSERT_EQ(page.status, 0);
    const std::string html = file(kind + ".html", page.output);
    const Result back =
        run_out("import-item --as " + kind + " --data-folder " + data() + " " + html);
    ASSERT_EQ(back.status, 0) << kind;
    const Value item = vandrel::json::parse(back.output);
    // The imported item is compared with the checklist or doc as the normalize command prints the
    // library, not with the raw source text.
    const Value original = vandrel::json::parse(
        run_out("normalize " + lib)
            .output)["projects"][0][kind == "checklist" ? "checklists" : "docs"][0];
    // The imported item's group member is removed before comparing.
    EXPECT_EQ(shape(item.without("group")), shape(original)) << kind;
  }
}

TEST_F(ImportCommands, ADocExportedToMarkdownComesBackWithItsPictures) {
  if (!has_command("export-markdown")) GTEST_SKIP() << "export-markdown is not part of this build";
  fs::create_directories(dir_ / "data" / "images");
  file("data/images/0011223344556677-stage plan.png", "PNG bytes");
  const std::string lib =
      file("lib.json", R"j({"activeProjectId": "p", "projects": [{"id": "p", "name": "Crew",
    "docs": [{"id": "d", "name": "Setup notes", "body": "Intro\n\n![Stage|300](<images/0011223344556677-stage plan.png>)"}]}]})j");
  const std::string md = (dir_ / "out" / "Setup notes.md").string();
  fs::create_directories(dir_ / "out");
  const Result exported =
      run_cli("export-markdown --doc d " + lib + " " + data() + " '" + md + "'");
  ASSERT_EQ(exported.status, 0) << exported.output;
  // The data folder's images are deleted, so the picture can only come back from the folder
  // written beside the Markdown file.
  fs::remove_all(dir_ / "data" / "images");
  const Result back = run_out("import-item --as doc --data-folder " + data() + " '" + md + "'");
  ASSERT_EQ(back.status, 0);
  const Value doc = vandrel::json::parse(back.output);
  EXPECT_EQ(doc["name"].as_string(), "Setup notes");
  // Stored again under the name its bytes give.
  const std::string body = doc["body"].as_string();
  // The width after the pipe and the angle-bracketed link survive. The picture is stored under a
  // fresh prefix, so only the start of the body and the stem at its end are checked.
  EXPECT_TRUE(body.starts_with("Intro\n\n![Stage|300](<images/")) << body;
  EXPECT_TRUE(body.ends_with("-stage plan.png>)\n")) << body;
  const auto files = files_under(dir_ / "data");
  // The only file in the data folder is the picture, and it holds the same bytes as before.
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(dir_ / "data" / *files.begin());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNG bytes");
}

}  // namespace
