// vandrel-cli normalize: a stored library in any shape the application reads, out in the
// form it keeps in memory, with expired Recently deleted entries dropped as at a start.
#include <optional>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/json/value.hpp"
#include "core/library/ids.hpp"
#include "core/library/normalize.hpp"
#include "core/library/records.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli normalize [--now TIME] [--indent] FILE|-\n"
    "\n"
    "Reads a library (any stored or older shape; FILE, or standard input for -)\n"
    "and prints it normalised, without the Recently deleted entries that were\n"
    "deleted 30 or more days ago. --now TIME fixes the clock (the start time of\n"
    "runs made from older ticks, and the 30-day check), e.g.\n"
    "2026-01-31T12:00:00.000Z. --indent prints two spaces per level instead of\n"
    "one line.";

int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "normalize", kUsageText, problem);
}

// Exactly one FILE is required; no FILE prints only the usage text.
int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {"--indent"}, {"--now"});
  if (!parsed) return usage_error(io, parsed.error());
  if (parsed->rest.size() > 1) return usage_error(io, "only one FILE can be read");
  if (parsed->rest.empty()) return usage_error(io, "");
  const std::optional<std::string> path = parsed->rest[0];
  const bool indent = parsed->has("--indent");
  // The same instant is used in two forms: the text goes to normalize_library and the parsed Time
  // goes to purge_expired.
  const auto now_time = now_option(*parsed);
  if (!now_time) return usage_error(io, now_time.error());
  const library::Time now = *library::parse_time(*now_time);

  const auto stored = read_json_input(*path, io, "vandrel-cli normalize: ");
  if (!stored) return kFailed;
  // purge_expired works on the normalised library, so entries from older shapes are judged by the
  // same 30-day check.
  const library::Library lib =
      library::purge_expired(library::normalize_library(*stored, *now_time), now);
  // Indent 0 writes the library on one line.
  io.out << json::write(lib.v, {.indent = indent ? 2 : 0}) << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"normalize", "read a stored library and print it in normal form", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
