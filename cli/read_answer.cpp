// vandrel-cli read-answer: reads an AI chat's pasted answer as the "Import from a
// document (AI)" dialog does and prints the checklist or doc it makes.
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/exchange/import_answer.hpp"
#include "core/json/value.hpp"
#include "core/library/data_folder.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli read-answer [--data-folder DIR] FILE|-\n"
    "Reads a pasted answer (a JSON object, alone, in a code fence or amid prose) and prints\n"
    "the checklist or doc it holds as JSON, with fresh ids. Pictures embedded in it are\n"
    "written into DIR's images/ (default: a temporary folder, named on standard error when\n"
    "used). An answer that cannot be read exits with 1 and the dialog's message on\n"
    "standard error.";

// Reads the answer, picks a data folder for embedded pictures, and prints the item. A temporary
// folder is kept only if pictures were written into it.
int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {}, {"--data-folder"});
  if (!parsed) return usage_error(io, "read-answer", kUsageText, parsed.error());
  if (parsed->rest.size() != 1)
    return usage_error(io, "read-answer", kUsageText,
                       parsed->rest.empty() ? "FILE is missing" : "only one FILE may be given");
  std::string answer;
  try {
    // Read errors are reported here with this command's prefix rather than reaching main.
    answer = read_input(parsed->rest[0], io.in, std::size_t{64} << 20);
  } catch (const std::exception& e) {
    io.err << "vandrel-cli read-answer: " << e.what() << "\n";
    return kFailed;
  }
  std::filesystem::path folder;
  bool temporary = false;
  // A folder given with --data-folder is used as given and is never removed.
  if (auto dir = parsed->value("--data-folder")) {
    folder = library::path_from_utf8(*dir);
  } else {
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vandrel-answer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      io.err << "vandrel-cli read-answer: cannot make a temporary folder\n";
      return kFailed;
    }
    folder = pattern;
    temporary = true;
  }
  int status = kOk;
  try {
    exchange::Imported imported = exchange::read_pasted_answer(answer, {.data_folder = folder});
    // The import log goes to standard error, so standard output holds only the JSON.
    for (const std::string& line : imported.log) io.err << line << "\n";
    io.out << json::write(imported.item, {.indent = 2}) << "\n";
    // Once pictures have been written to a temporary folder, the folder is kept and its path
    // printed. Clearing temporary stops the removal below.
    if (temporary && !imported.created.empty()) {
      io.err << "data folder: " << folder.string() << "\n";
      temporary = false;
    }
  } catch (const exchange::ImportError& e) {
    io.err << e.what() << "\n";
    status = kFailed;
  }
  // A temporary folder is removed here if no pictures were written or if the import failed.
  if (temporary) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  return status;
}

VANDREL_CLI_COMMAND({"read-answer", "read a pasted AI answer as a checklist or doc", kUsageText,
                     &run});

}  // namespace
}  // namespace vandrel::cli
