// Sidebar folders: the pure changes of one project behind the folder tree of each list.
#include <algorithm>
#include <unordered_set>

#include "core/library/changes.hpp"
#include "core/library/names.hpp"
#include "core/library/project_files.hpp"

namespace vandrel::library {
namespace {

using json::Value;

// The kinds that have sidebar folders, in the fixed order with_groups writes the keys of "groups";
// change refuses any other kind by returning the library as it was.
constexpr std::string_view kKinds[] = {"checklist", "doc", "diagram", "file"};

bool is_kind(std::string_view kind) {
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// Gives the list field of a kind; "file" and any unknown kind get an empty name, because files are
// reached through project_files and "fileGroups" instead.
std::string_view list_of(std::string_view kind) {
  if (kind == "checklist") return "checklists";
  if (kind == "doc") return "docs";
  if (kind == "diagram") return "diagrams";
  return {};
}

// True only for paths strictly below folder: "a/b" is inside "a", but "a" is not inside itself and
// "ab" is not inside "a", because the character right after the prefix must be a slash.
bool inside(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// Everything before the last slash, or empty for a top-level path: "a/b/c" gives "a/b", "a" gives
// "".
std::string_view parent_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view last_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An empty parent stands for the top level, so no leading slash is written.
std::string joined(std::string_view parent, std::string_view name) {
  return parent.empty() ? std::string(name) : std::string(parent) + "/" + std::string(name);
}

// The folder of each item of the kind's list, in stored order ("" at the top).
std::vector<std::string> item_folders(const Value& project, std::string_view kind) {
  std::vector<std::string> out;
  // Files have no list of their own: each file use's resource target is the key of its folder in
  // "fileGroups".
  if (kind == "file") {
    for (const FileUse& f : project_files(project)) {
      out.push_back(project["fileGroups"][f.resource["target"].as_string()].as_string());
    }
    return out;
  }
  for (const Value& item : project[list_of(kind)].items()) out.push_back(item["group"].as_string());
  return out;
}

// Keeps the first occurrence of each path in order and drops empty paths, since "" is the top
// level and is never stored as a folder.
std::vector<std::string> unique(std::vector<std::string> paths) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (std::string& p : paths) {
    if (!p.empty() && seen.insert(p).second) out.push_back(std::move(p));
  }
  return out;
}

// The project with the kind's stored folders replaced; keys and the field stay absent
// when empty.
Value with_groups(const Value& project, std::string_view kind,
                  const std::vector<std::string>& paths) {
  // A missing or non-object "groups" starts as an empty object.
  Value groups = project["groups"].is_object() ? project["groups"] : Value::object({});
  if (paths.empty()) {
    groups = groups.without(kind);
  } else {
    json::ArrayBuilder list(paths.size());
    for (const std::string& p : paths) list.add(p);
    Value built = std::move(list).build();
    // The list is only replaced when it differs, so an unchanged list keeps the stored value.
    if (!(groups[kind] == built)) groups = groups.with(kind, built);
  }
  // With no kind left, the whole field is removed rather than stored as an empty object.
  if (groups.size() == 0) return project.without("groups");
  // Returning the same project lets change see no change and return the library untouched.
  if (const Value* old = project.find("groups"); old && *old == groups) return project;
  // Keys in their fixed order, as stored groups always have them.
  json::ObjectBuilder ordered;
  // Rebuilding in kKinds order makes the key order independent of which kind was changed last.
  for (std::string_view k : kKinds) {
    if (const Value* v = groups.find(k)) ordered.add(std::string(k), *v);
  }
  return project.with("groups", std::move(ordered).build());
}

// Every item's folder passed through `move` ("" for the top level).
template <typename Move>
Value refile_items(const Value& project, std::string_view kind, Move move) {
  // Rebuilds "fileGroups" with each entry's folder passed through move; entries moved to the top
  // level ("") are dropped, and the field is removed once no entry remains.
  if (kind == "file") {
    const Value& groups = project["fileGroups"];
    json::ObjectBuilder out;
    bool changed = false;
    for (const json::Member& m : groups.members()) {
      std::string to = move(m.value.as_string());
      if (to != m.value.as_string()) changed = true;
      if (!to.empty()) out.add(m.key, Value(to));
    }
    if (!changed) return project;
    Value built = std::move(out).build();
    return built.size() == 0 ? project.without("fileGroups") : project.with("fileGroups", built);
  }
  std::string_view list_name = list_of(kind);
  Value list = project[list_name];
  // Top-level items are skipped, so move never sees "" here; an item moved to the top level loses
  // its "group" field.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& from = list[i]["group"].as_string();
    if (from.empty()) continue;
    std::string to = move(from);
    if (to == from) continue;
    list = list.with_item(i, to.empty() ? list[i].without("group") : list[i].with("group", to));
  }
  return list.same(project[list_name]) ? project : project.with(list_name, list);
}

// Moves folder from and everything below it to to, both in the stored folder list and in the
// items' folders. Empty ends, a move onto itself, or a move into its own subtree leave the project
// unchanged. Example: from "a" to "x/a" turns "a/b" into "x/a/b" and leaves "ab" alone.
Value rebase(const Value& project, std::string_view kind, std::string_view from,
             std::string_view to) {
  if (from.empty() || to.empty() || to == from || inside(to, from)) return project;
  auto move = [&](const std::string& path) {
    if (path == from || inside(path, from)) return std::string(to) + path.substr(from.size());
    return path;
  };
  std::vector<std::string> paths;
  // Derived folders include ancestors and folders known only from items, so these are stored
  // explicitly after the move; unique then drops duplicates that appear when the target already
  // existed.
  for (const std::string& p : derived_folders(project, kind)) paths.push_back(move(p));
  return refile_items(with_groups(project, kind, unique(std::move(paths))), kind, move);
}

// Applies c to the project with the given id and writes the result back at the same position in
// "projects"; an unknown kind or project, or a result that is the same value, returns the library
// as it was.
template <typename Change>
Value change(const Value& library, std::string_view project_id, std::string_view kind, Change c) {
  if (!is_kind(kind)) return library;
  const Value* project = find_project(library, project_id);
  if (!project) return library;
  Value changed = c(*project);
  if (changed.same(*project)) return library;
  const Value& projects = library["projects"];
  for (std::size_t i = 0; i < projects.size(); ++i) {
    // The position is found by identity with the project find_project returned.
    if (projects[i].same(*project)) return library.with("projects", projects.with_item(i, changed));
  }
  return library;
}

}  // namespace

// Every folder of the kind: stored folders first, then items' folders, each preceded by any
// ancestors not yet listed, without duplicates. Example: stored "a/b" and an item in "c" give "a",
// "a/b", "c".
std::vector<std::string> derived_folders(const Value& project, std::string_view kind) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string_view path) {
    if (path.empty()) return;
    // Each slash marks an ancestor: "a/b/c" adds "a" and then "a/b" before itself; the empty
    // ancestor from a leading slash is skipped.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      std::string ancestor(path.substr(0, slash));
      if (!ancestor.empty() && seen.insert(ancestor).second) out.push_back(ancestor);
    }
    if (seen.insert(std::string(path)).second) out.emplace_back(path);
  };
  for (const Value& p : project["groups"][kind].items()) add(p.as_string());
  for (const std::string& f : item_folders(project, kind)) add(f);
  return out;
}

