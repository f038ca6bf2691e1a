// Attaching a file by path: streamed into the attachments folder under the same content
// name that attaching its bytes gives; what is not a regular file is refused at once.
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

}  // namespace
}  // namespace vandrel::library
