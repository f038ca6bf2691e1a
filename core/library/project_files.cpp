/*
 * Walks a project value (its Files list, checklists with sections of tasks, and docs) to report
 * drawing references and linked or attached files. It also rebuilds the project when a file is
 * removed or renamed, or when doc resources are turned into text. for_each_place yields each place
 * in one fixed order, with a label, the page it belongs to, and pointers into the project for its
 * Markdown text and resource list; every query reads through it, so results come out in that
 * order. rewrite_project visits the same places in the same order and, with map_items, hands back
 * the original values wherever nothing changed.
 */
#include "core/library/project_files.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/base/utf16.hpp"
#include "core/library/names.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::library {

std::string step_place(std::string_view checklist_name, std::string_view step_title) {
  // Joins with " › " (U+203A), so "Launch" and "Check fuel" give "Launch › Check fuel".
  return std::string(checklist_name) + " \u203A " + std::string(step_title);
}

// ---------------------------------------------------------------------------
// Walking a project.

namespace {

const std::string& str(const json::Value& v, std::string_view key) { return v[key].as_string(); }

// One place of a project that holds Markdown text and/or resources.
struct Place {
  std::string label;
  ItemKey page;                       // empty kind for the Files list
  // Points into the project being walked, so it is valid only while that value lives.
  const json::Value* text = nullptr;  // a string value, or null
  const json::Value* resources = nullptr;
};

// Calls `visit` for every place in scan order: the Files list, then each checklist
// (its own description and resources, then its steps), then each doc.
template <typename Visit>
void for_each_place(const json::Value& project, Visit visit) {
  // The Files list has resources but no text and no page, so text queries skip it and only
  // attachment queries see it.
  visit(Place{std::string(kProjectPlace), {}, nullptr, &project["files"]});
  for (const auto& checklist : project["checklists"].items()) {
    const std::string& name = str(checklist, "name");
    const ItemKey page{"checklist", str(checklist, "id")};
    // The steps below reuse the checklist's page key, so a use inside a step leads to its
    // checklist, while the step's label names both checklist and step.
    visit(Place{name, page, &checklist["description"], &checklist["resources"]});
    for (const auto& section : checklist["sections"].items()) {
      for (const auto& step : section["tasks"].items()) {
        visit(Place{step_place(name, str(step, "title")), page, &step["details"],
                    &step["resources"]});
      }
    }
  }
  for (const auto& doc : project["docs"].items()) {
    visit(Place{str(doc, "name"), ItemKey{"doc", str(doc, "id")}, &doc["body"], &doc["resources"]});
  }
}

bool has_resources(const json::Value& item) {
  return item["resources"].is_array() && !item["resources"].empty();
}

bool is_file_resource(const json::Value& r) { return r.is_object() && str(r, "kind") == "file"; }

// Maps the items of an array; the array itself is kept when no item changed.
template <typename Fn>
json::Value map_items(const json::Value& array, Fn fn) {
  // Anything but an array passes through unchanged.
  if (!array.is_array()) return array;
  std::vector<json::Value> items;
  bool changed = false;
  items.reserve(array.size());
  for (const auto& item : array.items()) {
    items.push_back(fn(item));
    // If every mapped item is `same` as its source, the original array is returned, so unchanged
    // parts stay shared.
    changed = changed || !items.back().same(item);
  }
  return changed ? json::Value::array(std::move(items)) : array;
}

// Rebuilds a project with every Markdown text passed through `text_fn` and every
// resource list through `list_fn`, in scan order, sharing whatever did not change.
template <typename TextFn, typename ListFn>
json::Value rewrite_project(const json::Value& project, TextFn text_fn, ListFn list_fn) {
  auto text = [&](const json::Value& obj, std::string_view key) {
    const json::Value* v = obj.find(key);
    // A missing or non-string field leaves the object as it is, and so does a text function that
    // returns equal text.
    if (!v || !v->is_string()) return obj;
    std::string changed = text_fn(v->as_string());
    return changed == v->as_string() ? obj : obj.with(key, json::Value(std::move(changed)));
  };
  auto list = [&](const json::Value& obj, std::string_view key) {
    const json::Value* v = obj.find(key);
    // A missing or non-array list is kept; otherwise list_fn's result is set on the object.
    if (!v || !v->is_array()) return obj;
    return obj.with(key, list_fn(*v));
  };
  auto step_fn = [&](const json::Value& step) {
    return step.is_object() ? list(text(step, "details"), "resources") : step;
  };
  auto section_fn = [&](const json::Value& section) {
    if (!section.is_object() || !section["tasks"].is_array()) return section;
    return section.with("tasks", map_items(section["tasks"], step_fn));
  };
  auto checklist_fn = [&](const json::Value& checklist) {
    if (!checklist.is_object()) return checklist;
    // Within a checklist the order is description, resources, then its sections' steps, matching
    // for_each_place, so "first match" in a rewrite agrees with the scan order.
    json::Value out = list(text(checklist, "description"), "resources");
    if (out["sections"].is_array())
      out = out.with("sections", map_items(out["sections"], section_fn));
    return out;
  };
  auto doc_fn = [&](const json::Value& doc) {
    return doc.is_object() ? list(text(doc, "body"), "resources") : doc;
  };
  // The Files list comes first, then checklists, then docs.
  json::Value out = list(project, "files");
  if (out["checklists"].is_array())
    out = out.with("checklists", map_items(out["checklists"], checklist_fn));
  if (out["docs"].is_array()) out = out.with("docs", map_items(out["docs"], doc_fn));
  return out;
}

}  // namespace