std::string new_group_path(const Value& project, std::string_view kind, std::string_view parent) {
  std::vector<std::string> siblings;
  // Sibling names are the last segments of folders whose parent is exactly parent; unique_name
  // chooses from "New folder" against them.
  for (const std::string& p : derived_folders(project, kind)) {
    if (parent_of(p) == parent) siblings.emplace_back(last_of(p));
  }
  return joined(parent, unique_name("New folder", siblings));
}

Value add_group(const Value& library, std::string_view project_id, std::string_view kind,
                std::string_view parent) {
  return change(library, project_id, kind, [&](const Value& p) {
    std::vector<std::string> paths = derived_folders(p, kind);
    // The new folder is appended, so it comes after all existing folders in the stored list.
    paths.push_back(new_group_path(p, kind, parent));
    return with_groups(p, kind, unique(std::move(paths)));
  });
}

Value move_group(const Value& library, std::string_view project_id, std::string_view kind,
                 std::string_view path, std::string_view new_parent) {
  return change(library, project_id, kind, [&](const Value& p) {
    // A folder cannot move into itself or its own subtree; a move to its current parent makes to
    // equal from, which rebase ignores.
    if (new_parent == path || inside(new_parent, path)) return p;
    return rebase(p, kind, path, joined(new_parent, last_of(path)));
  });
}

Value rename_group(const Value& library, std::string_view project_id, std::string_view kind,
                   std::string_view path, std::string_view name) {
  return change(library, project_id, kind, [&](const Value& p) {
    std::string clean(name);
    // A slash would split the name into segments, so each one becomes a dash; a name that is blank
    // after trimming is refused.
    std::replace(clean.begin(), clean.end(), '/', '-');
    std::string_view trimmed = trim_space(clean);
    if (trimmed.empty()) return p;
    return rebase(p, kind, path, joined(parent_of(path), trimmed));
  });
}

Value delete_group(const Value& library, std::string_view project_id, std::string_view kind,
                   std::string_view path) {
  return change(library, project_id, kind, [&](const Value& p) {
    if (path.empty()) return p;
    const std::string parent(parent_of(path));
    // The folder's own segment leaves every path at or below it.
    auto lift = [&](const std::string& f) {
      // Example: deleting "a/b" turns "a/b" into "a" and "a/b/c" into "a/c", so its items and
      // subfolders move up one level; deleting "a" sends its items to the top level.
      if (f == path) return parent;
      if (inside(f, path)) return joined(parent, std::string_view(f).substr(path.size() + 1));
      return f;
    };
    std::vector<std::string> paths;
    for (const std::string& f : derived_folders(p, kind)) {
      if (f != path) paths.push_back(lift(f));
    }
    return refile_items(with_groups(p, kind, unique(std::move(paths))), kind, lift);
  });
}

Value move_to_group(const Value& library, std::string_view project_id, std::string_view kind,
                    std::string_view id, std::string_view folder) {
  return change(library, project_id, kind, [&](const Value& p) {
    // For files, id is the key in "fileGroups"; an empty folder removes the entry, and the field
    // is removed when it becomes empty.
    if (kind == "file") {
      Value groups = p["fileGroups"].is_object() ? p["fileGroups"] : Value::object({});
      groups = folder.empty() ? groups.without(id) : groups.with(id, folder);
      if (groups.size() == 0) return p.without("fileGroups");
      return p.with("fileGroups", groups);
    }
    std::string_view list_name = list_of(kind);
    const Value& list = p[list_name];
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Only the first item with a matching id is changed; when none matches, the project is
      // returned as it was.
      if (list[i]["id"].as_string() != id) continue;
      Value item = folder.empty() ? list[i].without("group") : list[i].with("group", folder);
      return item.same(list[i]) ? p : p.with(list_name, list.with_item(i, item));
    }
    return p;
  });
}

}  // namespace vandrel::library
