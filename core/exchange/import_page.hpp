#pragma once
// An exported web page read back: the JSON value of its "vdl-data" element, found by an
// HTML parser (never by matching text), so that markup around it, comments that mimic
// it and scripts in the page change nothing. Nothing in the page is ever run.
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::exchange {

inline constexpr std::string_view kNoPageData = "This HTML file has no embedded checklist data.";

// The text of the first element whose id is "vdl-data", parsed as JSON. Throws
// ImportError: kNoPageData when there is no such element or its text is empty, and the
// JSON parser's message when the text is not JSON.
json::Value read_exported_page(std::string_view html);

}  // namespace vandrel::exchange
