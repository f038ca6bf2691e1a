// The backups: a copy of the store that loaded, taken at most once a day (by the load,
// or later by its caller from the file the load held open), and the
// ways out of an unreadable store — setting it aside under a dated name (never over an
// existing file) or putting a copy of the backup in its place.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

#include "core/base/files.hpp"
#include "core/library/store.hpp"
#include "core/library/store_io.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;

constexpr auto kBackupAge = std::chrono::hours(24);

// Local calendar date of a time point, "YYYY-MM-DD".
std::string local_date(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Whether a backup was taken less than a day ago.
bool taken_today(const fs::path& backup) {
  std::error_code ec;
  const auto when = fs::last_write_time(backup, ec);
  return !ec && fs::file_time_type::clock::now() - when < kBackupAge;
}

// A descriptor closed once, by whoever is done with it last.
struct HeldFile {
  explicit HeldFile(int f) : fd(f) {}
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd;
};

// Copies the whole of the open file `in` to a new file `to`, with its permissions. The
// kernel does it — sharing the blocks where the file system can (FICLONE), else copying
// them itself (copy_file_range) — and only where neither works does it go through a
// buffer (base::copy_contents). Not flushed: losing a backup in a power cut costs nothing that the
// store itself does not still hold.
bool copy_whole(int in, const fs::path& to) {
  struct stat info {};
  if (::fstat(in, &info) != 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  bool ok = ::fchmod(out, info.st_mode & 07777) == 0;
  if (ok && ::ioctl(out, FICLONE, in) != 0) {
    // A file that shrank or grew under the copy is not the one that loaded.
    const auto copied = base::copy_contents(in, out);
    ok = copied && *copied == static_cast<std::uint64_t>(info.st_size);
  }
  if (::close(out) != 0) ok = false;
  return ok;
}

}  // namespace

std::function<void()> LibraryStore::due_backup() const {
  // Held open from now: the copy, whenever it is taken, is of the file this load left,
  // even if a save replaces the file first.
  fs::path backup = backup_file();
  if (taken_today(backup)) return {};
  auto opened = base::open_regular_file(target());
  if (!opened) return {};
  auto source = std::make_shared<HeldFile>(*opened);
  // Named as the store's own interrupted writes are, so a copy a crash cut short is
  // removed by the next start's clean-up.
  fs::path temp = file_.string() + ".tmp-backup";
  return [source = std::move(source), backup = std::move(backup), temp = std::move(temp)] {
    if (source->fd < 0 || taken_today(backup)) return;
    std::error_code ec;
    fs::remove(temp, ec);
    const bool copied = copy_whole(source->fd, temp);
    source->close();
    if (!copied) {
      fs::remove(temp, ec);
      return;
    }
    fs::last_write_time(temp, fs::file_time_type::clock::now(), ec);
    fs::rename(temp, backup, ec);
    if (ec) fs::remove(temp, ec);
  };
}

std::optional<BackupInfo> LibraryStore::readable_backup() const {
  const fs::path backup = backup_file();
  base::ReadResult read = store_io::read_regular(backup);
  if (read.status != base::ReadStatus::Ok) return std::nullopt;
  try {
    if (!json::parse(read.text).is_object()) return std::nullopt;
  } catch (const json::ParseError&) {
    return std::nullopt;
  }
  struct stat info {};
  if (::stat(backup.c_str(), &info) != 0) return std::nullopt;
  return BackupInfo{backup, local_date(info.st_mtim.tv_sec)};
}

std::expected<fs::path, std::string> LibraryStore::set_aside(std::string_view stamp) {
  const fs::path aside =
      store_io::free_name(file_.string() + ".unreadable-" + store_io::stamp_part(stamp));
  std::error_code ec;
  // A missing store has nothing to move; its journal still goes with the name.
  if (fs::exists(fs::symlink_status(file_, ec)) && !store_io::move_without_replacing(file_, aside))
    return std::unexpected("could not move " + file_.string() +
                           " aside: " + store_io::errno_text());
  if (fs::exists(fs::symlink_status(journal_file(), ec)))
    store_io::move_without_replacing(journal_file(), aside.string() + ".journal");
  store_io::sync_folder(file_.parent_path());
  blocked_.reset();
  return aside;
}

std::expected<void, std::string> LibraryStore::restore_backup(std::string_view stamp) {
  base::ReadResult read = store_io::read_regular(backup_file());
  if (read.status != base::ReadStatus::Ok)
    return std::unexpected("could not read the backup " + backup_file().string());
  auto aside = set_aside(stamp);
  if (!aside) return std::unexpected(aside.error());
  auto copied = base::replace_file(file_, read.text);
  if (!copied) return std::unexpected(copied.error());
  return {};
}

}  // namespace vandrel::library
