#pragma once
// The two conversion prompts a user hands to an AI chat together with a document, so
// that its answer is JSON the import reads: one for checklists, one for reference docs.
#include <string_view>

namespace vandrel::exchange {

// The prompt for "checklist" or "doc"; empty for anything else.
std::string_view conversion_prompt(std::string_view variant);

// "vandrel-{variant}-prompt.txt", the name the save dialog proposes.
inline constexpr std::string_view kChecklistPromptFile = "vandrel-checklist-prompt.txt";
inline constexpr std::string_view kDocPromptFile = "vandrel-doc-prompt.txt";

}  // namespace vandrel::exchange
