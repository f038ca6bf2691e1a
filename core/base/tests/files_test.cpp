/*
 * Tests the file helpers, each test in a fresh folder of its own. Failure injection through the
 * allow hooks checks that each refused step leaves the old file intact. Counting the folder's
 * entries shows that no temporary file is left behind. The copy tests cover block edges, zero
 * runs, sparse sources, FIFOs, folders and kernel copies across file systems.
 */
#include "core/base/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/base/sha256.hpp"

namespace vandrel::base {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named from the random seed and the test name, so tests never share files.
    // remove_all first clears what an earlier run left.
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
  // Counts the folder's direct entries, so a leftover temporary file raises the count.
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
  // One entry: the second replace renamed over the first and left no temporary file.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, AFailureAtAnyStepLeavesTheOldFileUntouched) {
  const fs::path file = dir_ / "vandrel.json";
  ASSERT_TRUE(replace_file(file, "old content"));
  for (ReplaceStep step :
       {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync, ReplaceStep::Rename}) {
    SCOPED_TRACE(std::string(step_name(step)));
    ReplaceOptions options;
    // Refuses only this step, so each failure path is reached in turn.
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
  // mkstemp fails in a missing folder, which shows up as a Create failure naming the path.
  auto result = replace_file(dir_ / "no-such-folder" / "x.json", "x");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("no-such-folder"), std::string::npos);
}

// A missing file, a folder, a FIFO and a real file, each taking a different path through
// read_file.
TEST_F(FilesTest, ReadTellsMissingFromUnreadable) {
  EXPECT_EQ(read_file(dir_ / "absent.json").status, ReadStatus::Missing);

  auto folder = read_file(dir_);
  EXPECT_EQ(folder.status, ReadStatus::Failed);
  EXPECT_FALSE(folder.error.empty());

  // A FIFO would hold the reader until someone writes into it: refused at once.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  auto fifo = read_file(dir_ / "pipe");
  EXPECT_EQ(fifo.status, ReadStatus::Failed);
  EXPECT_NE(fifo.error.find("not a regular file"), std::string::npos) << fifo.error;

  // An embedded NUL must survive both the write and the read.
  ASSERT_TRUE(replace_file(dir_ / "f.bin", std::string("a\0b", 3)));
  auto ok = read_file(dir_ / "f.bin");
  ASSERT_EQ(ok.status, ReadStatus::Ok);
  EXPECT_EQ(ok.text, std::string("a\0b", 3));
}

// A copy streams through a fixed block: the bytes and the digest must come out the same
// across block edges, and runs of zeros (skipped, not written) must still read back as
// zeros, at the start, in the middle and at the very end.
TEST_F(FilesTest, CopyKeepsEveryByteAndDigestsWhatItCopied) {
  constexpr std::size_t kMiB = 1 << 20;
  auto pattern = [](std::size_t n) {
    std::string s(n, '\0');
    // Values run from 1 to 251 and are never 0, so pattern blocks are always written and only the
    // zero runs are skipped.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 % 251 + 1);
    return s;
  };
  // Sizes straddle the 1 MiB block, with zero runs at the start, in the middle and at the end.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"small", "a\0b"},
      {"exactly one block", pattern(kMiB)},
      {"one block and a byte", pattern(kMiB + 1)},
      {"zeros first", std::string(2 * kMiB, '\0') + "tail"},
      {"zeros between", pattern(kMiB) + std::string(kMiB, '\0') + pattern(100)},
      {"zeros at the end", "head" + std::string(3 * kMiB, '\0')},
      {"only zeros", std::string(kMiB + 5, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(replace_file(dir_ / "source.bin", c.bytes));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> heard;
    CopyOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
      heard.emplace_back(done, total);
    };
    std::string named;
    // name_of records the name it builds from the digest, so the copy can be found afterwards.
    auto copied = stream_copy(
        dir_ / "source.bin", dir_,
        [&](const CopiedFile& f) { return named = f.digest.substr(0, 16) + "-copy.bin"; }, options);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(copied->digest, sha256::hex(c.bytes));
    EXPECT_EQ(copied->size, c.bytes.size());
    EXPECT_EQ(slurp(dir_ / named), c.bytes);
    // An empty source reads nothing, so no progress call is made. Otherwise the last report is the
    // size out of the size.
    if (!c.bytes.empty()) {
      ASSERT_FALSE(heard.empty());
      EXPECT_EQ(heard.back(),
                std::make_pair(std::uint64_t(c.bytes.size()), std::uint64_t(c.bytes.size())));
    }
    fs::remove(dir_ / named);
    EXPECT_EQ(entries(), 1u) << "only the source remains";
  }
}

