#include "core/library/store_layout.hpp"

#include <unordered_set>

#include "core/library/sample.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::library {
namespace {

using json::Value;

Value built(json::ObjectBuilder& b) { return std::move(b).build(); }

// Every stored project gets an id of its own, as text: a number id becomes its text, and
// a project whose id is missing or was taken by an earlier one gets a fresh id, so two
// projects never share one entry.
Value with_own_ids(const Value& raw, std::unordered_set<std::string>& seen) {
  auto fix = [&](const Value& project) {
    std::string id = layout::id_text(project["id"]);
    if (id.empty() || seen.contains(id)) id = seams::fresh_id();
    seen.insert(id);
    const Value* old = project.find("id");
    if (old && old->is_string() && old->as_string() == id) return project;
    return project.with("id", Value(id));
  };
  Value out = raw;
  Value projects = raw["projects"];
  for (std::size_t i = 0; i < projects.size(); ++i)
    if (projects[i].is_object()) projects = projects.with_item(i, fix(projects[i]));
  if (raw["projects"].is_array()) out = out.with("projects", projects);
  Value archive = raw["archive"];
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const Value& item = archive[i]["item"];
    if (archive[i]["kind"].as_string() == "project" && item.is_object())
      archive = archive.with_item(i, archive[i].with("item", fix(item)));
  }
  if (raw["archive"].is_array()) out = out.with("archive", archive);
  return out;
}

}  // namespace

void StoreContent::set(std::string key, Value value) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    entries_[it->second].value = std::move(value);
    return;
  }
  index_.emplace(key, entries_.size());
  entries_.push_back(Entry{std::move(key), std::move(value)});
}

bool StoreContent::remove(std::string_view key) {
  auto it = index_.find(std::string(key));
  if (it == index_.end()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
  index_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
  return true;
}

const StoreContent::Entry* StoreContent::find(std::string_view key) const {
  auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

namespace layout {

std::string project_key(std::string_view id) {
  return std::string(kProjectPrefix) + std::string(id);
}

std::string id_text(const Value& id) {
  if (id.is_string()) return id.as_string();
  if (id.is_number()) return json::write(id);
  return {};
}

Decoded decode(const StoreContent& content, std::string_view now) {
  Decoded out;
  auto get = [&](std::string_view key) -> const Value* {
    const StoreContent::Entry* e = content.find(key);
    return e ? &e->value : nullptr;
  };
  // Entries are read once each, whichever way they are named.
  std::unordered_set<std::string> taken_keys;
  auto stored = [&](const std::string& key) -> const Value* {
    const Value* entry = get(key);
    if (!entry || !entry->is_object()) return nullptr;
    const Value* project = entry->find("project");
    if (!project || !project->is_object() || id_text((*project)["id"]).empty()) return nullptr;
    if (!taken_keys.insert(key).second) return nullptr;
    out.projects.emplace(key, *project);
    return project;
  };
  auto stored_by_id = [&](const Value& id) -> const Value* {
    const std::string text = id_text(id);
    return text.empty() ? nullptr : stored(project_key(text));
  };

  const Value* meta = get(kMetaKey);
  const Value* state = get(kStateKey);
  bool has_entries = false;
  for (const StoreContent::Entry& e : content.entries())
    has_entries = has_entries || e.key.starts_with(kProjectPrefix);
  const bool meta_usable = meta && meta->is_object() && (*meta)["projectIds"].is_array();
  const bool state_usable = state && state->is_object() &&
                            ((*state)["projects"].is_array() || (*state)["checklists"].is_array());
  if (meta_usable || (!state_usable && has_entries)) {
    const Value index = meta && meta->is_object() ? *meta : Value::object({});
    json::ArrayBuilder archive;
    // Without a deletion time an entry cannot wait in Recently deleted; its project entry
    // is left in the store untouched rather than counted as loaded.
    std::unordered_set<std::string> archived_keys;
    for (const Value& a : index["archived"].items())
      if (a["deletedAt"].is_string()) archived_keys.insert(project_key(id_text(a["id"])));
    json::ArrayBuilder projects;
    if (meta_usable) {
      for (const Value& id : index["projectIds"].items())
        if (const Value* p = stored_by_id(id)) projects.add(*p);
    } else {
      out.order_rebuilt = true;
      for (const StoreContent::Entry& e : content.entries())
        if (e.key.starts_with(kProjectPrefix) && !archived_keys.contains(e.key))
          if (const Value* p = stored(e.key)) projects.add(*p);
    }
    for (const Value& a : index["archived"].items()) {
      if (!a["deletedAt"].is_string()) continue;
      if (const Value* p = stored_by_id(a["id"])) {
        archive.add(built(json::ObjectBuilder(3)
                              .add("kind", "project")
                              .add("deletedAt", a["deletedAt"])
                              .add("item", *p)));
      }
    }
    json::ObjectBuilder raw(4);
    raw.add("projects", std::move(projects).build());
    if (const Value* v = index.find("activeProjectId")) raw.add("activeProjectId", *v);
    if (const Value* v = index.find("active")) raw.add("active", *v);
    raw.add("archive", std::move(archive).build());
    std::unordered_set<std::string> seen;
    out.library = seams::normalize_loaded(with_own_ids(std::move(raw).build(), seen), now);
    out.source = LoadSource::Stored;
  } else if (state_usable) {
    std::unordered_set<std::string> seen;
    out.library = seams::normalize_loaded(with_own_ids(*state, seen), now);
    out.source = LoadSource::Upgraded;
    out.projects.clear();
  } else {
    out.library = sample_library();
    out.source = LoadSource::Sample;
    out.projects.clear();
  }
  for (const StoreContent::Entry& e : content.entries()) {
    if (!e.key.starts_with(kProjectPrefix) || taken_keys.contains(e.key)) continue;
    const Value& project = e.value["project"];
    if (!e.value.is_object() || !project.is_object() || id_text(project["id"]).empty())
      ++out.unreadable_projects;
  }
  return out;
}

}  // namespace layout

std::vector<Value> stored_projects(const Value& library) {
  std::vector<Value> out;
  for (const Value& p : library["projects"].items()) out.push_back(p);
  for (const Value& entry : library["archive"].items()) {
    const Value& item = entry["item"];
    if (item.is_object()) out.push_back(item);
  }
  return out;
}

Value library_index(const Value& library) {
  json::ArrayBuilder ids;
  for (const Value& p : library["projects"].items()) ids.add(p["id"]);
  json::ArrayBuilder archived;
  for (const Value& entry : library["archive"].items()) {
    archived.add(built(json::ObjectBuilder(2)
                           .add("id", entry["item"]["id"])
                           .add("deletedAt", entry["deletedAt"])));
  }
  const Value* active = library.find("active");
  return built(json::ObjectBuilder(4)
                   .add("projectIds", std::move(ids).build())
                   .add("archived", std::move(archived).build())
                   .add("activeProjectId", library["activeProjectId"])
                   .add("active", active ? *active : Value(nullptr)));
}

}  // namespace vandrel::library
