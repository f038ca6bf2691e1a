#pragma once
// The store's own file handling, shared by the store, its journal and its backups:
// reading a file beside the store without ever blocking on it.
#include <filesystem>
#include <string>

#include "core/base/files.hpp"

namespace vandrel::library::store_io {

// Reads a file without ever blocking on it: a FIFO or a device is refused before a
// read, and a folder is named as one.
base::ReadResult read_regular(const std::filesystem::path& path);

// The text of the current errno.
std::string errno_text();

}  // namespace vandrel::library::store_io
