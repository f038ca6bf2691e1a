#include "core/library/store.hpp"

#include <unordered_set>
#include <utility>

#include "core/library/links.hpp"
#include "core/library/sample.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::library {
namespace {

using json::Value;

Value built(json::ObjectBuilder& b) { return std::move(b).build(); }

const std::string kMetaKey = "meta";
const std::string kStateKey = "state";

std::string project_key(std::string_view id) { return "project:" + std::string(id); }

// The id under which a stored project is filed; empty when it has none.
const std::string& project_id(const Value& project) { return project["id"].as_string(); }

std::string json_text(std::string_view text) { return json::write(Value(text)); }

// Byte ranges of the members of a JSON object in text that is known to be valid JSON
// (it has just been parsed): each key's raw text (quotes included) and its value's.
struct RawMember {
  std::string_view key;
  std::string_view value;
};

std::size_t skip_space(std::string_view t, std::size_t i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
  return i;
}

std::size_t skip_string(std::string_view t, std::size_t i) {  // at the opening quote
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return t.size();
}

std::size_t skip_value(std::string_view t, std::size_t i) {
  if (i >= t.size()) return i;
  if (t[i] == '"') return skip_string(t, i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        i = skip_string(t, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
    return i;
  }
  while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\n' &&
         t[i] != '\r' && t[i] != '\t') {
    ++i;
  }
  return i;
}

std::vector<RawMember> raw_members(std::string_view object) {
  std::vector<RawMember> out;
  std::size_t i = skip_space(object, 0);
  if (i >= object.size() || object[i] != '{') return out;
  i = skip_space(object, i + 1);
  while (i < object.size() && object[i] == '"') {
    std::size_t key_end = skip_string(object, i);
    std::string_view key = object.substr(i, key_end - i);
    i = skip_space(object, key_end);
    if (i >= object.size() || object[i] != ':') break;
    i = skip_space(object, i + 1);
    std::size_t value_end = skip_value(object, i);
    out.push_back({key, object.substr(i, value_end - i)});
    i = skip_space(object, value_end);
    if (i < object.size() && object[i] == ',') i = skip_space(object, i + 1);
  }
  return out;
}

// The stored text of every project entry's project, by the node the parse gave it:
// a project that loads unchanged needs no serialising at the first save. A key given
// twice keeps its last value, as the parse does.
std::unordered_map<const void*, std::shared_ptr<const std::string>> stored_project_texts(
    std::string_view file_text, const Value& parsed) {
  std::unordered_map<const void*, std::shared_ptr<const std::string>> out;
  for (const RawMember& m : raw_members(file_text)) {
    if (!m.key.starts_with("\"project:")) continue;
    std::string key;
    try {
      key = json::parse(m.key).as_string();
    } catch (const json::ParseError&) {
      continue;
    }
    const Value& project = parsed[key]["project"];
    if (!project.is_object()) continue;
    for (const RawMember& inner : raw_members(m.value)) {
      if (inner.key == "\"project\"") {
        out.insert_or_assign(project.node(), std::make_shared<const std::string>(inner.value));
      }
    }
  }
  return out;
}

}  // namespace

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

void LibraryStore::Content::set(std::string key, Value value,
                                std::shared_ptr<const std::string> text) {
  auto it = index.find(key);
  if (it != index.end()) {
    Entry& e = entries[it->second];
    e.value = std::move(value);
    e.text = std::move(text);
    return;
  }
  index.emplace(key, entries.size());
  entries.push_back(Entry{std::move(key), std::move(value), std::move(text)});
}

bool LibraryStore::Content::remove(std::string_view key) {
  auto it = index.find(std::string(key));
  if (it == index.end()) return false;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  index.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].key, i);
  return true;
}

const LibraryStore::Entry* LibraryStore::Content::find(std::string_view key) const {
  auto it = index.find(std::string(key));
  return it == index.end() ? nullptr : &entries[it->second];
}

LibraryStore::LibraryStore(std::filesystem::path file)
    : file_(std::move(file)),
      fixup_([](const Value& project) { return move_doc_resources_into_text(project); }) {}

const Value* LibraryStore::get(std::string_view key) const {
  const Entry* e = content_.find(key);
  return e ? &e->value : nullptr;
}

std::vector<std::string> LibraryStore::keys() const {
  std::vector<std::string> out;
  for (const Entry& e : content_.entries) out.push_back(e.key);
  return out;
}

