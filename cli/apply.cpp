// vandrel-cli apply: library operations on a library file, as the application's
// library service performs them.
#include <ostream>

#include "cli/command.hpp"
#include "core/json/value.hpp"
#include "core/library/edits.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::cli {
namespace {

// Shown by help and by usage_error; the error messages below follow its promise of naming the
// failing operation.
constexpr std::string_view kUsageText =
    "Usage: vandrel-cli apply [--now TIME] [--indent] LIBRARY_FILE OPS_FILE\n"
    "LIBRARY_FILE holds a library as JSON; OPS_FILE a list of operation\n"
    "messages such as {\"op\": \"toggleTasks\", \"projectId\": \"…\",\n"
    "\"checklistId\": \"…\", \"taskIds\": [\"…\"], \"done\": true}. They are\n"
    "applied in order with TIME (default now) as the current time, and the new\n"
    "library is printed. Either file may be \"-\" for standard input. An unknown\n"
    "op or a bad argument stops with an error naming the operation (exit 1).";

// Fixes the command name so each usage error here needs only the problem.
int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "apply", kUsageText, problem);
}

json::Value parse_file(const std::string& path, std::istream& in, std::string_view what) {
  std::string text = read_input(path, in);
  try {
    return json::parse(text);
  } catch (const json::ParseError& e) {
    throw std::runtime_error(std::string(what) + " " + path + " is not valid JSON (line " +
                             std::to_string(e.line) + ", column " + std::to_string(e.column) +
                             ": " + e.reason + ")");
  }
}

int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {"--indent"}, {"--now"});
  if (!parsed) return usage_error(io, parsed.error());
  const auto now_text = now_option(*parsed);
  if (!now_text) return usage_error(io, now_text.error());
  const std::string now = *now_text;
  // Two spaces of indentation with --indent, otherwise indent 0.
  const int indent = parsed->has("--indent") ? 2 : 0;
  const std::vector<std::string>& files = parsed->rest;
  // Wrong counts pass an empty problem, so only the usage text is shown.
  if (files.size() != 2) return usage_error(io, "");
  // Both files cannot come from the one input stream.
  if (files[0] == "-" && files[1] == "-")
    return usage_error(io, "only one file can be standard input");

  json::Value lib = parse_file(files[0], io.in, "library file");
  // is_object is tested first, so "projects" is only looked up on an object.
  if (!lib.is_object() || !lib["projects"].is_array()) {
    io.err << "vandrel-cli apply: " << files[0]
           << " is not a library (an object with \"projects\")\n";
    return kFailed;
  }
  json::Value ops = parse_file(files[1], io.in, "operations file");
  // A single operation object is taken as a list of one.
  if (ops.is_object()) ops = json::Value::array({ops});
  if (!ops.is_array()) {
    io.err << "vandrel-cli apply: " << files[1] << " must hold a list of operations\n";
    return kFailed;
  }
  // The same context, with the one TIME, is passed to every operation.
  library::ChangeContext ctx{now, {}};
  // Each operation works on the library the previous one produced; a failure stops at once, prints
  // nothing to io.out and counts from 1, so the third entry is "operation 3".
  for (std::size_t i = 0; i < ops.size(); ++i) {
    auto next = library::apply_operation(lib, ops[i], ctx);
    if (!next) {
      io.err << "vandrel-cli apply: operation " << (i + 1) << ": " << next.error() << "\n";
      return kFailed;
    }
    lib = *next;
  }
  io.out << json::write(lib, {.indent = indent}) << "\n";
  return kOk;
}

}  // namespace

VANDREL_CLI_COMMAND({"apply", "apply library operations to a library file", kUsageText, &run});

}  // namespace vandrel::cli
