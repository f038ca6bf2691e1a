// vandrel-cli version-compare: how two version texts compare, as the update check
// compares the feed's version with the running one.
#include <ostream>

#include "cli/command.hpp"
#include "core/update/version.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli version-compare A B\n"
    "\n"
    "Prints -1, 0 or 1 as A is older than, the same as or newer than B. A leading\n"
    "\"v\" is dropped; the parts between dots compare as decimal numbers (a part\n"
    "without leading digits, or a missing one, counts as 0), so 0.16.10 is newer\n"
    "than 0.16.9 and 1.0 equals 1.0.0.";

int run(std::span<const std::string> args, Io io) {
  if (args.size() != 2)
    return usage_error(io, "version-compare", kUsageText, "needs exactly two versions");
  io.out << update::compare_versions(args[0], args[1]) << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"version-compare", "compare two version numbers (-1, 0 or 1)", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
