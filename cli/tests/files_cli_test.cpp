/*
 * Runs pdf-wrap and scan-folder as separate programs on files made in each test's own folder.
 * pdf-wrap gets a JPEG header with no picture data and is checked for the PDF framing, page box
 * and image size, and for its exit codes on bad input. scan-folder's JSON listing is parsed back
 * and checked for order, left-out names, nesting and the missing-folder answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/tests/cli_run.hpp"
#include "core/json/value.hpp"

namespace {

namespace fs = std::filesystem;
using cli_test::Result;
using cli_test::run_cli;

class FilesCommands : public cli_test::FolderTest {};

// A JPEG's start, frame header (three components) and end, without picture data.
const std::string kJpeg(
    "\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x01\x00\x01\x03"
    "\x01\x11\x00\x02\x11\x00\x03\x11\x00\xFF\xD9",
    23);

TEST_F(FilesCommands, PdfWrapWritesThePdfFromAFileOrStandardInput) {
  const std::string jpeg = file("p.jpg", kJpeg);
  const Result from_file = run_cli("pdf-wrap --image 1000 500 --page 400.5 200 " + jpeg);
  ASSERT_EQ(from_file.status, 0) << from_file.output;
  EXPECT_TRUE(from_file.output.starts_with("%PDF-1.4\n"));
  // The expected box is the --page size times 0.75: 400.5 × 0.75 = 300.375, printed as 300.38, and
  // 200 × 0.75 = 150. The image keeps its own 1000 × 500.
  EXPECT_NE(from_file.output.find("/MediaBox [0 0 300.38 150]"), std::string::npos);
  EXPECT_NE(from_file.output.find("/Width 1000 /Height 500 "), std::string::npos);
  EXPECT_TRUE(from_file.output.ends_with("%%EOF\n"));

  // '-' reads the JPEG from standard input, and the PDF must match the one made from the file.
  const Result from_stdin = run_cli("pdf-wrap --image 1000 500 --page 400.5 200 - < " + jpeg);
  EXPECT_EQ(from_stdin.output, from_file.output);
}

TEST_F(FilesCommands, PdfWrapRefusesBadCommandLinesAndInput) {
  const std::string jpeg = file("p.jpg", kJpeg);
  const std::string empty = file("empty.jpg", "");
  const std::string gif = file("p.gif", "GIF89a");
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  // Exit 2 when an option or the file argument is missing or the numbers don't parse as two
  // positive values. Exit 1 when the numbers parse but the page size is out of range, or the file
  // is empty, not a JPEG, not a regular file or missing.
  for (const Case& c :
       {Case{"--image 10 10 " + jpeg, 2, "--page W H is required"},
        Case{"--page 10 10 " + jpeg, 2, "--image W H is required"},
        Case{"--image 10 --page 10 10 " + jpeg, 2, "--image needs two positive"},
        Case{"--image 10 x --page 10 10 " + jpeg, 2, "--image needs two positive"},
        Case{"--image 10 10 --page 10 -1 " + jpeg, 2, "--page needs two positive"},
        Case{"--image 10 10 --page 10 10", 2, "JPEG_FILE"},
        Case{"--image 10 10 --page 10 10 " + empty, 1, "is empty"},
        Case{"--image 10 10 --page 1e308 10 " + jpeg, 1, "width must be a finite size"},
        Case{"--image 10 10 --page 10 0.001 " + jpeg, 1, "height must be a finite size"},
        Case{"--image 10 10 --page 10 10 " + gif, 1, "isn't a JPEG"},
        Case{"--image 10 10 --page 10 10 /dev/zero", 1, "not a regular file"},
        Case{"--image 10 10 --page 10 10 " + dir_.string() + "/none.jpg", 1, "cannot read"}}) {
    const Result r = run_cli("pdf-wrap " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST_F(FilesCommands, ScanFolderPrintsTheListingAsJson) {
  file("10.txt", "a");
  file("2.txt", "b");
  file(".DS_Store", "c");
  fs::create_directories(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "x.pdf") << "d";
  const Result r = run_cli("scan-folder " + dir_.string());
  ASSERT_EQ(r.status, 0) << r.output;
  const auto v = vandrel::json::parse(r.output);
  EXPECT_EQ(v["status"].as_string(), "ok");
  EXPECT_FALSE(v["truncated"].as_bool());
  const auto& files = v["files"];
  ASSERT_EQ(files.size(), 3u);
  // 2.txt comes before 10.txt, so names sort by their numbers rather than character by character,
  // and .DS_Store is not among the three entries.
  EXPECT_EQ(files[0]["name"].as_string(), "2.txt");
  EXPECT_EQ(files[1]["name"].as_string(), "10.txt");
  // The file in sub comes after the top-level files, with its full path and the folders leading to
  // it listed from the scanned folder down.
  EXPECT_EQ(files[2]["path"].as_string(), (dir_ / "sub" / "x.pdf").string());
  EXPECT_EQ(files[2]["folders"][0].as_string(), "sub");
  EXPECT_TRUE(files[2]["modifiedAt"].is_string());

  const Result missing = run_cli("scan-folder " + dir_.string() + "/gone");
  // A missing folder is not an error: the command exits 0 and reports status missing.
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.output, "{\"status\":\"missing\"}\n");
  EXPECT_EQ(run_cli("scan-folder").status, 2);
}

}  // namespace
