#include "core/files/scan.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/ids.hpp"

namespace vandrel::files {
namespace {
namespace fs = std::filesystem;

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vandrel-scan-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& p : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  void touch(const fs::path& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  static std::vector<std::string> names(const ScanResult& r) {
    std::vector<std::string> out;
    for (const auto& f : r.files) out.push_back(f.name);
    return out;
  }
  fs::path root_;
};

TEST_F(ScanTest, LeavesOutHiddenAndTemporaryNames) {
  for (const char* name :
       {".DS_Store", ".hidden", "~$budget.xlsx", "desktop.ini", "Desktop.INI", "Thumbs.db",
        "thumbs.db2", "Icon\r", "a.tmp", "b.TMP", "c.part", "report.crdownload", "d.download",
        "e.icloud", "keep.txt", "tmp", "part.txt", "Icon"})
    touch(name);
  touch(".git/inside.txt");  // a hidden folder is not entered
  const ScanResult r = scan_folder(root_);
  ASSERT_EQ(r.status, ScanStatus::Ok);
  EXPECT_EQ(names(r),
            (std::vector<std::string>{"Icon", "keep.txt", "part.txt", "thumbs.db2", "tmp"}));
}

TEST_F(ScanTest, FilesFirstInNaturalOrderThenEachSubfolder) {
  for (const char* name : {"10.txt", "2.txt", "b.txt", "A.txt", "sub 10/z.txt", "sub 2/y.txt",
                           "sub 2/inner/x.txt", "sub 2/w.txt"})
    touch(name);
  const ScanResult r = scan_folder(root_);
  EXPECT_EQ(names(r), (std::vector<std::string>{"2.txt", "10.txt", "A.txt", "b.txt", "w.txt",
                                                "y.txt", "x.txt", "z.txt"}));
  EXPECT_EQ(r.files[0].path, (root_ / "2.txt").string());
  EXPECT_TRUE(r.files[0].folders.empty());
  EXPECT_EQ(r.files[6].folders, (std::vector<std::string>{"sub 2", "inner"}));
  EXPECT_FALSE(r.truncated);
}

TEST(NaturalCompare, ComparesNumbersByValue) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  for (const Case& c :
       std::vector<Case>{{"2", "10", -1},
                         {"file2.txt", "file10.txt", -1},
                         {"file02", "file2", -1},  // equal value: the tie is broken by the bytes
                         {"a", "B", -1},
                         {"B", "a", 1},
                         {"a", "A", -1},
                         {"abc", "abc", 0},
                         {"ab", "abc", -1},
                         {"99999999999999999999999", "100000000000000000000000", -1}}) {
    const int got = natural_compare(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(ScanTest, StopsAtTheFileLimitInScanOrder) {
  for (int i = 1; i <= 30; ++i) touch("top" + std::to_string(i));
  for (int i = 1; i <= 30; ++i) touch("sub/in" + std::to_string(i));
  const ScanResult r = scan_folder(root_, {.max_files = 40});
  EXPECT_TRUE(r.truncated);
  ASSERT_EQ(r.files.size(), 40u);
  EXPECT_EQ(r.files[29].name, "top30");
  EXPECT_EQ(r.files[39].name, "in10");

  // Exactly at the limit is not truncated.
  const ScanResult exact = scan_folder(root_, {.max_files = 60});
  EXPECT_FALSE(exact.truncated);
  EXPECT_EQ(exact.files.size(), 60u);
}

TEST_F(ScanTest, TwoThousandFilesAtMost) {
  for (int i = 0; i < 2500; ++i) std::ofstream(root_ / ("f" + std::to_string(i)));
  const ScanResult r = scan_folder(root_);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.files.size(), 2000u);
  EXPECT_EQ(r.files.back().name, "f1999");
}

TEST_F(ScanTest, ListsFourLevelsOfSubfoldersAndNoFifth) {
  touch("1/2/3/4/four.txt");
  touch("1/2/3/4/5/five.txt");
  const ScanResult r = scan_folder(root_);
  EXPECT_EQ(names(r), (std::vector<std::string>{"four.txt"}));
}

TEST_F(ScanTest, SkipsAnUnreadableSubfolderAndSurvivesLinkLoops) {
  touch("a.txt");
  touch("locked/secret.txt");
  touch("open/b.txt");
  fs::permissions(root_ / "locked", fs::perms::none);
  fs::create_directory_symlink(root_, root_ / "open" / "loop");
  // Root reads every folder, so the scan runs as an ordinary user then.
  const bool as_root = ::geteuid() == 0;
  if (as_root) ASSERT_EQ(::seteuid(65534), 0);
  const ScanResult r = scan_folder(root_);
  if (as_root) ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(r.status, ScanStatus::Ok);
  // The loop is followed only down to the depth limit; nothing from the locked folder.
  EXPECT_EQ(r.files[0].name, "a.txt");
  EXPECT_EQ(r.files[1].name, "b.txt");
  for (const auto& f : r.files) EXPECT_NE(f.name, "secret.txt");
  EXPECT_LE(r.files.size(), 10u);
}

TEST_F(ScanTest, LinkLoopsEndAtTheDepthLimit) {
  touch("a.txt");
  fs::create_directory_symlink(root_, root_ / "loop");
  const ScanResult r = scan_folder(root_);
  ASSERT_EQ(r.status, ScanStatus::Ok);
  EXPECT_EQ(r.files.size(), 5u);  // a.txt at the top and through four levels of the loop
  EXPECT_EQ(r.files.back().folders, (std::vector<std::string>{"loop", "loop", "loop", "loop"}));
}

TEST_F(ScanTest, MissingWhenTheFolderItselfCannotBeListed) {
  touch("plain.txt");
  EXPECT_EQ(scan_folder(root_ / "gone").status, ScanStatus::Missing);
  EXPECT_EQ(scan_folder(root_ / "plain.txt").status, ScanStatus::Missing);
  EXPECT_EQ(json::write(scan_to_json(scan_folder(root_ / "gone"))), R"({"status":"missing"})");
}

TEST_F(ScanTest, TimesAndJsonShape) {
  touch("sub/a b.txt");
  fs::last_write_time(root_ / "sub/a b.txt",
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  const ScanResult r = scan_folder(root_);
  ASSERT_EQ(r.files.size(), 1u);
  ASSERT_TRUE(r.files[0].modified_at.has_value());
  const auto modified = library::parse_time(*r.files[0].modified_at);
  ASSERT_TRUE(modified.has_value());
  const auto age = library::current_time() - *modified;
  EXPECT_GT(age, std::chrono::hours(47));
  EXPECT_LT(age, std::chrono::hours(49));

  const json::Value v = scan_to_json(r);
  const std::string text = json::write(v);
  EXPECT_TRUE(text.starts_with(R"({"status":"ok","truncated":false,"files":[{"path":")")) << text;
  EXPECT_NE(text.find(R"("name":"a b.txt","folders":["sub"],"modifiedAt":")"), std::string::npos);

  // A file dated at the very start of 1970 still has its time.
  fs::last_write_time(root_ / "sub/a b.txt",
                      fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{}));
  const ScanResult epoch = scan_folder(root_);
  EXPECT_EQ(epoch.files[0].modified_at.value_or("none"), "1970-01-01T00:00:00.000Z");
}

TEST_F(ScanTest, NameThatIsNotUtf8IsListedAndJsonStaysValid) {
  touch(std::string("bad\xFF name.txt"));
  touch("good.txt");
  const ScanResult r = scan_folder(root_);
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_NO_THROW(json::parse(json::write(scan_to_json(r))));
}

}  // namespace
}  // namespace vandrel::files
