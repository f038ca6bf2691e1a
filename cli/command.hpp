#pragma once
// Subcommands of vandrel-cli. Each lives in a file of its own in cli/ and registers
// itself with VANDREL_CLI_COMMAND, so adding one touches no shared list.
#include <expected>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::cli {

struct Io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for --help
  std::string_view usage;    // shown by `vandrel-cli help NAME` and on a usage error
  int (*run)(std::span<const std::string> args, Io io);
};

// Exit codes shared by every subcommand.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;  // the work failed (bad input, unreadable file, …)
inline constexpr int kUsage = 2;   // the command line was wrong

std::vector<Command>& registry();

struct Registrar {
  explicit Registrar(Command command) { registry().push_back(command); }
};

// A subcommand's command line: flags ("--indent"), options with a value ("--now TIME" or
// "--now=TIME"; the last one given counts) and the rest in order ("-", standard input,
// is not an option).
struct Args {
  std::set<std::string, std::less<>> flags;
  std::map<std::string, std::string, std::less<>> values;
  std::vector<std::string> rest;
  bool has(std::string_view flag) const { return flags.contains(flag); }
  std::optional<std::string> value(std::string_view option) const {
    auto it = values.find(option);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Fails with what is wrong: an unknown option, or an option without its value.
std::expected<Args, std::string> parse_args(std::span<const std::string> args,
                                            std::initializer_list<std::string_view> flags,
                                            std::initializer_list<std::string_view> options);

// Writes "vandrel-cli COMMAND: problem" (when there is a problem) and the usage text to
// the error output; returns kUsage.
int usage_error(Io io, std::string_view command, std::string_view usage, std::string_view problem);

// Reads a whole file, or standard input for "-". Throws std::runtime_error with a
// message naming the path when it cannot (a folder among them).
std::string read_input(std::string_view path, std::istream& in);

// The same, for commands that read what the program reads from outside: only a regular
// file (after links), of at most `max_bytes`; standard input is read up to that size.
// Anything else (a device such as /dev/zero, a pipe, a larger file) throws with a message.
std::string read_input(std::string_view path, std::istream& in, std::size_t max_bytes);

// A JSON file (or standard input for "-"), parsed. None when it cannot be read or is not
// JSON; then "PREFIX WHERE: problem" is on the error output, where `prefix` names the
// command ("vandrel-cli runs: ") and WHERE is the path or "standard input".
std::optional<json::Value> read_json_input(std::string_view path, Io io, std::string_view prefix);

// The value of "--now": a full time text (date, "T", hours, minutes and seconds, an
// optional fraction and a zone, "Z" or "+hh:mm"), as the engine writes times
// ("2026-01-31T12:00:00.000Z"); the current time when the option is absent. Anything
// else fails with the message for a usage error.
std::expected<std::string, std::string> now_option(const Args& args);

}  // namespace vandrel::cli

#define VANDREL_CLI_CONCAT_(a, b) a##b
#define VANDREL_CLI_CONCAT(a, b) VANDREL_CLI_CONCAT_(a, b)
#define VANDREL_CLI_COMMAND(...)                                                                \
  static const ::vandrel::cli::Registrar VANDREL_CLI_CONCAT(vandrel_cli_registrar_, __LINE__) { \
    __VA_ARGS__                                                                                 \
  }
