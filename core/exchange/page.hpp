#pragma once
// The self-contained web page: the static checklist and doc pages built from the same
// blocks (data-vdl values) as the in-app pages, the project page with its sidebar, and
// the document around them (fonts, style sheets and page scripts embedded at build time,
// the exported records in the "vdl-data" element).
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/exchange/export_copy.hpp"
#include "core/json/value.hpp"

namespace vandrel::exchange {

// The address of an item (checklist or doc id) inside the page, or none when the page
// does not hold it.
using ItemAddress = std::function<std::optional<std::string>(const std::string& id)>;

// The blocks alone (no document around them).
std::string static_checklist_block(const json::Value& checklist, std::string_view kicker,
                                   std::string_view export_id, const ItemAddress& address);
std::string static_doc_block(const json::Value& doc, std::string_view kicker,
                             const ItemAddress& address, std::string_view heading_prefix);

// Whole documents, from export copies.
std::string checklist_page(const json::Value& checklist_copy, std::string_view kicker,
                           std::string_view export_id);
std::string doc_page(const json::Value& doc_copy, std::string_view kicker);
std::string project_page(const json::Value& project_copy, const std::optional<std::string>& start,
                         const std::optional<std::string>& title, std::string_view export_id);

// Writes the data element's JSON: the value with every "<" as \u003c.
std::string data_json(const json::Value& value);

// The project-like record of a linked-items page: id "export", the kicker (or the item's
// name) as name, the start item and every item of its graph in the project's order.
json::Value linked_items_record(const json::Value& project, std::string_view kind,
                                std::string_view id, std::string_view kicker);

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

// Builds the page and writes it to `path`, replacing a file there atomically: a failed
// export leaves no partial file. Used by the application's export and by exports into a
// linked folder.
std::expected<void, std::string> write_page(const json::Value& project, const PageRequest& request,
                                            const std::filesystem::path& path);

}  // namespace vandrel::exchange
