// vandrel-cli drawio-export and import-diagram, run as a program on real files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tests/cli_run.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Keeps standard output and standard error apart, unlike cli_test::Result, so a failing run can be
// required to print nothing on standard output and its error text compared exactly.
struct Output {
  int status;
  std::string out, err;
};

class DiagramsCli : public cli_test::FolderTest {
 protected:
  // Feeds `input` through a file as standard input and sends each stream to its own file in the
  // test's folder, then reads both back whole. Every call rewrites stdin, out and err, so each
  // result must be taken before the next run. Single quotes keep paths as single shell words.
  Output run(const std::string& args, const std::string& input = "") {
    const std::string in = file("stdin", input);
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    const std::string command =
        std::string(VANDREL_CLI) + " " + args + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
      std::ifstream f(path, std::ios::binary);
      std::stringstream s;
      s << f.rdbuf();
      return s.str();
    };
    // A run ended by a signal rather than an exit reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
  }
};

TEST_F(DiagramsCli, DrawioExportPrintsTheDocumentAndTheSkippedCount) {
  const std::string scene = R"({"type":"excalidraw","elements":[
      {"id":"r","type":"rectangle","x":0,"y":0,"width":10,"height":10,"roughness":0},
      {"id":"w","type":"embeddable","x":0,"y":0,"width":10,"height":10}],"files":{}})";
  // The name carries an ampersand and double quotes, which must come back as &amp; and &quot; in
  // the name attribute.
  const Output from_file =
      run("drawio-export --name 'Hall & \"Yard\"' " + file("s.excalidraw", scene));
  EXPECT_EQ(from_file.status, 0);
  EXPECT_THAT(from_file.out,
              StartsWith("<mxfile host=\"Vandrel\" type=\"device\"><diagram id=\"page-1\" "
                         "name=\"Hall &amp; &quot;Yard&quot;\">"));
  EXPECT_THAT(from_file.out, testing::EndsWith("</mxfile>\n"));
  // The first newline is the last character, so the whole document is printed on one line.
  EXPECT_EQ(from_file.out.find('\n'), from_file.out.size() - 1);
  // Only the embeddable element is left out, so one element is counted as skipped.
  EXPECT_EQ(from_file.err, "skipped: 1\n");

  const Output from_stdin = run("drawio-export -", R"({"elements":[]})");
  EXPECT_EQ(from_stdin.status, 0);
  // When the scene comes from standard input, the page takes the name Page-1.
  EXPECT_THAT(from_stdin.out, HasSubstr("name=\"Page-1\""));
  EXPECT_EQ(from_stdin.err, "skipped: 0\n");

  // A scene that isn't readable or whose elements member is not a list exits 1; a missing scene
  // argument exits 2.
  EXPECT_EQ(run("drawio-export -", "{oops").status, 1);
  EXPECT_EQ(run("drawio-export -", R"({"elements":{}})").status, 1);
  EXPECT_EQ(run("drawio-export").status, 2);
}

// A file is read into a text of its size, standard input in blocks: a scene of many
// blocks reads the same either way.
TEST_F(DiagramsCli, DrawioExportReadsALargeSceneWholeFromAFileOrStandardInput) {
  std::string scene = R"({"elements":[)";
  for (int i = 0; i < 3000; ++i) {
    scene += (i ? "," : "") + std::string(R"({"id":"r)") + std::to_string(i) +
             R"(","type":"rectangle","x":1,"y":2,"width":3,"height":4,"groupIds":[]})";
  }
  scene += R"(],"files":{}})";
  // 3u << 16 is 196,608 bytes; the assert keeps the scene past that size if the element text is
  // ever shortened.
  ASSERT_GT(scene.size(), 3u << 16);
  const Output from_file = run("drawio-export " + file("big.excalidraw", scene));
  const Output from_stdin = run("drawio-export -", scene);
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_file.err, "skipped: 0\n");
  // The last element's id appears with the el- prefix, so nothing at the end of the scene was
  // lost.
  EXPECT_NE(from_file.out.find("id=\"el-r2999\""), std::string::npos);
  EXPECT_EQ(from_file.out, from_stdin.out);
}

