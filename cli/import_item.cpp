// vandrel-cli import-item: imports a file the way the application's import entries do
// and prints the item it would add, with its name made unique as the landing does.
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "core/exchange/import_file.hpp"
#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/normalize.hpp"

namespace vandrel::cli {
namespace {

// Shown by help and on any usage error.
constexpr std::string_view kUsageText =
    "Usage: vandrel-cli import-item --as project|checklist|doc [--library LIBRARY_FILE]\n"
    "                               [--data-folder DIR] FILE\n"
    "Reads FILE as the application does, by its extension: a Markdown or text file (.md,\n"
    ".markdown, .txt), an exported page (.html, .htm) or JSON (a project file .vdl among\n"
    "them), and prints the imported item as JSON with fresh ids. Its name is made unique\n"
    "with \" (copy N)\" against the active project of LIBRARY_FILE (a library as JSON), or\n"
    "its projects for a project. Pictures and attached files it carries are written into\n"
    "DIR's images/ and attachments/ (default: a fresh temporary folder, named on standard\n"
    "error). A file that cannot be imported exits with 1 and the reason on standard error.";

// The names the imported item must not take.
std::vector<std::string> taken_names(const json::Value& library, std::string_view kind) {
  // For a project, every project name in the library is taken; for a checklist or doc, only the
  // names of that kind in the project whose id is activeProjectId.
  std::vector<std::string> names;
  if (kind == "project") {
    for (const json::Value& p : library["projects"].items()) names.push_back(p["name"].as_string());
    return names;
  }
  const std::string& active = library["activeProjectId"].as_string();
  for (const json::Value& p : library["projects"].items()) {
    // Projects other than the active one do not count for checklists and docs.
    if (p["id"].as_string() != active) continue;
    for (const json::Value& x : p[kind == "doc" ? "docs" : "checklists"].items())
      names.push_back(x["name"].as_string());
  }
  return names;
}

int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {}, {"--as", "--library", "--data-folder"});
  if (!parsed) return usage_error(io, "import-item", kUsageText, parsed.error());
  // A missing --as becomes "" and fails the check below.
  const std::string as = parsed->value("--as").value_or("");
  if (as != "project" && as != "checklist" && as != "doc")
    return usage_error(io, "import-item", kUsageText, "--as must be project, checklist or doc");
  if (parsed->rest.size() != 1)
    return usage_error(io, "import-item", kUsageText,
                       parsed->rest.empty() ? "FILE is missing" : "only one FILE may be given");

  // Stays a default value when --library is not given, so no names are taken from it.
  json::Value library;
  if (auto file = parsed->value("--library")) {
    try {
      // Reads at most 1 << 30 bytes (1 GiB), parses and normalizes; any exception on the way is
      // reported with the file's name.
      library =
          library::normalize_library(json::parse(read_input(*file, io.in, std::size_t{1} << 30))).v;
    } catch (const std::exception& e) {
      io.err << "vandrel-cli import-item: " << *file << ": " << e.what() << "\n";
      return kFailed;
    }
  }
  std::filesystem::path folder;
  if (auto dir = parsed->value("--data-folder")) {
    folder = library::path_from_utf8(*dir);
  } else {
    // mkdtemp replaces XXXXXX in the buffer with unique characters and creates the folder, so
    // `pattern` then holds the real path.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vandrel-import-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      io.err << "vandrel-cli import-item: cannot make a temporary folder\n";
      return kFailed;
    }
    folder = pattern;
    // A temporary folder is named on the error output, since nothing else says where pictures
    // went.
    io.err << "data folder: " << folder.string() << "\n";
  }

  try {
    exchange::Imported imported = exchange::import_file(library::path_from_utf8(parsed->rest[0]),
                                                        as, {.data_folder = folder});
    // The importer's notes go to the error output, keeping standard output pure JSON.
    for (const std::string& line : imported.log) io.err << line << "\n";
    // Only the name is replaced; free_import_name gets the imported name and the taken names and
    // gives a name made unique with " (copy N)".
    const json::Value item = imported.item.with(
        "name",
        library::free_import_name(imported.item["name"].as_string(), taken_names(library, as)));
    io.out << json::write(item, {.indent = 2}) << "\n";
  } catch (const exchange::ImportError& e) {
    io.err << e.what() << "\n";
    return kFailed;
  }
  return kOk;
}

VANDREL_CLI_COMMAND({"import-item",
                     "import a project file, an exported page or a Markdown file as an item",
                     kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
