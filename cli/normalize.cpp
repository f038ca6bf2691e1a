// vandrel-cli normalize: a stored library in any shape the application reads, out in the
// form it keeps in memory, with expired Recently deleted entries dropped as at a start.
#include <ostream>

#include "cli/command.hpp"
#include "core/json/value.hpp"
#include "core/library/ids.hpp"
#include "core/library/normalize.hpp"
#include "core/library/records.hpp"

namespace vandrel::cli {
namespace {

int run(std::span<const std::string> args, Io io) {
  std::optional<std::string> now_arg;
  std::optional<std::string> path;
  bool indent = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--indent") {
      indent = true;
    } else if (a == "--now") {
      if (i + 1 >= args.size()) return kUsage;
      now_arg = args[++i];
    } else if (a.starts_with("--now=")) {
      now_arg = a.substr(6);
    } else if (a.size() > 1 && a[0] == '-') {
      io.err << "vandrel-cli normalize: unknown option " << a << "\n";
      return kUsage;
    } else if (!path) {
      path = a;
    } else {
      return kUsage;
    }
  }
  if (!path) return kUsage;

  library::Time now = library::current_time();
  if (now_arg) {
    auto parsed = library::parse_time(*now_arg);
    if (!parsed) {
      io.err << "vandrel-cli normalize: --now needs a time such as 2026-01-31T12:00:00.000Z, not \""
             << *now_arg << "\"\n";
      return kUsage;
    }
    now = *parsed;
  }
  const std::string now_time = library::format_time(now);

  const std::string text = read_input(*path, io.in);
  json::Value stored;
  try {
    stored = json::parse(text);
  } catch (const json::ParseError& e) {
    io.err << "vandrel-cli normalize: " << (*path == "-" ? "standard input" : *path) << ": "
           << e.what() << "\n";
    return kFailed;
  }
  const library::Library lib =
      library::purge_expired(library::normalize_library(stored, now_time), now);
  io.out << json::write(lib.v, {.indent = indent ? 2 : 0}) << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"normalize", "read a stored library and print it in normal form",
                     "Usage: vandrel-cli normalize [--now TIME] [--indent] FILE|-\n"
                     "\n"
                     "Reads a library (any stored or older shape; FILE, or standard input for -)\n"
                     "and prints it normalised, with Recently deleted entries older than 30 days\n"
                     "dropped. --now TIME fixes the clock (the time of runs made from older ticks\n"
                     "and of the 30-day check), e.g. 2026-01-31T12:00:00.000Z. --indent prints\n"
                     "two spaces per level instead of one line.",
                     &run});

}  // namespace
}  // namespace vandrel::cli
