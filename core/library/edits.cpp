/*
 * Turns messages (JSON objects) into changes of the library. A message's "op" selects an entry of
 * operation_table, whose function reads the fields through Args and calls the matching change
 * function; a field of the wrong shape throws BadArgument, which apply_operation, apply_edit and
 * apply_edit_to_library turn into an error text. A second table, edit_table, holds edits of one
 * project: they reach the library through edit_one_project (the "edit" operation and
 * apply_edit_to_library) or act on a lone project through apply_edit. Unknown names become error
 * texts, while an unknown project leaves the library unchanged without an error.
 */
#include "core/library/edits.hpp"

#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "core/library/runs.hpp"

namespace vandrel::library {
namespace {

using json::Value;

// Only this exception is caught and turned into an error text; any other exception thrown by a
// change function propagates to the caller.
struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the arguments of one message, naming the message and the field in errors.
class Args {
 public:
  // Both the message and the name are held by reference, not copied, so they must outlive the
  // Args.
  Args(const Value& message, std::string_view name) : m_(message), name_(name) {}

  // The returned reference points into the message, so it is valid only while the message lives.
  const std::string& text(std::string_view key) const {
    const Value* v = m_.find(key);
    if (!v) fail(key, "is missing");
    if (!v->is_string()) fail(key, "must be a text");
    return v->as_string();
  }
  // Absent or null gives the fallback; any other value that is not a text is an error.
  std::string text_or(std::string_view key, std::string_view fallback) const {
    const Value* v = m_.find(key);
    if (!v || v->is_null()) return std::string(fallback);
    if (!v->is_string()) fail(key, "must be a text");
    return v->as_string();
  }
  // A text or null (or absent); empty for none.
  std::string optional_text(std::string_view key) const { return text_or(key, ""); }
  // Only a real boolean is accepted; a missing field is an error rather than false.
  bool flag(std::string_view key) const {
    const Value* v = m_.find(key);
    if (!v) fail(key, "is missing");
    if (!v->is_bool()) fail(key, "must be true or false");
    return v->as_bool();
  }
  const Value& object(std::string_view key) const {
    const Value* v = m_.find(key);
    if (!v) fail(key, "is missing");
    if (!v->is_object()) fail(key, "must be an object");
    return *v;
  }
  // An object with a text `id`: a record that the change files by its id.
  const Value& record(std::string_view key) const {
    // The id is checked to be a text; other fields are left to the change function.
    const Value& v = object(key);
    if (!v["id"].is_string()) fail(key, "must have a text \"id\"");
    return v;
  }
  const Value& list(std::string_view key) const {
    const Value* v = m_.find(key);
    if (!v) fail(key, "is missing");
    if (!v->is_array()) fail(key, "must be a list");
    return *v;
  }
  // A whole number of at least 0.
  std::size_t count(std::string_view key) const {
    const Value* v = m_.find(key);
    if (!v) fail(key, "is missing");
    // A negative number or a non-integer fails, so the cast to size_t never sees a negative value.
    if (!v->is_integer() || v->as_int() < 0) fail(key, "must be a whole number of at least 0");
    return static_cast<std::size_t>(v->as_int());
  }
  std::vector<std::string> texts(std::string_view key) const {
    std::vector<std::string> out;
    // The first item that is not a text fails the whole list.
    for (const Value& v : list(key).items()) {
      if (!v.is_string()) fail(key, "must be a list of texts");
      out.push_back(v.as_string());
    }
    return out;
  }
  const Value& records(std::string_view key) const {
    const Value& v = list(key);
    // Every item is checked, but the list itself is returned unchanged.
    for (const Value& item : v.items()) {
      if (!item.is_object() || !item["id"].is_string())
        fail(key, "must be a list of objects with a text \"id\"");
    }
    return v;
  }
  // "checklist" or "doc".
  const std::string& item_kind(std::string_view key) const {
    const std::string& k = text(key);
    // Only checklists and docs are accepted here, unlike group_kind, which also takes "diagram"
    // and "file".
    if (k != "checklist" && k != "doc") fail(key, "must be \"checklist\" or \"doc\"");
    return k;
  }
  // A kind of list with sidebar folders.
  const std::string& group_kind(std::string_view key) const {
    const std::string& k = text(key);
    if (k != "checklist" && k != "doc" && k != "diagram" && k != "file") {
      fail(key, "must be \"checklist\", \"doc\", \"diagram\" or \"file\"");
    }
    return k;
  }
  const Value& entry(std::string_view key) const {
    const Value& v = object(key);
    // The check covers the text kind, the object item and its text id.
    if (!v["kind"].is_string() || !v["item"].is_object() || !v["item"]["id"].is_string()) {
      fail(key, "must be a Recently deleted entry (kind, deletedAt, item with an id)");
    }
    return v;
  }
  // An ItemRef or null.
  Value item_or_null(std::string_view key) const {
    const Value* v = m_.find(key);
    // Absent and null both give a null Value, which select receives as "no item".
    if (!v || v->is_null()) return Value(nullptr);
    if (!v->is_object() || !(*v)["kind"].is_string() || !(*v)["id"].is_string()) {
      fail(key, "must be null or an object with a text \"kind\" and \"id\"");
    }
    return *v;
  }

