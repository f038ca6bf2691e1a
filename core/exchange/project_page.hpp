#pragma once
// The project page: every checklist and doc of an export copy in one page, with a
// sidebar that lists them (steps counted per checklist), names the shared folders the
// copy leaves out, and links each item to its place in the page; links between items
// stay inside the page. A linked-items page is a project page of the items one item
// brings along (see item_graph.hpp).
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::exchange {

// The whole document of a project copy; `start` is the item shown first, `title` the
// document's title (the project's name when none).
std::string project_page(const json::Value& project_copy, const std::optional<std::string>& start,
                         const std::optional<std::string>& title, std::string_view export_id);

// The project-like record of a linked-items page: id "export", the kicker (or the item's
// name) as name, the start item and every item of its graph in the project's order.
json::Value linked_items_record(const json::Value& project, std::string_view kind,
                                std::string_view id, std::string_view kicker);

}  // namespace vandrel::exchange
