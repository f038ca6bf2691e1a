/*
 * Runs map_file on each kind of path in a fresh temporary folder per test, checking status, text
 * and that errors name the path; then checks that releasing pages before any offset, even past the
 * end, and moving a MappedFile keep the text readable.
 */
#include "core/base/mapped_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vandrel::base {
namespace {

namespace fs = std::filesystem;

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep runs and tests apart; removing first clears what an
    // earlier run with the same seed left behind.
    dir_ = fs::temp_directory_path() /
           ("vandrel-mapped-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  fs::path dir_;
};

TEST_F(MappedFileTest, ReadsRegularFilesAndRefusesTheRest) {
  // Opening a named pipe for reading waits for a writer, so a read that did not refuse it would
  // hang this test.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  write("empty", "");
  write("text", "{\"a\": 1}\n");
  struct Case {
    const char* name;
    ReadStatus status;
    std::string text;
    std::string error_part;
  } cases[] = {
      {"missing", ReadStatus::Missing, "", ""},
      {"folder", ReadStatus::Failed, "", "it is a folder"},
      {"pipe", ReadStatus::Failed, "", "not a regular file"},  // never blocks on it
      {"empty", ReadStatus::Ok, "", ""},
      {"text", ReadStatus::Ok, "{\"a\": 1}\n", ""},
  };
  for (const Case& c : cases) {
    MappedRead r = map_file(dir_ / c.name);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.file.text(), c.text) << c.name;
    if (!c.error_part.empty()) {
      EXPECT_NE(r.error.find(c.error_part), std::string::npos) << r.error;
      // Errors must name the full path as well as the reason.
      EXPECT_NE(r.error.find((dir_ / c.name).string()), std::string::npos) << r.error;
    }
  }
}

TEST_F(MappedFileTest, ReleasedPagesReadBackTheSameBytes) {
  std::string bytes;
  // Just over 3 MiB (3u << 20 is 3,145,728 bytes) of short lines, so the 1 MiB and middle offsets
  // fall well inside the file.
  for (int i = 0; bytes.size() < (3u << 20); ++i) bytes += "line " + std::to_string(i) + "\n";
  MappedRead r = map_file(write("big", bytes));
  ASSERT_EQ(r.status, ReadStatus::Ok);
  ASSERT_EQ(r.file.text(), bytes);
  for (std::size_t at : {std::size_t{0}, std::size_t{100}, std::size_t{1} << 20, bytes.size() / 2,
                         bytes.size(), bytes.size() + 4096})
    r.file.release_before(at);
  EXPECT_EQ(r.file.text(), bytes);  // dropped pages come back from the file

  MappedFile moved = std::move(r.file);
  EXPECT_TRUE(r.file.text().empty());
  EXPECT_EQ(moved.text(), bytes);
}

}  // namespace
}  // namespace vandrel::base
