#pragma once
// The sidebar's folders: each of a project's four lists (checklists, docs, drawings,
// files) has its own tree of folders named by "/"-joined paths. Folders that exist
// while empty are kept in the project's `groups`; items carry their folder in `group`
// (files: in the project's `fileGroups`, keyed by target). Every function here is a
// pure change of one project value and returns the very same value when nothing
// changes. None of them can fail: unknown kinds, folders and items change nothing.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::library::folders {

// The folders a list shows: the stored paths, then each item's folder in stored
// order, every path preceded by its ancestors, without repeats.
std::vector<std::string> derived(const json::Value& project, std::string_view kind);

struct Added {
  json::Value project;
  std::string path;
};

// Makes a folder "New folder" (made unique among its siblings, ignoring letter case)
// inside `parent` (empty: at the top) and stores the whole derived list with it.
Added add(const json::Value& project, std::string_view kind, std::string_view parent);

// Moves folder `from` and everything below it to path `to`, merging with a folder
// already there. Nothing changes when `to` is `from` or lies inside it.
json::Value rebase(const json::Value& project, std::string_view kind, std::string_view from,
                   std::string_view to);

// Renames the last segment; "/" in the name becomes "-", blank names change nothing.
json::Value rename(const json::Value& project, std::string_view kind, std::string_view path,
                   std::string_view name);

// Moves a folder under `parent` (empty: to the top).
json::Value move(const json::Value& project, std::string_view kind, std::string_view path,
                 std::string_view parent);

// Takes the folder away; what was in it moves up one level. Nothing is deleted.
json::Value remove(const json::Value& project, std::string_view kind, std::string_view path);

// Files one item (for "file": a file target) under `folder` (empty: the top level).
json::Value move_to(const json::Value& project, std::string_view kind, std::string_view id,
                    std::string_view folder);

// The library with one project replaced by `change` of it; unchanged when there is
// no such project or the change keeps it as it is.
json::Value in_project(const json::Value& library, std::string_view project_id,
                       const std::function<json::Value(const json::Value&)>& change);

}  // namespace vandrel::library::folders
