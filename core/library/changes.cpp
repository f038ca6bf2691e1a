/*
 * Pure functions over the library's JSON value, each returning a changed copy and leaving its
 * input untouched. The library holds "projects", "activeProjectId", "active" (a kind/id reference
 * to the open item) and its own "archive". Edits within one project live in project_changes and
 * take a project; the library-level functions route them through change_project, which finds the
 * project by id, swaps in the result and may set "active" in the same step. Deletions prepend
 * {kind, deletedAt, item} entries: a project goes to the library's archive, while an item goes to
 * its project's archive. restore, purge and recently_deleted_rows read both archives. New ids come
 * from ChangeContext::id and timestamps from ctx.now.
 */
#include "core/library/changes.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "core/library/names.hpp"
#include "core/library/normalize.hpp"
#include "core/library/pictures.hpp"
#include "core/library/project_files.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::library {
namespace {

using json::Value;

// Moves the builder's contents out, so the builder must not be used again.
Value built(json::ObjectBuilder& b) { return std::move(b).build(); }

Value empty_list() { return Value::array({}); }

// Only some edits stamp: rename, update_checklist/update_doc, the diagram changes and imported
// items. rename_project, add_files and rename_file do not.
Value stamped(const Value& item, const ChangeContext& ctx) {
  return item.with("updatedAt", ctx.now);
}

// Index of the element of `list` whose `id` is `id`.
std::optional<std::size_t> index_of(const Value& list, std::string_view id) {
  // Linear search, and the first match wins when ids repeat. Elements without a string "id" are
  // skipped, not matched.
  auto items = list.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value* v = items[i].find("id");
    if (v && v->is_string() && v->as_string() == id) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> project_index(const Value& library, std::string_view id) {
  return index_of(library["projects"], id);
}

// The one step through which every change to one project goes: replace the project
// with that id by the result of `change`, and set `active` when one is given.
template <typename Change>
Value change_project(const Value& library, std::string_view project_id, Change change,
                     const std::optional<Value>& active = std::nullopt) {
  // An unknown project id returns the library as it was and ignores `active` too.
  auto i = project_index(library, project_id);
  if (!i) return library;
  const Value& projects = library["projects"];
  Value changed = change(projects[*i]);
  Value out = library;
  // The project list is rebuilt only when the change returned a different node. A change that
  // hands back its argument keeps "projects" as it was, while `active` is still applied.
  if (!changed.same(projects[*i])) out = out.with("projects", projects.with_item(*i, changed));
  if (active) out = out.with("active", *active);
  return out;
}

// The id of the project that active_project picks, so it is the first project's id when
// "activeProjectId" names none.
const std::string& active_project_id(const Value& library) {
  return active_project(library)["id"].as_string();
}

Value archive_entry(std::string_view kind, std::string_view deleted_at, const Value& item) {
  return built(
      json::ObjectBuilder(3).add("kind", kind).add("deletedAt", deleted_at).add("item", item));
}

// The new entry goes first, so archives keep their newest entries at the front.
Value prepended(const Value& list, const Value& v) {
  std::vector<Value> items;
  items.reserve(list.size() + 1);
  items.push_back(v);
  for (const Value& x : list.items()) items.push_back(x);
  return Value::array(std::move(items));
}

// The list without every element for which `drop` holds; the same node when none does.
template <typename Pred>
Value without_where(const Value& list, Pred drop) {
  std::vector<Value> kept;
  bool dropped = false;
  for (const Value& x : list.items()) {
    if (drop(x)) {
      dropped = true;
    } else {
      kept.push_back(x);
    }
  }
  // Returning `list` itself when nothing matched avoids building a copy.
  return dropped ? Value::array(std::move(kept)) : list;
}

Value without_entries_of(const Value& archive, std::string_view item_id) {
  // Matches on the item's id only, not its kind, so every entry whose item has that id goes,
  // whatever its kind.
  return without_where(archive, [&](const Value& e) {
    const Value& id = e["item"]["id"];
    return id.is_string() && id.as_string() == item_id;
  });
}

// The item a newly shown project opens with: its first checklist, else its first doc.
Value first_item(const Value& project) {
  // A null result means no item is open, as for a project made by empty_project.
  if (project["checklists"].size() > 0)
    return item_ref("checklist", project["checklists"][0]["id"].as_string());
  if (project["docs"].size() > 0) return item_ref("doc", project["docs"][0]["id"].as_string());
  return Value(nullptr);
}

Value empty_project(std::string id, std::string_view name) {
  return built(json::ObjectBuilder(8)
                   .add("id", std::move(id))
                   .add("name", name)
                   .add("checklists", empty_list())
                   .add("docs", empty_list())
                   .add("files", empty_list())
                   .add("diagrams", empty_list())
                   .add("runs", empty_list())
                   .add("archive", empty_list()));
}

// Requires an object and an exact kind, plus a string id equal to `id`.
bool is_ref_to(const Value& ref, std::string_view kind, std::string_view id) {
  return ref.is_object() && ref["kind"].as_string() == kind && ref["id"].is_string() &&
         ref["id"].as_string() == id;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // Each byte is lowered on its own, and casting to unsigned char keeps bytes above 127 valid
  // input for std::tolower.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// A context's own generator takes precedence, and seams::fresh_id is used only when none is set.
std::string ChangeContext::id() const { return new_id ? new_id() : seams::fresh_id(); }

int days_left_at(std::string_view deleted_at, std::string_view now) {
  // When `now` cannot be parsed, the full kRetentionDays is reported rather than a failure.
  auto at = parse_time(now);
  if (!at) return kRetentionDays;
  return static_cast<int>(days_left(deleted_at, *at));
}

// ---- Lookups ------------------------------------------------------------------------------

const Value& active_project(const Value& library) {
  // A missing, non-string or unknown "activeProjectId" falls back to the first project.
  const Value& projects = library["projects"];
  const Value& id = library["activeProjectId"];
  if (id.is_string()) {
    if (auto i = index_of(projects, id.as_string())) return projects[*i];
  }
  return projects[0];
}

// The pointer refers into `library` and is only valid while that value lives.
const Value* find_project(const Value& library, std::string_view id) {
  auto i = project_index(library, id);
  return i ? &library["projects"][*i] : nullptr;
}

const Value* find_item(const Value& project, std::string_view list, std::string_view id) {
  const Value& items = project[list];
  auto i = index_of(items, id);
  return i ? &items[*i] : nullptr;
}

// An unknown kind gives an empty view, which restore takes as not restorable.
std::string_view list_of_kind(std::string_view kind) {
  if (kind == "checklist") return "checklists";
  if (kind == "doc") return "docs";
  if (kind == "file") return "files";
  if (kind == "diagram") return "diagrams";
  if (kind == "run") return "runs";
  return {};
}

Value item_ref(std::string_view kind, std::string_view id) {
  return built(json::ObjectBuilder(2).add("kind", kind).add("id", id));
}

// ---- Projects -------------------------------------------------------------------------------

Value select(const Value& library, const Value& item) {
  // A non-object item clears the selection to null instead of storing it.
  return library.with("active", item.is_object() ? item : Value(nullptr));
}

// An unknown id leaves the library as it was. Otherwise the project's first checklist, else its
// first doc, is opened.
Value select_project(const Value& library, std::string_view project_id) {
  const Value* project = find_project(library, project_id);
  if (!project) return library;
  return library.with("activeProjectId", project_id).with("active", first_item(*project));
}

Value add_project(const Value& library, const ChangeContext& ctx) {
  // The new project is appended and made active with nothing open, since it has no items.
  Value project = empty_project(ctx.id(), "New project");
  return library.with("projects", library["projects"].pushed(project))
      .with("activeProjectId", project["id"])
      .with("active", Value(nullptr));
}

Value rename_project(const Value& library, std::string_view project_id, std::string_view name) {
  // The project's name changes without an "updatedAt" stamp.
  return change_project(library, project_id, [&](const Value& p) { return p.with("name", name); });
}

// Only checklists, docs and files are counted, not diagrams or runs. With 2 checklists, 1 doc and
// no files the text reads "holds 3 items", and with exactly 1 it reads "1 item". A project holding
// none gets no Confirmation, so it is deleted without asking.
std::optional<DeleteProjectQuestion> delete_project_question(const Value& library,
                                                             std::string_view project_id) {
  const Value* project = find_project(library, project_id);
  if (!project) return std::nullopt;
  DeleteProjectQuestion q;
  q.name = (*project)["name"].as_string();
  q.items = static_cast<int>((*project)["checklists"].size() + (*project)["docs"].size() +
                             (*project)["files"].size());
  if (q.items > 0) {
    q.confirm = Confirmation{"Delete project",
                             "\u201c" + q.name + "\u201d holds " + std::to_string(q.items) +
                                 " item" + (q.items == 1 ? "" : "s") +
                                 ". Delete the project and everything in it?\n\nIt waits in "
                                 "Recently deleted for " +
                                 std::to_string(kRetentionDays) + " days.",
                             "warning", "Delete", "Cancel"};
  }
  return q;
}

Value delete_project(const Value& library, std::string_view project_id, const ChangeContext& ctx) {
  auto i = project_index(library, project_id);
  if (!i) return library;
  const Value& projects = library["projects"];
  const Value project = projects[*i];
  // Read before removal because active_project_id looks the project up in `library`.
  const bool was_active = active_project_id(library) == project_id;
  Value remaining = projects.without_item(*i);
  // Deleting the last project leaves one empty "My library" project, so "projects" is never left
  // empty.
  if (remaining.size() == 0) remaining = remaining.pushed(empty_project(ctx.id(), "My library"));
  Value out = library.with("projects", remaining)
                  .with("archive",
                        prepended(library["archive"], archive_entry("project", ctx.now, project)));
  // Only when the deleted project was active does the first remaining project become active, with
  // nothing open.
  if (was_active)
    out = out.with("activeProjectId", remaining[0]["id"]).with("active", Value(nullptr));
  return out;
}

// ---- Checklists and docs ---------------------------------------------------------------

Value add_checklist(const Value& library, const ChangeContext& ctx) {
  const Value& project = active_project(library);
  if (!project.is_object()) return library;
  Value section = built(json::ObjectBuilder(4)
                            .add("id", ctx.id())
                            .add("name", "")
                            .add("collapsed", false)
                            .add("tasks", empty_list()));
  Value checklist = built(json::ObjectBuilder(6)
                              .add("id", ctx.id())
                              .add("name", "New checklist")
                              .add("description", "")
                              .add("resources", empty_list())
                              .add("sections", Value::array({section}))
                              .add("updatedAt", ctx.now));
  // The new checklist is appended to the active project and opened through change_project's
  // `active` argument.
  return change_project(
      library, project["id"].as_string(),
      [&](const Value& p) { return p.with("checklists", p["checklists"].pushed(checklist)); },
      item_ref("checklist", checklist["id"].as_string()));
}

// The new doc has an empty body, is appended to the active project and is opened.
Value add_doc(const Value& library, const ChangeContext& ctx) {
  const Value& project = active_project(library);
  if (!project.is_object()) return library;
  Value doc = built(json::ObjectBuilder(5)
                        .add("id", ctx.id())
                        .add("name", "New doc")
                        .add("body", "")
                        .add("resources", empty_list())
                        .add("updatedAt", ctx.now));
  return change_project(
      library, project["id"].as_string(),
      [&](const Value& p) { return p.with("docs", p["docs"].pushed(doc)); },
      item_ref("doc", doc["id"].as_string()));
}

// Only checklists and docs of the active project can be renamed, and the renamed item is stamped.
// An unknown id returns the project as it was, so change_project keeps the library unchanged.
Value rename(const Value& library, std::string_view kind, std::string_view id,
             std::string_view name, const ChangeContext& ctx) {
  std::string_view list = kind == "checklist" ? "checklists" : kind == "doc" ? "docs" : "";
  if (list.empty()) return library;
  const Value& project = active_project(library);
  return change_project(library, project["id"].as_string(), [&](const Value& p) {
    auto i = index_of(p[list], id);
    if (!i) return p;
    return p.with(list, p[list].with_item(*i, stamped(p[list][*i].with("name", name), ctx)));
  });
}

// The item moves into the active project's archive. When it was the open item, the first remaining
// item of the same kind opens. For example, removing the open checklist while others remain opens
// the first checklist, not a doc. If none of that kind is left, the project's first item opens, or
// nothing.
Value remove(const Value& library, std::string_view kind, std::string_view id,
             const ChangeContext& ctx) {
  std::string_view list = kind == "checklist" ? "checklists" : kind == "doc" ? "docs" : "";
  if (list.empty()) return library;
  const Value& project = active_project(library);
  if (!project.is_object()) return library;
  auto i = index_of(project[list], id);
  if (!i) return library;
  const Value item = project[list][*i];
  Value changed = project.with(list, project[list].without_item(*i));
  changed =
      changed.with("archive", prepended(project["archive"], archive_entry(kind, ctx.now, item)));

  std::optional<Value> active;
  if (is_ref_to(library["active"], kind, id)) {
    const Value& same_kind = changed[list];
    if (same_kind.size() > 0) {
      active = item_ref(kind, same_kind[0]["id"].as_string());
    } else {
      active = first_item(changed);
    }
  }
  // `changed` was built from the same active project found by id, so the lambda ignores its
  // argument and returns it.
  return change_project(
      library, project["id"].as_string(), [&](const Value&) { return changed; }, active);
}

namespace project_changes {

// The stored checklist is replaced wholesale by the given one, stamped. A checklist whose id is
// not found, or is not a string, leaves the project unchanged.
Value update_checklist(const Value& project, const Value& checklist, const ChangeContext& ctx) {
  auto i = index_of(project["checklists"], checklist["id"].as_string());
  if (!i || !checklist["id"].is_string()) return project;
  return project.with("checklists", project["checklists"].with_item(*i, stamped(checklist, ctx)));
}

Value update_doc(const Value& project, const Value& doc, const ChangeContext& ctx) {
  auto i = index_of(project["docs"], doc["id"].as_string());
  if (!i || !doc["id"].is_string()) return project;
  return project.with("docs", project["docs"].with_item(*i, stamped(doc, ctx)));
}

// `length` is the body's UTF-16 length as seen where the change was made. If it differs from the
// stored body's, the splice is refused, because its offsets would land in other text. For example,
// a held body "héllo" is 5 units, so a change made against 6 fails with "5 characters here, 6
// where the change was made". A missing doc is a success that changes nothing.
std::expected<Value, std::string> edit_doc_text(const Value& project, std::string_view doc_id,
                                                const TextSplice& change, std::size_t length,
                                                const ChangeContext& ctx) {
  auto i = index_of(project["docs"], doc_id);
  if (!i) return project;
  const Value& doc = project["docs"][*i];
  // A doc without a string body is edited as if its body were empty.
  const std::string& body = doc["body"].is_string() ? doc["body"].as_string() : std::string();
  const std::size_t held = utf16_length(body);
  if (held != length) {
    return std::unexpected("the doc's text changed meanwhile (" + std::to_string(held) +
                           " characters here, " + std::to_string(length) +
                           " where the change was made)");
  }
  auto text = apply_splice(body, change);
  if (!text) return std::unexpected(text.error());
  return update_doc(project, doc.with("body", Value(std::move(*text))), ctx);
}

// Without a current run for the checklist, a new run is started at ctx.now with a fresh id,
// carrying the given ticks. Otherwise the current run gets the new ticks in place.
Value toggle_tasks(const Value& project, std::string_view checklist_id,
                   std::span<const std::string> step_ids, bool done, const ChangeContext& ctx) {
  const Value& runs = project["runs"];
  std::optional<Run> current = current_run(Project{project}, checklist_id);
  if (!current) {
    Run run = set_ticks(Run{new_run(checklist_id, ctx.now).v.with("id", ctx.id())}, step_ids, done);
    return project.with("runs", runs.pushed(run.v));
  }
  Run run = set_ticks(*current, step_ids, done);
  // The current run is found again by node identity (same), not by id. If no stored run is that
  // node, the project is returned unchanged.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].same(current->v)) return project.with("runs", runs.with_item(i, run.v));
  }
  return project;
}

// Files are deduplicated by target, against those already held and within the batch, and the first
// one kept wins. For example, with a.pdf held, adding [a.pdf, b.pdf, b.pdf] appends one b.pdf.
// Non-object entries are skipped.
Value add_files(const Value& project, const Value& files) {
  std::unordered_set<std::string> targets;
  for (const Value& f : project["files"].items()) targets.insert(f["target"].as_string());
  Value list = project["files"];
  for (const Value& f : files.items()) {
    if (!f.is_object()) continue;
    if (!targets.insert(f["target"].as_string()).second) continue;
    list = list.pushed(f);
  }
  return project.with("files", list);
}

// The replaced file goes to the project's archive before the added files are appended at the end.
// An empty or unknown replaced_id archives nothing.
Value add_stored_diagram_file(const Value& project, const Value& added,
                              std::string_view replaced_id, const ChangeContext& ctx) {
  Value files = project["files"];
  Value archive = project["archive"];
  if (!replaced_id.empty()) {
    if (auto i = index_of(files, replaced_id)) {
      archive = prepended(archive, archive_entry("file", ctx.now, files[*i]));
      files = files.without_item(*i);
    }
  }
  for (const Value& f : added.items()) {
    if (f.is_object()) files = files.pushed(f);
  }
  return project.with("files", files).with("archive", archive);
}

// Listing an already listed id, or unlisting one that is not listed, returns the project as it
// was. Unlisting drops the entry without archiving it. An empty name takes kDefaultDiagramName.
Value set_diagram_listed(const Value& project, std::string_view id, bool listed,
                         std::string_view name, const ChangeContext& ctx) {
  const Value& diagrams = project["diagrams"];
  auto i = index_of(diagrams, id);
  if (listed) {
    if (i) return project;
    Value entry =
        built(json::ObjectBuilder(3)
                  .add("id", id)
                  .add("name", name.empty() ? std::string_view(kDefaultDiagramName) : name)
                  .add("updatedAt", ctx.now));
    return project.with("diagrams", diagrams.pushed(entry));
  }
  if (!i) return project;
  return project.with("diagrams", diagrams.without_item(*i));
}

// The listed entry, if any, is renamed and stamped. Then each placement of the drawing's picture
// is renamed in checklist descriptions, step details and doc bodies, even when the drawing is not
// listed.
Value rename_diagram(const Value& project, std::string_view id, std::string_view name,
                     const ChangeContext& ctx) {
  Value out = project;
  const Value& diagrams = project["diagrams"];
  if (auto i = index_of(diagrams, id)) {
    out =
        out.with("diagrams", diagrams.with_item(*i, stamped(diagrams[*i].with("name", name), ctx)));
  }
  // Every placement of the drawing names its light rendering; other items' texts
  // change but are not stamped.
  const std::string target = "images/" + std::string(id) + ".svg";
  // The holder is returned as it was when the field is not a string or rename_picture left the
  // text unchanged, so put sees no change.
  auto text = [&](const Value& holder, std::string_view key) {
    const Value& v = holder[key];
    if (!v.is_string()) return holder;
    std::string renamed = rename_picture(v.as_string(), target, name);
    return renamed == v.as_string() ? holder : holder.with(key, std::move(renamed));
  };
  // Only what changed is rebuilt; untouched items stay the same nodes.
  auto put = [](Value& list, std::size_t i, const Value& v) {
    // Builds a new list only when the element really changed.
    if (!v.same(list[i])) list = list.with_item(i, v);
  };
  Value checklists = out["checklists"];
  for (std::size_t c = 0; c < checklists.size(); ++c) {
    Value checklist = text(checklists[c], "description");
    Value sections = checklist["sections"];
    for (std::size_t s = 0; s < sections.size(); ++s) {
      Value tasks = sections[s]["tasks"];
      for (std::size_t t = 0; t < tasks.size(); ++t) put(tasks, t, text(tasks[t], "details"));
      // A section is rebuilt only when one of its steps changed, and a checklist only when one of
      // its sections did.
      if (!tasks.same(sections[s]["tasks"])) put(sections, s, sections[s].with("tasks", tasks));
    }
    if (!sections.same(checklist["sections"])) checklist = checklist.with("sections", sections);
    put(checklists, c, checklist);
  }
  Value docs = out["docs"];
  for (std::size_t d = 0; d < docs.size(); ++d) put(docs, d, text(docs[d], "body"));
  // Only the lists that changed are replaced, so a rename that touches no text leaves "checklists"
  // and "docs" as the same nodes.
  if (!checklists.same(out["checklists"])) out = out.with("checklists", checklists);
  if (!docs.same(out["docs"])) out = out.with("docs", docs);
  return out;
}

// Only refreshes the listed drawing's "updatedAt". An unlisted id changes nothing.
Value touch_diagram(const Value& project, std::string_view id, const ChangeContext& ctx) {
  const Value& diagrams = project["diagrams"];
  auto i = index_of(diagrams, id);
  if (!i) return project;
  return project.with("diagrams", diagrams.with_item(*i, stamped(diagrams[*i], ctx)));
}

}  // namespace project_changes

// Library-level forms of the project_changes edits, each going through change_project so an
// unknown project id is a no-op.
Value update_checklist(const Value& library, std::string_view project_id, const Value& checklist,
                       const ChangeContext& ctx) {
  return change_project(library, project_id, [&](const Value& p) {
    return project_changes::update_checklist(p, checklist, ctx);
  });
}

Value update_doc(const Value& library, std::string_view project_id, const Value& doc,
                 const ChangeContext& ctx) {
  return change_project(library, project_id,
                        [&](const Value& p) { return project_changes::update_doc(p, doc, ctx); });
}

Value toggle_tasks(const Value& library, std::string_view project_id, std::string_view checklist_id,
                   std::span<const std::string> step_ids, bool done, const ChangeContext& ctx) {
  return change_project(library, project_id, [&](const Value& p) {
    return project_changes::toggle_tasks(p, checklist_id, step_ids, done, ctx);
  });
}

// ---- Recently deleted ----------------------------------------------------------------------

Value restore(const Value& library, const Value& entry) {
  // The item must be an object with a string id, or nothing is restored.
  const Value& item = entry["item"];
  const Value& id = item["id"];
  const std::string& kind = entry["kind"].as_string();
  if (!item.is_object() || !id.is_string()) return library;
  if (kind == "project") {
    // Restoring an entry twice must not give two live projects one id: they would
    // share one store entry.
    if (find_project(library, id.as_string())) return library;
    // The project is appended and made active with nothing open. Every library archive entry whose
    // item has its id is dropped.
    return library.with("projects", library["projects"].pushed(item))
        .with("archive", without_entries_of(library["archive"], id.as_string()))
        .with("activeProjectId", id)
        .with("active", Value(nullptr));
  }
  // Diagram entries and unknown kinds cannot be restored here.
  std::string_view list = list_of_kind(kind);
  if (list.empty() || list == "diagrams") return library;
  // Items are restored into the active project, whichever project they were deleted from. An item
  // whose id is already live there is left alone.
  const Value& project = active_project(library);
  return change_project(library, project["id"].as_string(), [&](const Value& p) {
    if (find_item(p, list, id.as_string())) return p;
    return p.with(list, p[list].pushed(item))
        .with("archive", without_entries_of(p["archive"], id.as_string()));
  });
}

// Project entries are purged from the library's archive, and every other entry from the active
// project's archive, matching on item id alone.
Value purge(const Value& library, const Value& entry) {
  const Value& id = entry["item"]["id"];
  if (!id.is_string()) return library;
  if (entry["kind"].as_string() == "project") {
    return library.with("archive", without_entries_of(library["archive"], id.as_string()));
  }
  return change_project(library, active_project_id(library), [&](const Value& p) {
    return p.with("archive", without_entries_of(p["archive"], id.as_string()));
  });
}

// The library's archive and the active project's archive are merged and ordered newest first by
// comparing "deletedAt" as text. That order matches time order only while all timestamps share one
// fixed format. stable_sort keeps library entries ahead of project entries on equal times.
std::vector<DeletedRow> recently_deleted_rows(const Value& library, std::string_view now) {
  std::vector<Value> entries;
  for (const Value& e : library["archive"].items()) entries.push_back(e);
  for (const Value& e : active_project(library)["archive"].items()) entries.push_back(e);
  std::stable_sort(entries.begin(), entries.end(), [](const Value& a, const Value& b) {
    return a["deletedAt"].as_string() > b["deletedAt"].as_string();
  });
  std::vector<DeletedRow> rows;
  for (const Value& e : entries) {
    DeletedRow row;
    const std::string& kind = e["kind"].as_string();
    // Unknown kinds are shown under their raw kind string.
    row.kind = kind == "project"     ? "Project"
               : kind == "checklist" ? "Checklist"
               : kind == "doc"       ? "Doc"
               : kind == "file"      ? "File"
               : kind == "run"       ? "Run"
                                     : kind;
    const Value& item = e["item"];
    row.name = kind == "file" ? item["label"].as_string() : item["name"].as_string();
    // A run is named by its checklist and the day it started.
    if (kind == "run") {
      // The run is named by its checklist's current name, or "Checklist" once that checklist is
      // gone, plus the first 10 characters of "startedAt". For example: "Setup, run of
      // 2025-03-01".
      const Value* list =
          find_item(active_project(library), "checklists", item["checklistId"].as_string());
      row.name = (list ? (*list)["name"].as_string() : std::string("Checklist")) + ", run of " +
                 item["startedAt"].as_string().substr(0, 10);
    }
    if (row.name.empty()) row.name = "Untitled";
    int d = days_left_at(e["deletedAt"].as_string(), now);
    // The label counts one day fewer than days_left_at: d = 5 reads "4 days left", d = 2 reads "1
    // day left", and 1 or less reads "Goes today".
    row.time_left = d <= 1   ? "Goes today"
                    : d == 2 ? "1 day left"
                             : std::to_string(d - 1) + " days left";
    row.entry = e;
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---- Drawings ---------------------------------------------------------------------------

Value set_diagram_listed(const Value& library, std::string_view project_id, std::string_view id,
                         bool listed, std::string_view name, const ChangeContext& ctx) {
  return change_project(library, project_id, [&](const Value& p) {
    return project_changes::set_diagram_listed(p, id, listed, name, ctx);
  });
}

std::string diagram_name_of(const Value& project, std::string_view id) {
  // The listed name comes first, then the name carried by the drawing's first use, then an empty
  // string.
  if (const Value* listed = find_item(project, "diagrams", id))
    return (*listed)["name"].as_string();
  auto uses = uses_of_drawing(project, id);
  return uses.empty() ? std::string() : uses.front().name;
}

Confirmation remove_diagram_question(const Value& project, std::string_view id) {
  std::string name = diagram_name_of(project, id);
  if (name.empty()) name = "this diagram";
  // The text depends on how many uses remain: none warns that the drawing cannot be opened again,
  // one names its place, and more give the count.
  auto uses = uses_of_drawing(project, id);
  std::string after;
  if (uses.empty()) {
    after = "It isn\u2019t on any page, so you won\u2019t be able to open it again.";
  } else if (uses.size() == 1) {
    after = "It stays on " + uses.front().place + ".";
  } else {
    after = "It stays on the " + std::to_string(uses.size()) + " pages that show it.";
  }
  return Confirmation{"Remove diagram",
                      "Remove \u201c" + name + "\u201d from Diagrams?\n\n" + after, "warning",
                      "Remove", "Cancel"};
}

// Unlists the drawing in the active project only; placements on pages stay.
Value remove_diagram(const Value& library, std::string_view id, const ChangeContext& ctx) {
  return set_diagram_listed(library, active_project_id(library), id, false, "", ctx);
}

Value rename_diagram(const Value& library, std::string_view project_id, std::string_view id,
                     std::string_view name, const ChangeContext& ctx) {
  return change_project(library, project_id, [&](const Value& p) {
    return project_changes::rename_diagram(p, id, name, ctx);
  });
}

Value touch_diagram(const Value& library, std::string_view project_id, std::string_view id,
                    const ChangeContext& ctx) {
  return change_project(library, project_id,
                        [&](const Value& p) { return project_changes::touch_diagram(p, id, ctx); });
}

std::optional<DiagramFileClash> diagram_file_clash(const Value& project,
                                                   std::string_view file_name) {
  // Labels are compared case-folded, and only entries of kind "file" can clash. The first match is
  // the one offered for replacement.
  const std::string wanted = fold_case(file_name);
  const Value* found = nullptr;
  for (const Value& f : project["files"].items()) {
    if (f["kind"].as_string() == "file" && fold_case(f["label"].as_string()) == wanted) {
      found = &f;
      break;
    }
  }
  if (!found) return std::nullopt;
  DiagramFileClash clash;
  clash.existing = *found;
  std::vector<std::string> taken;
  for (const Value& f : project["files"].items()) {
    if (f["kind"].as_string() == "file") taken.push_back(f["label"].as_string());
  }
  // keep_both is made unique against all file labels as they are written.
  clash.keep_both = unique_name(file_name, taken);
  clash.question = Confirmation{"A file with that name",
                                "Files already has \u201c" + (*found)["label"].as_string() +
                                    "\u201d. Replace it with this one, or keep both?",
                                "warning", "Replace", "Cancel"};
  return clash;
}

Value add_stored_diagram_file(const Value& library, std::string_view project_id, const Value& added,
                              std::string_view replaced_id, const ChangeContext& ctx) {
  return change_project(library, project_id, [&](const Value& p) {
    return project_changes::add_stored_diagram_file(p, added, replaced_id, ctx);
  });
}

// ---- Files and imports ---------------------------------------------------------------------

Value add_files(const Value& library, std::string_view project_id, const Value& files) {
  return change_project(library, project_id,
                        [&](const Value& p) { return project_changes::add_files(p, files); });
}

Value remove_file(const Value& library, std::string_view project_id, std::string_view target,
                  const ChangeContext& ctx) {
  return change_project(library, project_id, [&](const Value& p) {
    // remove_file_everywhere's project is returned even when no file entry was removed. Only a
    // removed entry is archived.
    RemovedFile r = remove_file_everywhere(p, target);
    if (!r.removed) return r.project;
    return r.project.with(
        "archive", prepended(r.project["archive"], archive_entry("file", ctx.now, *r.removed)));
  });
}

Value rename_file(const Value& library, std::string_view project_id, std::string_view old_target,
                  std::string_view new_target, std::string_view label) {
  return change_project(library, project_id, [&](const Value& p) {
    // Targets and links are rewritten with neither an archive entry nor a stamp.
    return rename_file_everywhere(p, old_target, new_target, label);
  });
}

namespace {

// The project's folders as a list without duplicates (first kept); absent when empty.
Value with_folders(const Value& project, std::vector<std::string> paths) {
  // Empty paths are dropped, and a repeated path keeps its first place. For example, ["/a", "/a",
  // "/b"] becomes ["/a", "/b"].
  std::vector<Value> kept;
  std::unordered_set<std::string> seen;
  for (std::string& p : paths) {
    if (p.empty() || !seen.insert(p).second) continue;
    kept.emplace_back(std::move(p));
  }
  // With no paths left, the "folders" key is removed rather than kept as an empty list.
  if (kept.empty()) return project.without("folders");
  Value list = Value::array(std::move(kept));
  // Deep equality with the stored list keeps the project node unchanged when the folders end up
  // the same.
  if (const Value* old = project.find("folders"); old && *old == list) return project;
  return project.with("folders", list);
}

std::vector<std::string> folders_of(const Value& project) {
  std::vector<std::string> out;
  // Non-string entries are skipped.
  for (const Value& v : project["folders"].items()) {
    if (v.is_string()) out.push_back(v.as_string());
  }
  return out;
}

}  // namespace

Value link_folder(const Value& library, std::string_view project_id, std::string_view path) {
  return change_project(library, project_id, [&](const Value& p) {
    auto paths = folders_of(p);
    // The path is appended, so a path already linked keeps its earlier place after deduplication.
    paths.emplace_back(path);
    return with_folders(p, std::move(paths));
  });
}

Value unlink_folder(const Value& library, std::string_view project_id, std::string_view path) {
  return change_project(library, project_id, [&](const Value& p) {
    auto paths = folders_of(p);
    // Removes every entry equal to the path.
    std::erase(paths, std::string(path));
    return with_folders(p, std::move(paths));
  });
}

Value locate_folder(const Value& library, std::string_view project_id, std::string_view old_path,
                    std::string_view new_path) {
  return change_project(library, project_id, [&](const Value& p) {
    auto paths = folders_of(p);
    for (std::string& x : paths) {
      // Every equal entry is replaced. If new_path was already linked, deduplication keeps
      // whichever came first.
      if (x == old_path) x = std::string(new_path);
    }
    return with_folders(p, std::move(paths));
  });
}

// Names are compared trimmed and case-folded, and a free name is returned exactly as given.
// Otherwise a trailing " (copy N)" is dropped and " (copy 1)", " (copy 2)" and so on are tried.
// For example, with "Plan" and "Plan (copy 1)" taken, "plan (Copy 1)" strips to "plan" and returns
// "plan (copy 2)". The loop ends because `used` is finite.
std::string free_import_name(std::string_view name, std::span<const std::string> taken) {
  auto key = [](std::string_view s) { return fold_case(trim_space(s)); };
  std::unordered_set<std::string> used;
  for (const std::string& t : taken) used.insert(key(t));
  if (!used.contains(key(name))) return std::string(name);
  // Drop a trailing " (copy {n})" in any letter case.
  std::string base(name);
  std::string low = lower(base);
  if (!low.empty() && low.back() == ')') {
    std::size_t open = low.rfind(" (copy ");
    if (open != std::string::npos) {
      // The digits lie after the 7 characters of " (copy " and before the final ")", hence open +
      // 7 and size - open - 8.
      std::string_view digits(low.data() + open + 7, low.size() - open - 8);
      if (!digits.empty() &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        base.resize(open);
      }
    }
  }
  std::string trimmed(trim_space(base));
  for (int n = 1;; ++n) {
    std::string candidate = trimmed + " (copy " + std::to_string(n) + ")";
    if (!used.contains(key(candidate))) return candidate;
  }
}

// A project is appended and made active with its first item open. A checklist or doc joins the
// active project, stamped, and is opened. Any other kind leaves the library unchanged.
Value add_imported_item(const Value& library, std::string_view kind, const Value& stored,
                        const ChangeContext& ctx) {
  if (!stored.is_object()) return library;
  // What comes in from a file is read as a stored record would be, so the interface
  // never receives a step without a text title or a resource that is null.
  Value item = kind == "project"     ? normalize_project(stored, ctx.now).v
               : kind == "checklist" ? normalize_checklist(stored).v
               : kind == "doc"       ? normalize_doc(stored).v
                                     : stored;
  if (kind == "project") {
    std::vector<std::string> names;
    for (const Value& p : library["projects"].items()) names.push_back(p["name"].as_string());
    Value project = item.with("name", free_import_name(item["name"].as_string(), names));
    // Two projects may never share an id: each has one store entry.
    const Value& id = project["id"];
    // A project with a non-string id, or with the id of a live project or of any project in the
    // library's archive, gets a fresh id. An archived project keeps its id reserved, because
    // restore refuses an id that is live.
    bool taken = !id.is_string() || find_project(library, id.as_string());
    for (const Value& e : library["archive"].items()) {
      if (id.is_string() && e["item"]["id"].as_string() == id.as_string()) taken = true;
    }
    if (taken) project = project.with("id", ctx.id());
    return library.with("projects", library["projects"].pushed(project))
        .with("activeProjectId", project["id"])
        .with("active", first_item(project));
  }
  std::string_view list = kind == "checklist" ? "checklists" : kind == "doc" ? "docs" : "";
  if (list.empty()) return library;
  const Value& active = active_project(library);
  if (!active.is_object()) return library;
  std::vector<std::string> names;
  for (const Value& x : active[list].items()) names.push_back(x["name"].as_string());
  // The name is made free among that list of the active project, and a missing or clashing id is
  // replaced.
  Value added = stamped(item.with("name", free_import_name(item["name"].as_string(), names)), ctx);
  if (!added["id"].is_string() || find_item(active, list, added["id"].as_string())) {
    added = added.with("id", ctx.id());
  }
  return change_project(
      library, active["id"].as_string(),
      [&](const Value& p) { return p.with(list, p[list].pushed(added)); },
      item_ref(kind, added["id"].as_string()));
}

}  // namespace vandrel::library
