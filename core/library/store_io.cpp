/*
 * Helpers that the store, its journal and its backups share for files beside the store: a read
 * that refuses anything but a regular file, short reasons for failed writes, folder syncs after a
 * rename, and moves to a free name. free_name and move_without_replacing are used as a pair: the
 * first picks a name no file holds, the second moves there without overwriting. No function keeps
 * state between calls.
 */
#include "core/library/store_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vandrel::library::store_io {

std::string errno_text() { return std::strerror(errno); }

base::ReadResult read_regular(const std::filesystem::path& path) {
  base::ReadResult result;
  // O_NONBLOCK lets the open of a FIFO with no writer return at once instead of waiting; the type
  // check below then refuses it before any read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return result;  // Missing
    result.status = base::ReadStatus::Failed;
    result.error = "could not read " + path.string() + ": " + errno_text();
    return result;
  }
  struct stat info {};
  // When fstat fails, info stays zeroed, so folder is false and the message says "not a regular
  // file".
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    result.status = base::ReadStatus::Failed;
    result.error = "could not read " + path.string() +
                   (folder ? ": it is a folder" : ": it is not a regular file");
    return result;
  }
  ::close(fd);
  return base::read_file(path);
}

std::optional<std::string> plain_reason(int err, const std::filesystem::path& file) {
  switch (err) {
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EROFS:
      return "the data folder is read-only";
    case EACCES:
    case EPERM:
      return "Vandrel may not write in the data folder";
    case EISDIR:
      return file.filename().string() + " is a folder";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> plain_reason_of_folder(const std::filesystem::path& folder,
                                                  std::size_t bytes) {
  const std::string at = folder.empty() ? std::string(".") : folder.string();
  struct statvfs fs {};
  if (::statvfs(at.c_str(), &fs) == 0) {
    if (fs.f_flag & ST_RDONLY) return plain_reason(EROFS, {});
    const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    // Keeps a 4096-byte margin: a write of 10000 bytes with 12000 bytes available counts as full,
    // since 12000 < 14096.
    if (free < bytes + 4096) return plain_reason(ENOSPC, {});
  }
  // Runs even when statvfs fails; errno from access picks between read-only and not permitted.
  if (::access(at.c_str(), W_OK) != 0) return plain_reason(errno == EROFS ? EROFS : EACCES, {});
  return std::nullopt;
}

void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string stamp_part(std::string_view stamp) {
  std::string out;
  for (char c : stamp.substr(0, 19))
    if (c != ':') out += c;
  // An empty stamp, or one made only of colons, gives "unknown".
  return out.empty() ? "unknown" : out;
}

std::filesystem::path free_name(const std::string& base) {
  std::filesystem::path out = base;
  std::error_code ec;
  // symlink_status makes a dangling link count as taken; a status error ends the search at that
  // name.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(out, ec)); ++n)
    out = base + "-" + std::to_string(n);
  return out;
}

bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // link() + unlink() never replaces an existing file, unlike rename(); a file system
  // without hard links gets the rename, the name having been checked free just before.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  // A missing source or a taken name fails here, because rename would silently replace the file;
  // any other link error falls back to rename.
  if (errno == ENOENT || errno == EEXIST) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace vandrel::library::store_io
