#pragma once
// Exported pages as the application asks for them: a checklist, a doc, a project, or an
// item with the items it links to, each made from an export copy (see export_copy.hpp)
// and written as one self-contained HTML file. The blocks (page_blocks.hpp), the
// document around them (page_document.hpp) and the project page (project_page.hpp) are
// built in files of their own; this file picks the record, names the file and writes it.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/exchange/embedded.hpp"
#include "core/exchange/export_copy.hpp"
#include "core/json/value.hpp"

namespace vandrel::exchange {

// Whole documents, from export copies.
std::string checklist_page(const json::Value& checklist_copy, std::string_view kicker,
                           std::string_view export_id);
std::string doc_page(const json::Value& doc_copy, std::string_view kicker);

// What the engine is asked to export, and what comes back.
struct PageRequest {
  enum class Kind { kChecklist, kDoc, kProject, kLinked };
  Kind kind = Kind::kChecklist;
  std::string id;                     // checklist or doc id (kLinked: of the item's kind)
  std::string item_kind;              // kLinked: "checklist" or "doc"
  std::optional<std::string> kicker;  // default: the project's name
  std::string export_id;              // default: a new UUID
  CopyOptions copy;
};
struct BuiltPage {
  std::string html;
  std::string dialog_title;  // "Export checklist as HTML", …
  std::string file_name;     // "{export name}.html"
};
// Fails with a message when the item is not in the project.
std::expected<BuiltPage, std::string> build_page(const json::Value& project,
                                                 const PageRequest& request);

// Bytes of embedded files written so far, and the bytes the whole output will read.
using WriteProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Builds the page and writes it to `path`, replacing a file there atomically: a failed
// export leaves no partial file. Embedded files go straight from their files into the
// page (see embedded.hpp), so memory stays flat whatever their size.
std::expected<void, std::string> write_page(const json::Value& project, const PageRequest& request,
                                            const std::filesystem::path& path,
                                            const WriteProgress& progress = {});

// The same into a sink (the command line's standard output).
std::expected<void, std::string> write_page(const json::Value& project, const PageRequest& request,
                                            Sink& sink);

}  // namespace vandrel::exchange