std::expected<LoadOutcome, std::string> LibraryStore::load(std::string_view now,
                                                           LoadOptions options) {
  blocked_.reset();
  content_ = Content{};
  last_saved_.reset();
  cache_.clear();
  drop_state_ = false;
  loaded_ = false;
  loaded_ids_.clear();

  std::unordered_map<const void*, std::shared_ptr<const std::string>> stored_texts;
  base::ReadResult read = base::read_file(file_);
  if (read.status == base::ReadStatus::Failed) {
    blocked_ = read.error + "; the store is left as it is";
    return std::unexpected(*blocked_);
  }
  if (read.status == base::ReadStatus::Ok) {
    Value parsed;
    try {
      parsed = json::parse(read.text);
    } catch (const json::ParseError& e) {
      blocked_ = file_.string() + " is not valid JSON (line " + std::to_string(e.line) +
                 ", column " + std::to_string(e.column) + ": " + e.reason +
                 "); the store is left as it is";
      return std::unexpected(*blocked_);
    }
    if (!parsed.is_object()) {
      blocked_ = file_.string() + " does not hold a JSON object; the store is left as it is";
      return std::unexpected(*blocked_);
    }
    for (const json::Member& m : parsed.members()) content_.set(m.key, m.value, nullptr);
    stored_texts = stored_project_texts(read.text, parsed);
  }
  loaded_ = true;

  LoadOutcome outcome;
  const Value* meta = get(kMetaKey);
  const Value* state = get(kStateKey);
  if (meta && meta->is_object() && (*meta)["projectIds"].is_array()) {
    // Entries that are missing or malformed are skipped, and so is a project named a
    // second time (two projects with one id would share one entry).
    std::unordered_set<std::string> seen;
    auto stored = [&](const Value& id) -> const Value* {
      if (!id.is_string()) return nullptr;
      const Value* entry = get(project_key(id.as_string()));
      if (!entry || !entry->is_object()) return nullptr;
      const Value* project = entry->find("project");
      if (!project || !project->is_object() || !(*project)["id"].is_string()) return nullptr;
      if (!seen.insert((*project)["id"].as_string()).second) return nullptr;
      loaded_ids_.push_back((*project)["id"].as_string());
      return project;
    };
    json::ArrayBuilder projects;
    for (const Value& id : (*meta)["projectIds"].items()) {
      if (const Value* p = stored(id)) projects.add(*p);
    }
    json::ArrayBuilder archive;
    for (const Value& a : (*meta)["archived"].items()) {
      // Without a deletion time the entry cannot wait in Recently deleted; its project
      // entry is left in the store untouched rather than counted as loaded.
      if (!a["deletedAt"].is_string()) continue;
      if (const Value* p = stored(a["id"])) {
        archive.add(built(json::ObjectBuilder(3)
                              .add("kind", "project")
                              .add("deletedAt", a["deletedAt"])
                              .add("item", *p)));
      }
    }
    json::ObjectBuilder raw(4);
    raw.add("projects", std::move(projects).build());
    if (const Value* v = meta->find("activeProjectId")) raw.add("activeProjectId", *v);
    if (const Value* v = meta->find("active")) raw.add("active", *v);
    raw.add("archive", std::move(archive).build());
    outcome.library = seams::normalize_loaded(std::move(raw).build(), now);
    outcome.source = LoadSource::Stored;
  } else if (state && state->is_object() &&
             ((*state)["projects"].is_array() || (*state)["checklists"].is_array())) {
    outcome.library = seams::normalize_loaded(*state, now);
    outcome.source = LoadSource::Upgraded;
    drop_state_ = true;
  } else {
    outcome.library = sample_library();
    outcome.source = LoadSource::Sample;
  }

  if (outcome.source != LoadSource::Stored) {
    outcome.needs_write = true;
    if (options.write_back) {
      // Written as loaded, before the start-up fixes below; those are ordinary changes
      // that the first save after the start writes.
      auto written = write_content(outcome.library, std::nullopt, now);
      if (written) {
        outcome.needs_write = false;
      } else {
        outcome.write_error = written.error();
      }
    }
  }

  if (fixup_) {
    Value projects = outcome.library["projects"];
    Value fixed = projects;
    for (std::size_t i = 0; i < projects.size(); ++i) {
      fixed = fixed.with_item(i, fixup_(projects[i]));
    }
    outcome.library = outcome.library.with("projects", fixed);
  }
  outcome.library = seams::purge_expired_entries(outcome.library, now);
  // Projects that came through loading as the very values parsed keep their stored text.
  if (!stored_texts.empty()) {
    for (const Value& project : stored_projects(outcome.library)) {
      auto text = stored_texts.find(project.node());
      if (text != stored_texts.end())
        cache_.emplace(project.node(), CachedText{project, text->second});
    }
  }
  return outcome;
}

