// vandrel-cli runs: a checklist's run history from a library file.
#include <ostream>

#include "cli/command.hpp"
#include "core/json/value.hpp"
#include "core/library/runs.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli runs LIBRARY_FILE PROJECT_ID CHECKLIST_ID\n"
    "Prints the checklist's runs, newest first, one JSON object a line:\n"
    "{\"id\", \"startedAt\", \"done\", \"total\"}, where done counts the run's ticks on\n"
    "steps the checklist still has and total its steps. LIBRARY_FILE may be \"-\"\n"
    "for standard input. An unknown project or checklist fails (exit 1).";

// Takes exactly three arguments: the library file, the project id and the checklist id. Any other
// count prints only the usage text.
int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {}, {});
  if (!parsed) return usage_error(io, "runs", kUsageText, parsed.error());
  if (parsed->rest.size() != 3) return usage_error(io, "runs", kUsageText, "");
  const std::string& file = parsed->rest[0];
  const auto lib = read_json_input(file, io, "vandrel-cli runs: ");
  if (!lib) return kFailed;
  // The Library is built straight from the parsed value, without normalize_library.
  library::Library library{*lib};
  auto project = library.find_project(parsed->rest[1]);
  if (!project) {
    io.err << "vandrel-cli runs: no project " << parsed->rest[1] << "\n";
    return kFailed;
  }
  auto checklist = project->find_checklist(parsed->rest[2]);
  if (!checklist) {
    io.err << "vandrel-cli runs: no checklist " << parsed->rest[2] << " in project "
           << parsed->rest[1] << "\n";
    return kFailed;
  }
  // One line for each run, in the order run_history returns them. An empty history prints nothing
  // and still exits with kOk.
  for (const library::RunSummary& r : library::run_history(*project, *checklist)) {
    json::ObjectBuilder o(4);
    o.add("id", r.id).add("startedAt", r.started_at).add("done", r.done).add("total", r.total);
    // write without options gives a one-line object for each run.
    io.out << json::write(std::move(o).build()) << "\n";
  }
  return kOk;
}

}  // namespace

VANDREL_CLI_COMMAND({"runs", "list a checklist's runs, newest first", kUsageText, &run});

}  // namespace vandrel::cli
