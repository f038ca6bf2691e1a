#include "core/base/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vandrel::base {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vandrel-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(FilesTest, ReplaceWritesAllPiecesAndLeavesNoTemporaryFile) {
  const fs::path file = dir_ / "vandrel.json";
  std::string_view pieces[] = {"{\"a\":", "1", "}"};
  ASSERT_TRUE(replace_file(file, pieces));
  EXPECT_EQ(slurp(file), "{\"a\":1}");
  ASSERT_TRUE(replace_file(file, "second"));
  EXPECT_EQ(slurp(file), "second");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, AFailureAtAnyStepLeavesTheOldFileUntouched) {
  const fs::path file = dir_ / "vandrel.json";
  ASSERT_TRUE(replace_file(file, "old content"));
  for (ReplaceStep step :
       {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync, ReplaceStep::Rename}) {
    SCOPED_TRACE(std::string(step_name(step)));
    ReplaceOptions options;
    options.allow = [step](ReplaceStep s) { return s != step; };
    auto result = replace_file(file, "new content that must not appear", options);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find(file.string()), std::string::npos) << result.error();
    EXPECT_NE(result.error().find(step_name(step)), std::string::npos) << result.error();
    EXPECT_EQ(slurp(file), "old content");
    EXPECT_EQ(entries(), 1u) << "the temporary file is removed";
  }
}

TEST_F(FilesTest, ReplaceIntoAMissingFolderFailsCleanly) {
  auto result = replace_file(dir_ / "no-such-folder" / "x.json", "x");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("no-such-folder"), std::string::npos);
}

TEST_F(FilesTest, ReadTellsMissingFromUnreadable) {
  EXPECT_EQ(read_file(dir_ / "absent.json").status, ReadStatus::Missing);

  auto folder = read_file(dir_);
  EXPECT_EQ(folder.status, ReadStatus::Failed);
  EXPECT_FALSE(folder.error.empty());

  ASSERT_TRUE(replace_file(dir_ / "f.bin", std::string("a\0b", 3)));
  auto ok = read_file(dir_ / "f.bin");
  ASSERT_EQ(ok.status, ReadStatus::Ok);
  EXPECT_EQ(ok.text, std::string("a\0b", 3));
}

}  // namespace
}  // namespace vandrel::base
