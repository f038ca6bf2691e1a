// Attaching a file by path: streamed into the attachments folder under the same content
// name that attaching its bytes gives; what is not a regular file is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "core/library/attachments.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/names.hpp"

namespace vandrel::library {
namespace {

class AttachFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    data_ = fs::temp_directory_path() /
            ("vandrel-attach-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(data_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(data_, ignored);
  }
  fs::path data_;
};

TEST_F(AttachFile, ByPathNamesTheCopyLikeItsBytesAndLeavesNoTemporaryFile) {
  const std::string bytes = "stage plan\n" + std::string(3 << 20, 'x');
  std::ofstream(data_ / "plan.txt", std::ios::binary) << bytes;
  std::uint64_t last = 0;
  const Resource r = attach_file(data_, data_ / "plan.txt", "B\u00fchne/plan?.txt",
                                 [&](std::uint64_t done, std::uint64_t total) {
                                   EXPECT_EQ(total, bytes.size());
                                   EXPECT_GT(done, last);
                                   last = done;
                                 });
  EXPECT_EQ(last, bytes.size());
  const fs::path expected =
      data_ / "attachments" / path_from_utf8(content_name(bytes, "B\u00fchne/plan?.txt"));
  EXPECT_EQ(r.target(), utf8_of(expected));
  EXPECT_EQ(r.label(), "B\u00fchne/plan?.txt");
  EXPECT_EQ(r.kind(), "file");
  EXPECT_EQ(read_file(expected), bytes);
  // The same file again lands on the same name; nothing else is in the folder.
  EXPECT_EQ(attach_file(data_, data_ / "plan.txt", "B\u00fchne/plan?.txt").target(), r.target());
  EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "attachments"), fs::directory_iterator()),
            1);
}

TEST_F(AttachFile, RefusesMissingFilesFoldersAndFifos) {
  ASSERT_EQ(::mkfifo((data_ / "pipe").c_str(), 0600), 0);
  fs::create_directories(data_ / "folder");
  for (const char* name : {"pipe", "folder", "absent"}) {
    EXPECT_THROW(attach_file(data_, data_ / name, name), FileError) << name;
    // A picture chosen by path is read whole, and refused the same way.
    EXPECT_THROW(store_picture_from_file(data_, data_ / name, "p.png"), FileError) << name;
  }
  EXPECT_TRUE(fs::is_empty(data_ / "attachments"));
}

// A save that lands while the file is read: each way an editor or a copy can change it
// under us, made from the progress callback after a try's first block (try n makes the
// n-th change). One change is retried and the file as it then stands is stored; a change
// on both tries fails with the message naming the file and leaves nothing behind.
TEST_F(AttachFile, AFileChangedWhileItIsCopiedIsRetriedOnceThenRefused) {
  const fs::path file = data_ / "show.mov";
  struct Case {
    const char* name;
    std::function<void(const fs::path&, int)> change;
  };
  const std::vector<Case> cases = {
      {"truncated in place",
       [](const fs::path& p, int n) { ASSERT_EQ(::truncate(p.c_str(), 1000 - n), 0); }},
      {"grown in place", [](const fs::path& p,
                            int) { std::ofstream(p, std::ios::binary | std::ios::app) << "tail"; }},
      {"rewritten at the same size",
       [](const fs::path& p, int n) {
         std::ofstream(p, std::ios::binary | std::ios::in) << std::string(3 << 20, char('a' + n));
         // A new time even where the clock is coarse.
         const timespec times[2] = {{0, UTIME_OMIT}, {2'000'000'000 + n, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       }},
      {"replaced by a rename",
       [](const fs::path& p, int n) {
         const fs::path saved = p.parent_path() / "saved.tmp";
         std::ofstream(saved, std::ios::binary) << std::string(3 << 20, char('a' + n));
         fs::rename(saved, p);
       }},
  };
  for (const auto& c : cases) {
    for (int changes : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", changes: " + std::to_string(changes));
      std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(3 << 20, 'o');
      int made = 0;
      std::uint64_t last = 0;
      auto progress = [&](std::uint64_t done, std::uint64_t) {
        const bool new_try = done <= last || last == 0;
        last = done;
        if (new_try && made < changes) c.change(file, made++);
      };
      if (changes == 1) {
        const Resource r = attach_file(data_, file, "show.mov", progress);
        EXPECT_EQ(read_file(path_from_utf8(std::string(r.target()))), read_file(file));
        EXPECT_EQ(
            std::distance(fs::directory_iterator(data_ / "attachments"), fs::directory_iterator()),
            1);
      } else {
        try {
          attach_file(data_, file, "show.mov", progress);
          ADD_FAILURE() << "a file changed on both tries was attached";
        } catch (const FileError& e) {
          EXPECT_EQ(std::string(e.what()),
                    "show.mov changed while it was being copied \u2014 try again");
        }
        EXPECT_TRUE(fs::is_empty(data_ / "attachments"));
      }
      EXPECT_EQ(made, changes);
      fs::remove_all(data_ / "attachments");
    }
  }
}

}  // namespace
}  // namespace vandrel::library
