#include "core/library/store_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vandrel::library::store_io {

std::string errno_text() { return std::strerror(errno); }

base::ReadResult read_regular(const std::filesystem::path& path) {
  base::ReadResult result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return result;  // Missing
    result.status = base::ReadStatus::Failed;
    result.error = "could not read " + path.string() + ": " + errno_text();
    return result;
  }
  struct stat info {};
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

}  // namespace vandrel::library::store_io