// A scene is checked whole before anything is written: a fault anywhere, also after the
// elements list, prints the reason and nothing on standard output.
TEST_F(DiagramsCli, DrawioExportRefusesABadSceneBeforeWritingAnything) {
  const std::string unreadable = "vandrel-cli drawio-export: the scene isn't readable JSON ";
  const std::string no_list = "vandrel-cli drawio-export: the scene has no elements list\n";
  struct Case {
    std::string scene, err;
  };
  const std::vector<Case> cases = {
      {R"({"elements":[{"id":"a","type":"rectangle"}]} x)",
       unreadable + "(line 1, column 46: unexpected 'x' after the value)\n"},
      {"{\"elements\":[{\"id\":\"a\",\"type\":\"rectangle\"}],\n\"files\":{\"f\":01}}",
       unreadable + "(line 2, column 14: number with a leading zero)\n"},
      {R"({"elements":[{"id":"a"},]})", unreadable + "(line 1, column 25: unexpected ']')\n"},
      {R"({"elements":[{"id":"a\q"}]})", unreadable + "(line 1, column 22: invalid escape \\q)\n"},
      {R"({"elements":[{"id":"a"}])", unreadable + "(line 1, column 25: unexpected end of text)\n"},
      {"", unreadable + "(line 1, column 1: unexpected end of text)\n"},
      {R"({"elements":{}})", no_list},
      {R"({"elements":[{"id":"a"}],"elements":null})", no_list},
      {R"([{"id":"a","type":"rectangle"}])", no_list},
      {R"({})", no_list},
  };
  for (const Case& c : cases) {
    const Output r = run("drawio-export " + file("bad.excalidraw", c.scene));
    EXPECT_EQ(r.status, 1) << c.scene;
    EXPECT_EQ(r.out, "") << c.scene;
    EXPECT_EQ(r.err, c.err) << c.scene;
  }
  // The last elements list counts, as the last of any member does.
  const Output later = run("drawio-export -", R"({"elements":5,"elements":[{"id":"a"}]})");
  // The first elements value, 5, is not a list, yet the run succeeds because only the later list
  // is used; its one element, which has no type, is counted as skipped.
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.err, "skipped: 1\n");
}

TEST_F(DiagramsCli, ImportDiagramPrintsJsonOrTheMessage) {
  const Output drawio = run(
      "import-diagram " +
      file(
          "plan.drawio",
          R"(<mxfile><diagram><mxGraphModel><root><mxCell id="a" value="Gate" vertex="1"><mxGeometry width="4" height="2"/></mxCell></root></mxGraphModel></diagram><diagram/></mxfile>)"));
  // Two diagram elements give pages 2, and the second, empty one is the skipped page. The vertex
  // cell becomes a rectangle with id drawio-a, and its value becomes the label text.
  EXPECT_EQ(drawio.status, 0);
  EXPECT_EQ(
      drawio.out,
      R"({"kind":"drawio","pages":2,"skippedPages":1,"descriptions":[{"type":"rectangle","id":"drawio-a",)"
      R"("x":0,"y":0,"width":4,"height":2,"strokeColor":"#1e1e1e","backgroundColor":"transparent",)"
      R"("fillStyle":"solid","strokeWidth":1,"strokeStyle":"solid","roughness":0,"roundness":null,)"
      R"("label":{"text":"Gate","fontSize":12,"fontFamily":2,"strokeColor":"#1e1e1e"}}]})"
      "\n");
  // A Mermaid file prints only its kind, with no descriptions.
  EXPECT_EQ(run("import-diagram " + file("f.mmd", "graph TD\nA-->B")).out,
            "{\"kind\":\"mermaid\"}\n");

  const Output library =
      run("import-diagram " + file("lib.excalidraw", R"({"type":"excalidrawlib"})"));
  // An Excalidraw library file is refused with exit 1 and nothing on standard output.
  EXPECT_EQ(library.status, 1);
  EXPECT_EQ(library.out, "");
  EXPECT_EQ(
      library.err,
      "That's an Excalidraw library, not a drawing. Open a diagram and add it from the library "
      "panel instead.\n");
  // The file holds only the PNG signature, so there is no drawing inside it.
  const Output shot = run("import-diagram " + file("shot.png", "\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(shot.status, 1);
  EXPECT_THAT(shot.err, StartsWith("That picture has no drawing saved inside it."));
  EXPECT_EQ(run("import-diagram " + (dir_ / "missing.drawio").string()).status, 1);
}

// The readers take only regular files within the program's size limit: a link to a
// device that never ends, a pipe or a larger file fail at once with a message.
TEST_F(DiagramsCli, ReadersTakeOnlyRegularFilesWithinTheLimit) {
  // Reading through this link would never reach an end, so the file type must be checked before
  // any reading.
  std::filesystem::create_symlink("/dev/zero", dir_ / "zero.drawio");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.excalidraw").c_str(), 0600), 0);
  const std::string big = file("big.drawio", "");
  // (256 << 20) + 1 is 268,435,457 bytes, one byte over 256 MiB, the smallest size that must be
  // refused.
  std::filesystem::resize_file(big, (std::size_t{256} << 20) + 1);  // sparse: costs nothing
  struct Case {
    std::string args;
    const char* says;
  };
  for (const Case& c :
       {Case{"import-diagram " + (dir_ / "zero.drawio").string(), "not a regular file"},
        Case{"import-diagram " + (dir_ / "pipe.excalidraw").string(), "not a regular file"},
        Case{"import-diagram " + big, "larger than 256 MiB"},
        Case{"drawio-export " + (dir_ / "zero.drawio").string(), "not a regular file"}}) {
    const Output r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_THAT(r.err, HasSubstr(c.says)) << c.args;
  }
}

}  // namespace
