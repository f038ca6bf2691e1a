// The backups: a copy of the store that loaded, taken at most once a day, and the
// ways out of an unreadable store — setting it aside under a dated name (never over an
// existing file) or putting a copy of the backup in its place.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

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

}  // namespace

void LibraryStore::keep_backup() const {
  // At most once a day, a copy of the store that has just loaded. The kernel copies it
  // (no pass through this process's memory) and it is not flushed: losing a backup in a
  // power cut costs nothing that the store itself does not still hold.
  std::error_code ec;
  const fs::path backup = backup_file();
  const auto when = fs::last_write_time(backup, ec);
  if (!ec && fs::file_time_type::clock::now() - when < kBackupAge) return;
  const fs::path temp = backup.string() + ".tmp-copy";
  fs::remove(temp, ec);
  if (!fs::copy_file(target(), temp, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(temp, ec);
    return;
  }
  fs::last_write_time(temp, fs::file_time_type::clock::now(), ec);
  fs::rename(temp, backup, ec);
  if (ec) fs::remove(temp, ec);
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
