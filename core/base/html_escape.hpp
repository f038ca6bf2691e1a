#pragma once
// Escaping text for HTML: the one escaper that exported pages and the Markdown
// renderer's HTML both write with. "&", "<" and ">" are always escaped; quotes only as
// the caller's context needs them, so that each writer's bytes stay what they are.
#include <string>
#include <string_view>

namespace vandrel::html {

// Which quotes become character references besides "&", "<" and ">".
enum class Quotes {
  kNone,    // element text
  kDouble,  // '"' as "&quot;" (attribute values in double quotes)
  kBoth,    // also "'" as "&#39;"
};

void append_escaped(std::string& out, std::string_view text, Quotes quotes);
std::string escaped(std::string_view text, Quotes quotes);

// ` name="value"`, the value escaped with `quotes` (the name is written as given).
void append_attribute(std::string& out, std::string_view name, std::string_view value,
                      Quotes quotes = Quotes::kBoth);

}  // namespace vandrel::html