  [[noreturn]] void fail(std::string_view key, std::string_view problem) const {
    // Example message: renameProject: "name" must be a text.
    throw BadArgument(std::string(name_) + ": \"" + std::string(key) + "\" " +
                      std::string(problem));
  }

 private:
  const Value& m_;
  std::string_view name_;
};

// editDocText: {docId, from, to, insert, length} on one project.
Value edit_doc_text(const Value& project, const Args& a, const ChangeContext& c) {
  // from, to and length must all be whole numbers of at least 0; a splice that project_changes
  // rejects becomes a BadArgument naming editDocText, and so an error text.
  TextSplice change{a.count("from"), a.count("to"), a.text("insert")};
  auto changed =
      project_changes::edit_doc_text(project, a.text("docId"), change, a.count("length"), c);
  if (!changed) throw BadArgument("editDocText: " + changed.error());
  return *changed;
}

using Operation = Value (*)(const Value& library, const Args& a, const ChangeContext& ctx);
using Edit = Value (*)(const Value& project, const Args& a, const ChangeContext& ctx);

// Edit actions on one project; the same rules whether a pop-out or the main window
// applies them.
const std::vector<std::pair<std::string, Edit>>& edit_table() {
  // Built once on first use; the order here is the order edit_types reports.
  static const std::vector<std::pair<std::string, Edit>> table = {
      {"updateDoc",
       [](const Value& p, const Args& a, const ChangeContext& c) {
         return project_changes::update_doc(p, a.record("doc"), c);
       }},
      {"editDocText", edit_doc_text},
      {"updateChecklist",
       [](const Value& p, const Args& a, const ChangeContext& c) {
         return project_changes::update_checklist(p, a.record("checklist"), c);
       }},
      {"toggleTasks",
       [](const Value& p, const Args& a, const ChangeContext& c) {
         return project_changes::toggle_tasks(p, a.text("checklistId"), a.texts("taskIds"),
                                              a.flag("done"), c);
       }},
      {"addFiles",
       [](const Value& p, const Args& a, const ChangeContext&) {
         return project_changes::add_files(p, a.records("files"));
       }},
      {"addDiagramFile",
       [](const Value& p, const Args& a, const ChangeContext& c) {
         return project_changes::add_stored_diagram_file(p, a.records("added"),
                                                         a.optional_text("replacedId"), c);
       }},
      {"setDiagramListed",
       [](const Value& p, const Args& a, const ChangeContext& c) {
         return project_changes::set_diagram_listed(p, a.text("id"), a.flag("listed"),
                                                    a.text_or("name", kDefaultDiagramName), c);
       }},
      {"renameDiagram",
       [](const Value& p, const Args& a, const ChangeContext& c) {
         return project_changes::rename_diagram(p, a.text("id"), a.text("name"), c);
       }},
      {"touchDiagram",
       [](const Value& p, const Args& a, const ChangeContext& c) {
         return project_changes::touch_diagram(p, a.text("id"), c);
       }},
  };
  return table;
}

Edit find_edit(std::string_view type) {
  // A linear search; nullptr marks an unknown type.
  for (const auto& [name, edit] : edit_table()) {
    if (name == type) return edit;
  }
  return nullptr;
}

// The library with the project named by "projectId" changed by `apply`.
Value edit_one_project(const Value& library, const Args& a, const ChangeContext& ctx, Edit apply) {
  // A missing project id is a BadArgument, but an id that names no project leaves the library
  // unchanged.
  const Value* project = find_project(library, a.text("projectId"));
  if (!project) return library;
  Value changed = apply(*project, a, ctx);
  // An unchanged project returns the library as it was; otherwise the changed project is put back
  // at the position of the one find_project returned, found by identity.
  if (changed.same(*project)) return library;
  const Value& projects = library["projects"];
  for (std::size_t i = 0; i < projects.size(); ++i) {
    if (projects[i].same(*project)) return library.with("projects", projects.with_item(i, changed));
  }
  return library;
}

Value edit_library(const Value& library, const Value& edit, const ChangeContext& ctx) {
  const Value& type = edit["type"];
  // A missing or non-text type throws, which the callers turn into an error text.
  if (!type.is_string()) throw BadArgument("edit: \"type\" must be a text");
  Edit apply = find_edit(type.as_string());
  if (!apply) throw BadArgument("unknown edit \"" + type.as_string() + "\"");
  // The Args are named after the edit type, so error texts name the edit (for example "updateDoc")
  // rather than "edit".
  return edit_one_project(library, Args(edit, type.as_string()), ctx, apply);
}

const std::vector<std::pair<std::string, Operation>>& operation_table() {
  // Built once on first use; the order here is the order operation_names reports.
  static const std::vector<std::pair<std::string, Operation>> table = {
      {"select", [](const Value& l, const Args& a,
                    const ChangeContext&) { return select(l, a.item_or_null("item")); }},
      {"selectProject",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return select_project(l, a.text("projectId"));
       }},
      {"addProject",
       [](const Value& l, const Args&, const ChangeContext& c) { return add_project(l, c); }},
      {"renameProject",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return rename_project(l, a.text("projectId"), a.text("name"));
       }},
      {"deleteProject",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return delete_project(l, a.text("projectId"), c);
       }},
      {"addChecklist",
       [](const Value& l, const Args&, const ChangeContext& c) { return add_checklist(l, c); }},
      {"addDoc", [](const Value& l, const Args&, const ChangeContext& c) { return add_doc(l, c); }},
      {"rename",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return rename(l, a.item_kind("kind"), a.text("id"), a.text("name"), c);
       }},
      {"remove",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return remove(l, a.item_kind("kind"), a.text("id"), c);
       }},
      {"updateChecklist",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return update_checklist(l, a.text("projectId"), a.record("checklist"), c);
       }},
      {"updateDoc",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return update_doc(l, a.text("projectId"), a.record("doc"), c);
       }},
      {"editDocText",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         // The library-level editDocText shares edit_doc_text with the edit table through
         // edit_one_project, so both paths validate and apply a splice the same way.
         return edit_one_project(l, a, c, edit_doc_text);
       }},
      {"toggleTasks",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return toggle_tasks(l, a.text("projectId"), a.text("checklistId"), a.texts("taskIds"),
                             a.flag("done"), c);
       }},
      {"startRun",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return start_run(l, a.text("projectId"), a.text("checklistId"), c);
       }},
      {"deleteRun",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return delete_run(l, a.text("projectId"), a.text("runId"), c);
       }},
      {"restore", [](const Value& l, const Args& a,
                     const ChangeContext&) { return restore(l, a.entry("entry")); }},
      {"purge", [](const Value& l, const Args& a,
                   const ChangeContext&) { return purge(l, a.entry("entry")); }},
      {"setDiagramListed",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return set_diagram_listed(l, a.text("projectId"), a.text("id"), a.flag("listed"),
                                   a.text_or("name", kDefaultDiagramName), c);
       }},
      {"removeDiagram", [](const Value& l, const Args& a,
                           const ChangeContext& c) { return remove_diagram(l, a.text("id"), c); }},
      {"renameDiagram",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return rename_diagram(l, a.text("projectId"), a.text("id"), a.text("name"), c);
       }},
      {"touchDiagram",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return touch_diagram(l, a.text("projectId"), a.text("id"), c);
       }},
      {"addStoredDiagramFile",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return add_stored_diagram_file(l, a.text("projectId"), a.records("added"),
                                        a.optional_text("replacedId"), c);
       }},
      {"addFiles",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return add_files(l, a.text("projectId"), a.records("files"));
       }},
      {"removeFile",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         return remove_file(l, a.text("projectId"), a.text("target"), c);
       }},
      {"renameFile",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return rename_file(l, a.text("projectId"), a.text("oldTarget"), a.text("newTarget"),
                            a.text("label"));
       }},
      {"linkFolder",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return link_folder(l, a.text("projectId"), a.text("path"));
       }},
      {"unlinkFolder",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return unlink_folder(l, a.text("projectId"), a.text("path"));
       }},
      {"locateFolder",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return locate_folder(l, a.text("projectId"), a.text("path"), a.text("newPath"));
       }},
      {"addGroup",
       [](const Value& l, const Args& a, const ChangeContext&) {
         // A missing or null parent gives "", which add_group treats as the top level.
         return add_group(l, a.text("projectId"), a.group_kind("kind"), a.optional_text("parent"));
       }},
      {"moveGroup",
       [](const Value& l, const Args& a, const ChangeContext&) {
         // A missing or null parent moves the folder to the top level.
         return move_group(l, a.text("projectId"), a.group_kind("kind"), a.text("path"),
                           a.optional_text("parent"));
       }},
      {"renameGroup",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return rename_group(l, a.text("projectId"), a.group_kind("kind"), a.text("path"),
                             a.text("name"));
       }},
      {"deleteGroup",
       [](const Value& l, const Args& a, const ChangeContext&) {
         return delete_group(l, a.text("projectId"), a.group_kind("kind"), a.text("path"));
       }},
      {"moveToGroup",
       [](const Value& l, const Args& a, const ChangeContext&) {
         // A missing or null group moves the item to the top level.
         return move_to_group(l, a.text("projectId"), a.group_kind("kind"), a.text("id"),
                              a.optional_text("group"));
       }},
      {"addImportedItem",
       [](const Value& l, const Args& a, const ChangeContext& c) {
         const std::string& kind = a.text("kind");
         // This set of kinds also includes "project", so it is checked here instead of through
         // item_kind.
         if (kind != "project" && kind != "checklist" && kind != "doc") {
           a.fail("kind", "must be \"project\", \"checklist\" or \"doc\"");
         }
         return add_imported_item(l, kind, a.object("item"), c);
       }},
      {"edit", [](const Value& l, const Args& a,
                  const ChangeContext& c) { return edit_library(l, a.object("edit"), c); }},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& operation_names() {
  // The names are copied once, in table order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, op] : operation_table()) out.push_back(name);
    return out;
  }();
  return names;
}

