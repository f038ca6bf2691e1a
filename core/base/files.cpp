#include "core/base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vandrel::base {
namespace {

std::string failure(const std::filesystem::path& path, ReplaceStep step, int err) {
  std::string message = "could not save " + path.string() + " (" + std::string(step_name(step));
  message += err != 0 ? std::string(": ") + std::strerror(err) : std::string(": refused");
  message += ")";
  return message;
}

bool allowed(const ReplaceOptions& options, ReplaceStep step) {
  return !options.allow || options.allow(step);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable. Best effort: some file systems refuse to sync a
// folder, and the content is already safe by then.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string_view step_name(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::Create:
      return "creating the temporary file";
    case ReplaceStep::Write:
      return "writing";
    case ReplaceStep::Sync:
      return "flushing to disk";
    case ReplaceStep::Rename:
      return "replacing the old file";
  }
  return "?";
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::span<const std::string_view> pieces,
                                              const ReplaceOptions& options) {
  const std::filesystem::path folder = path.parent_path();
  std::string pattern = path.string() + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  if (!allowed(options, ReplaceStep::Create))
    return std::unexpected(failure(path, ReplaceStep::Create, 0));
  int fd = ::mkstemp(name.data());
  if (fd < 0) return std::unexpected(failure(path, ReplaceStep::Create, errno));
  const std::string temp(name.data());

  auto fail = [&](ReplaceStep step, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(failure(path, step, err));
  };

  // mkstemp creates the file readable by its owner only; a store file is an ordinary
  // user file, so give it the usual permissions (less the process's umask).
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  if (!allowed(options, ReplaceStep::Write)) return fail(ReplaceStep::Write, 0);
  for (std::string_view piece : pieces) {
    if (!write_all(fd, piece)) return fail(ReplaceStep::Write, errno);
  }
  if (!allowed(options, ReplaceStep::Sync)) return fail(ReplaceStep::Sync, 0);
  if (::fsync(fd) != 0) return fail(ReplaceStep::Sync, errno);
  if (::close(fd) != 0) {
    fd = -1;
    return fail(ReplaceStep::Sync, errno);
  }
  fd = -1;
  if (!allowed(options, ReplaceStep::Rename)) return fail(ReplaceStep::Rename, 0);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(ReplaceStep::Rename, errno);
  sync_folder(folder);
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view content,
                                              const ReplaceOptions& options) {
  std::string_view pieces[] = {content};
  return replace_file(path, pieces, options);
}

ReadResult read_file(const std::filesystem::path& path) {
  ReadResult result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      result.status = ReadStatus::Missing;
    } else {
      result.status = ReadStatus::Failed;
      result.error = "could not read " + path.string() + ": " + std::strerror(errno);
    }
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    result.status = ReadStatus::Failed;
    result.error = "could not read " + path.string() + ": it is a folder";
    return result;
  }
  if (info.st_size > 0) result.text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = ReadStatus::Failed;
      result.error = "could not read " + path.string() + ": " + std::strerror(errno);
      result.text.clear();
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.status = ReadStatus::Ok;
  return result;
}

}  // namespace vandrel::base
