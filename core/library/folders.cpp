/*
 * Computes and edits a project's per-kind folder trees, each operation a pure transform of a
 * json::Value. Each folder operation starts from derived, which merges the stored `groups` paths
 * with the folders items are filed under and fills in missing ancestors. The edited path list goes
 * back through with_stored, and with_items_refiled then refiles every item whose folder was
 * touched. Files are the one kind whose folders live outside the item list, in the `fileGroups`
 * object keyed by target, so the item helpers and move_to branch on it. Most steps hand back their
 * input untouched when they find nothing to change, so in_project can tell that nothing happened.
 */
#include "core/library/folders.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_set>

#include "core/library/names.hpp"

namespace vandrel::library::folders {
namespace {

using json::Value;

// The order of this array is the key order with_stored writes into `groups`; any other kind is
// unknown to every function here.
constexpr std::array<std::string_view, 4> kKinds = {"checklist", "doc", "diagram", "file"};

// Maps a kind to the project field holding its items; the empty result marks an unknown kind,
// which known_kind relies on.
std::string_view list_name(std::string_view kind) {
  if (kind == "checklist") return "checklists";
  if (kind == "doc") return "docs";
  if (kind == "diagram") return "diagrams";
  if (kind == "file") return "files";
  return {};
}

bool known_kind(std::string_view kind) { return !list_name(kind).empty(); }

// True only for strict descendants: the character after the prefix must be a slash, so "Work/Old"
// is inside "Work" but "Workshop" is not, and "Work" is not inside itself.
bool is_inside(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

bool is_at_or_inside(std::string_view path, std::string_view folder) {
  return path == folder || is_inside(path, folder);
}

// For "a/b/c" gives "a/b"; a top-level path gets the empty parent, which the code treats as the
// top level.
std::string_view parent_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// For "a/b/c" gives "c"; a path with no slash is its own last segment.
std::string_view last_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Joining onto the empty parent gives a top-level path with no leading slash.
std::string join(std::string_view parent, std::string_view name) {
  if (parent.empty()) return std::string(name);
  std::string out(parent);
  out += '/';
  out += name;
  return out;
}

// Folder texts are compared only after this trim, so " a " and "a" name the same folder.
std::string trim(std::string_view s) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// The folders the items of a list are filed under, in stored order (blank ones left out).
std::vector<std::string> item_folders(const Value& project, std::string_view kind) {
  std::vector<std::string> out;
  auto take = [&](const Value& v) {
    if (!v.is_string()) return;
    std::string g = trim(v.as_string());
    if (!g.empty()) out.push_back(std::move(g));
  };
  // Files keep their folder in fileGroups, so the order follows the project's files list first,
  // then any remaining fileGroups keys in the object's own order.
  if (kind == "file") {
    const Value& file_groups = project["fileGroups"];
    if (!file_groups.is_object()) return out;
    // Targets already taken, so the second loop adds only entries missing from the files list.
    std::unordered_set<std::string> seen;
    for (const Value& f : project["files"].items()) {
      const Value& target = f["target"];
      if (!target.is_string()) continue;
      if (const Value* g = file_groups.find(target.as_string())) {
        take(*g);
        seen.insert(target.as_string());
      }
    }
    // Filed files that are not in the project's own list (a linked folder's files).
    for (const auto& m : file_groups.members()) {
      if (!seen.contains(m.key)) take(m.value);
    }
    return out;
  }
  // Items without a string `group`, or with a blank one, are skipped by take.
  for (const Value& item : project[list_name(kind)].items()) take(item["group"]);
  return out;
}

std::vector<std::string> stored_folders(const Value& project, std::string_view kind) {
  std::vector<std::string> out;
  // Non-string and blank entries are dropped, so the result can be shorter than the stored array;
  // with_stored compares sizes to notice that.
  for (const Value& v : project["groups"][kind].items()) {
    if (!v.is_string()) continue;
    std::string g = trim(v.as_string());
    if (!g.empty()) out.push_back(std::move(g));
  }
  return out;
}

void add_unique(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                std::string path) {
  if (seen.insert(path).second) list.push_back(std::move(path));
}

std::vector<std::string> without_repeats(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& p : list) add_unique(out, seen, p);
  return out;
}

// Stores `list` as the kind's `groups`, keeping the keys in their fixed order and the
// field absent when every list is empty.
Value with_stored(const Value& project, std::string_view kind,
                  const std::vector<std::string>& list) {
  // No write when the stored paths already read as `list`; the size check forces a rewrite when
  // the stored array also holds entries stored_folders dropped. With an empty `list` this returns
  // early whenever no usable path is stored.
  if (stored_folders(project, kind) == list &&
      (list.empty() || project["groups"][kind].size() == list.size())) {
    return project;
  }
  // Rebuilt in kKinds order: the edited kind gets `list` (omitted when empty), other kinds keep
  // their arrays only when they are non-empty arrays, and any other key under `groups` is not
  // carried over.
  json::ObjectBuilder groups;
  for (std::string_view k : kKinds) {
    if (k == kind) {
      if (list.empty()) continue;
      json::ArrayBuilder paths(list.size());
      for (const auto& p : list) paths.add(Value(p));
      groups.add(std::string(k), std::move(paths).build());
    } else if (const Value* existing = project["groups"].find(k);
               existing && existing->is_array() && !existing->empty()) {
      groups.add(std::string(k), *existing);
    }
  }
  // With no kind left, the `groups` field is removed instead of storing an empty object.
  if (groups.size() == 0) return project.has("groups") ? project.without("groups") : project;
  return project.with("groups", std::move(groups).build());
}

// Rewrites the folder of every item of a list: `change` answers the new folder
// (empty: the top level) or nothing to leave the item as it is.
using FolderChange = std::function<std::optional<std::string>(std::string_view)>;

Value with_items_refiled(const Value& project, std::string_view kind, const FolderChange& change) {
  if (kind == "file") {
    const Value& file_groups = project["fileGroups"];
    if (!file_groups.is_object()) return project;
    json::ObjectBuilder out;
    bool changed = false;
    for (const auto& m : file_groups.members()) {
      std::optional<std::string> next;
      // `change` sees the trimmed folder; entries whose value is not a string are kept as they
      // are.
      if (m.value.is_string()) next = change(trim(m.value.as_string()));
      if (!next) {
        out.add(m.key, m.value);
      } else {
        changed = true;
        // An empty answer means the top level, which for files is the absence of an entry, so the
        // key is dropped.
        if (!next->empty()) out.add(m.key, Value(*next));
      }
    }
    if (!changed) return project;
    // When every entry was dropped, fileGroups itself goes.
    if (out.size() == 0) return project.without("fileGroups");
    return project.with("fileGroups", std::move(out).build());
  }
  std::string_view list = list_name(kind);
  Value items = project[list];
  if (!items.is_array()) return project;
  // Items are replaced one by one in the copy `items`; the project is rebuilt once at the end, and
  // only if some item changed.
  bool changed = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value& group = items[i]["group"];
    if (!group.is_string()) continue;
    std::optional<std::string> next = change(trim(group.as_string()));
    if (!next) continue;
    changed = true;
    // The top level is stored as no `group` field at all.
    Value item = next->empty() ? items[i].without("group") : items[i].with("group", Value(*next));
    items = items.with_item(i, std::move(item));
  }
  return changed ? project.with(list, std::move(items)) : project;
}

// Callers have checked that `path` is `from` or lies inside it; for path "A/B/C", from "A/B", to
// "X" this gives "X/C".
std::string replace_prefix(std::string_view path, std::string_view from, std::string_view to) {
  return std::string(to) + std::string(path.substr(from.size()));
}

}  // namespace

