// Reading a pasted AI answer: trim, the first fenced block (``` or ```json) when there
// is one, then the first "{" to the last "}", then the imported value's reading.
#include "core/exchange/import_answer.hpp"

#include <string>

#include "core/json/value.hpp"
#include "core/library/records.hpp"

namespace vandrel::exchange {

std::string_view answer_json_text(std::string_view answer) {
  std::string_view text = library::trim_space(answer);
  if (text.empty()) throw ImportError(std::string(kNothingPasted));
  if (const std::size_t open = text.find("```"); open != std::string_view::npos) {
    std::size_t start = open + 3;
    if (text.substr(start, 4) == "json") start += 4;
    const std::size_t close = text.find("```", start);
    if (close != std::string_view::npos)
      text = library::trim_space(text.substr(start, close - start));
  }
  if (!text.starts_with("{")) {
    const std::size_t first = text.find('{');
    const std::size_t last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
      throw ImportError(std::string(kNoJson));
    text = text.substr(first, last - first + 1);
  }
  return text;
}

Imported read_pasted_answer(std::string_view answer, const ImportOptions& options) {
  const std::string_view text = answer_json_text(answer);
  json::Value value;
  try {
    value = json::parse(text);
  } catch (const json::ParseError& e) {
    throw ImportError(std::string(kInvalidJsonPrefix) + e.what());
  }
  // An answer holds a doc or, whatever else it is, a checklist (checked as one).
  const bool doc = value["itemKind"].as_string() == "doc" || value["body"].is_string();
  return read_imported_value(value, doc ? "doc" : "checklist", options);
}

}  // namespace vandrel::exchange
