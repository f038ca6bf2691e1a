/*
 * Builds the library view the page holds. Projects whose ids are in opened_ go in full, and every
 * other project goes as a cached summary. advance() diffs each new view against held_ with
 * make_patch. open() empties opened_, and each view_of() adds the current active project to it.
 */
#include "core/library/page_view.hpp"

#include "core/library/patch.hpp"

namespace vandrel::library {

namespace {

using json::Value;

// The lists a summary leaves out; everything else of the record is small and kept.
constexpr const char* kHeavy[] = {"checklists", "docs", "files", "diagrams", "runs", "archive"};

bool is_heavy(std::string_view key) {
  for (const char* k : kHeavy)
    if (key == k) return true;
  return false;
}

// One shared empty list, so the emptied fields of successive summaries are the same node and
// patch_of marks them as unchanged without comparing them.
const Value& empty_list() {
  static const Value v = Value::array({});
  return v;
}

}  // namespace

std::string active_project_id(const Value& library) {
  const Value& projects = library["projects"];
  const Value& wanted = library["activeProjectId"];
  if (wanted.is_string())
    for (const Value& p : projects.items())
      if (p["id"].is_string() && p["id"].as_string() == wanted.as_string())
        return wanted.as_string();
  // Falls back to the first project when activeProjectId is not text or names no project in the
  // list.
  return projects[0]["id"].as_string();
}

const Value& PageView::summary(const Value& project, const std::string& id) {
  auto it = summaries_.find(id);
  // A summary is reused only while the stored project is the very same node; an edited project is
  // a new value and gets a fresh summary.
  if (it != summaries_.end() && it->second.project.same(project)) return it->second.summary;
  // A project the store still keeps deferred brings its summary's makings, so the
  // summary never builds it.
  const Value& note = project.deferred_note();
  const bool deferred = note["stub"].is_object();
  const Value& record = deferred ? note["stub"] : project;
  json::ObjectBuilder b(record.size() + 2);
  for (const auto& m : record.members()) {
    // Stored partial and itemCount members are skipped so the two added below are not duplicated;
    // the builder was sized for those two extra.
    if (m.key == "partial" || m.key == "itemCount") continue;
    b.add(m.key, is_heavy(m.key) ? empty_list() : m.value);
  }
  b.add("partial", Value(true));
  // For a project with 3 checklists and 2 docs this is 5; a deferred project takes the count its
  // note carries.
  b.add("itemCount",
        deferred
            ? note["itemCount"]
            : Value(static_cast<long long>(project["checklists"].size() + project["docs"].size())));
  Summary& s = summaries_[id];
  s.project = project;
  s.summary = std::move(b).build();
  return s.summary;
}

Value PageView::view_of(const Value& library) {
  // Opening sticks: an id stays in opened_ until open() clears it, so a project once active stays
  // in full after another becomes active.
  opened_.insert(active_project_id(library));
  const Value& projects = library["projects"];
  json::ArrayBuilder list(projects.size());
  bool changed = false;
  std::unordered_set<std::string> present;
  for (const Value& p : projects.items()) {
    const std::string& id = p["id"].as_string();
    present.insert(id);
    if (opened_.contains(id)) {
      list.add(p);
    } else {
      list.add(summary(p, id));
      changed = true;
    }
  }
  // Forget summaries of projects that are gone, so their records are not kept alive.
  std::erase_if(summaries_, [&](const auto& entry) { return !present.contains(entry.first); });
  // With no project summarised, the library itself is returned, keeping its identity so the next
  // patch against it reduces to the same marker.
  if (!changed) return library;
  return library.with("projects", std::move(list).build());
}

const Value& PageView::open(const Value& library) {
  open_ = true;
  opened_.clear();
  held_ = view_of(library);
  return held_;
}

Value PageView::advance(const Value& library) {
  Value next = view_of(library);
  Value patch = make_patch(held_, next);
  held_ = std::move(next);
  return patch;
}

}  // namespace vandrel::library
