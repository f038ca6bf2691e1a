// vandrel-cli import-diagram: reads a diagram made elsewhere the way "Import a diagram"
// does and prints what the interface receives, as JSON.
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/diagrams/import.hpp"
#include "core/json/value.hpp"

namespace vandrel::cli {
namespace {

// Shown by help and on any usage error.
constexpr std::string_view kUsageText =
    "Usage: vandrel-cli import-diagram FILE\n"
    "FILE is an Excalidraw, draw.io or Mermaid file, or a PNG or SVG carrying a drawing;\n"
    "its extension decides how it is read. Prints one JSON object:\n"
    "  {\"kind\":\"drawio\",\"pages\":P,\"skippedPages\":S,\"descriptions\":[...]}\n"
    "  {\"kind\":\"excalidraw\",\"scene\":{...}}\n"
    "  {\"kind\":\"excalidraw-in-picture\"} or {\"kind\":\"mermaid\"}\n"
    "A file that cannot be imported exits with 1 and the reason on standard error.";

int run(std::span<const std::string> args, Io io) {
  // No flags or options are accepted, so any "--x" is a usage error.
  auto parsed = parse_args(args, {}, {});
  if (!parsed) return usage_error(io, "import-diagram", kUsageText, parsed.error());
  if (parsed->rest.size() != 1) {
    return usage_error(io, "import-diagram", kUsageText,
                       parsed->rest.empty() ? "FILE is missing" : "only one FILE may be given");
  }
  const std::string& path = parsed->rest[0];
  // The size limit is checked while reading; a larger file or a non-regular file throws from
  // read_input with its own message.
  const std::string bytes = read_input(path, io.in, diagrams::kMaxImportBytes);
  try {
    // The path goes along so its extension can choose the reader.
    diagrams::write_import(io.out, path, bytes);
    io.out << "\n";
  } catch (const diagrams::ImportError& e) {
    // The ImportError text is printed alone, without the command prefix.
    io.err << e.what() << "\n";
    return kFailed;
  }
  return kOk;
}

VANDREL_CLI_COMMAND({"import-diagram",
                     "read a draw.io, Excalidraw, Mermaid or picture file as a drawing", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
