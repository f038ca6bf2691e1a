#pragma once
// Reading a linked folder: the files a project shows from a folder on disk, with the
// limits that keep a huge or deeply nested folder cheap.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::files {

// One listed file. `folders` is the chain of subfolder names from the linked folder down
// to the file's folder (empty at the top). The times are ISO 8601 UTC texts, absent where
// the file system does not give them.
struct FolderEntry {
  std::string path;
  std::string name;
  std::vector<std::string> folders;
  std::optional<std::string> modified_at;
  std::optional<std::string> created_at;
};

enum class ScanStatus { Ok, Missing };

struct ScanResult {
  ScanStatus status = ScanStatus::Missing;
  bool truncated = false;  // the file limit was hit: more files exist than are listed
  std::vector<FolderEntry> files;
  std::size_t entries_read = 0;  // directory entries seen, hidden ones included
  // Names left out because they are not UTF-8: a path made of them could not name the
  // file again once it had become text.
  std::size_t unreadable_names = 0;
};

struct ScanLimits {
  std::size_t max_files = 2000;
  int max_depth = 4;  // subfolder levels below the linked folder whose files are listed
  // Folders listed per scan, the linked folder included; reaching it ends the scan as
  // truncated, so a tree of empty folders costs no more than this many listings.
  std::size_t max_folders = 10000;
  // Called after each folder has been listed, with its path (progress; tests use it to
  // change the folder while it is read).
  std::function<void(const std::filesystem::path&)> listed;
};

// Lists the folder: files first, in natural order, then each subfolder in turn (same
// order), up to the limits. Hidden and temporary names are left out, unreadable
// subfolders are skipped silently, and only a linked folder that cannot be listed itself
// is Missing. Reads the metadata of the listed files only.
// Links are followed only to what lies inside the linked folder's real path, and a
// folder already listed in this scan (the same device and inode) is not listed again, so
// links to the folder itself or to ".." cost nothing. A linked folder that is gone (or
// was replaced twice) when the scan ends is Missing: what was read of it is no longer there.
ScanResult scan_folder(const std::filesystem::path& folder, const ScanLimits& limits = {});

// Names a folder listing leaves out: dot names, "~$" office lock files, desktop.ini,
// thumbs.db, "Icon\r", and temporary or placeholder downloads (.tmp, .part, .crdownload,
// .download, .icloud); all without regard to letter case.
bool is_hidden_name(std::string_view name);

// The name order of lists: digit runs compare by value ("2" before "10"), letters without
// regard to accents or case ("école" among the e's); ties fall back to accents, then to
// case (lower first), then to the bytes, so the order is total. Negative, zero or
// positive like strcmp.
int natural_compare(std::string_view a, std::string_view b);

// The result as the interface's linked-folder state: {"status": "ok", "truncated", "files":
// [{path, name, folders, modifiedAt, createdAt}]} (with "unreadableNames": N when names
// were left out) or {"status": "missing"}.
json::Value scan_to_json(const ScanResult& result);

}  // namespace vandrel::files