std::vector<DrawingUse> drawing_uses(const json::Value& project) {
  std::vector<DrawingUse> out;
  for_each_place(project, [&](const Place& place) {
    if (!place.text) return;
    for (const auto& span : scan_links(place.text->as_string())) {
      if (!span.picture) continue;
      auto id = drawing_id_of(span.target);
      // Only picture targets that drawing_id_of recognizes count.
      if (!id) continue;
      std::string name(utf16::trim(parse_alt(span.text).text));
      // The name is the alt text with any width removed and then trimmed; an alt of exactly
      // "diagram" counts as no name.
      if (name == "diagram") name.clear();
      // Adds one entry per reference, repeats included.
      out.push_back({std::move(*id), std::move(name), place.label, place.page});
    }
  });
  return out;
}

std::vector<DrawingUse> drawings_referenced(const json::Value& project) {
  std::vector<DrawingUse> out;
  std::unordered_set<std::string> listed;
  for (auto& use : drawing_uses(project)) {
    // Keeps the first use of each drawing in scan order.
    if (listed.insert(use.drawing_id).second) out.push_back(std::move(use));
  }
  return out;
}

std::vector<DrawingUse> uses_of_drawing(const json::Value& project, std::string_view drawing_id) {
  std::vector<DrawingUse> out;
  for (auto& use : drawing_uses(project)) {
    if (use.drawing_id == drawing_id) out.push_back(std::move(use));
  }
  return out;
}

std::vector<FileUse> markdown_file_links(const json::Value& project,
                                         const std::function<bool(std::string_view)>& path_test) {
  std::vector<FileUse> out;
  std::unordered_set<std::string> seen;
  for_each_place(project, [&](const Place& place) {
    if (!place.text) return;
    for (const auto& span : scan_links(place.text->as_string())) {
      if (span.picture) continue;
      std::string target = decode_target(span.target);
      // Targets are compared decoded, and picture links and "vdl:" targets are skipped whatever
      // path_test says.
      if (!path_test(target) || target.starts_with("vdl:")) continue;
      // Deduplicated by decoded target across the whole project, so only the first link to a file,
      // and its place, is reported.
      if (seen.contains(target)) continue;
      std::string label(span.text);
      // The label falls back from the link text to the last path segment, then to the whole
      // target.
      if (label.empty()) label = std::string(last_segment(target));
      if (label.empty()) label = target;
      json::Value resource = json::Value::object(
          {{"id", target}, {"label", std::move(label)}, {"kind", "file"}, {"target", target}});
      seen.insert(target);
      out.push_back({std::move(resource), place.label});
    }
  });
  return out;
}

std::vector<FileUse> project_files(const json::Value& project) {
  std::vector<FileUse> out;
  std::unordered_set<std::string> seen;
  std::unordered_set<std::string> contents;
  // A copy of a file already listed (the same content hash under another name, as an
  // attachment copy of a project file) is the same file to the user: listed once.
  auto add = [&](const json::Value& resource, const std::string& place) {
    const std::string& target = str(resource, "target");
    const std::string& hash = str(resource, "hash");
    // For example, "spec.pdf" and an attached copy under another name with the same hash are
    // listed once, as whichever came first.
    if (seen.contains(target) || (!hash.empty() && contents.contains(hash))) return;
    seen.insert(target);
    if (!hash.empty()) contents.insert(hash);
    out.push_back({resource, place});
  };
  // Attached resources of every place, in scan order, are added before any Markdown link, so an
  // attachment wins over a link to the same target.
  for_each_place(project, [&](const Place& place) {
    for (const auto& r : place.resources->items()) {
      if (is_file_resource(r)) add(r, place.label);
    }
  });
  // Links are first deduplicated among themselves by markdown_file_links, then against the
  // attachments here.
  for (auto& use : markdown_file_links(project, is_local_path)) add(use.resource, use.place);
  return out;
}