std::vector<std::string> derived(const Value& project, std::string_view kind) {
  std::vector<std::string> out;
  if (!known_kind(kind)) return out;
  std::unordered_set<std::string> seen;
  // Each ancestor is added before the path itself, so stored "a/b/c" yields "a", "a/b", "a/b/c"
  // and a parent precedes its children on first appearance.
  auto add_with_ancestors = [&](const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      add_unique(out, seen, path.substr(0, slash));
    }
    add_unique(out, seen, path);
  };
  // Stored paths come first, so their order wins over the order of item folders.
  for (const auto& p : stored_folders(project, kind)) add_with_ancestors(p);
  for (const auto& p : item_folders(project, kind)) add_with_ancestors(p);
  return out;
}

Added add(const Value& project, std::string_view kind, std::string_view parent) {
  if (!known_kind(kind)) return {project, ""};
  std::vector<std::string> list = derived(project, kind);
  std::vector<std::string> siblings;
  // Siblings are the last segments of derived folders directly under `parent`; unique_name chooses
  // the new name against them.
  for (const auto& p : list) {
    if (parent_of(p) == parent) siblings.emplace_back(last_of(p));
  }
  std::string path = join(parent, unique_name("New folder", siblings));
  // The whole derived list is stored, so folders that existed only through their items become
  // stored too.
  list.push_back(path);
  return {with_stored(project, kind, list), path};
}

Value rebase(const Value& project, std::string_view kind, std::string_view from,
             std::string_view to) {
  // `to` equal to `from` also stops here, so renaming a folder to its own name or moving it to its
  // current parent changes nothing.
  if (!known_kind(kind) || from.empty() || to.empty() || is_at_or_inside(to, from)) return project;
  std::vector<std::string> list = derived(project, kind);
  // `from` must be a folder the list shows; otherwise nothing changes.
  if (std::find(list.begin(), list.end(), from) == list.end()) return project;
  for (auto& p : list) {
    if (is_at_or_inside(p, from)) p = replace_prefix(p, from, to);
  }
  // without_repeats keeps first occurrences, which merges the moved folder with one already at
  // `to`: derived ["a","a/x","b","b/x"] moved from "a" to "b" becomes ["b","b/x"].
  Value out = with_stored(project, kind, without_repeats(list));
  // Items filed at or below `from` get the same prefix replaced; all others are left as they are.
  return with_items_refiled(out, kind, [&](std::string_view g) -> std::optional<std::string> {
    if (!is_at_or_inside(g, from)) return std::nullopt;
    return replace_prefix(g, from, to);
  });
}

