#pragma once
// Reading what an import brings in: the kind a JSON value holds, the checks and
// messages of each kind, and the imported checklist, doc or project built from it with
// new ids, its pictures and attached files written into the data folder and its
// drawings brought back from the project file's scenes. Reading checks everything that
// can refuse a file (its shape, the kind, the bytes it would write) before the first
// file is written, and reports every file it created, so a caller whose later step
// fails can take them away again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::exchange {

// An import that cannot go on; what() is the text shown under "Couldn't import that
// file".
struct ImportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kImportFailedTitle = "Couldn't import that file";
inline constexpr std::string_view kImportFailedLog = "Import failed";
inline constexpr std::string_view kNotAChecklist =
    "That doesn't look like a checklist — it needs a \"name\" and a \"sections\" or \"tasks\" "
    "list.";
inline constexpr std::string_view kNotADoc = "That file doesn't contain a valid doc.";

// The most bytes one import writes into the data folder (pictures, attached files and
// drawings together). A file that carries more is refused before anything is written.
inline constexpr std::uint64_t kMaxImportBytes = std::uint64_t{1} << 30;

// "project", "doc" or "checklist": a project when `itemKind` is "project" or it has a
// `checklists` array; otherwise a doc when `itemKind` is "doc" or `body` is a string;
// otherwise a checklist.
std::string_view imported_kind(const json::Value& value);

// "That file holds a whole project — import it from the project menu." and its
// siblings, for the kind a file holds.
std::string holds_message(std::string_view kind);

struct ImportOptions {
  // Pictures go into its "images", attached files into its "attachments" and drawing
  // scenes into its "diagrams" folder.
  std::filesystem::path data_folder;
  std::uint64_t max_bytes = kMaxImportBytes;
  // Hears (bytes written so far, bytes to write) while files are written.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
};

struct Imported {
  std::string kind;  // "project", "checklist" or "doc"
  json::Value item;
  // Files this import created in the data folder (not those it found already there).
  std::vector<std::filesystem::path> created;
  // One line per picture, attached file or drawing that could not be brought in.
  std::vector<std::string> log;
};

// Reads a value as the kind it holds (see imported_kind). Throws ImportError with the
// kind's validation message, or when the files it carries exceed the limit; nothing is
// written then.
Imported read_imported_value(const json::Value& value, const ImportOptions& options);
// The same, read as the kind given ("project", "checklist" or "doc").
Imported read_imported_value(const json::Value& value, std::string_view kind,
                             const ImportOptions& options);

// The bytes the pictures embedded in a Markdown text as data addresses decode to, at
// most (each distinct address once).
std::uint64_t embedded_bytes(std::string_view markdown);

// Removes the files an import created (a later step failed). Never throws.
void discard_created(const Imported& imported);

}  // namespace vandrel::exchange
