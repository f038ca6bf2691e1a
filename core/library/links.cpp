#include "core/library/links.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/base/utf16.hpp"
#include "core/library/names.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::library {

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::size_t detail::LinkScanner::Finder::find(std::string_view md, std::size_t start) {
  if (known && start >= from && start <= at) return at;
  std::size_t q = start;
  if (single != '\0') {
    q = md.find(single, start);
  } else {
    // The end of a bare target: whitespace or ")".
    while (q < md.size() && md[q] != ')' && !is_ascii_space(md[q])) ++q;
  }
  known = true;
  from = start;
  at = std::min(q, md.size());
  return at;
}

std::optional<LinkSpan> detail::LinkScanner::next() {
  while (pos_ < md_.size()) {
    const std::size_t open = open_.find(md_, pos_);
    if (open >= md_.size()) break;
    if (auto span = match_at(open)) {
      pos_ = span->end;
      return span;
    }
    pos_ = open + 1;
  }
  pos_ = md_.size();
  return std::nullopt;
}

// Tries the construct whose "[" is at `open`.
std::optional<LinkSpan> detail::LinkScanner::match_at(std::size_t open) {
  const std::string_view md = md_;
  const std::size_t close = close_.find(md, open + 1);
  if (close >= md.size() || close + 1 >= md.size() || md[close + 1] != '(') return std::nullopt;
  std::size_t k = close + 2;
  while (k < md.size() && is_ascii_space(md[k])) ++k;
  if (k >= md.size()) return std::nullopt;

  LinkSpan span;
  span.picture = open > 0 && md[open - 1] == '!';
  span.begin = span.picture ? open - 1 : open;
  span.text_begin = open + 1;
  span.text = md.substr(open + 1, close - open - 1);
  span.target_begin = k;

  if (md[k] == '<') {
    const std::size_t gt = angle_end_.find(md, k + 1);
    if (gt < md.size()) {
      const std::size_t paren = paren_after_angle_.find(md, gt + 1);
      if (paren < md.size()) {
        span.angled = true;
        span.target = md.substr(k + 1, gt - k - 1);
        span.target_end = gt + 1;
        span.end = paren + 1;
        return span;
      }
    }
  }
  const std::size_t run = run_end_.find(md, k);
  if (run == k) return std::nullopt;
  const std::size_t paren = paren_after_run_.find(md, run);
  if (paren >= md.size()) return std::nullopt;
  span.target = md.substr(k, run - k);
  span.target_end = run;
  span.end = paren + 1;
  return span;
}

std::vector<LinkSpan> scan_links(std::string_view md) {
  std::vector<LinkSpan> out;
  for_each_link(md, [&](const LinkSpan& span) { out.push_back(span); });
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (!utf16::valid(out)) return std::nullopt;
  return out;
}

std::string decode_target(std::string_view target) {
  auto decoded = percent_decode(target);
  return decoded ? std::move(*decoded) : std::string(target);
}

std::string write_target(std::string_view target) {
  const bool bracket = std::any_of(target.begin(), target.end(), [](char c) {
    return is_ascii_space(c) || c == '(' || c == ')' || c == '<' || c == '>';
  });
  if (!bracket) return std::string(target);
  std::string out = "<";
  for (char c : target) {
    if (c == '<' || c == '>') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('>');
  return out;
}

std::string link_text(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c != '[' && c != ']') out.push_back(c);
  }
  return out;
}

std::string internal_link_target(std::string_view kind, std::string_view id) {
  return "vdl:" + std::string(kind) + "/" + std::string(id);
}

std::optional<ItemKey> parse_internal_link(std::string_view text) {
  if (!text.starts_with("vdl:")) return std::nullopt;
  const std::string rest = decode_target(text.substr(4));
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos || slash + 1 == rest.size()) return std::nullopt;
  std::string kind = rest.substr(0, slash);
  if (kind != "doc" && kind != "checklist") return std::nullopt;
  return ItemKey{std::move(kind), rest.substr(slash + 1)};
}

std::string internal_link_markdown(std::string_view name, std::string_view kind,
                                   std::string_view id) {
  return "[" + link_text(name) + "](" + internal_link_target(kind, id) + ")";
}

std::string file_link_markdown(std::string_view label, std::string_view target) {
  return "[" + link_text(label) + "](" + write_target(target) + ")";
}

std::vector<std::string> link_targets(std::string_view markdown) {
  std::vector<std::string> out;
  for (const auto& span : scan_links(markdown)) {
    if (!span.picture) out.emplace_back(span.target);
  }
  return out;
}

std::vector<TextLink> links(std::string_view markdown) {
  std::vector<TextLink> out;
  for (const auto& span : scan_links(markdown)) {
    if (!span.picture) out.push_back({std::string(span.text), std::string(span.target)});
  }
  return out;
}

bool is_local_path(std::string_view target) {
  if (target.empty()) return false;
  static constexpr std::array<std::string_view, 6> kNotLocal{
      "http:", "https:", "data:", "asset:", "blob:", "mailto:"};
  return std::none_of(kNotLocal.begin(), kNotLocal.end(),
                      [&](std::string_view p) { return starts_with_ignoring_case(target, p); });
}

bool is_drawing_reference(std::string_view target) {
  return target.starts_with("images/diagram-") && target.ends_with(".svg") &&
         !target.ends_with("-dark.svg");
}

