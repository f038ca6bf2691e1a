#include "core/files/scan.hpp"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "core/base/utf16.hpp"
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

// The collation of the name order: the root locale's, digit runs by value. Made once;
// comparing with it is safe from several threads (it is never changed after).
const icu::Collator* name_collator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    c->setStrength(icu::Collator::TERTIARY);
    return c;
  }();
  return collator.get();
}

// The name's sort key: comparing two keys as bytes gives the collation's order (letters
// first, then accents, then case). Empty when the collation is unavailable.
std::string sort_key(std::string_view name) {
  const icu::Collator* c = name_collator();
  if (!c) return {};
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  std::string key(64, '\0');
  for (;;) {
    const int32_t n = c->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                    static_cast<int32_t>(key.size()));
    if (n <= static_cast<int32_t>(key.size())) {
      key.resize(static_cast<std::size_t>(std::max(n, 1) - 1));  // without the final zero
      return key;
    }
    key.resize(static_cast<std::size_t>(n));
  }
}

struct Listed {
  std::string name;
  fs::path path;
};

void sort_natural(std::vector<Listed>& items) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(sort_key(items[i].name), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return items[a.second].name < items[b.second].name;
  });
  std::vector<Listed> sorted;
  sorted.reserve(items.size());
  for (const auto& k : keys) sorted.push_back(std::move(items[k.second]));
  items = std::move(sorted);
}

#if defined(__linux__)
using Identity = std::pair<dev_t, ino_t>;

// The folder's device and inode, none when it cannot be read.
std::optional<Identity> identity_of(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// The real path (links and dots resolved), empty when there is none.
std::string real_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}
#else
using Identity = std::pair<int, int>;  // only whether the folder is there
std::optional<Identity> identity_of(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return Identity{0, 0};
}
std::string real_path(const fs::path& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return ec ? std::string() : real.string();
}
#endif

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
  Scanner(const ScanLimits& limits, ScanResult& result, std::string root_real)
      : limits_(limits), result_(result), root_real_(std::move(root_real)) {}

  // True when the path, with its links resolved, lies inside the linked folder.
  bool inside(const fs::path& path) const {
    const std::string real = real_path(path);
    if (real.empty()) return false;
    if (root_real_ == "/") return true;
    return real == root_real_ || (real.starts_with(root_real_) && real[root_real_.size()] == '/');
  }

  // Lists one folder. False when it cannot be listed, or was listed before in this scan
  // (through a link); a failure part way keeps what was read.
  bool list(const fs::path& folder, Listing& out) {
#if defined(__linux__)
    out.dir = ::opendir(folder.c_str());
    if (!out.dir) return false;
    const int fd = ::dirfd(out.dir);
    struct stat self {};
    if (::fstat(fd, &self) != 0 || !visited_.insert({self.st_dev, self.st_ino}).second)
      return false;
    if (++folders_listed_ > limits_.max_folders) {
      result_.truncated = true;
      stopped_ = true;
      return false;
    }
    while (const dirent* d = ::readdir(out.dir)) {
      const std::string_view raw(d->d_name);
      if (raw == "." || raw == "..") continue;
      ++result_.entries_read;
      if (is_hidden_name(raw)) continue;
      bool file = d->d_type == DT_REG, dir = d->d_type == DT_DIR;
      if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A link is followed only to what lies inside the linked folder.
        if (S_ISLNK(st.st_mode) && (!inside(folder / raw) || ::fstatat(fd, d->d_name, &st, 0) != 0))
          continue;
        file = S_ISREG(st.st_mode);
        dir = S_ISDIR(st.st_mode);
      }
      if (!file && !dir) continue;
      if (!utf16::valid(raw)) {
        ++result_.unreadable_names;
        continue;
      }
      (file ? out.files : out.folders).push_back({std::string(raw), folder / raw});
    }
    if (limits_.listed) limits_.listed(folder);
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
    if (!list(folder, *listing)) return !stopped_;  // unreadable or seen before: skipped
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
  std::string root_real_;
  std::set<Identity> visited_;
  std::size_t folders_listed_ = 0;
  bool stopped_ = false;  // the folder bound was reached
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
  if (const icu::Collator* c = name_collator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compareUTF8(
        icu::StringPiece(a.data(),
                         static_cast<int32_t>(std::min<std::size_t>(a.size(), INT32_MAX))),
        icu::StringPiece(b.data(),
                         static_cast<int32_t>(std::min<std::size_t>(b.size(), INT32_MAX))),
        status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  const int bytes = a.compare(b);
  return (bytes > 0) - (bytes < 0);
}

ScanResult scan_folder(const fs::path& folder, const ScanLimits& limits) {
  // A folder replaced while it was read (deleted and made again) is read once more; one
  // that is gone when the scan ends is Missing, however much of it was read.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ScanResult result;
    const std::optional<Identity> before = identity_of(folder);
    if (!before) return result;  // Missing
    Scanner scanner(limits, result, real_path(folder));
    auto listing = std::make_unique<Listing>();
    if (!scanner.list(folder, *listing)) return ScanResult{};  // Missing
    result.status = ScanStatus::Ok;
    std::vector<std::string> chain;
    scanner.scan_listed(std::move(listing), chain, 0);
    const std::optional<Identity> after = identity_of(folder);
    if (!after) return ScanResult{};
    if (*after == *before) return result;
  }
  return ScanResult{};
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
  std::vector<json::Member> members = {{"status", "ok"},
                                       {"truncated", result.truncated},
                                       {"files", json::Value::array(std::move(files))}};
  if (result.unreadable_names > 0)
    members.push_back({"unreadableNames", static_cast<int64_t>(result.unreadable_names)});
  return json::Value::object(std::move(members));
}

}  // namespace vandrel::files
