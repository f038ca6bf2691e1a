/*
 * Serves the export commands: it finds the user's data folder and picks out the project to export
 * from a library file. default_data_folder takes XDG_DATA_HOME, or else HOME's .local/share, and
 * adds the application identifier. project_for_export reads the JSON and turns a lone project into
 * a library of one. It then normalizes the library with the current time and returns the first
 * project that has the id or holds an item with it, with its doc resources moved into the text. On
 * every failure a message naming the file goes to io.err and nothing is returned.
 */
#include "cli/export_library.hpp"

#include <cstdlib>
#include <ostream>

#include "core/library/ids.hpp"
#include "core/library/normalize.hpp"
#include "core/library/project_files.hpp"
#include "vandrel/app_info.hpp"

namespace vandrel::cli {

std::filesystem::path default_data_folder() {
  std::filesystem::path base;
  // With XDG_DATA_HOME="/d" the result is /d/ plus the identifier; with only HOME="/h" it is
  // /h/.local/share/ plus the identifier; with neither set, base stays empty and the result is the
  // bare identifier, relative to the working folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  }
  return base / std::string(app_info::identifier);
}

std::optional<json::Value> project_for_export(const std::string& path, Io io,
                                              std::string_view command, std::string_view list,
                                              const std::string& id) {
  const std::string where = path == "-" ? "standard input" : path;
  const auto read = read_json_input(path, io, command);
  if (!read) return std::nullopt;
  json::Value stored = *read;
  if (!stored.is_object()) {
    io.err << command << where << ": not a library (expected a JSON object)\n";
    return std::nullopt;
  }
  // A lone project is recognised by having checklists or docs but neither "projects" nor "state",
  // which marks a library.
  if (!stored.has("projects") && !stored.has("state") &&
      (stored.has("checklists") || stored.has("docs"))) {
    stored = json::Value::object({{"projects", json::Value::array({stored})}});
  }
  const library::Library lib = library::normalize_library(stored, library::now_text());
  for (const library::Project& p : lib.projects()) {
    bool match = false;
    if (list == "projects") {
      match = p.id() == id;
    } else {
      // Once an item matches, match stays true for the rest of the list.
      for (const auto& item : p.v[list].items()) match = match || item["id"].as_string() == id;
    }
    // The first project that matches wins, so later projects with the same id or item are never
    // looked at.
    if (match) return library::move_doc_resources_into_text(p).v;
  }
  const std::string_view what = list == "projects" ? "project"
                                : list == "docs"   ? "doc"
                                                   : "checklist";
  io.err << command << where << ": the library has no " << what << " with id \"" << id << "\"\n";
  return std::nullopt;
}

}  // namespace vandrel::cli
