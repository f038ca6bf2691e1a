#pragma once
// The blocks of an exported page: a checklist or a doc as static HTML, built from the
// same blocks (the data-vdl values) the in-app pages show, so that the page scripts can
// bring them to life. A block holds no document around it; the single pages and the
// project page place it. Links to items go to the item's address inside the page when
// the page holds it, and otherwise become text with a "not included" note; addresses
// of links and files pass the renderer's address policy. Every text is escaped.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// A list of resources as the pages show them (files carried by the export open or
// download; files left out are struck through and say so).
std::string resource_list(const json::Value& resources, const ItemAddress& address);

}  // namespace vandrel::exchange