Value rename(const Value& project, std::string_view kind, std::string_view path,
             std::string_view name) {
  std::string clean(name);
  // Replacing '/' keeps the name a single segment; the trim comes after, so " / " becomes "-"
  // while " " becomes empty and is refused.
  std::replace(clean.begin(), clean.end(), '/', '-');
  clean = trim(clean);
  if (clean.empty()) return project;
  // The renamed folder stays under the same parent; the kind and existence checks are left to
  // rebase.
  return rebase(project, kind, path, join(parent_of(path), clean));
}

Value move(const Value& project, std::string_view kind, std::string_view path,
           std::string_view parent) {
  // Moving a folder onto itself or into one of its own descendants is refused here.
  if (path.empty() || is_at_or_inside(parent, path)) return project;
  return rebase(project, kind, path, join(parent, last_of(path)));
}

Value remove(const Value& project, std::string_view kind, std::string_view path) {
  if (!known_kind(kind) || path.empty()) return project;
  std::vector<std::string> list = derived(project, kind);
  if (std::find(list.begin(), list.end(), path) == list.end()) return project;
  // Removing "a/b" turns "a/b/c/d" into "a/c/d"; removing top-level "b" turns "b/c" into "c".
  const std::string parent(parent_of(path));
  // A path inside the removed folder loses that folder's segment.
  auto lifted = [&](std::string_view p) { return join(parent, p.substr(path.size() + 1)); };
  std::vector<std::string> next;
  for (const auto& p : list) {
    if (p == path) continue;
    next.push_back(is_inside(p, path) ? lifted(p) : p);
  }
  // Lifted paths that collide with existing siblings merge through without_repeats.
  Value out = with_stored(project, kind, without_repeats(next));
  return with_items_refiled(out, kind, [&](std::string_view g) -> std::optional<std::string> {
    // Items filed directly in the removed folder go to its parent; an empty parent means the top
    // level, which with_items_refiled stores as no folder.
    if (g == path) return parent;
    if (is_inside(g, path)) return lifted(g);
    return std::nullopt;
  });
}

Value move_to(const Value& project, std::string_view kind, std::string_view id,
              std::string_view folder) {
  if (!known_kind(kind) || id.empty()) return project;
  // The folder is not checked against the derived list; filing an item under a new path makes that
  // folder show through derived.
  const std::string target = trim(folder);
  if (kind == "file") {
    const Value& file_groups = project["fileGroups"];
    const Value* current = file_groups.is_object() ? file_groups.find(id) : nullptr;
    // The top level for a file means no fileGroups entry; the whole field goes when that entry was
    // the last.
    if (target.empty()) {
      if (!current) return project;
      Value rest = file_groups.without(id);
      return rest.empty() ? project.without("fileGroups")
                          : project.with("fileGroups", std::move(rest));
    }
    // The same folder is already stored, so the project itself is returned and no change is
    // reported.
    if (current && current->is_string() && current->as_string() == target) return project;
    // fileGroups is created when absent or not an object; the id is not checked against the files
    // list.
    Value base = file_groups.is_object() ? file_groups : Value::object({});
    return project.with("fileGroups", base.with(id, Value(target)));
  }
  std::string_view list = list_name(kind);
  const Value& items = project[list];
  // Only the first item with a matching string `id` is changed; an id matching none leaves the
  // project as it is.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value& item = items[i];
    const Value& item_id = item["id"];
    if (!item_id.is_string() || item_id.as_string() != id) continue;
    const Value& group = item["group"];
    if (target.empty()) {
      if (!item.has("group")) return project;
      return project.with(list, items.with_item(i, item.without("group")));
    }
    // Compares against the stored text untrimmed, so a stored " a " is rewritten as "a".
    if (group.is_string() && group.as_string() == target) return project;
    return project.with(list, items.with_item(i, item.with("group", Value(target))));
  }
  return project;
}

Value in_project(const Value& library, std::string_view project_id,
                 const std::function<Value(const Value&)>& change) {
  const Value& projects = library["projects"];
  // Only the first project with a matching string id is passed to `change`.
  for (std::size_t i = 0; i < projects.size(); ++i) {
    const Value& id = projects[i]["id"];
    if (!id.is_string() || id.as_string() != project_id) continue;
    Value next = change(projects[i]);
    // When `same` reports the result as the project passed in, the library itself is returned, so
    // callers see no change.
    if (next.same(projects[i])) return library;
    return library.with("projects", projects.with_item(i, std::move(next)));
  }
  return library;
}

}  // namespace vandrel::library::folders
