// vandrel-cli prompt: prints the conversion prompt the "Import from a document (AI)"
// dialog copies and saves.
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/exchange/import_prompts.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli prompt checklist|doc\n"
    "Prints the conversion prompt for an AI chat, for checklists or for reference docs.";

int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {}, {});
  if (!parsed) return usage_error(io, "prompt", kUsageText, parsed.error());
  if (parsed->rest.size() != 1 || exchange::conversion_prompt(parsed->rest[0]).empty())
    return usage_error(io, "prompt", kUsageText, "name checklist or doc");
  io.out << exchange::conversion_prompt(parsed->rest[0]);
  return kOk;
}

VANDREL_CLI_COMMAND({"prompt", "print the AI conversion prompt for checklists or docs", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
