#pragma once
// Every change to the library, as pure functions from one library value to the next.
// Nothing is changed in place: a change builds new values along the path to what it
// touches and shares everything else, so a change inside one project leaves every
// other project the very same node (the store relies on that to write only what
// changed).
//
// A library, project or item here is the json::Value of its record. Operations that
// name a project id that does not exist return the library unchanged.
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/patch_text.hpp"
#include "core/library/records.hpp"

namespace vandrel::library {

// What a change may need from the outside world: the current time (also the stamp of
// stamped items) and fresh identifiers.
struct ChangeContext {
  std::string now;
  std::function<std::string()> new_id;  // empty: random version 4 UUIDs
  std::string id() const;
};

// ---- Lookups ---------------------------------------------------------------------------

// The project whose id is `activeProjectId`, else the first project; null when none.
const json::Value& active_project(const json::Value& library);
// The live project with that id; nullptr when none.
const json::Value* find_project(const json::Value& library, std::string_view id);
// The item of a project's list (checklists, docs, files, diagrams) with that id.
const json::Value* find_item(const json::Value& project, std::string_view list,
                             std::string_view id);
// The list of a project that holds items of a kind ("checklist" → "checklists", …);
// empty for an unknown kind.
std::string_view list_of_kind(std::string_view kind);

json::Value item_ref(std::string_view kind, std::string_view id);

// ---- Projects ---------------------------------------------------------------------------

json::Value select(const json::Value& library, const json::Value& item);  // ItemRef or null
json::Value select_project(const json::Value& library, std::string_view project_id);
json::Value add_project(const json::Value& library, const ChangeContext& ctx);
json::Value rename_project(const json::Value& library, std::string_view project_id,
                           std::string_view name);

// The question deleteProject asks before deleting a project that holds items.
struct Confirmation {
  std::string title;
  std::string message;
  std::string kind;  // "warning", "info"
  std::string ok;
  std::string cancel;
};
struct DeleteProjectQuestion {
  std::string name;
  int items = 0;  // checklists, docs and files together; drawings are not counted
  std::optional<Confirmation> confirm;  // none: an empty project is deleted without asking
};
std::optional<DeleteProjectQuestion> delete_project_question(const json::Value& library,
                                                             std::string_view project_id);
json::Value delete_project(const json::Value& library, std::string_view project_id,
                           const ChangeContext& ctx);

// ---- Checklists and docs (active project) ------------------------------------------------

json::Value add_checklist(const json::Value& library, const ChangeContext& ctx);
json::Value add_doc(const json::Value& library, const ChangeContext& ctx);
json::Value rename(const json::Value& library, std::string_view kind, std::string_view id,
                   std::string_view name, const ChangeContext& ctx);
json::Value remove(const json::Value& library, std::string_view kind, std::string_view id,
                   const ChangeContext& ctx);
json::Value update_checklist(const json::Value& library, std::string_view project_id,
                             const json::Value& checklist, const ChangeContext& ctx);
json::Value update_doc(const json::Value& library, std::string_view project_id,
                       const json::Value& doc, const ChangeContext& ctx);

// ---- Runs ---------------------------------------------------------------------------------

json::Value toggle_tasks(const json::Value& library, std::string_view project_id,
                         std::string_view checklist_id, std::span<const std::string> step_ids,
                         bool done, const ChangeContext& ctx);

// ---- Recently deleted -----------------------------------------------------------------

json::Value restore(const json::Value& library, const json::Value& entry);
json::Value purge(const json::Value& library, const json::Value& entry);

// One row of the Recently deleted panel.
struct DeletedRow {
  std::string kind;       // "Project", "Checklist", "Doc" or "File"
  std::string name;       // the item's name (a file's label); "Untitled" when empty
  std::string time_left;  // "Goes today", "1 day left", "{n} days left"
  json::Value entry;      // what Restore and Delete now act on
};
// The library's archive followed by the active project's, newest first.
std::vector<DeletedRow> recently_deleted_rows(const json::Value& library, std::string_view now);

// ---- Drawings -------------------------------------------------------------------------

json::Value set_diagram_listed(const json::Value& library, std::string_view project_id,
                               std::string_view id, bool listed, std::string_view name,
                               const ChangeContext& ctx);
// The listed drawing's name, else the name of its first placement on a page, else "".
std::string diagram_name_of(const json::Value& project, std::string_view id);
// The question removeDiagram asks first.
Confirmation remove_diagram_question(const json::Value& project, std::string_view id);
// Unlists a drawing of the active project (after the question the interface asks).
json::Value remove_diagram(const json::Value& library, std::string_view id,
                           const ChangeContext& ctx);
json::Value rename_diagram(const json::Value& library, std::string_view project_id,
                           std::string_view id, std::string_view name, const ChangeContext& ctx);
json::Value touch_diagram(const json::Value& library, std::string_view project_id,
                          std::string_view id, const ChangeContext& ctx);

// addDiagramFile's question: the project's file resource whose label equals the file's
// name without regard to letter case, if any.
struct DiagramFileClash {
  json::Value existing;   // the file resource of that name
  std::string keep_both;  // the name the new file gets on "Keep both"
  Confirmation question;  // buttons: ok = "Replace", cancel = "Cancel", plus "Keep both"
  std::string other = "Keep both";
};
std::optional<DiagramFileClash> diagram_file_clash(const json::Value& project,
                                                   std::string_view file_name);
json::Value add_stored_diagram_file(const json::Value& library, std::string_view project_id,
                                    const json::Value& added, std::string_view replaced_id,
                                    const ChangeContext& ctx);

// ---- Files and imports ----------------------------------------------------------------

// Appends file resources to the project's Files list, skipping targets already there.
json::Value add_files(const json::Value& library, std::string_view project_id,
                      const json::Value& files);

// Deletes a file from the project everywhere it is attached or linked (links become
// their text); the first file resource removed goes to the project's Recently deleted.
json::Value remove_file(const json::Value& library, std::string_view project_id,
                        std::string_view target, const ChangeContext& ctx);
// Relabels (and, for a renamed attachment, retargets) a file everywhere; the caller
// has renamed the stored copy already when the target changes.
json::Value rename_file(const json::Value& library, std::string_view project_id,
                        std::string_view old_target, std::string_view new_target,
                        std::string_view label);

// Linked folders: paths appended in the order linked, no duplicates; the field is
// absent when none is left.
json::Value link_folder(const json::Value& library, std::string_view project_id,
                        std::string_view path);
json::Value unlink_folder(const json::Value& library, std::string_view project_id,
                          std::string_view path);
// A missing folder found elsewhere: the new path takes the old one's place.
json::Value locate_folder(const json::Value& library, std::string_view project_id,
                          std::string_view old_path, std::string_view new_path);

// ---- Sidebar folders ----------------------------------------------------------------
// Each list (kind "checklist", "doc", "diagram", "file") has its own tree of folders,
// named by paths joined with "/". The folders shown are derived: the stored `groups` of
// the kind, then each item's folder, each preceded by its ancestors. None of these
// stamps anything.

// The derived folder paths of a kind, in order.
std::vector<std::string> derived_folders(const json::Value& project, std::string_view kind);
// The path add_group makes: "New folder" (made unique among the siblings) under parent.
std::string new_group_path(const json::Value& project, std::string_view kind,
                           std::string_view parent);
json::Value add_group(const json::Value& library, std::string_view project_id,
                      std::string_view kind, std::string_view parent);
json::Value move_group(const json::Value& library, std::string_view project_id,
                       std::string_view kind, std::string_view path, std::string_view new_parent);
json::Value rename_group(const json::Value& library, std::string_view project_id,
                         std::string_view kind, std::string_view path, std::string_view name);
// What was in the folder moves up one level; nothing is deleted.
json::Value delete_group(const json::Value& library, std::string_view project_id,
                         std::string_view kind, std::string_view path);
// Files a checklist, doc or drawing (by id) or a file (by target) under a folder; an
// empty folder means the top level.
json::Value move_to_group(const json::Value& library, std::string_view project_id,
                          std::string_view kind, std::string_view id, std::string_view folder);

// kind: "project", "checklist" or "doc".
json::Value add_imported_item(const json::Value& library, std::string_view kind,
                              const json::Value& item, const ChangeContext& ctx);
// The name an imported item gets among names already taken: the name itself when free,
// else with " (copy {n})" for the first free n (compared trimmed, ignoring case).
std::string free_import_name(std::string_view name, std::span<const std::string> taken);

// ---- Single projects (the rules of edit actions) ---------------------------------------

namespace project_changes {
json::Value update_checklist(const json::Value& project, const json::Value& checklist,
                             const ChangeContext& ctx);
json::Value update_doc(const json::Value& project, const json::Value& doc,
                       const ChangeContext& ctx);
// One change to a doc's body made in the editor, as updateDoc with the whole new body
// would make it. `length` is the UTF-16 length of the body the change was made against:
// a change made against another text is refused (nothing changes) rather than applied
// in the wrong place. A doc that is not there leaves the project as it is.
std::expected<json::Value, std::string> edit_doc_text(const json::Value& project,
                                                      std::string_view doc_id,
                                                      const TextSplice& change, std::size_t length,
                                                      const ChangeContext& ctx);
json::Value toggle_tasks(const json::Value& project, std::string_view checklist_id,
                         std::span<const std::string> step_ids, bool done,
                         const ChangeContext& ctx);
json::Value add_files(const json::Value& project, const json::Value& files);
json::Value add_stored_diagram_file(const json::Value& project, const json::Value& added,
                                    std::string_view replaced_id, const ChangeContext& ctx);
json::Value set_diagram_listed(const json::Value& project, std::string_view id, bool listed,
                               std::string_view name, const ChangeContext& ctx);
json::Value rename_diagram(const json::Value& project, std::string_view id, std::string_view name,
                           const ChangeContext& ctx);
json::Value touch_diagram(const json::Value& project, std::string_view id,
                          const ChangeContext& ctx);
}  // namespace project_changes

// Whole days an entry deleted at `deleted_at` still waits at the time text `now` (30
// when either time is unreadable).
int days_left_at(std::string_view deleted_at, std::string_view now);

}  // namespace vandrel::library
