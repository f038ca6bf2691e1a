/*
 * Turns the store file's top-level members into a loaded library, and a library back into its
 * "meta" index. decode picks one source: the "meta" index with its "project:{id}" entries, the
 * "state" object, or the sample library. On the first path one reader takes each entry key at most
 * once and turns entries read in outline into deferred projects; every project then gets its own
 * id before normalising. StoreContent keeps members in file order, with a key-to-position map that
 * set and remove keep in step.
 */
#include "core/library/store_layout.hpp"

#include <unordered_set>

#include "core/library/sample.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::library {
namespace {

using json::Value;

// The chained add calls yield an lvalue builder, which this moves out and finishes in one
// expression.
Value built(json::ObjectBuilder& b) { return std::move(b).build(); }

// Every stored project gets an id of its own, as text: a number id becomes its text, and
// a project whose id is missing or was taken by an earlier one gets a fresh id, so two
// projects never share one entry.
Value with_own_ids(const Value& raw, std::unordered_set<std::string>& seen) {
  // seen is shared by the live projects and then the archive items, so a clash is settled in that
  // order; for example ids 7 and "7" both give the text "7", so the second project gets
  // fresh_id().
  auto fix = [&](const Value& project) {
    std::string id = layout::id_text(project["id"]);
    if (id.empty() || seen.contains(id)) id = seams::fresh_id();
    seen.insert(id);
    const Value* old = project.find("id");
    // A project whose id is already that exact string is returned as it is, keeping its identity;
    // a number id 7 fails is_string and is rewritten as "7".
    if (old && old->is_string() && old->as_string() == id) return project;
    return project.with("id", Value(id));
  };
  Value out = raw;
  Value projects = raw["projects"];
  for (std::size_t i = 0; i < projects.size(); ++i)
    if (projects[i].is_object()) projects = projects.with_item(i, fix(projects[i]));
  // The rewritten list is put back only where the original member is an array, so a missing or odd
  // "projects" member is not created.
  if (raw["projects"].is_array()) out = out.with("projects", projects);
  Value archive = raw["archive"];
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const Value& item = archive[i]["item"];
    // Only archive entries of kind "project" with an object item get an id; other entries pass
    // through unchanged.
    if (archive[i]["kind"].as_string() == "project" && item.is_object())
      archive = archive.with_item(i, archive[i].with("item", fix(item)));
  }
  if (raw["archive"].is_array()) out = out.with("archive", archive);
  return out;
}

// A project kept deferred (see decode()), from its entry and the entry's outline.
Value deferred_project(const Value& entry, const Value& outline, std::string_view now,
                       const layout::ProjectFinish& finish,
                       const std::shared_ptr<std::atomic<bool>>& changed) {
  const std::string id = layout::id_text(outline["id"]);
  json::ObjectBuilder stub(outline.size());
  std::size_t items = 0;
  for (const json::Member& m : outline.members()) {
    // A member that the outline holds only as a count becomes an empty array in the stub; only the
    // checklist and doc counts add to itemCount.
    if (auto n = json::outlined_count(m.value)) {
      stub.add(m.key, Value::array({}));
      if (m.key == "checklists" || m.key == "docs") items += *n;
    } else {
      stub.add(m.key, m.value);
    }
  }
  // Normalising the record without its lists gives exactly its other members as the
  // whole record normalises: none of them depends on the lists.
  const Value normal =
      seams::normalize_loaded_project(std::move(stub).build().with("id", Value(id)), now);
  // The head lets readers see the id and name without making the project.
  Value head = Value::object({{"id", normal["id"]}, {"name", normal["name"]}});
  Value note =
      Value::object({{"stub", normal}, {"itemCount", Value(static_cast<long long>(items))}});
  // Everything is captured by value, so the maker can run long after decode has returned.
  auto make = [entry, id, when = std::string(now), finish, changed]() -> Value {
    // The entry's members with their texts; a key given twice counts with its last value.
    const json::Outline project_text{
        .member = [](std::string_view key) { return key == "project"; }, .depth = 0, .key = {}};
    Value stored;
    std::string_view text;
    bool compact = false;
    // The project's value and source text come from the entry's own source; if "project" occurs
    // twice, the loop keeps the last one.
    if (auto members = json::parse_members(entry.deferred_source(), {}, project_text))
      for (json::SourceMember& m : *members)
        if (m.key == "project") {
          stored = std::move(m.value);
          text = m.text;
          compact = m.canonical;
        }
    Value raw = stored;
    // The id is set only when it is not already the same string, so a number id 7 becomes "7" and
    // an unchanged record is not copied.
    if (!(raw["id"].is_string() && raw["id"].as_string() == id)) raw = raw.with("id", Value(id));
    Value project = seams::normalize_loaded_project(raw, when);
    if (finish) project = finish(project);
    // Any difference from the stored value, whether from normalising or from finish, sets the flag
    // that decode exposes in changed_when_made, so the next save writes the project.
    if (!project.same(stored)) {
      changed->store(true);
      return project;
    }
    // Unchanged: it still reads as its text in the file.
    return compact ? Value::with_text(project, text) : project;
  };
  return Value::deferred(std::move(make), std::move(head), std::move(note));
}

}  // namespace

