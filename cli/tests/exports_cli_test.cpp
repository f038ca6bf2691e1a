// export-project, export-folder and export-markdown on real files: what each prints and
// writes, and their exit codes for bad input (1) and wrong command lines (2).
#include <gtest/gtest.h>

#include <string>

#include "cli/tests/cli_run.hpp"

namespace {

using cli_test::Result;
using cli_test::run_cli;
namespace fs = std::filesystem;

class ExportCommands : public cli_test::FolderTest {
 protected:
  // Besides the picture, the project has a file resource whose target is the absolute path of
  // agenda.pdf; those bytes are only embedded on request.
  std::string library() {
    fs::create_directories(dir_ / "images");
    file("images/plan.png", "PNG!");
    file("agenda.pdf", "AGENDA");
    return file("lib.json", R"json({"projects": [{"id": "p", "name": "Crew",
      "checklists": [{"id": "c1", "name": "Load-in", "sections": [{"id": "s", "name": "", "tasks": [
        {"id": "t", "title": "Unload", "details": "![Plan](images/plan.png) [Wiring](vdl:doc/d1)"}]}]}],
      "docs": [{"id": "d1", "name": "Wiring: main", "body": "See [Load-in](vdl:checklist/c1).\n\n![Plan](images/plan.png)"}],
      "files": [{"id": "f", "label": "Agenda", "kind": "file", "target": ")json" +
                                (dir_ / "agenda.pdf").string() +
                                R"json("}]}], "activeProjectId": "p"})json");
  }
};

TEST_F(ExportCommands, ExportProjectPrintsTheProjectFile) {
  const std::string lib = library();
  const std::string data = dir_.string();
  const Result out = run_cli("export-project --project p " + lib + " " + data);
  ASSERT_EQ(out.status, 0) << out.output;
  // The output is JSON indented by two spaces, beginning with itemKind and id and ending with the
  // drawingFiles list.
  EXPECT_TRUE(out.output.starts_with(
      "{\n  \"itemKind\": \"project\",\n  \"id\": \"p\",\n  \"name\": \"Crew\",\n"))
      << out.output.substr(0, 200);
  EXPECT_TRUE(out.output.ends_with("  \"drawingFiles\": []\n}\n"));
  EXPECT_NE(out.output.find("data:image/png;base64,UE5HIQ=="), std::string::npos);
  // Without --attachments the file resource's bytes are left out, while the picture is still
  // embedded as a base64 data URL.
  EXPECT_EQ(out.output.find("QUdFTkRB"), std::string::npos);  // the agenda stays out
  const Result embedded =
      run_cli("export-project --project p --attachments embed " + lib + " " + data);
  ASSERT_EQ(embedded.status, 0) << embedded.output;
  // With --attachments embed, the PDF appears as a data URL in the resource's data member.
  EXPECT_NE(embedded.output.find("\"data\": \"data:application/pdf;base64,QUdFTkRB\""),
            std::string::npos);
}

TEST_F(ExportCommands, ExportFolderMakesTheFolderAndPrintsItsPath) {
  const std::string lib = library();
  // A Crew folder already exists in the target, so the export takes the next free name, Crew 2,
  // and prints that path.
  fs::create_directories(dir_ / "out" / "Crew");
  const Result r = run_cli("export-folder --project p " + lib + " " + dir_.string() + " " +
                           (dir_ / "out").string());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, (dir_ / "out" / "Crew 2").string() + "\n");
  EXPECT_TRUE(fs::exists(dir_ / "out" / "Crew 2" / "index.html"));
  // The file resource is copied under files/, named by its label with the source's extension.
  EXPECT_TRUE(fs::exists(dir_ / "out" / "Crew 2" / "files" / "Agenda.pdf"));
}

TEST_F(ExportCommands, ExportMarkdownWritesTheFileAndItsPictures) {
  const std::string lib = library();
  const std::string out = (dir_ / "Wiring notes.md").string();
  // The output path is single-quoted because it contains a space.
  const Result r =
      run_cli("export-markdown --doc d1 " + lib + " " + dir_.string() + " '" + out + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, out + "\n");
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The vdl: checklist link becomes plain text. The picture link points into a folder named after
  // the Markdown file, with the spaces percent-encoded.
  EXPECT_EQ(text, "# Wiring: main\n\nSee Load-in.\n\n![Plan](Wiring%20notes%20images/plan.png)\n");
  EXPECT_TRUE(fs::exists(dir_ / "Wiring notes images" / "plan.png"));
}

TEST_F(ExportCommands, BadInputExitsOneAndAWrongCommandLineTwo) {
  const std::string lib = library();
  const std::string d = dir_.string();
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  // Exit 2 covers a missing or bad option, too many or too few arguments and an unknown flag. Exit
  // 1 covers a missing item, a library path that isn't there, a target folder that doesn't exist
  // and a Markdown path whose folder doesn't exist.
  const Case cases[] = {
      {"export-project " + lib, 2, "--project ID is required"},
      {"export-project --project p --attachments all " + lib, 2, "embed or leave-out"},
      {"export-project --project p " + lib + " " + d + " extra", 2, "too many arguments"},
      {"export-project --project nope " + lib, 1, "the library has no project with id \"nope\""},
      {"export-project --project p " + d + "/missing.json", 1, "missing.json"},
      {"export-folder --project p " + lib + " " + d, 2, "Usage: vandrel-cli export-folder"},
      {"export-folder --project p " + lib + " " + d + " " + d + "/nowhere", 1, "not a folder"},
      {"export-markdown --doc c1 " + lib + " " + d + " " + d + "/x.md", 1, "no doc with id \"c1\""},
      {"export-markdown --doc d1 " + lib + " " + d + " " + d + "/none/x.md", 1, "x.md"},
      {"export-markdown --doc d1 --bogus 1 " + lib + " " + d + " " + d + "/x.md", 2, "--bogus"},
  };
  for (const Case& c : cases) {
    const Result r = run_cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace
