// vandrel-cli names: the file names the application would use — safe names inside the
// data folder, plain names for files the user sees, unique names among taken ones, and
// content names of stored files.
#include <filesystem>
#include <ostream>
#include <vector>

#include "cli/command.hpp"
#include "core/library/names.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli names safe NAME…\n"
    "       vandrel-cli names plain NAME…\n"
    "       vandrel-cli names unique NAME [TAKEN…]\n"
    "       vandrel-cli names content FILE|- [NAME]\n"
    "       vandrel-cli names mime NAME…\n"
    "\n"
    "safe: the name made safe for the data folder (one line per NAME).\n"
    "plain: the name as used for files the user sees (may print an empty line).\n"
    "unique: NAME, or NAME numbered \" 2\", \" 3\", … before its extension until\n"
    "no TAKEN name equals it ignoring letter case.\n"
    "content: the name the file's bytes are stored under, the first 16 hex\n"
    "digits of their SHA-256, \"-\" and the safe form of NAME (default: the\n"
    "file's own name).\n"
    "mime: the MIME type used for the name's extension.";

// Says what is wrong (when there is something to say) and shows the usage.
int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "names", kUsageText, problem);
}

// The first argument picks the rule. safe, plain and mime print one line for each NAME, in the
// order given.
int run(std::span<const std::string> args, Io io) {
  if (args.empty()) return usage_error(io, "");
  const std::string& what = args[0];
  const auto rest = args.subspan(1);
  if (what == "safe" || what == "plain" || what == "mime") {
    if (rest.empty()) return usage_error(io, what + " needs a NAME");
    for (const auto& name : rest) {
      if (what == "safe") {
        io.out << library::safe_file_name(name) << "\n";
      } else if (what == "plain") {
        io.out << library::plain_file_name(name) << "\n";
      } else {
        io.out << library::mime_type(name) << "\n";
      }
    }
    return kOk;
  }
  if (what == "unique") {
    if (rest.empty()) return usage_error(io, what + " needs a NAME");
    // The first name is NAME, and the rest, which may be none, are the taken names.
    io.out << library::unique_name(rest[0], rest.subspan(1)) << "\n";
    return kOk;
  }
  if (what == "content") {
    if (rest.empty() || rest.size() > 2)
      return usage_error(io, "content needs FILE and at most one NAME");
    // A read failure throws, and main reports it as kFailed.
    const std::string bytes = read_input(rest[0], io.in);
    // Without a NAME, the file's last path part is used, so "docs/a.pdf" gives "a.pdf". Standard
    // input has no name and passes an empty one.
    const std::string name =
        rest.size() == 2
            ? rest[1]
            : (rest[0] == "-" ? std::string() : std::filesystem::path(rest[0]).filename().string());
    io.out << library::content_name(bytes, name) << "\n";
    return kOk;
  }
  // An argument that is none of the five rules ends here with the usage text.
  return usage_error(io, "unknown rule \"" + what + "\"");
}

VANDREL_CLI_COMMAND({"names", "print the safe, plain, unique or content name of files", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