TEST_F(FilesTest, CopyContentsCopiesTheWholeFileWhereverItsPositionStands) {
  const std::string big = [] {
    std::string s((9u << 20) + 7, '\0');  // more than one kernel copy of 8 MiB
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 131 % 251);
    return s;
  }();
  // /dev/shm is another file system where there is one: the kernel may refuse to copy
  // across, and the buffer copies instead.
  std::vector<fs::path> targets = {dir_ / "copy.bin"};
  if (fs::is_directory("/dev/shm")) targets.push_back(fs::path("/dev/shm") / dir_.filename());
  // Empty, tiny, and larger than one 8 MiB kernel copy, each sent to every target.
  for (const std::string& bytes : {std::string(), std::string("a\0b"), big}) {
    for (const fs::path& to : targets) {
      SCOPED_TRACE(std::to_string(bytes.size()) + " bytes to " + to.string());
      ASSERT_TRUE(replace_file(dir_ / "source.bin", bytes));
      const int in = ::open((dir_ / "source.bin").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(in, 0);
      ::lseek(in, static_cast<off_t>(bytes.size() / 2), SEEK_SET);  // someone else's reading
      const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(out, 0);
      std::uint64_t last = 0;
      // Progress reports a running total, so its last value must be the whole size.
      const auto copied = copy_contents(in, out, [&](std::uint64_t done) { last = done; });
      // The source's position, set to the middle, is unchanged: the copy used its own offset from
      // 0.
      EXPECT_EQ(::lseek(in, 0, SEEK_CUR), static_cast<off_t>(bytes.size() / 2));
      ::close(in);
      ::close(out);
      ASSERT_TRUE(copied) << std::strerror(copied.error());
      EXPECT_EQ(*copied, bytes.size());
      EXPECT_EQ(last, bytes.size());
      EXPECT_TRUE(slurp(to) == bytes);
      fs::remove(to);
    }
  }
  // A destination that cannot be written: the errno, not a short success.
  ASSERT_TRUE(replace_file(dir_ / "source.bin", "abc"));
  const int in = ::open((dir_ / "source.bin").c_str(), O_RDONLY | O_CLOEXEC);
  // Opened read-only, so the copy into it fails with EBADF.
  const int out = ::open((dir_ / "source.bin").c_str(), O_RDONLY | O_CLOEXEC);
  const auto refused = copy_contents(in, out);
  ::close(in);
  ::close(out);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), EBADF);
}

TEST_F(FilesTest, CopyOfASparseFileStaysSparse) {
  const fs::path source = dir_ / "sparse.bin";
  ASSERT_TRUE(replace_file(source, "x"));
  // A 1-byte file extended to 64 MiB: only the first block holds data and the rest is holes,
  // including the end.
  fs::resize_file(source, 64u << 20);
  auto copied = stream_copy(source, dir_ / "copy.bin");
  ASSERT_TRUE(copied) << copied.error();
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "copy.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 64 << 20);
  // Allocated 512-byte blocks far below the file size show that the zeros were skipped.
  EXPECT_LT(info.st_blocks * 512, 4 << 20) << "the zeros were written out";
}

// A FIFO would hold the reader until someone writes into it; a folder is no file.
// Both are refused at once, and nothing is left in the destination folder.
TEST_F(FilesTest, CopyAndDigestRefuseWhatIsNotARegularFile) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir_ / "sub");
  // The absent path fails at open; the FIFO and the folder fail the regular-file check.
  for (const fs::path& from : {fifo, dir_ / "sub", dir_ / "absent"}) {
    SCOPED_TRACE(from.string());
    auto copied = stream_copy(from, dir_ / "copy.bin");
    ASSERT_FALSE(copied);
    EXPECT_NE(copied.error().find(from.string()), std::string::npos) << copied.error();
    auto digest = file_digest(from);
    ASSERT_FALSE(digest);
    EXPECT_NE(digest.error().find(from.string()), std::string::npos) << digest.error();
  }
  EXPECT_NE(stream_copy(fifo, dir_ / "c").error().find("not a regular file"), std::string::npos);
  EXPECT_NE(file_digest(dir_ / "sub").error().find("folder"), std::string::npos);
  EXPECT_EQ(entries(), 2u) << "the FIFO and the folder only";
}

TEST_F(FilesTest, AFailedCopyLeavesTheDestinationAsItWasAndNoTemporaryFile) {
  ASSERT_TRUE(replace_file(dir_ / "source.bin", "new"));
  ASSERT_TRUE(replace_file(dir_ / "copy.bin", "old"));
  for (ReplaceStep step :
       {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync, ReplaceStep::Rename}) {
    SCOPED_TRACE(std::string(step_name(step)));
    CopyOptions options;
    options.allow = [step](ReplaceStep s) { return s != step; };
    auto copied = stream_copy(dir_ / "source.bin", dir_ / "copy.bin", options);
    ASSERT_FALSE(copied);
    EXPECT_NE(copied.error().find(step_name(step)), std::string::npos) << copied.error();
    EXPECT_EQ(slurp(dir_ / "copy.bin"), "old");
    // Only the source and the untouched copy remain; no temporary file is left.
    EXPECT_EQ(entries(), 2u);
  }
  // Without a hook, the same copy replaces the old destination.
  ASSERT_TRUE(stream_copy(dir_ / "source.bin", dir_ / "copy.bin"));
  EXPECT_EQ(slurp(dir_ / "copy.bin"), "new");
}

}  // namespace
}  // namespace vandrel::base