FileUsage file_usage(const json::Value& project, std::string_view target) {
  FileUsage usage;
  for_each_place(project, [&](const Place& place) {
    const auto resources = place.resources->items();
    if (std::any_of(resources.begin(), resources.end(), [&](const json::Value& r) {
          // Attachments are compared by their stored target, and links below by their decoded
          // target; each place appears at most once in each list and may appear in both.
          return is_file_resource(r) && str(r, "target") == target;
        })) {
      usage.attached.push_back(place.label);
    }
    if (!place.text) return;
    for (const auto& span : scan_links(place.text->as_string())) {
      if (!span.picture && decode_target(span.target) == target) {
        usage.linked.push_back(place.label);
        break;
      }
    }
  });
  return usage;
}

RemovedFile remove_file_everywhere(const json::Value& project, std::string_view target) {
  RemovedFile result;
  // Every text drops its links to the target through unlink_target, and every resource list drops
  // its matching file resources.
  result.project = rewrite_project(
      project, [&](const std::string& md) { return unlink_target(md, target); },
      [&](const json::Value& list) {
        std::vector<json::Value> kept;
        bool dropped = false;
        for (const auto& r : list.items()) {
          if (is_file_resource(r) && str(r, "target") == target) {
            // The first dropped resource in scan order, Files list first, is the one reported.
            if (!result.removed) result.removed = r;
            dropped = true;
          } else {
            kept.push_back(r);
          }
        }
        // A list with no match is returned as the same value.
        return dropped ? json::Value::array(std::move(kept)) : list;
      });
  return result;
}

json::Value rename_file_everywhere(const json::Value& project, std::string_view old_target,
                                   std::string_view new_target, std::string_view new_label) {
  json::Value out = rewrite_project(
      project, [&](const std::string& md) { return retarget(md, old_target, new_target); },
      [&](const json::Value& list) {
        return map_items(list, [&](const json::Value& r) {
          // Matching file resources get both the new target and the new label, while texts are
          // retargeted through retarget.
          if (!is_file_resource(r) || str(r, "target") != old_target) return r;
          return r.with("target", json::Value(new_target)).with("label", json::Value(new_label));
        });
      });
  const json::Value& groups = out["fileGroups"];
  // fileGroups is keyed by target, so its entry moves to the new key with its value unchanged;
  // nothing happens when the target is the same or there is no entry.
  if (old_target != new_target && groups.is_object()) {
    if (const json::Value* folder = groups.find(old_target)) {
      out = out.with("fileGroups", groups.without(old_target).with(new_target, *folder));
    }
  }
  return out;
}

json::Value move_doc_resources_into_text(const json::Value& project) {
  const auto docs = project["docs"].items();
  // When no doc has resources, the project comes back as the same value.
  if (std::none_of(docs.begin(), docs.end(),
                   [](const json::Value& d) { return has_resources(d); })) {
    return project;
  }
  // Looks an id up among checklists first, then docs, and the first object whose "id" matches
  // gives its name.
  auto name_of = [&](const std::string& id) -> std::optional<std::string> {
    for (const auto& list : {project["checklists"].items(), project["docs"].items()}) {
      for (const auto& item : list) {
        if (item.is_object() && str(item, "id") == id) return str(item, "name");
      }
    }
    return std::nullopt;
  };
  return project.with("docs", map_items(project["docs"], [&](const json::Value& doc) {
                        if (!has_resources(doc)) return doc;
                        std::string bullets;
                        for (const auto& r : doc["resources"].items()) {
                          if (!r.is_object()) continue;
                          const std::string& kind = str(r, "kind");
                          const std::string& target = str(r, "target");
                          std::string label(utf16::trim(str(r, "label")));
                          // An empty label falls back to the linked item's name, and then to the
                          // target itself.
                          if (label.empty()) label = name_of(target).value_or(target);
                          bullets += "- ";
                          // "doc" and "checklist" resources become internal links, and every other
                          // kind becomes a file link.
                          bullets += kind == "doc" || kind == "checklist"
                                         ? internal_link_markdown(label, kind, target)
                                         : file_link_markdown(label, target);
                          bullets += "\n";
                        }
                        // For example, body "Intro\n" with one file resource labelled "Spec"
                        // becomes "Intro\n\n## Links\n\n- " plus the file link and "\n".
                        std::string body(utf16::trim_end(str(doc, "body")));
                        if (!body.empty()) body += "\n\n";
                        body += "## Links\n\n" + bullets;
                        // Emptying the resources makes has_resources false for this doc, so
                        // converting a second time adds no second Links section.
                        return doc.with("body", json::Value(std::move(body)))
                            .with("resources", json::Value::array({}));
                      }));
}

}  // namespace vandrel::library
