#pragma once
// A Markdown or text file brought in as a new doc: its name taken from a first-level
// heading or the file's name, its line endings made plain, the pictures it references
// beside itself stored in the pictures folder (never read from outside the file's
// folder, symbolic links followed before that is judged), and its embedded pictures
// brought in.
#include <string>
#include <string_view>

#include "core/exchange/import_value.hpp"

namespace vandrel::exchange {

struct NameAndBody {
  std::string name;
  std::string body;
  friend bool operator==(const NameAndBody&, const NameAndBody&) = default;
};

// One byte order mark at the start goes, CR LF and lone CR become LF; a first line
// (after blank lines) "# heading" ended by a line break names the doc and leaves the
// body; otherwise the file's name without its extension (or "Imported doc") names it
// and the body is the whole text.
NameAndBody split_name_and_body(std::string_view text, std::string_view path);

// True for a picture target that is a relative path: no scheme, not "/…" or "~…", no
// drive letter.
bool is_relative_picture(std::string_view target);

// A new doc read from the text of the file at `path` (UTF-8). Relative pictures are
// read from beside the file; one that cannot be read, or that lies outside the file's
// folder, keeps its target (the first are logged). Throws ImportError when the pictures
// would exceed the import's limit, before anything is written.
Imported read_markdown_file(std::string_view text, std::string_view path,
                            const ImportOptions& options);

}  // namespace vandrel::exchange
