#pragma once
// A regular file's bytes mapped read-only, so that a large file is read without a copy
// of it in the process's own memory. Pages the reader has passed can be handed back to
// the system: touched again, they are read again from the file, so the text stays valid
// for as long as the mapping lives.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/files.hpp"

namespace vandrel::base {

struct MappedRead;
MappedRead map_file(const std::filesystem::path& path);

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view text() const noexcept { return {data_, size_}; }
  // Drops the pages wholly before `offset` from this process's resident memory.
  void release_before(std::size_t offset) noexcept;

 private:
  friend MappedRead map_file(const std::filesystem::path& path);
  void unmap() noexcept;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t released_ = 0;
};

struct MappedRead {
  ReadStatus status = ReadStatus::Missing;
  MappedFile file;    // when Ok
  std::string error;  // when Failed
};

// Maps a whole file. Missing when it does not exist; Failed (with a message naming the
// path) when it cannot be read or is not a regular file: a folder is named as one, and a
// FIFO or a device is refused without ever blocking on it.
MappedRead map_file(const std::filesystem::path& path);

}  // namespace vandrel::base
