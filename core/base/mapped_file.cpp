/*
 * map_file opens a file without blocking and checks that it is regular. It then maps the file
 * privately, read-only, and closes the descriptor. MappedFile owns that mapping until unmap. A
 * move hands the mapping over and leaves the source empty, so only one object ever unmaps it.
 * release_before gives back whole pages below an offset and records in released_ how far it has
 * gone.
 */
#include "core/base/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vandrel::base {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      released_(std::exchange(other.released_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    released_ = std::exchange(other.released_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() noexcept {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  released_ = 0;
}

void MappedFile::release_before(std::size_t offset) noexcept {
  if (!data_) return;
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds down to a page, so a partly read page stays. With 4096-byte pages, offset 10000
  // releases up to 8192.
  const std::size_t end = std::min(offset, size_) / page * page;
  // Each page range is advised at most once.
  if (end <= released_) return;
  // A private, never written mapping: the dropped pages come back from the file.
  ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

MappedRead map_file(const std::filesystem::path& path) {
  MappedRead result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return result;  // Missing
    result.status = ReadStatus::Failed;
    result.error = "could not read " + path.string() + ": " + std::strerror(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    result.status = ReadStatus::Failed;
    result.error = "could not read " + path.string() +
                   (folder ? ": it is a folder" : ": it is not a regular file");
    return result;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // An empty file is not mapped, since mmap refuses a length of 0. It stays Ok with empty text.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      const int err = errno;
      ::close(fd);
      result.status = ReadStatus::Failed;
      result.error = "could not read " + path.string() + ": " + std::strerror(err);
      return result;
    }
    ::madvise(p, size, MADV_SEQUENTIAL);
    result.file.data_ = static_cast<const char*>(p);
    result.file.size_ = size;
  }
  ::close(fd);
  result.status = ReadStatus::Ok;
  return result;
}

}  // namespace vandrel::base
