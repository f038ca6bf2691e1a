#include "core/library/normalize.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/library/ids.hpp"

namespace vandrel::library {

namespace {

using json::Member;
using json::Value;

// The stored value when it is in normal form already (so its identity survives),
// otherwise the newly built one. Children that were kept are the same nodes, so this
// comparison stops at them without walking their content.
Value keep(const Value& stored, Value built) { return stored == built ? stored : built; }

// A list built element by element: the stored list itself when every element was kept.
Value keep_list(const Value& stored, std::vector<Value> items) {
  if (stored.is_array() && stored.size() == items.size()) {
    bool all_same = true;
    for (std::size_t i = 0; i < items.size() && all_same; ++i)
      all_same = items[i].same(stored.items()[i]);
    if (all_same) return stored;
  }
  return Value::array(std::move(items));
}

// Present with a value: stored data never means anything by an explicit null.
bool present(const Value& v) { return !v.is_null(); }

// A text field as text: a number or a boolean becomes the text the interface's script
// language would show for it (so a title typed as 42 still reads "42"); anything else
// that is not text gives `fallback`.
Value as_text(const Value& v, std::string_view fallback = "") {
  if (v.is_string()) return v;
  if (v.is_number()) return Value(json::write(v));
  if (v.is_bool()) return Value(v.as_bool() ? "true" : "false");
  return Value(fallback);
}

// Identifiers are text: a stored number keeps its digits, a missing one is made.
Value id_or_new(const Value& stored) {
  if (stored.is_string()) return stored;
  if (stored.is_number()) return as_text(stored);
  return Value(new_id());
}

Value list_or_empty(const Value& v) { return v.is_array() ? v : Value::array({}); }

Value text_or_empty(const Value& v) { return v.is_string() ? v : Value(""); }

// The records of a stored list, each normalised by `one`. Elements that are not
// records (null, a number, a text, a list) cannot be shown or changed by anything:
// they are left out. A list that was already in normal form comes back as itself.
template <class Normalize>
Value records_of(const Value& stored, Normalize one) {
  if (!stored.is_array()) return Value::array({});
  std::vector<Value> items;
  items.reserve(stored.size());
  for (const auto& e : stored.items())
    if (e.is_object()) items.push_back(one(e));
  return keep_list(stored, std::move(items));
}

// Fields of a record kept as stored apart from their type: each given text field that
// is present holds text (a number keeps its digits), a present id that is not text
// is made one, and an absent field stays absent.
Value repair_fields(const Value& r, std::initializer_list<std::string_view> texts) {
  Value out = r;
  if (const Value* id = r.find("id"); id && !id->is_string()) out = out.with("id", id_or_new(*id));
  for (std::string_view key : texts)
    if (const Value* v = r.find(key); v && !v->is_string()) out = out.with(key, as_text(*v));
  return out;
}

bool texts_or_absent(const Value& r, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys)
    if (const Value* v = r.find(key); v && !v->is_string()) return false;
  return true;
}

// A resource as the interface reads it: text id, label, kind and target (when
// present); the optional `hash` and `data` only when they are text. Any further
// stored field stays.
Value normalize_resource(const Value& r) {
  if (texts_or_absent(r, {"id", "label", "kind", "target", "hash", "data"})) return r;
  Value out = repair_fields(r, {"label", "kind", "target"});
  for (std::string_view key : {"hash", "data"})
    if (out.has(key) && !out[key].is_string()) out = out.without(key);
  return out;
}

bool resources_are_normal(const Value& list) {
  return std::all_of(list.items().begin(), list.items().end(), [](const Value& r) {
    return r.is_object() && texts_or_absent(r, {"id", "label", "kind", "target", "hash", "data"});
  });
}

Value resources_of(const Value& stored) {
  if (stored.is_array() && resources_are_normal(stored)) return stored;
  return records_of(stored, normalize_resource);
}

// A step: text id, title and details, resources as a list of records. Other stored
// fields (an older `done` flag among them) stay as they are.
Value normalize_step(const Value& t) {
  const Value* resources = t.find("resources");
  if (texts_or_absent(t, {"id", "title", "details"}) &&
      (!resources || (resources->is_array() && resources_are_normal(*resources))))
    return t;  // the common case, without building anything
  Value out = repair_fields(t, {"title", "details"});
  if (resources) out = out.with("resources", resources_of(*resources));
  return out;
}

Value steps_of(const Value& stored) { return records_of(stored, normalize_step); }

// Truthiness as the interface's script language has it.
bool truthy(const Value& v) {
  switch (v.type()) {
    case json::Type::Null:
      return false;
    case json::Type::Bool:
      return v.as_bool();
    case json::Type::Number: {
      const double d = v.as_double();
      return d != 0 && !std::isnan(d);
    }
    case json::Type::String:
      return !v.as_string().empty();
    default:
      return true;
  }
}

// A text trimmed, keeping the stored value itself when trimming removes nothing.
Value trimmed(const Value& text) {
  const std::string& s = text.as_string();
  const std::string_view t = trim_space(s);
  return t.size() == s.size() ? text : Value(t);
}

// `group` (trimmed, when not blank) and `updatedAt` (when non-empty text).
void add_group_and_stamp(std::vector<Member>& out, const Value& stored) {
  const Value& group = stored["group"];
  if (group.is_string() && !is_blank(group.as_string())) out.push_back({"group", trimmed(group)});
  const Value& updated = stored["updatedAt"];
  if (updated.is_string() && !updated.as_string().empty()) out.push_back({"updatedAt", updated});
}

Value normalize_section(const Value& s) {
  return keep(s, Value::object({{"id", id_or_new(s["id"])},
                                {"name", as_text(s["name"])},
                                {"collapsed", truthy(s["collapsed"])},
                                {"tasks", steps_of(s["tasks"])}}));
}

Value normalize_checklist_value(const Value& c) {
  Value sections;
  const Value& stored_sections = c["sections"];
  sections = records_of(stored_sections, normalize_section);
  if (sections.empty()) {
    // Older form: the steps sit on the checklist itself.
    sections = Value::array({Value::object(
        {{"id", new_id()}, {"name", ""}, {"collapsed", false}, {"tasks", steps_of(c["tasks"])}})});
  }
  // A checklist without an id could never be opened, linked or ticked, and one without a
  // name would show nothing at all; both get the plain defaults.
  std::vector<Member> m{{"id", id_or_new(c["id"])},
                        {"name", as_text(c["name"])},
                        {"description", text_or_empty(c["description"])},
                        {"resources", resources_of(c["resources"])},
                        {"sections", sections}};
  add_group_and_stamp(m, c);
  return keep(c, Value::object(std::move(m)));
}

Value normalize_run(const Value& r) {
  std::vector<Value> done;
  for (const auto& id : r["done"].items())
    if (id.is_string()) done.push_back(id);
  const Value& started = r["startedAt"];
  return keep(r, Value::object({{"id", r["id"]},
                                {"checklistId", r["checklistId"]},
                                {"done", keep_list(r["done"], std::move(done))},
                                {"startedAt", started.is_string() ? started : Value(kEpochTime)}}));
}

Value normalize_doc_value(const Value& d) {
  const Value& name = d["name"];
  std::vector<Member> m{{"id", id_or_new(d["id"])},
                        {"name", present(name) ? as_text(name) : Value(kDefaultDocName)},
                        {"body", text_or_empty(d["body"])},
                        {"resources", resources_of(d["resources"])}};
  add_group_and_stamp(m, d);
  return keep(d, Value::object(std::move(m)));
}

Value normalize_diagram(const Value& d) {
  const Value& name = d["name"];
  std::vector<Member> m{
      {"id", d["id"]},
      {"name", name.is_string() && !name.as_string().empty() ? name : Value(kDefaultDiagramName)}};
  add_group_and_stamp(m, d);
  return keep(d, Value::object(std::move(m)));
}

Value archive_entries(const Value& stored) {
  std::vector<Value> kept;
  for (const auto& e : stored.items())
    if (is_archive_entry(e)) kept.push_back(e);
  return keep_list(stored, std::move(kept));
}

// Texts, first occurrence of each kept.
class Distinct {
 public:
  bool add(const Value& text) {
    if (!seen_.insert(text.as_string()).second) return false;
    items_.push_back(text);
    return true;
  }
  std::vector<Value>& items() { return items_; }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<Value> items_;
};

std::optional<Value> normalize_folders(const Value& p) {
  Distinct folders;
  for (const auto& f : p["folders"].items())
    if (f.is_string() && !f.as_string().empty()) folders.add(f);
  const Value& single = p["folder"];
  if (single.is_string() && !single.as_string().empty()) folders.add(single);
  if (folders.items().empty()) return std::nullopt;
  return keep_list(p["folders"], std::move(folders.items()));
}

std::optional<Value> normalize_groups(const Value& p) {
  const Value& groups = p["groups"];
  if (!groups.is_object()) return std::nullopt;
  std::vector<Member> out;
  for (std::string_view kind : {"checklist", "doc", "diagram", "file"}) {
    const Value& list = groups[kind];
    if (!list.is_array()) continue;
    Distinct names;
    for (const auto& name : list.items())
      if (name.is_string() && !is_blank(name.as_string())) names.add(trimmed(name));
    if (!names.items().empty())
      out.push_back({std::string(kind), keep_list(list, std::move(names.items()))});
  }
  if (out.empty()) return std::nullopt;
  return keep(groups, Value::object(std::move(out)));
}

std::optional<Value> normalize_file_groups(const Value& p) {
  const Value& file_groups = p["fileGroups"];
  std::vector<Member> out;
  for (const auto& m : file_groups.members())
    if (m.value.is_string() && !is_blank(m.value.as_string()))
      out.push_back({m.key, trimmed(m.value)});
  if (out.empty()) return std::nullopt;
  return keep(file_groups, Value::object(std::move(out)));
}

// Older data kept ticks as `done` flags on steps. Removes every flag from the checklist
// and appends the ids of the steps flagged true (in section order) to `ticked`.
Value strip_step_flags(const Value& checklist, std::vector<Value>& ticked) {
  Value sections = checklist["sections"];
  for (std::size_t si = 0; si < sections.size(); ++si) {
    Value tasks = sections[si]["tasks"];
    for (std::size_t ti = 0; ti < tasks.size(); ++ti) {
      const Value& step = tasks[ti];
      const Value* flag = step.find("done");
      if (!flag) continue;
      if (flag->is_bool() && flag->as_bool() && step["id"].is_string())
        ticked.push_back(step["id"]);
      tasks = tasks.with_item(ti, step.without("done"));
    }
    sections = sections.with_item(si, sections[si].with("tasks", tasks));
  }
  return checklist.with("sections", sections);
}

Value normalize_project_value(const Value& p, std::optional<std::string_view> migration_time) {
  std::vector<Value> runs;
  for (const auto& r : p["runs"].items())
    if (r.is_object() && r["id"].is_string() && r["checklistId"].is_string())
      runs.push_back(normalize_run(r));
  const std::size_t stored_runs = runs.size();

  std::vector<Value> checklists;
  std::optional<std::string> now;  // taken once, and only when a run has to be made
  for (const auto& c : p["checklists"].items()) {
    if (!c.is_object()) continue;
    std::vector<Value> ticked;
    Value checklist = strip_step_flags(normalize_checklist_value(c), ticked);
    if (!ticked.empty()) {
      bool has_run = false;
      for (std::size_t i = 0; i < stored_runs && !has_run; ++i)
        has_run = runs[i]["checklistId"] == checklist["id"];
      if (!has_run) {
        if (!migration_time && !now) now = now_text();
        runs.push_back(
            Value::object({{"id", new_id()},
                           {"checklistId", checklist["id"]},
                           {"done", Value::array(std::move(ticked))},
                           {"startedAt", migration_time ? Value(*migration_time) : Value(*now)}}));
      }
    }
    checklists.push_back(std::move(checklist));
  }

  std::vector<Value> docs;
  for (const auto& d : p["docs"].items())
    if (d.is_object()) docs.push_back(normalize_doc_value(d));

  std::vector<Value> diagrams;
  for (const auto& d : p["diagrams"].items())
    if (d.is_object() && d["id"].is_string()) diagrams.push_back(normalize_diagram(d));

  const Value& name = p["name"];
  std::vector<Member> m{
      {"id", id_or_new(p["id"])},
      {"name", name.is_string() && !is_blank(name.as_string()) ? name : Value(kDefaultProjectName)},
      {"checklists", keep_list(p["checklists"], std::move(checklists))},
      {"docs", keep_list(p["docs"], std::move(docs))},
      {"files", resources_of(p["files"])},
      {"diagrams", keep_list(p["diagrams"], std::move(diagrams))},
      {"runs", keep_list(p["runs"], std::move(runs))},
      {"archive", archive_entries(p["archive"])},
  };
  if (auto folders = normalize_folders(p)) m.push_back({"folders", *folders});
  if (auto groups = normalize_groups(p)) m.push_back({"groups", *groups});
  if (auto file_groups = normalize_file_groups(p)) m.push_back({"fileGroups", *file_groups});
  return keep(p, Value::object(std::move(m)));
}

}  // namespace

