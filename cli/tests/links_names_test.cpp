/*
 * Runs the built CLI's links and names commands on files written into a per-test folder, then
 * checks their exact printed output and exit status. The links test uses one project whose
 * checklist, docs and resources refer to each other. It expects drawing uses, file targets and the
 * reachable item graph, each in its own section. The bad-input cases separate data failures (exit
 * 1) from command-line misuse (exit 2), and the names cases run each naming rule.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/tests/cli_run.hpp"

namespace {

namespace fs = std::filesystem;

using cli_test::Result;
using cli_test::run_cli;

class LinksAndNamesCommands : public cli_test::FolderTest {};

TEST_F(LinksAndNamesCommands, LinksListsUsesFilesAndTheItemGraph) {
  // An older doc resource is moved into the body first, as a load would, so its link
  // counts for the graph.
  const std::string path = file("p.json", R"json({"id": "p", "name": "P",
    "checklists": [{"id": "c1", "name": "Load-in", "sections": [{"tasks": [
      {"id": "t", "title": "Unload", "details": "![Stage](images/diagram-1.svg) [Plan](vdl:doc/d1)",
       "resources": [{"id": "r", "label": "Map", "kind": "file", "target": "C:/map.pdf"}]}]}]}],
    "docs": [{"id": "d1", "name": "Plan", "body": "",
              "resources": [{"id": "x", "label": "", "kind": "doc", "target": "d2"}]},
             {"id": "d2", "name": "Power", "body": "[notes](<C:/a b.txt>)"}]})json");
  const Result r = run_cli("links --item checklist/c1 " + path);
  ASSERT_EQ(r.status, 0) << r.output;
  // The graph reaches doc/d2 only through d1's doc resource. d2's angle-bracketed link keeps the
  // space in its file target. A place joins the checklist and task names with U+203A.
  EXPECT_EQ(r.output,
            "# drawing uses: drawing id, name, place, page\n"
            "diagram-1\tStage\tLoad-in \u203a Unload\tchecklist/c1\n"
            "# project files: target, label, place\n"
            "C:/map.pdf\tMap\tLoad-in \u203a Unload\n"
            "C:/a b.txt\tnotes\tPower\n"
            "# item graph of checklist/c1 (Load-in): item, name\n"
            "doc/d1\tPlan\n"
            "doc/d2\tPower\n"
            "# hub: checklist/c1\tLoad-in\t1 links\n"
            "# too much to bring along: no\n");
}

TEST_F(LinksAndNamesCommands, LinksRefusesBadInput) {
  const std::string project = file("p.json", R"({"checklists": [], "docs": []})");
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // Exit 1 covers input that cannot be read, parsed or used. Exit 2 covers an item kind other than
  // checklist or doc, and a missing file argument.
  const std::vector<Case> cases = {
      {"links " + file("bad.json", "{oops"), 1, "JSON error"},
      {"links " + file("list.json", "[1, 2]"), 1, "not a project"},
      {"links " + (dir_ / "missing.json").string(), 1, "cannot read"},
      {"links --item doc/zz " + project, 1, "no doc with id \"zz\""},
      {"links --item diagram/x " + project, 2, "checklist/ID or doc/ID"},
      {"links", 2, "Usage"},
  };
  for (const auto& c : cases) {
    const Result r = run_cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST_F(LinksAndNamesCommands, NamesPrintsEachRule) {
  const std::string abc = file("abc.txt", "abc");
  struct Case {
    std::string args;
    std::string output;
  };
  // Under safe, 'a/b?.txt' turns its slash into a dash and loses the question mark, and '..x'
  // loses its leading dots. Under unique, notes.txt already takes Notes.txt whatever the case, and
  // Notes 2.txt is taken too, so the first free name is Notes 3.txt. Under content, the fixed
  // prefix for the bytes "abc" goes in front of the file's own name, or in front of the second
  // argument when one is given.
  const std::vector<Case> cases = {
      {"names safe 'a/b?.txt' '..x'", "a-b.txt\nx\n"},
      {"names plain '  Setup: Stage  '", "Setup Stage\n"},
      {"names unique Notes.txt notes.txt 'Notes 2.txt'", "Notes 3.txt\n"},
      {"names unique Notes.txt", "Notes.txt\n"},
      {"names content " + abc, "ba7816bf8f01cfea-abc.txt\n"},
      {"names content " + abc + " 'pasted image.png'", "ba7816bf8f01cfea-pasted image.png\n"},
      {"names mime a.JPG b.bin", "image/jpeg\napplication/octet-stream\n"},
  };
  for (const auto& c : cases) {
    const Result r = run_cli(c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.output, c.output) << c.args;
  }
  EXPECT_EQ(run_cli("names shout x").status, 2);
  EXPECT_EQ(run_cli("names safe").status, 2);
}

}  // namespace
