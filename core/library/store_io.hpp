#pragma once
// The store's own file handling, shared by the store, its journal and its backups:
// reading a file beside the store without ever blocking on it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/files.hpp"

namespace vandrel::library::store_io {

// Reads a file without ever blocking on it: a FIFO or a device is refused before a
// read, and a folder is named as one.
base::ReadResult read_regular(const std::filesystem::path& path);

// The text of the current errno.
std::string errno_text();

// A short reason a save failed with the system error `err`, fit for "Vandrel can't save
// your changes: {reason}"; none for an error without a plainer name than its own.
// `file` is the file being written.
std::optional<std::string> plain_reason(int err, const std::filesystem::path& file);
// The same, found by looking at the folder a whole write of `bytes` failed in: read-only,
// full, or not writable by this process.
std::optional<std::string> plain_reason_of_folder(const std::filesystem::path& folder,
                                                  std::size_t bytes);

// Makes a rename or a new file in the folder durable. Best effort: some file systems
// refuse to sync a folder.
void sync_folder(const std::filesystem::path& folder);

// A file name part from a time text: "2026-12-15T08:30:00.000Z" → "2026-12-15T083000".
std::string stamp_part(std::string_view stamp);

// A path made of `base` that names no existing file: `base`, else `base`-2, -3, …
std::filesystem::path free_name(const std::string& base);

// Moves `from` to `to` without ever replacing a file at `to`.
bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vandrel::library::store_io