Checklist normalize_checklist(const json::Value& stored) {
  return Checklist{normalize_checklist_value(stored)};
}

Doc normalize_doc(const json::Value& stored) { return Doc{normalize_doc_value(stored)}; }

Project normalize_project(const json::Value& stored,
                          std::optional<std::string_view> migration_time) {
  return Project{normalize_project_value(stored, migration_time)};
}

Library normalize_library(const json::Value& stored,
                          std::optional<std::string_view> migration_time) {
  const Value& l = stored;
  std::vector<Value> projects;
  const Value& stored_projects = l["projects"];
  Value project_list;
  if (stored_projects.is_array() && !stored_projects.empty()) {
    // An element that is not a project record holds nothing to show; it is left out.
    // A deferred project is normalised by its maker, when it is made.
    for (const auto& p : stored_projects.items())
      if (p.is_deferred())
        projects.push_back(p);
      else if (p.is_object())
        projects.push_back(normalize_project_value(p, migration_time));
  }
  if (!projects.empty()) {
    project_list = keep_list(stored_projects, std::move(projects));
  } else {
    // Older data: one list of checklists, docs and files with no projects around them.
    const Value older = Value::object({{"name", kOlderLibraryProjectName},
                                       {"checklists", list_or_empty(l["checklists"])},
                                       {"docs", list_or_empty(l["docs"])},
                                       {"files", list_or_empty(l["files"])}});
    project_list = Value::array({normalize_project_value(older, migration_time)});
  }

  Value active_project_id = project_list[0]["id"];
  const Value& wanted = l["activeProjectId"];
  for (const auto& p : project_list.items())
    if (present(wanted) && p["id"] == wanted) {
      active_project_id = p["id"];
      break;
    }

  // The shown item is kept even when it names nothing that exists (the page says
  // "Nothing selected"), but only as a reference the interface can read.
  Value active;
  const Value& stored_active = l["active"];
  if (stored_active.is_object() && stored_active["kind"].is_string() &&
      stored_active["id"].is_string())
    active = stored_active;
  else if (present(stored_active))
    active = nullptr;
  else if (present(l["activeChecklistId"]))
    active = Value::object({{"kind", "checklist"}, {"id", l["activeChecklistId"]}});

  return Library{keep(l, Value::object({{"projects", project_list},
                                        {"activeProjectId", active_project_id},
                                        {"active", active},
                                        {"archive", archive_entries(l["archive"])}}))};
}

}  // namespace vandrel::library
