#pragma once
// A doc as a plain Markdown file: a heading with its name, then its body, with links to
// other items of the project turned into their words (they mean nothing outside) and
// its stored pictures copied into a folder "{file stem} images" beside the file, the
// references rewritten to point there. Web links, file links and pictures that are not
// stored here are written unchanged.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::exchange {

// The file name the save dialog proposes: the name trimmed, every run of \ / : * ? " < >
// | as one "-" ("doc" when nothing is left), then ".md".
std::string markdown_file_name(std::string_view doc_name);

// The folder the pictures go into: "{stem} images", the stem being the file's last
// segment without its extension ("doc" when empty).
std::string markdown_pictures_folder(const std::filesystem::path& file);

// A picture's target in the file: the folder's and the file's names each encoded as a
// URI component with "(" and ")" escaped too, joined by "/".
std::string markdown_picture_target(std::string_view folder, std::string_view file_name);

// The text of the file: "# {name or Untitled doc}", an empty line, the body with the
// mapped pictures' targets replaced by `markdown_picture_target(folder, name)` and
// internal links as their words, trimmed, and a final line break.
std::string markdown_text(const json::Value& doc, std::string_view folder,
                          const std::map<std::string, std::string>& pictures);

struct MarkdownOptions {
  std::filesystem::path data_folder;  // where stored pictures are read
  // "Could not copy a picture for the Markdown export", the target, the error.
  std::function<void(std::string_view what, std::string_view target, std::string_view error)> log;
};

// Writes the doc to `file` (replaced atomically) and its stored pictures into the
// pictures folder beside it, made only when the body uses at least one.
std::expected<void, std::string> export_markdown(const json::Value& doc,
                                                 const std::filesystem::path& file,
                                                 const MarkdownOptions& options);

}  // namespace vandrel::exchange
