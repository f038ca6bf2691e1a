#pragma once
// The files and drawings a project uses, and the rewrites that follow a file through
// the whole project. Every scan visits the places of a project in one order: the
// project's Files list, then each checklist (its own description and resources, then
// its steps), then each doc; lists that name a thing once keep its first occurrence.
// A place is labelled "Project", the checklist's or doc's name, or "checklist › step".
//
// The scans and rewrites take the project's JSON value and never change it; a rewrite
// builds a new value that shares every untouched part, and hands back the very same
// value when nothing changed. Odd shapes (missing lists, entries that are not
// objects, texts that are not strings) are skipped, never fatal.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/links.hpp"
#include "core/library/records.hpp"

namespace vandrel::library {

// Place labels of lists that say where something is used.
inline constexpr std::string_view kProjectPlace = "Project";
std::string step_place(std::string_view checklist_name, std::string_view step_title);

// ---------------------------------------------------------------------------
// Scans over a project. Every scan visits the checklists in order (each with its
// own description or resources first, then its steps), then the docs, and keeps
// the first occurrence where it lists things once.

// One place on a page where a drawing is shown.
struct DrawingUse {
  std::string drawing_id;  // "diagram-…"
  std::string name;        // alt text without width, trimmed; "" for the editor's "diagram"
  std::string place;       // place label
  ItemKey page;            // the checklist or doc that shows it
  friend bool operator==(const DrawingUse&, const DrawingUse&) = default;
};

std::vector<DrawingUse> drawing_uses(const json::Value& project);
// One use per drawing id, the first.
std::vector<DrawingUse> drawings_referenced(const json::Value& project);
std::vector<DrawingUse> uses_of_drawing(const json::Value& project, std::string_view drawing_id);

// A file resource with the place it was found.
struct FileUse {
  json::Value resource;
  std::string place;
};

// File resources made from links (not pictures) whose decoded target passes the
// test and is not an internal link; one per target.
std::vector<FileUse> markdown_file_links(const json::Value& project,
                                         const std::function<bool(std::string_view)>& path_test);

// Every file the project uses: attached file resources, then files linked from its
// texts (local paths only); one per target, and one per non-empty content hash.
std::vector<FileUse> project_files(const json::Value& project);

struct FileUsage {
  std::vector<std::string> attached;  // places whose resources hold the file
  std::vector<std::string> linked;    // places whose text links to it
  friend bool operator==(const FileUsage&, const FileUsage&) = default;
};
FileUsage file_usage(const json::Value& project, std::string_view target);

// ---------------------------------------------------------------------------
// Rewrites.

struct RemovedFile {
  json::Value project;
  std::optional<json::Value> removed;  // the first file resource dropped
};
// Drops every file resource with that target and unlinks it in every text. The file
// on disk is not touched; pictures of the same path stay.
RemovedFile remove_file_everywhere(const json::Value& project, std::string_view target);

// Points every file resource, link and picture at the new target (file resources also
// get the new label) and moves the file's sidebar folder entry along.
json::Value rename_file_everywhere(const json::Value& project, std::string_view old_target,
                                   std::string_view new_target, std::string_view new_label);

// Turns the resources of docs into a "## Links" list at the end of their bodies
// (applied at every load). A project without doc resources is returned as it is.
json::Value move_doc_resources_into_text(const json::Value& project);

// ---------------------------------------------------------------------------
// The same over the typed records.

// What the library load applies to every project.
inline Project move_doc_resources_into_text(const Project& project) {
  return Project{move_doc_resources_into_text(project.v)};
}

struct RemovedProjectFile {
  Project project;
  std::optional<Resource> removed;
};
inline RemovedProjectFile remove_file_everywhere(const Project& project, std::string_view target) {
  RemovedFile r = remove_file_everywhere(project.v, target);
  RemovedProjectFile out{Project{std::move(r.project)}, std::nullopt};
  if (r.removed) out.removed = Resource{std::move(*r.removed)};
  return out;
}

inline Project rename_file_everywhere(const Project& project, std::string_view old_target,
                                      std::string_view new_target, std::string_view new_label) {
  return Project{rename_file_everywhere(project.v, old_target, new_target, new_label)};
}

}  // namespace vandrel::library
