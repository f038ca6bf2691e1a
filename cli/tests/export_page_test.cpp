/*
 * Runs export-page as a separate program on a small library written into the test's own folder,
 * and checks the HTML page it prints. That folder also serves as the data folder, so the task's
 * relative link images/plan.png resolves to the file library() writes there. run_cli merges both
 * streams, so logged warnings and usage texts are searched for in the same output as the page.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/tests/cli_run.hpp"

namespace {

using cli_test::Result;
using cli_test::run_cli;

class ExportPageCommand : public cli_test::FolderTest {
 protected:
  // A library with one project; stored pictures are read from the folder given.
  std::string library() {
    // The picture is placed where the task's relative link points inside the data folder, which
    // each run passes as its last argument.
    std::filesystem::create_directories(dir_ / "images");
    file("images/plan.png", "PNG!");
    return file("lib.json", R"json({"projects": [{"id": "p", "name": "Crew",
      "checklists": [{"id": "c1", "name": "Load-in", "sections": [{"id": "s", "name": "", "tasks": [
        {"id": "t", "title": "Unload", "details": "![Plan](images/plan.png) [Wiring](vdl:doc/d1)"}]}]}],
      "docs": [{"id": "d1", "name": "Wiring", "body": "# A\n\n# B"}]}], "activeProjectId": "p"})json");
  }
};

TEST_F(ExportPageCommand, WritesEachKindOfPage) {
  const std::string lib = library();
  const std::string folder = dir_.string();
  struct Case {
    std::string args;
    std::string title;
    std::string has;
  };
  // An empty --kicker drops the project name from the title. --linked checklist/c1 takes the
  // checklist together with the doc it links to, and that doc then appears as the in-page anchor
  // #d1.
  const Case cases[] = {
      {"--checklist c1", "Load-in — Crew", "src=\"data:image/png;base64,UE5HIQ==\""},
      {"--checklist c1 --kicker ''", "Load-in", "data-vdl=\"app-link-note\""},
      {"--doc d1 --kicker Team", "Wiring — Team", "Team · Reference doc"},
      {"--project p", "Crew", "<main class=\"main\">"},
      {"--linked checklist/c1", "Load-in — Crew", "<a href=\"#d1\">Wiring</a>"},
  };
  for (const Case& c : cases) {
    const Result r = run_cli("export-page " + c.args + " --export-id e1 " + lib + " " + folder);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.output.substr(0, 500);
    EXPECT_TRUE(r.output.starts_with("<!doctype html>\n")) << c.args;
    EXPECT_NE(r.output.find("<title>" + c.title + "</title>"), std::string::npos) << c.args;
    EXPECT_NE(r.output.find(c.has), std::string::npos) << c.args;
  }
}

TEST_F(ExportPageCommand, ReadsAProjectAloneAsALibraryOfOne) {
  const std::string project = file("project.json", R"json({"id": "p", "name": "Crew",
    "checklists": [{"id": "c1", "name": "Load-in", "sections": [{"tasks": [{"id": "t", "title": "Go"}]}]}]})json");
  // The file holds a single project with no projects list around it. It is read as a library of
  // just that project, so checklist c1 still gets its nav entry.
  const Result r = run_cli("export-page --project p " + project + " " + dir_.string());
  ASSERT_EQ(r.status, 0) << r.output.substr(0, 300);
  EXPECT_NE(r.output.find("<a class=\"nav-item\" href=\"#c1\">Load-in</a>"), std::string::npos);
}

TEST_F(ExportPageCommand, TheExportIdMakesOutputsComparable) {
  const std::string lib = library();
  const Result a =
      run_cli("export-page --checklist c1 --export-id 11111111-2222-4333-8444-555555555555 " + lib +
              " " + dir_.string());
  // This is the same command with the --opt=value spelling and the library piped in through '-';
  // it must give byte-identical output.
  const Result b =
      run_cli("export-page --checklist=c1 --export-id=11111111-2222-4333-8444-555555555555 - " +
              dir_.string() + " < " + lib);
  ASSERT_EQ(a.status, 0) << a.output.substr(0, 300);
  EXPECT_EQ(a.output, b.output);
  EXPECT_NE(a.output.find("data-export=\"11111111-2222-4333-8444-555555555555\""),
            std::string::npos);
  const Result c = run_cli("export-page --checklist c1 " + lib + " " + dir_.string());
  const Result d = run_cli("export-page --checklist c1 " + lib + " " + dir_.string());
  // Without --export-id each run picks a fresh id, so two otherwise equal runs differ.
  EXPECT_NE(c.output, d.output);  // a fresh id each time
}

TEST_F(ExportPageCommand, WrongCommandLinesAndMissingItemsFail) {
  const std::string lib = library();
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  // A wrong command line exits 2. A missing item or an unparsable library exits 1. A checklist id
  // given to --doc is not found as a doc.
  const Case cases[] = {
      {lib, 2, "give exactly one of"},
      {"--checklist c1 --doc d1 " + lib, 2, "give exactly one of"},
      {"--linked project/p " + lib, 2, "--linked needs checklist/ID or doc/ID"},
      {"--checklist c1 --attachments all " + lib, 2, "--attachments needs embed or leave-out"},
      {"--checklist c1", 2, "Usage: vandrel-cli export-page"},
      {"--checklist nope " + lib, 1, "the library has no checklist with id \"nope\""},
      {"--doc c1 " + lib, 1, "no doc with id"},
      {"--checklist c1 " + file("bad.json", "{not json"), 1, "vandrel-cli export-page: "},
  };
  for (const Case& c : cases) {
    const Result r = run_cli("export-page " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST_F(ExportPageCommand, APictureThatCannotBeReadIsLoggedAndTheExportCompletes) {
  const std::string lib = library();
  std::filesystem::remove(dir_ / "images" / "plan.png");
  const Result r = run_cli("export-page --checklist c1 " + lib + " " + dir_.string());
  EXPECT_EQ(r.status, 0);
  // The unreadable picture is logged and its src keeps the relative path, while the export still
  // exits 0.
  EXPECT_NE(r.output.find("Could not embed image images/plan.png"), std::string::npos);
  EXPECT_NE(r.output.find("src=\"images/plan.png\""), std::string::npos);
}

}  // namespace