std::optional<std::string> drawing_id_of(std::string_view target) {
  if (!is_drawing_reference(target)) return std::nullopt;
  target.remove_prefix(7);
  target.remove_suffix(4);
  return std::string(target);
}

std::string step_place(std::string_view checklist_name, std::string_view step_title) {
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
  const json::Value* text = nullptr;  // a string value, or null
  const json::Value* resources = nullptr;
};

// Calls `visit` for every place in scan order: the Files list, then each checklist
// (its own description and resources, then its steps), then each doc.
template <typename Visit>
void for_each_place(const json::Value& project, Visit visit) {
  visit(Place{std::string(kProjectPlace), {}, nullptr, &project["files"]});
  for (const auto& checklist : project["checklists"].items()) {
    const std::string& name = str(checklist, "name");
    const ItemKey page{"checklist", str(checklist, "id")};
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
  if (!array.is_array()) return array;
  std::vector<json::Value> items;
  bool changed = false;
  items.reserve(array.size());
  for (const auto& item : array.items()) {
    items.push_back(fn(item));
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
    if (!v || !v->is_string()) return obj;
    std::string changed = text_fn(v->as_string());
    return changed == v->as_string() ? obj : obj.with(key, json::Value(std::move(changed)));
  };
  auto list = [&](const json::Value& obj, std::string_view key) {
    const json::Value* v = obj.find(key);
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
    json::Value out = list(text(checklist, "description"), "resources");
    if (out["sections"].is_array())
      out = out.with("sections", map_items(out["sections"], section_fn));
    return out;
  };
  auto doc_fn = [&](const json::Value& doc) {
    return doc.is_object() ? list(text(doc, "body"), "resources") : doc;
  };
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
      if (!id) continue;
      std::string name(utf16::trim(parse_alt(span.text).text));
      if (name == "diagram") name.clear();
      out.push_back({std::move(*id), std::move(name), place.label, place.page});
    }
  });
  return out;
}

std::vector<DrawingUse> drawings_referenced(const json::Value& project) {
  std::vector<DrawingUse> out;
  std::unordered_set<std::string> listed;
  for (auto& use : drawing_uses(project)) {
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
      if (!path_test(target) || target.starts_with("vdl:")) continue;
      if (seen.contains(target)) continue;
      std::string label(span.text);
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
  auto add = [&](const json::Value& resource, const std::string& place) {
    const std::string& target = str(resource, "target");
    if (!seen.insert(target).second) return;
    out.push_back({resource, place});
  };
  for_each_place(project, [&](const Place& place) {
    for (const auto& r : place.resources->items()) {
      if (is_file_resource(r)) add(r, place.label);
    }
  });
  for (auto& use : markdown_file_links(project, is_local_path)) add(use.resource, use.place);
  return out;
}

FileUsage file_usage(const json::Value& project, std::string_view target) {
  FileUsage usage;
  for_each_place(project, [&](const Place& place) {
    const auto resources = place.resources->items();
    if (std::any_of(resources.begin(), resources.end(), [&](const json::Value& r) {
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

std::string unlink_target(std::string_view md, std::string_view target) {
  return rewrite_spans(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    if (span.picture || decode_target(span.target) != target) return std::nullopt;
    return std::string(span.text);
  });
}

std::string retarget(std::string_view md, std::string_view old_target,
                     std::string_view new_target) {
  if (old_target == new_target) return std::string(md);
  const std::string written = write_target(new_target);
  return rewrite_spans(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    if (decode_target(span.target) != old_target) return std::nullopt;
    std::string out(md.substr(span.begin, span.target_begin - span.begin));
    out += written;
    out.append(md.substr(span.target_end, span.end - span.target_end));
    return out;
  });
}

RemovedFile remove_file_everywhere(const json::Value& project, std::string_view target) {
  RemovedFile result;
  result.project = rewrite_project(
      project, [&](const std::string& md) { return unlink_target(md, target); },
      [&](const json::Value& list) {
        std::vector<json::Value> kept;
        bool dropped = false;
        for (const auto& r : list.items()) {
          if (is_file_resource(r) && str(r, "target") == target) {
            if (!result.removed) result.removed = r;
            dropped = true;
          } else {
            kept.push_back(r);
          }
        }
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
          if (!is_file_resource(r) || str(r, "target") != old_target) return r;
          return r.with("target", json::Value(new_target)).with("label", json::Value(new_label));
        });
      });
  const json::Value& groups = out["fileGroups"];
  if (old_target != new_target && groups.is_object()) {
    if (const json::Value* folder = groups.find(old_target)) {
      out = out.with("fileGroups", groups.without(old_target).with(new_target, *folder));
    }
  }
  return out;
}

json::Value move_doc_resources_into_text(const json::Value& project) {
  const auto docs = project["docs"].items();
  if (std::none_of(docs.begin(), docs.end(),
                   [](const json::Value& d) { return has_resources(d); })) {
    return project;
  }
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
                          if (label.empty()) label = name_of(target).value_or(target);
                          bullets += "- ";
                          bullets += kind == "doc" || kind == "checklist"
                                         ? internal_link_markdown(label, kind, target)
                                         : file_link_markdown(label, target);
                          bullets += "\n";
                        }
                        std::string body(utf16::trim_end(str(doc, "body")));
                        if (!body.empty()) body += "\n\n";
                        body += "## Links\n\n" + bullets;
                        return doc.with("body", json::Value(std::move(body)))
                            .with("resources", json::Value::array({}));
                      }));
}

}  // namespace vandrel::library
