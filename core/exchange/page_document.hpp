#pragma once
// The document around an exported page's body: one self-contained HTML file. Its head
// holds the fonts (as data addresses) and the style sheets of assets/, its body the
// page's blocks, then the exported records in the "vdl-data" element (JSON with every
// "<" written as \u003c, so no text can end the element), the video viewer and the page
// scripts. Everything is embedded at build time; the page loads nothing from anywhere.
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::exchange {

// A page of one checklist or doc, or of a project (which adds the sidebar's sheet and
// script).
enum class PageKind { kSingle, kProject };

// The whole document: `title` in the head, `body` as is, `data` in the data element.
std::string document(std::string_view title, PageKind kind, std::string_view body,
                     const json::Value& data);

// The "Made with Vandrel" line at the foot of every page.
std::string made_with_footer();

// The record as the data element carries it: "itemKind" first, without runs and archive.
json::Value with_kind(const json::Value& record, std::string_view kind);

// Writes the data element's JSON: the value with every "<" as \u003c.
std::string data_json(const json::Value& value);

}  // namespace vandrel::exchange
