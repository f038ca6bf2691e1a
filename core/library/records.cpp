/*
 * Implements the record helpers: id lookups over the project and library lists, the archive
 * retention clock and its purge, and the run bookkeeping that picks a checklist's current run and
 * edits its ticks. Each function reads the shared JSON value and builds new values with `with`
 * rather than changing anything in place. days_left drives purge_list, which purge_expired applies
 * to every project's archive and then to the library's own. set_ticks and purge_list hand back
 * their input when nothing changed, so callers can detect "no change" by identity.
 */
#include "core/library/records.hpp"

#include "core/base/utf16.hpp"

#include <algorithm>

namespace vandrel::library {

std::string_view trim_space(std::string_view s) { return utf16::trim(s); }

// Walks the elements in order and drops any that are not strings, so the result can be shorter
// than the list.
std::vector<std::string_view> texts_of(const json::Value& list) {
  std::vector<std::string_view> out;
  for (const auto& item : list.items())
    if (item.is_string()) out.push_back(item.as_string());
  return out;
}

ItemRef ItemRef::make(std::string_view kind, std::string_view id) {
  return ItemRef{json::Value::object({{"kind", kind}, {"id", id}})};
}

namespace {
// Linear scan that returns the first element whose `id` is text equal to `id`. Entries without a
// text id never match, and with duplicate ids the earlier one wins. The result holds its own
// value, not a pointer into the list.
template <class T>
std::optional<T> find_by_id(const json::Value& list, std::string_view id) {
  for (const auto& item : list.items())
    if (item["id"].is_string() && item["id"].as_string() == id) return T{item};
  return std::nullopt;
}
}  // namespace

std::optional<Checklist> Project::find_checklist(std::string_view id) const {
  return find_by_id<Checklist>(v["checklists"], id);
}
std::optional<Doc> Project::find_doc(std::string_view id) const {
  return find_by_id<Doc>(v["docs"], id);
}
std::optional<Diagram> Project::find_diagram(std::string_view id) const {
  return find_by_id<Diagram>(v["diagrams"], id);
}
std::optional<Project> Library::find_project(std::string_view id) const {
  return find_by_id<Project>(v["projects"], id);
}

// Only a null `active` means no selection; any other value is wrapped as it is, and a malformed
// one still answers its accessors with empty text.
std::optional<ItemRef> Library::active() const {
  const json::Value& a = v["active"];
  if (a.is_null()) return std::nullopt;
  return ItemRef{a};
}

bool is_archive_entry(const json::Value& value) {
  return value.is_object() && value["deletedAt"].is_string() && value["kind"].is_string() &&
         value["item"].is_object();
}

// Example: 1.5 days after deletion, elapsed is 129,600,000 ms, whole_days is 1, and 29 days are
// left. At exactly 30 days the result is 0, which purge_list treats as expired.
int64_t days_left(std::string_view deleted_at, Time now) {
  const auto when = parse_time(deleted_at);
  if (!when) return kRetentionDays;
  const int64_t elapsed = to_millis(now) - to_millis(*when);
  // Rounded down, also for an entry dated in the future (negative elapsed time).
  int64_t whole_days = elapsed / kDayMillis;
  // C++ integer division truncates toward zero, so half a day in the future (-43,200,000 ms) first
  // gives 0. This step turns it into -1, which yields 31 days left.
  if (elapsed % kDayMillis != 0 && elapsed < 0) --whole_days;
  return kRetentionDays - whole_days;
}

namespace {
// The archive list without expired entries; the same value when nothing expired.
json::Value purge_list(const json::Value& archive, Time now) {
  std::vector<json::Value> kept;
  bool dropped = false;
  for (const auto& entry : archive.items()) {
    // An entry stays only while it has at least one whole day left. An entry whose `deletedAt`
    // cannot be read as a time gets 30 from days_left and so is never purged.
    if (days_left(entry["deletedAt"].as_string(), now) > 0)
      kept.push_back(entry);
    else
      dropped = true;
  }
  // A non-array archive, such as a missing key, is always replaced by an array (possibly empty).
  // This is how a project without an archive gets one.
  if (!dropped && archive.is_array()) return archive;
  return json::Value::array(std::move(kept));
}
}  // namespace

Library purge_expired(const Library& library, Time now) {
  const json::Value& projects = library.v["projects"];
  std::vector<json::Value> purged;
  purged.reserve(projects.size());
  for (const auto& project : projects.items())
    purged.push_back(project.with("archive", purge_list(project["archive"], now)));
  json::Value out = library.v;
  // Keep the very same list when no project changed, so identity checks see no change.
  bool projects_changed = false;
  // purged was built one per project in list order, so index i pairs each rebuilt project with its
  // original. The projects list is replaced only if `same` reports a difference for at least one
  // of them.
  for (std::size_t i = 0; i < purged.size(); ++i)
    if (!purged[i].same(projects.items()[i])) projects_changed = true;
  if (projects_changed) out = out.with("projects", json::Value::array(std::move(purged)));
  // The library's own archive goes through the same purge, after the projects.
  out = out.with("archive", purge_list(library.v["archive"], now));
  return Library{out};
}

// Runs whose `checklistId` is not text are skipped. `startedAt` is compared as text, and the
// strict `>` keeps the earliest-listed run among equal times. `best` points into the project's
// list, which outlives the loop.
std::optional<Run> current_run(const Project& project, std::string_view checklist_id) {
  const json::Value* best = nullptr;
  for (const auto& run : project.v["runs"].items()) {
    const json::Value& id = run["checklistId"];
    if (!id.is_string() || id.as_string() != checklist_id) continue;
    if (!best || run["startedAt"].as_string() > (*best)["startedAt"].as_string()) best = &run;
  }
  if (!best) return std::nullopt;
  return Run{*best};
}

// Copies each view into an owned string, so the set stays usable after the run is gone.
std::unordered_set<std::string> ticked_set(const std::optional<Run>& run) {
  std::unordered_set<std::string> out;
  if (run)
    for (auto id : run->done()) out.emplace(id);
  return out;
}

// Example: done ["a","b"] with ids ["b","c"] on gives ["a","b","c"]. Off removes every copy of
// each id, including duplicates already stored. Non-string entries are always kept.
Run set_ticks(const Run& run, std::span<const std::string> step_ids, bool on) {
  std::vector<json::Value> done;
  for (const auto& item : run.v["done"].items()) done.push_back(item);
  const auto matches = [](const json::Value& item, std::string_view id) {
    return item.is_string() && item.as_string() == id;
  };
  for (const auto& id : step_ids) {
    auto it = std::find_if(done.begin(), done.end(),
                           [&](const json::Value& item) { return matches(item, id); });
    if (on && it == done.end()) done.emplace_back(id);
    if (!on)
      done.erase(std::remove_if(done.begin(), done.end(),
                                [&](const json::Value& item) { return matches(item, id); }),
                 done.end());
  }
  json::Value list = json::Value::array(std::move(done));
  if (list == run.v["done"]) return run;  // nothing to change: keep the run's identity
  return Run{run.v.with("done", std::move(list))};
}

// The run starts with an empty `done`; start_run then overwrites the id with ctx.id().
Run new_run(std::string_view checklist_id, std::string_view started_at) {
  return Run{json::Value::object({{"id", new_id()},
                                  {"checklistId", checklist_id},
                                  {"done", json::Value::array({})},
                                  {"startedAt", started_at}})};
}

std::vector<Step> all_steps(const Checklist& checklist) {
  std::vector<Step> out;
  for (const auto& section : checklist.v["sections"].items())
    for (const auto& step : section["tasks"].items()) out.push_back(Step{step});
  return out;
}

// Example: one section named "  " gives false, because trim_space empties the name. Two unnamed
// sections give true, and zero sections give false.
bool headed(const RecordList<Section>& sections) {
  if (sections.size() > 1) return true;
  return sections.size() == 1 && !is_blank(sections[0].name());
}

}  // namespace vandrel::library
