// vandrel-cli drawio-export: writes an Excalidraw scene as a draw.io document, the way
// "Save to your computer" does, and reports how many elements draw.io could not hold.
#include <optional>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/diagrams/drawio_writer.hpp"
#include "core/diagrams/import.hpp"
#include "core/json/value.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli drawio-export [--name NAME] SCENE_FILE|-\n"
    "  --name NAME  the page name (default \"Page-1\")\n"
    "Prints the draw.io document on standard output and \"skipped: N\" (the elements left\n"
    "out) on standard error. - reads the scene from standard input.";

int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {}, {"--name"});
  if (!parsed) return usage_error(io, "drawio-export", kUsageText, parsed.error());
  if (parsed->rest.size() != 1) {
    return usage_error(io, "drawio-export", kUsageText,
                       parsed->rest.empty() ? "SCENE_FILE is missing (use - for standard input)"
                                            : "only one SCENE_FILE may be given");
  }
  // The scene is checked whole before anything is written, but its elements are kept as
  // their text and parsed one at a time by the writer: a large scene is never held parsed.
  const std::string text = read_input(parsed->rest[0], io.in, diagrams::kMaxImportBytes);
  std::optional<json::ObjectWithItems> scene;
  try {
    scene = json::parse_with_items(text, "elements");
  } catch (const json::ParseError& e) {
    io.err << "vandrel-cli drawio-export: the scene isn't readable JSON (line " << e.line
           << ", column " << e.column << ": " << e.reason << ")\n";
    return kFailed;
  }
  if (!scene || !scene->items) {
    io.err << "vandrel-cli drawio-export: the scene has no elements list\n";
    return kFailed;
  }
  const int skipped = diagrams::write_drawio(io.out, *scene->items, scene->others["files"],
                                             parsed->value("--name").value_or(""));
  io.out << "\n";
  io.err << "skipped: " << skipped << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"drawio-export", "write an Excalidraw scene as a draw.io document", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