// An existing key keeps its place and takes the new value; a new key is appended and indexed at
// the end.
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
  // Erasing shifts every later entry down one place, so the whole index is rebuilt from the
  // vector.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
  index_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
  return true;
}

// The pointer points into entries_, so a later set that appends, or any remove, can invalidate it.
const StoreContent::Entry* StoreContent::find(std::string_view key) const {
  auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

namespace layout {

bool is_long_list(std::string_view key) {
  return key == "checklists" || key == "docs" || key == "files" || key == "diagrams" ||
         key == "runs" || key == "archive";
}

std::string project_key(std::string_view id) {
  return std::string(kProjectPrefix) + std::string(id);
}

std::string id_text(const Value& id) {
  if (id.is_string()) return id.as_string();
  if (id.is_number()) return json::write(id);
  return {};
}

Decoded decode(const StoreContent& content, std::string_view now, const ProjectFinish& finish) {
  Decoded out;
  auto get = [&](std::string_view key) -> const Value* {
    const StoreContent::Entry* e = content.find(key);
    return e ? &e->value : nullptr;
  };
  // Entries are read once each, whichever way they are named.
  std::unordered_set<std::string> taken_keys;
  // Yields the project under key and records it in out.projects. It gives nullptr when the entry
  // is missing, is not an object, lacks a project object with an id, or was already taken, so an
  // id listed twice yields its project once.
  auto stored = [&](const std::string& key) -> const Value* {
    const Value* entry = get(key);
    if (!entry || !entry->is_object()) return nullptr;
    // An entry whose note is an object was read in outline. It is judged from the outline and
    // stored as a deferred project, with a fresh changed flag registered under its key.
    if (const Value& outline = entry->deferred_note(); outline.is_object()) {
      const Value* project = outline.find("project");
      if (!project || !project->is_object() || id_text((*project)["id"]).empty()) return nullptr;
      if (!taken_keys.insert(key).second) return nullptr;
      auto changed = std::make_shared<std::atomic<bool>>(false);
      out.changed_when_made.emplace(key, changed);
      auto placed =
          out.projects.emplace(key, deferred_project(*entry, *project, now, finish, changed));
      // unordered_map nodes keep their address when later keys are inserted, so this pointer stays
      // valid.
      return &placed.first->second;
    }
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
  // A usable "meta" wins. Without it, project entries still win over an unusable "state"; then
  // comes "state", and last the sample.
  if (meta_usable || (!state_usable && has_entries)) {
    const Value index = meta && meta->is_object() ? *meta : Value::object({});
    json::ArrayBuilder archive;
    // Without a deletion time an entry cannot wait in Recently deleted; its project entry
    // is left in the store untouched rather than counted as loaded.
    std::unordered_set<std::string> archived_keys;
    // Keys of archived entries with a deletedAt string, so that the rebuilt live order skips them
    // and they are read only as archive items.
    for (const Value& a : index["archived"].items())
      if (a["deletedAt"].is_string()) archived_keys.insert(project_key(id_text(a["id"])));
    json::ArrayBuilder projects;
    if (meta_usable) {
      for (const Value& id : index["projectIds"].items())
        if (const Value* p = stored_by_id(id)) projects.add(*p);
    } else {
      // Without a usable "meta", the live order is the entries' file order.
      out.order_rebuilt = true;
      for (const StoreContent::Entry& e : content.entries())
        if (e.key.starts_with(kProjectPrefix) && !archived_keys.contains(e.key))
          if (const Value* p = stored(e.key)) projects.add(*p);
    }
    // stored_by_id refuses a key that is already taken, so a project that was read as live is not
    // archived as well.
    for (const Value& a : index["archived"].items()) {
      if (!a["deletedAt"].is_string()) continue;
      if (const Value* p = stored_by_id(a["id"])) {
        archive.add(built(json::ObjectBuilder(3)
                              .add("kind", "project")
                              .add("deletedAt", a["deletedAt"])
                              .add("item", *p)));
      }
    }
    // The library is built in the shape of the "state" object, so with_own_ids and
    // normalize_loaded treat both branches alike.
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
  // Counts untaken project entries that lack a project object with an id. In the state and sample
  // branches no key is taken, so readable entries are never counted.
  for (const StoreContent::Entry& e : content.entries()) {
    if (!e.key.starts_with(kProjectPrefix) || taken_keys.contains(e.key)) continue;
    // An entry read in outline is judged by its outline, without being built.
    const Value& shape = e.value.deferred_note().is_object() ? e.value.deferred_note() : e.value;
    const Value& project = shape["project"];
    if (!shape.is_object() || !project.is_object() || id_text(project["id"]).empty())
      ++out.unreadable_projects;
  }
  return out;
}

}  // namespace layout

std::vector<Value> stored_projects(const Value& library) {
  std::vector<Value> out;
  // Archive entries without an object item are skipped.
  for (const Value& p : library["projects"].items()) out.push_back(p);
  for (const Value& entry : library["archive"].items()) {
    const Value& item = entry["item"];
    if (item.is_object()) out.push_back(item);
  }
  return out;
}

// Mirrors what decode reads: projectIds in live order, and archived as id and deletedAt pairs; a
// missing "active" is written as null.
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
