#pragma once
// An AI chat's pasted answer read as a checklist or a doc: the JSON found inside a code
// fence or between the first "{" and the last "}", then read as an imported value.
#include <string_view>

#include "core/exchange/import_value.hpp"

namespace vandrel::exchange {

inline constexpr std::string_view kNothingPasted = "Nothing pasted yet.";
inline constexpr std::string_view kNoJson = "Couldn't find any JSON in what you pasted.";
inline constexpr std::string_view kInvalidJsonPrefix = "That isn't valid JSON: ";

// The JSON text of an answer (fence or brace pair). Throws ImportError with
// kNothingPasted or kNoJson.
std::string_view answer_json_text(std::string_view answer);

// A checklist or a doc, whichever the answer holds (a project is read as a checklist
// and refused by its check). Throws ImportError with the messages above, "That isn't
// valid JSON: {parser message}", or the value's validation message.
Imported read_pasted_answer(std::string_view answer, const ImportOptions& options);

}  // namespace vandrel::exchange
