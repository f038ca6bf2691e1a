// vandrel-cli export-project: a project as the project file (".vdl") the application
// writes, on standard output, attachments streamed from their files when embedded.
#include <ostream>

#include "cli/command.hpp"
#include "cli/export_library.hpp"
#include "core/exchange/project_file.hpp"
#include "core/library/data_folder.hpp"

namespace vandrel::cli {
namespace {

// LIBRARY_FILE is rest[0] and the optional DATA_FOLDER rest[1] below.
constexpr std::string_view kUsageText =
    "Usage: vandrel-cli export-project --project ID [--attachments embed|leave-out]\n"
    "         LIBRARY_FILE [DATA_FOLDER]\n"
    "\n"
    "Writes the project file that exporting the project writes, to standard output.\n"
    "LIBRARY_FILE is a library in any shape `normalize` reads (or - for standard\n"
    "input); DATA_FOLDER (default: the user's) is where stored pictures and drawings\n"
    "are read from. --attachments embed carries attached and linked files inside\n"
    "(default leave-out); pictures on this computer always travel inside.";

// Prefix for every failure message of this command.
constexpr std::string_view kName = "vandrel-cli export-project: ";

int run(std::span<const std::string> args, Io io) {
  auto usage = [&](std::string_view problem) {
    return usage_error(io, "export-project", kUsageText, problem);
  };
  auto parsed = parse_args(args, {}, {"--project", "--attachments"});
  if (!parsed) return usage(parsed.error());
  const auto id = parsed->value("--project");
  // An empty --project value is refused like a missing one.
  if (!id || id->empty()) return usage("--project ID is required");
  exchange::CopyOptions options;
  // "leave-out" and a missing option both leave options.mode as CopyOptions sets it; only "embed"
  // changes it.
  if (auto v = parsed->value("--attachments")) {
    if (*v == "embed") {
      options.mode = exchange::AttachmentMode::kEmbed;
    } else if (*v != "leave-out") {
      return usage("--attachments needs embed or leave-out, not \"" + *v + "\"");
    }
  }
  // With no LIBRARY_FILE only the usage text is shown.
  if (parsed->rest.empty()) return usage("");
  if (parsed->rest.size() > 2) return usage("too many arguments");
  // Without DATA_FOLDER the user's data folder is used.
  options.data_folder =
      parsed->rest.size() > 1 ? library::path_from_utf8(parsed->rest[1]) : default_data_folder();
  // Problems met while copying files become "what target: error" lines on the error output.
  options.log = [&io](std::string_view what, std::string_view target, std::string_view error) {
    io.err << what << " " << target << ": " << error << "\n";
  };
  auto project = project_for_export(parsed->rest[0], io, kName, "projects", *id);
  if (!project) return kFailed;
  exchange::StreamSink sink(io.out);
  // The file goes to io.out as it is written, so a failure may come after part of it was printed.
  auto written = exchange::write_project_file(*project, options, sink);
  // Flushing first lets a failed write show in the stream state.
  io.out.flush();
  if (!written || !io.out) {
    // When the writer succeeded but the stream failed, a general message is given; otherwise the
    // writer's own error.
    io.err << kName << (written ? "could not write the project file" : written.error()) << "\n";
    return kFailed;
  }
  return kOk;
}

VANDREL_CLI_COMMAND({"export-project", "write a project as a project file (.vdl)", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
