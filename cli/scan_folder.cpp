// vandrel-cli scan-folder: what a linked folder shows, read the way the application
// reads it.
#include <ostream>

#include "cli/command.hpp"
#include "core/files/scan.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli scan-folder [--indent] PATH\n"
    "\n"
    "Prints the folder's listing as JSON: {\"status\": \"ok\", \"truncated\": BOOL,\n"
    "\"files\": [{\"path\", \"name\", \"folders\", \"modifiedAt\", \"createdAt\"}, …]},\n"
    "or {\"status\": \"missing\"} when PATH cannot be listed. Files come first in\n"
    "natural order, then each subfolder's, at most 2,000 files (\"truncated\" says\n"
    "more exist) from at most 4 levels of subfolders and 10,000 folders; hidden and\n"
    "temporary names are left out, and names that are not UTF-8 are left out and\n"
    "counted (\"unreadableNames\"). Links are followed only inside PATH's real path, and\n"
    "each folder is listed once. \"folders\" is the chain of subfolder names down to\n"
    "the file. A folder gone by the end of the scan is \"missing\".";

// Takes exactly one PATH. The result is written as JSON even when the folder is missing, because
// the status field tells the cases apart. Because of this the exit code is always kOk once the
// arguments parse.
int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {"--indent"}, {});
  if (!parsed) return usage_error(io, "scan-folder", kUsageText, parsed.error());
  if (parsed->rest.size() != 1) return usage_error(io, "scan-folder", kUsageText, "needs one PATH");
  const files::ScanResult result = files::scan_folder(parsed->rest[0]);
  // With --indent each level gets two spaces; otherwise the output is one line.
  io.out << json::write(files::scan_to_json(result), {.indent = parsed->has("--indent") ? 2 : 0})
         << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"scan-folder", "list a linked folder's files as JSON", kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
