#pragma once
// Importing a file as the application does: by its extension a Markdown or text file, an
// exported page or a JSON file (a project file among them); the kind it holds checked
// against what was asked for before anything is written.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/exchange/import_value.hpp"

namespace vandrel::exchange {

// The largest file an import reads.
inline constexpr std::uint64_t kMaxImportFileBytes = std::uint64_t{1} << 30;

// "markdown" (md, markdown, txt), "page" (html, htm) or "json", by the extension in any
// letter case.
std::string_view import_format(std::string_view path);

// The dialogs of each import: title, filter name and extensions.
struct ImportDialog {
  std::string_view title;
  std::string_view filter;
  std::string_view extensions;  // separated by spaces
};
// For "project", "checklist", "doc" and "markdown".
ImportDialog import_dialog(std::string_view what);

// Throws ImportError when the text is not UTF-8, naming the first bad byte.
void check_utf8(std::string_view text);

// Reads the file at `path` as `as` ("project", "checklist" or "doc"; a Markdown file is
// a doc). Throws ImportError with the text to show; nothing is written then.
Imported import_file(const std::filesystem::path& path, std::string_view as,
                     const ImportOptions& options);

// The same for a text already read (`path` names it, for its extension and folder).
Imported import_text(std::string_view text, std::string_view path, std::string_view as,
                     const ImportOptions& options);

}  // namespace vandrel::exchange
