#include "core/files/scan.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <system_error>

#include "core/library/ids.hpp"

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace vandrel::files {
namespace fs = std::filesystem;

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
}

bool ends_with_folded(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         equals_folded(name.substr(name.size() - suffix.size()), suffix);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Listed {
  std::string name;
  fs::path path;
};

void sort_natural(std::vector<Listed>& items) {
  std::sort(items.begin(), items.end(),
            [](const Listed& a, const Listed& b) { return natural_compare(a.name, b.name) < 0; });
}

std::string time_text(int64_t seconds, int64_t nanoseconds) {
  return library::format_time(library::from_millis(seconds * 1000 + nanoseconds / 1'000'000));
}

// One folder's entries, hidden ones dropped. On Linux the folder stays open while its
// files' times are read, so each is looked up by name in it rather than by whole path.
struct Listing {
  std::vector<Listed> files, folders;
#if defined(__linux__)
  DIR* dir = nullptr;
  ~Listing() {
    if (dir) ::closedir(dir);
  }
#endif
};

// Fills the entry's times; a failure leaves both out.
void read_times(FolderEntry& entry, const Listing& listing, const Listed& file) {
#if defined(__linux__) && defined(STATX_BTIME)
  struct statx st {};
  if (::statx(::dirfd(listing.dir), file.name.c_str(), 0, STATX_MTIME | STATX_BTIME, &st) != 0)
    return;
  if (st.stx_mask & STATX_MTIME)
    entry.modified_at = time_text(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
  // Some file systems claim a creation time and give zero: that is no time at all.
  if ((st.stx_mask & STATX_BTIME) && (st.stx_btime.tv_sec != 0 || st.stx_btime.tv_nsec != 0))
    entry.created_at = time_text(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
#else
  (void)listing;
  std::error_code ec;
  const auto written = fs::last_write_time(file.path, ec);
  if (ec) return;
  const auto system = fs::file_time_type::clock::to_sys(written);
  entry.modified_at = library::format_time(system);
#endif
}

class Scanner {
 public:
  Scanner(const ScanLimits& limits, ScanResult& result) : limits_(limits), result_(result) {}

  // Lists one folder. False when it cannot be listed; a failure part way keeps what was read.
  bool list(const fs::path& folder, Listing& out) {
#if defined(__linux__)
    out.dir = ::opendir(folder.c_str());
    if (!out.dir) return false;
    const int fd = ::dirfd(out.dir);
    while (const dirent* d = ::readdir(out.dir)) {
      const std::string_view raw(d->d_name);
      if (raw == "." || raw == "..") continue;
      ++result_.entries_read;
      if (is_hidden_name(raw)) continue;
      bool file = d->d_type == DT_REG, dir = d->d_type == DT_DIR;
      if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
        // Links are followed; loops they could make end at the depth limit.
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, 0) == 0) {
          file = S_ISREG(st.st_mode);
          dir = S_ISDIR(st.st_mode);
        }
      }
      if (file || dir) (file ? out.files : out.folders).push_back({std::string(raw), folder / raw});
    }
    return true;
#else
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      ++result_.entries_read;
      const fs::directory_entry& entry = *it;
      std::string name = entry.path().filename().string();
      if (is_hidden_name(name)) continue;
      std::error_code type_ec;
      if (entry.is_regular_file(type_ec)) {
        out.files.push_back({std::move(name), entry.path()});
      } else if (!type_ec && entry.is_directory(type_ec)) {
        out.folders.push_back({std::move(name), entry.path()});
      }
    }
    return true;
#endif
  }

  // Scans `folder` (already known to be listable when `listed` is given). Returns false
  // once the file limit has stopped the scan.
  bool scan(const fs::path& folder, std::vector<std::string>& chain, int depth) {
    auto listing = std::make_unique<Listing>();
    if (!list(folder, *listing)) return true;  // an unreadable subfolder: skipped
    return scan_listed(std::move(listing), chain, depth);
  }

  bool scan_listed(std::unique_ptr<Listing> listing, std::vector<std::string>& chain, int depth) {
    std::vector<Listed>& files = listing->files;
    sort_natural(files);
    for (Listed& file : files) {
      if (result_.files.size() >= limits_.max_files) {
        result_.truncated = true;
        return false;
      }
      FolderEntry entry;
      read_times(entry, *listing, file);
      entry.path = file.path.string();
      entry.name = std::move(file.name);
      entry.folders = chain;
      result_.files.push_back(std::move(entry));
    }
    if (depth >= limits_.max_depth) return true;
    // The folder is closed before going down, so open folders never pile up.
    std::vector<Listed> folders = std::move(listing->folders);
    listing.reset();
    sort_natural(folders);
    for (Listed& sub : folders) {
      chain.push_back(sub.name);
      const bool go_on = scan(sub.path, chain, depth + 1);
      chain.pop_back();
      if (!go_on) return false;
    }
    return true;
  }

 private:
  const ScanLimits& limits_;
  ScanResult& result_;
};

}  // namespace

bool is_hidden_name(std::string_view name) {
  if (name.empty()) return true;
  if (name.front() == '.' || name.starts_with("~$")) return true;
  if (equals_folded(name, "desktop.ini") || equals_folded(name, "thumbs.db") ||
      equals_folded(name, "icon\r"))
    return true;
  static constexpr std::array<std::string_view, 5> kTemporary = {".tmp", ".part", ".crdownload",
                                                                 ".download", ".icloud"};
  return std::any_of(kTemporary.begin(), kTemporary.end(),
                     [&](std::string_view s) { return ends_with_folded(name, s); });
}

int natural_compare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Compare the runs by value: skip leading zeros, then longer is larger, then digits.
      std::size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      std::size_t ei = si, ej = sj;
      while (ei < a.size() && is_digit(a[ei])) ++ei;
      while (ej < b.size() && is_digit(b[ej])) ++ej;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
      if (c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const char x = fold(a[i]), y = fold(b[j]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Equal but for case or leading zeros: lower case first, then the plain bytes.
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    if (a[k] != b[k]) {
      const bool a_lower = fold(a[k]) == a[k], b_lower = fold(b[k]) == b[k];
      if (a_lower != b_lower) return a_lower ? -1 : 1;
      return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]) ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

ScanResult scan_folder(const fs::path& folder, const ScanLimits& limits) {
  ScanResult result;
  Scanner scanner(limits, result);
  auto listing = std::make_unique<Listing>();
  if (!scanner.list(folder, *listing)) return result;  // Missing
  result.status = ScanStatus::Ok;
  std::vector<std::string> chain;
  scanner.scan_listed(std::move(listing), chain, 0);
  return result;
}

json::Value scan_to_json(const ScanResult& result) {
  if (result.status == ScanStatus::Missing) return json::Value::object({{"status", "missing"}});
  std::vector<json::Value> files;
  files.reserve(result.files.size());
  for (const FolderEntry& e : result.files) {
    std::vector<json::Value> chain(e.folders.begin(), e.folders.end());
    std::vector<json::Member> members = {
        {"path", e.path}, {"name", e.name}, {"folders", json::Value::array(std::move(chain))}};
    if (e.modified_at) members.push_back({"modifiedAt", *e.modified_at});
    if (e.created_at) members.push_back({"createdAt", *e.created_at});
    files.push_back(json::Value::object(std::move(members)));
  }
  return json::Value::object({{"status", "ok"},
                              {"truncated", result.truncated},
                              {"files", json::Value::array(std::move(files))}});
}

}  // namespace vandrel::files
