// The one way a file comes in: read it (within the size limit), check it is UTF-8, read
// the value its format holds, check the kind, then build the item.
#include "core/exchange/import_file.hpp"

#include <system_error>

#include "core/exchange/export_copy.hpp"
#include "core/exchange/import_markdown.hpp"
#include "core/exchange/import_page.hpp"
#include "core/json/utf8.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/names.hpp"

namespace vandrel::exchange {

namespace fs = std::filesystem;

// Only the last segment's final dot counts: "notes.v2.MD" gives "md" and so "markdown", while a
// name with no dot or another extension, such as "x.vdl", is read as JSON.
std::string_view import_format(std::string_view path) {
  const std::string_view name = library::last_segment(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "json";
  std::string ext;
  // Lower-cases ASCII letters only; every other byte is compared as it stands.
  for (char c : name.substr(dot + 1)) ext.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "md" || ext == "markdown" || ext == "txt") return "markdown";
  if (ext == "html" || ext == "htm") return "page";
  return "json";
}

// Any other `what`, "markdown" among them, gets the Markdown dialog.
ImportDialog import_dialog(std::string_view what) {
  if (what == "project") return {"Import a project", "Vandrel project (.vdl)", "vdl"};
  if (what == "checklist") return {"Import a checklist", "Exported page (.html)", "html htm"};
  if (what == "doc") return {"Import a doc", "Exported page (.html)", "html htm"};
  return {"Import a doc", "Markdown or text", "md markdown txt"};
}

// ASCII bytes advance by one; any other byte must begin a sequence whose length
// utf8_sequence_length gives, and a result of 0 names that byte's offset, e.g. "a\xFF" reports
// byte 1.
void check_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = json::utf8_sequence_length(text.substr(i));
    if (n == 0)
      throw ImportError("That file isn't UTF-8 text (byte " + std::to_string(i) +
                        " is not part of a character).");
    i += n;
  }
}

Imported import_text(std::string_view text, std::string_view path, std::string_view as,
                     const ImportOptions& options) {
  // Done first, so no reader below ever sees text that is not UTF-8.
  check_utf8(text);
  const std::string_view format = import_format(path);
  if (format == "markdown") {
    // A Markdown file carries no kind of its own and can only become a doc, so asking for a
    // project or checklist is answered with the message for a doc.
    if (as != "doc") throw ImportError(holds_message("doc"));
    return read_markdown_file(text, path, options);
  }
  json::Value value;
  if (format == "page") {
    value = read_exported_page(text);
  } else {
    try {
      value = json::parse(text);
    } catch (const json::ParseError& e) {
      throw ImportError(e.what());
    }
  }
  // The kind is compared with `as` before read_imported_value runs, so a file holding another kind
  // is refused with nothing written.
  const std::string_view kind = imported_kind(value);
  if (kind != as) throw ImportError(holds_message(kind));
  return read_imported_value(value, kind, options);
}

Imported import_file(const fs::path& path, std::string_view as, const ImportOptions& options) {
  std::error_code ec;
  // Only a regular file (after links): a device or a pipe would be read without end.
  if (!fs::is_regular_file(path, ec))
    throw ImportError("Could not read " + library::utf8_of(path) + ": it is not a file.");
  // An error from file_size skips this check and leaves read_file to fail; the check stops a file
  // over 1 GiB before it is loaded into memory.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kMaxImportFileBytes)
    throw ImportError("That file is " + size_text(size) + ", more than the " +
                      size_text(kMaxImportFileBytes) + " an import reads.");
  std::string text;
  try {
    text = library::read_file(path);
  } catch (const std::exception& e) {
    throw ImportError(e.what());
  }
  // The path goes on as UTF-8 text so that import_format and the Markdown reader's folder lookup
  // both work from it.
  return import_text(text, library::utf8_of(path), as, options);
}

}  // namespace vandrel::exchange