const std::vector<std::string>& edit_types() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, op] : edit_table()) out.push_back(name);
    return out;
  }();
  return names;
}

std::expected<Value, std::string> apply_operation(const Value& library, const Value& message,
                                                  const ChangeContext& ctx) {
  // A message that is not an object gets an error text before any table lookup.
  if (!message.is_object()) return std::unexpected("an operation must be an object with an \"op\"");
  const Value& op = message["op"];
  if (!op.is_string()) return std::unexpected("an operation needs a text \"op\"");
  // The first entry whose name matches applies; when none matches, the loop ends with the
  // unknown-operation error.
  for (const auto& [name, apply] : operation_table()) {
    if (name != op.as_string()) continue;
    try {
      // The Args take the table's name, which lives as long as the static table.
      return apply(library, Args(message, name), ctx);
    } catch (const BadArgument& e) {
      return std::unexpected(e.what());
    }
  }
  return std::unexpected("unknown operation \"" + op.as_string() + "\"");
}

std::expected<Value, std::string> apply_edit(const Value& project, const Value& edit,
                                             const ChangeContext& ctx) {
  if (!edit.is_object()) return std::unexpected("an edit must be an object with a \"type\"");
  const Value& type = edit["type"];
  if (!type.is_string()) return std::unexpected("an edit needs a text \"type\"");
  Edit apply = find_edit(type.as_string());
  if (!apply) return std::unexpected("unknown edit \"" + type.as_string() + "\"");
  try {
    Args a(edit, type.as_string());
    // An edit for another project returns this project unchanged, not an error; since only
    // projectId is read before the comparison, the other fields of such an edit are never checked.
    if (a.text("projectId") != project["id"].as_string()) return project;
    return apply(project, a, ctx);
  } catch (const BadArgument& e) {
    return std::unexpected(e.what());
  }
}

std::expected<Value, std::string> apply_edit_to_library(const Value& library, const Value& edit,
                                                        const ChangeContext& ctx) {
  if (!edit.is_object()) return std::unexpected("an edit must be an object with a \"type\"");
  try {
    // Unlike apply_edit, the project is looked up by its id in the library, and an id that names
    // no project leaves the library unchanged.
    return edit_library(library, edit, ctx);
  } catch (const BadArgument& e) {
    return std::unexpected(e.what());
  }
}

}  // namespace vandrel::library
