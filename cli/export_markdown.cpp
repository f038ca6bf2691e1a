// vandrel-cli export-markdown: a doc as the Markdown file the application writes, with
// its stored pictures in "{stem} images" beside it; prints the file's path.
#include <ostream>

#include "cli/command.hpp"
#include "cli/export_library.hpp"
#include "core/exchange/markdown_export.hpp"
#include "core/library/data_folder.hpp"

namespace vandrel::cli {
namespace {

// LIBRARY_FILE, DATA_FOLDER and OUT_FILE are rest[0], rest[1] and rest[2] below.
constexpr std::string_view kUsageText =
    "Usage: vandrel-cli export-markdown --doc ID LIBRARY_FILE DATA_FOLDER OUT_FILE\n"
    "\n"
    "Writes the doc as Markdown to OUT_FILE, its stored pictures (read from\n"
    "DATA_FOLDER) into the folder \"{OUT_FILE's stem} images\" beside it, and prints\n"
    "OUT_FILE's path. LIBRARY_FILE is a library in any shape `normalize` reads (or -\n"
    "for standard input).";

// Prefix for every failure message of this command.
constexpr std::string_view kName = "vandrel-cli export-markdown: ";

int run(std::span<const std::string> args, Io io) {
  auto usage = [&](std::string_view problem) {
    return usage_error(io, "export-markdown", kUsageText, problem);
  };
  auto parsed = parse_args(args, {}, {"--doc"});
  if (!parsed) return usage(parsed.error());
  const auto id = parsed->value("--doc");
  // An empty --doc value is refused like a missing one.
  if (!id || id->empty()) return usage("--doc ID is required");
  // No positional argument at all passes an empty problem, so only the usage text is shown.
  if (parsed->rest.size() < 3) return usage(parsed->rest.empty() ? "" : "missing arguments");
  if (parsed->rest.size() > 3) return usage("too many arguments");
  exchange::MarkdownOptions options;
  options.data_folder = library::path_from_utf8(parsed->rest[1]);
  // Problems met while copying pictures become "what target: error" lines on the error output.
  options.log = [&io](std::string_view what, std::string_view target, std::string_view error) {
    io.err << what << " " << target << ": " << error << "\n";
  };
  // With list "docs" the project found is the one holding the doc, not one whose own id matches.
  auto project = project_for_export(parsed->rest[0], io, kName, "docs", *id);
  if (!project) return kFailed;
  // The loop keeps the last doc in the project whose id equals ID.
  const json::Value* doc = nullptr;
  for (const auto& d : (*project)["docs"].items()) {
    if (d["id"].as_string() == *id) doc = &d;
  }
  const std::filesystem::path out = library::path_from_utf8(parsed->rest[2]);
  // Writes the Markdown file and the "{stem} images" folder beside it.
  auto written = exchange::export_markdown(*doc, out, options);
  if (!written) {
    io.err << kName << written.error() << "\n";
    return kFailed;
  }
  // The path is printed as given on the command line, not as converted.
  io.out << parsed->rest[2] << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"export-markdown", "write a doc as a Markdown file with its pictures",
                     kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