std::expected<WriteStats, std::string> LibraryStore::write(const Value& library,
                                                           std::string_view now) {
  if (blocked_) return std::unexpected("not saved: " + *blocked_);
  if (!loaded_) return std::unexpected("not saved: the library has not been loaded yet");
  if (last_saved_ && last_saved_->same(library)) {
    WriteStats stats;
    stats.skipped = true;
    return stats;
  }
  auto result = write_content(library, last_saved_, now);
  if (result) {
    last_saved_ = library;
    loaded_ids_.clear();
  }
  return result;
}

std::expected<WriteStats, std::string> LibraryStore::write_content(
    const Value& library, const std::optional<Value>& previous, std::string_view now) {
  WriteStats stats;
  Content next = content_;  // cheap: texts are shared; swapped in only on success
  std::unordered_map<const void*, CachedText> next_cache;

  // Projects of the previous save by id, with their node to tell whether they changed.
  std::unordered_map<std::string, const void*> before;
  if (previous) {
    for (const Value& p : stored_projects(*previous)) before.emplace(project_id(p), p.node());
  } else {
    for (const std::string& id : loaded_ids_) before.emplace(id, nullptr);
  }

  const std::string stamp = json_text(now);
  std::unordered_set<std::string> ids;
  for (const Value& project : stored_projects(library)) {
    const std::string& id = project_id(project);
    ids.insert(id);
    auto cached = cache_.find(project.node());
    std::shared_ptr<const std::string> text;
    if (cached != cache_.end()) {
      text = cached->second.text;
    } else if (auto again = next_cache.find(project.node()); again != next_cache.end()) {
      text = again->second.text;
    } else {
      text = std::make_shared<const std::string>(json::write(project));
      stats.bytes_serialised += text->size();
      ++stats.projects_serialised;
    }
    next_cache.emplace(project.node(), CachedText{project, text});

    auto was = before.find(id);
    if (previous && was != before.end() && was->second == project.node()) continue;

    std::string entry_text;
    entry_text.reserve(text->size() + stamp.size() + 26);
    entry_text += "{\"project\":";
    entry_text += *text;
    entry_text += ",\"updatedAt\":";
    entry_text += stamp;
    entry_text += '}';
    stats.bytes_serialised += entry_text.size() - text->size();
    Value entry =
        built(json::ObjectBuilder(2).add("project", project).add("updatedAt", Value(now)));
    next.set(project_key(id), std::move(entry),
             std::make_shared<const std::string>(std::move(entry_text)));
    ++stats.projects_written;
  }
  {
    for (const auto& [id, node] : before) {
      if (!ids.contains(id) && next.remove(project_key(id))) ++stats.entries_deleted;
    }
  }
  Value index = library_index(library);
  auto index_text = std::make_shared<const std::string>(json::write(index));
  stats.bytes_serialised += index_text->size();
  next.set(kMetaKey, std::move(index), std::move(index_text));
  if (drop_state_) next.remove(kStateKey);

  // The file: one object, one member per key, each member's text as cached.
  std::vector<std::string> keys;
  keys.reserve(next.entries.size());
  std::vector<std::string_view> pieces;
  pieces.reserve(next.entries.size() * 4 + 2);
  pieces.push_back("{");
  for (std::size_t i = 0; i < next.entries.size(); ++i) {
    Entry& e = next.entries[i];
    if (!e.text) e.text = std::make_shared<const std::string>(json::write(e.value));
    keys.push_back((i ? "," : "") + json_text(e.key) + ":");
  }
  for (std::size_t i = 0; i < next.entries.size(); ++i) {
    pieces.push_back(keys[i]);
    pieces.push_back(*next.entries[i].text);
  }
  pieces.push_back("}\n");
  for (std::string_view p : pieces) stats.bytes_written += p.size();

  auto replaced = base::replace_file(file_, pieces, replace_);
  if (!replaced) return std::unexpected(replaced.error());

  content_ = std::move(next);
  cache_ = std::move(next_cache);
  if (drop_state_) drop_state_ = false;
  return stats;
}

}  // namespace vandrel::library
