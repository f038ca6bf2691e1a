// vandrel-cli export-folder: a project as the folder export the application makes (its
// web page with the files beside it), created inside PARENT_FOLDER; prints its path.
#include <ostream>

#include "cli/command.hpp"
#include "cli/export_library.hpp"
#include "core/exchange/folder_export.hpp"
#include "core/library/data_folder.hpp"

namespace vandrel::cli {
namespace {

// LIBRARY_FILE, DATA_FOLDER and PARENT_FOLDER are rest[0], rest[1] and rest[2] below.
constexpr std::string_view kUsageText =
    "Usage: vandrel-cli export-folder --project ID LIBRARY_FILE DATA_FOLDER PARENT_FOLDER\n"
    "\n"
    "Makes the project's export folder (index.html and files/) inside PARENT_FOLDER,\n"
    "named after the project (with \" 2\", \" 3\"… when taken), and prints its path.\n"
    "LIBRARY_FILE is a library in any shape `normalize` reads (or - for standard\n"
    "input); DATA_FOLDER is where stored pictures are read from.";

// Prefix for every failure message of this command.
constexpr std::string_view kName = "vandrel-cli export-folder: ";

int run(std::span<const std::string> args, Io io) {
  auto usage = [&](std::string_view problem) {
    return usage_error(io, "export-folder", kUsageText, problem);
  };
  auto parsed = parse_args(args, {}, {"--project"});
  if (!parsed) return usage(parsed.error());
  const auto id = parsed->value("--project");
  // An empty --project value is refused like a missing one.
  if (!id || id->empty()) return usage("--project ID is required");
  // No positional argument at all passes an empty problem, so only the usage text is shown.
  if (parsed->rest.size() < 3) return usage(parsed->rest.empty() ? "" : "missing arguments");
  if (parsed->rest.size() > 3) return usage("too many arguments");
  exchange::FolderOptions options;
  options.data_folder = library::path_from_utf8(parsed->rest[1]);
  // Problems the exporter reports as it goes are written as "what target: error" lines; the lambda
  // holds io by reference and is only used during this call.
  options.log = [&io](std::string_view what, std::string_view target, std::string_view error) {
    io.err << what << " " << target << ": " << error << "\n";
  };
  // project_for_export has already written its message, so only the exit code is left.
  auto project = project_for_export(parsed->rest[0], io, kName, "projects", *id);
  if (!project) return kFailed;
  auto made = exchange::export_folder(*project, library::path_from_utf8(parsed->rest[2]), options);
  if (!made) {
    io.err << kName << made.error() << "\n";
    return kFailed;
  }
  // The made folder's path, including any " 2" suffix, is printed as UTF-8.
  io.out << library::utf8_of(*made) << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"export-folder", "write a project as a folder: its web page and its files",
                     kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
