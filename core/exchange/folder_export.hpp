#pragma once
// The folder export: a project as a folder holding its web page ("index.html") and a
// "files" folder with one copy of every file the project uses, for a project whose
// files are too large to travel inside one page. The page's links and resources point
// at "files/{name}"; pictures still travel inside the page.
//
// Names come from the user's labels and paths, so they are made plain file names
// through the engine's naming rules and never name a place outside the export folder.
// The folder is built under a temporary name beside where it goes and renamed into
// place only when everything is written: a failed export leaves nothing behind.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::exchange {

struct FolderOptions {
  std::filesystem::path data_folder;  // where stored pictures are read
  // "Could not copy into the export", the path, the error (default: the error output).
  std::function<void(std::string_view what, std::string_view path, std::string_view error)> log;
  // Bytes of files copied so far, and the total the project's files hold.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  std::string export_id;  // default: a new UUID
};

// The export folder's name inside `parent`: the project's name made a plain file name
// ("Project" when that leaves nothing), then "{name} 2", "{name} 3"… while taken.
std::string export_folder_name(std::string_view project_name, const std::filesystem::path& parent);

// The name a file gets in "files": the label made a plain file name, with the
// extension of the path's last segment appended unless it already ends with it (letter
// case ignored); the last segment (or "file") when the label gives nothing; then
// unique among `taken`.
std::string export_file_name(std::string_view label, std::string_view path,
                             const std::vector<std::string>& taken);

// Text as JavaScript's encodeURIComponent writes it: every byte but ASCII letters, digits
// and - _ . ! ~ * ' ( ) as a UTF-8 percent escape.
std::string encode_uri_component(std::string_view text);

// Makes the export folder inside `parent` and answers its path.
std::expected<std::filesystem::path, std::string> export_folder(const json::Value& project,
                                                                const std::filesystem::path& parent,
                                                                const FolderOptions& options);

}  // namespace vandrel::exchange
