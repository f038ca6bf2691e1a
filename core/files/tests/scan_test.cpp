/*
 * Checks scan_folder, natural_compare and scan_to_json against real folder trees built under the
 * temporary directory. ScanTest gives each test a fresh folder. touch creates a file and its
 * parent folders, and names lists the scan's file names in order. The tests cover which names are
 * left out, file order, the file, depth and folder limits, links and loops, unreadable and
 * vanishing folders, names that are not UTF-8, times, and the JSON shape.
 */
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
    // The process id and test name in the folder name keep concurrent runs and separate tests from
    // sharing a tree.
    root_ = fs::temp_directory_path() /
            ("vandrel-scan-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything a crashed earlier run left under the same name before the test builds its
    // tree.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights back on every entry, so a folder a test locked can be entered
    // and removed. The error_code overloads keep teardown from throwing.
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
  // Only exact hidden names and real suffixes are dropped: "thumbs.db2", "Icon" without "\r",
  // "tmp" and "part.txt" stay. They are listed case-insensitively in natural order.
  EXPECT_EQ(names(r),
            (std::vector<std::string>{"Icon", "keep.txt", "part.txt", "thumbs.db2", "tmp"}));
}

TEST_F(ScanTest, FilesFirstInNaturalOrderThenEachSubfolder) {
  for (const char* name : {"10.txt", "2.txt", "b.txt", "A.txt", "sub 10/z.txt", "sub 2/y.txt",
                           "sub 2/inner/x.txt", "sub 2/w.txt"})
    touch(name);
  const ScanResult r = scan_folder(root_);
  // The top files come first, with 2 before 10, then "sub 2" before "sub 10". Inside "sub 2", its
  // own files w and y come before its subfolder's x, so files[6] is x.txt with folders {"sub 2",
  // "inner"}.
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
                         {"99999999999999999999999", "100000000000000000000000", -1},
                         {"école", "zeta", -1},
                         {"Zeta", "école", 1},
                         {"Écrire", "ecrit", -1},
                         {"ecole", "école", -1},    // equal but for the accent: plain first
                         {"école", "École", -1},    // then lower case first
                         {"e\xFF", "e\xFE", 1}}) {  // not UTF-8: the bytes decide
    const int got = natural_compare(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(ScanTest, StopsAtTheFileLimitInScanOrder) {
  for (int i = 1; i <= 30; ++i) touch("top" + std::to_string(i));
  for (int i = 1; i <= 30; ++i) touch("sub/in" + std::to_string(i));
  const ScanResult r = scan_folder(root_, {.max_files = 40});
  EXPECT_TRUE(r.truncated);
  ASSERT_EQ(r.files.size(), 40u);
  // The 30 top files fill indices 0 to 29, so the limit of 40 leaves room for in1 to in10 from the
  // subfolder.
  EXPECT_EQ(r.files[29].name, "top30");
  EXPECT_EQ(r.files[39].name, "in10");

  // Exactly at the limit is not truncated.
  const ScanResult exact = scan_folder(root_, {.max_files = 60});
  // Sixty files against a limit of 60 all fit; truncated means more files exist than are listed.
  EXPECT_FALSE(exact.truncated);
  EXPECT_EQ(exact.files.size(), 60u);
}

TEST_F(ScanTest, TwoThousandFilesAtMost) {
  for (int i = 0; i < 2500; ++i) std::ofstream(root_ / ("f" + std::to_string(i)));
  const ScanResult r = scan_folder(root_);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.files.size(), 2000u);
  // With the default limit of 2000, natural order keeps f0 to f1999, so the last one listed is
  // f1999 and not a name that sorts by bytes.
  EXPECT_EQ(r.files.back().name, "f1999");
}

TEST_F(ScanTest, ListsFourLevelsOfSubfoldersAndNoFifth) {
  touch("1/2/3/4/four.txt");
  touch("1/2/3/4/5/five.txt");
  const ScanResult r = scan_folder(root_);
  // With the default depth of 4, folder 4 is four levels below the linked folder and is listed;
  // folder 5 is not.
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
  // Root ignores folder permissions, so the effective user is switched to an unprivileged id for
  // the scan and back to root afterwards.
  if (as_root) ASSERT_EQ(::seteuid(65534), 0);
  const ScanResult r = scan_folder(root_);
  if (as_root) ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(r.status, ScanStatus::Ok);
  // The loop is followed only down to the depth limit; nothing from the locked folder.
  EXPECT_EQ(r.files[0].name, "a.txt");
  // The locked folder sorts before "open" and is skipped, so the second file is open's b.txt.
  EXPECT_EQ(r.files[1].name, "b.txt");
  for (const auto& f : r.files) EXPECT_NE(f.name, "secret.txt");
  EXPECT_LE(r.files.size(), 10u);
}

// Links to the folder itself, to its parent or to a folder already listed cost nothing:
// each folder is listed once per scan, and nothing outside the linked folder shows.
TEST_F(ScanTest, LinksAreFollowedOnlyInsideAndOnlyOnce) {
  touch("a.txt");
  touch("real/in.txt");
  touch("../outside-" + root_.filename().string() + "/secret.txt");
  // The outside folder and the lone file sit next to the linked folder, outside it, and are the
  // targets that must not show.
  std::ofstream(root_.parent_path() / ("lone-" + root_.filename().string())) << "x";
  for (int i = 0; i < 30; ++i)
    fs::create_directory_symlink(root_, root_ / ("self" + std::to_string(i)));
  fs::create_directory_symlink("..", root_ / "up");
  fs::create_directory_symlink(root_.parent_path() / ("outside-" + root_.filename().string()),
                               root_ / "out");
  fs::create_symlink(root_.parent_path() / ("lone-" + root_.filename().string()),
                     root_ / "lone.txt");
  fs::create_symlink(root_ / "a.txt", root_ / "b-link.txt");
  fs::create_directory_symlink(root_ / "real", root_ / "alias");
  const ScanResult r = scan_folder(root_);
  // These siblings lie outside root_, which TearDown removes, so they are deleted here.
  fs::remove_all(root_.parent_path() / ("outside-" + root_.filename().string()));
  fs::remove(root_.parent_path() / ("lone-" + root_.filename().string()));
  ASSERT_EQ(r.status, ScanStatus::Ok);
  std::vector<std::string> listed;
  for (const auto& f : r.files) {
    std::string where;
    for (const auto& folder : f.folders) where += folder + "/";
    listed.push_back(where + f.name);
  }
  // "real" is the folder "alias" already listed.
  EXPECT_EQ(listed, (std::vector<std::string>{"a.txt", "b-link.txt", "alias/in.txt"}));
}

TEST_F(ScanTest, FoldersPerScanAreBounded) {
  for (int i = 0; i < 6; ++i) fs::create_directories(root_ / ("d" + std::to_string(i)) / "x");
  touch("d5/late.txt");
  touch("top.txt");
  // The tree holds 13 folders, the linked folder and d0 to d5 each with x. Five listings run out
  // before d5 is reached, so late.txt is not listed and the result is truncated.
  const ScanResult r = scan_folder(root_, {.max_folders = 5});
  ASSERT_EQ(r.status, ScanStatus::Ok);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(names(r), (std::vector<std::string>{"top.txt"}));
  EXPECT_FALSE(scan_folder(root_, {.max_folders = 13}).truncated) << "the folder and 12 below";
}

// A linked folder deleted while it is read ends Missing, not with what was read of it;
// one deleted and made again is read again.
TEST_F(ScanTest, AFolderThatVanishesDuringTheScanIsMissing) {
  touch("a.txt");
  touch("sub/b.txt");
  const ScanResult gone = scan_folder(root_, {.listed = [&](const fs::path& folder) {
                                        // The callback runs after each folder is listed; deleting
                                        // the whole tree after a subfolder is read leaves nothing
                                        // of what was read.
                                        if (folder != root_) fs::remove_all(root_);
                                      }});
  EXPECT_EQ(gone.status, ScanStatus::Missing);
  EXPECT_TRUE(gone.files.empty());

  touch("a.txt");
  touch("sub/b.txt");
  bool replaced = false;
  const ScanResult again = scan_folder(root_, {.listed = [&](const fs::path& folder) {
                                         // The flag limits the replacement to one; without it,
                                         // each later subfolder listing would delete the new tree
                                         // again.
                                         if (folder == root_ || replaced) return;
                                         replaced = true;
                                         fs::remove_all(root_);
                                         touch("new.txt");
                                       }});
  ASSERT_EQ(again.status, ScanStatus::Ok);
  // The scan reads the replaced folder afresh, so only the new file shows and nothing of the old
  // tree.
  EXPECT_EQ(names(again), (std::vector<std::string>{"new.txt"}));
}

TEST_F(ScanTest, MissingWhenTheFolderItselfCannotBeListed) {
  touch("plain.txt");
  EXPECT_EQ(scan_folder(root_ / "gone").status, ScanStatus::Missing);
  // A plain file cannot be listed as a folder, so it is Missing just as a path that does not
  // exist.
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
  // One hour either side leaves room for the clock between setting the time and reading it back.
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
  // A time of zero still gives a text with milliseconds rather than an absent value.
  EXPECT_EQ(epoch.files[0].modified_at.value_or("none"), "1970-01-01T00:00:00.000Z");
}

// A name that is not UTF-8 could not name its file again once it is text: it is left
// out and counted, and the listing stays valid JSON.
TEST_F(ScanTest, NamesThatAreNotUtf8AreLeftOutAndCounted) {
  touch(std::string("bad\xFF name.txt"));
  touch(std::string("bad\xC3 folder/inside.txt"));
  touch("good.txt");
  const ScanResult r = scan_folder(root_);
  EXPECT_EQ(names(r), (std::vector<std::string>{"good.txt"}));
  // One bad file name and one bad folder name make 2. The folder is not entered, so inside.txt is
  // neither listed nor counted.
  EXPECT_EQ(r.unreadable_names, 2u);
  const std::string text = json::write(scan_to_json(r));
  EXPECT_NE(text.find(R"("unreadableNames":2)"), std::string::npos) << text;
  // Parsing the written text back shows that no bad bytes reached the JSON.
  EXPECT_NO_THROW(json::parse(text));
}

// Accents and case do not move a name: école sits among the e's, and the order decides
// which files make the first ones listed.
TEST_F(ScanTest, NameOrderIgnoresAccentsThenCase) {
  for (const char* name : {"zeta.txt", "école.txt", "Alpha.txt", "eclair.txt"}) touch(name);
  EXPECT_EQ(names(scan_folder(root_)),
            (std::vector<std::string>{"Alpha.txt", "eclair.txt", "école.txt", "zeta.txt"}));
  const ScanResult first = scan_folder(root_, {.max_files = 3});
  // The file limit takes the first three names in natural order, so zeta.txt is the one left out.
  EXPECT_EQ(names(first), (std::vector<std::string>{"Alpha.txt", "eclair.txt", "école.txt"}));
}

}  // namespace
}  // namespace vandrel::files
