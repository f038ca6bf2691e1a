#pragma once
// An exported web page read back: the JSON value of its "vdl-data" element, found by an
// HTML parser (never by matching text), so that markup around it, comments that mimic
// it and scripts in the page change nothing. Nothing in the page is ever run.
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::exchange {

inline constexpr std::string_view kNoPageData = "This HTML file has no embedded checklist data.";
inline constexpr std::string_view kPageTooHard =
    "This HTML file is too large or too deeply nested to read.";

// What reading one page may cost. The parser's memory grows to many times the size of
// a page of tags, and its time with the square of the nesting depth, so a page made to
// exhaust either is given up on.
struct PageLimits {
  std::size_t memory_bytes = std::size_t{1} << 30;
  double seconds = 30;
};

// The text of the first element whose id is "vdl-data", parsed as JSON. Throws
// ImportError: kNoPageData when there is no such element or its text is empty,
// kPageTooHard past the limits, and the JSON parser's message when the text is not
// JSON.
json::Value read_exported_page(std::string_view html, const PageLimits& limits = {});

}  // namespace vandrel::exchange
