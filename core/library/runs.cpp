// Run history over the project's `runs`: summaries, a new run, a deleted run.
#include "core/library/runs.hpp"

#include <algorithm>
#include <unordered_set>

namespace vandrel::library {

using json::Value;

// `total` counts every step, but ticks are gathered into a set and filtered by the checklist's
// step ids. A tick repeated, or one on a step that was removed, therefore counts at most once or
// not at all. Example: 4 steps with done ["s1","s1","gone"] gives 1 of 4. The views point into
// `project` and `checklist`, which must outlive the summaries' construction.
std::vector<RunSummary> run_history(const Project& project, const Checklist& checklist) {
  std::unordered_set<std::string_view> steps;
  int total = 0;
  for (const Step& s : all_steps(checklist)) {
    ++total;
    steps.insert(s.id());
  }
  std::vector<RunSummary> out;
  for (const Run& run : project.runs()) {
    if (run.checklist_id() != checklist.id()) continue;
    std::unordered_set<std::string_view> ticked;
    for (std::string_view id : run.done())
      if (steps.contains(id)) ticked.insert(id);
    out.push_back(
        RunSummary{run.id(), run.started_at(), static_cast<int>(ticked.size()), total, run.v});
  }
  // The stable sort keeps the `runs` list order among equal `startedAt` values.
  std::stable_sort(out.begin(), out.end(), [](const RunSummary& a, const RunSummary& b) {
    return a.started_at > b.started_at;
  });
  return out;
}

Value start_run(const Value& library, std::string_view project_id, std::string_view checklist_id,
                const ChangeContext& ctx) {
  const Value* project = find_project(library, project_id);
  if (!project || !find_item(*project, "checklists", checklist_id)) return library;
  std::optional<Run> current = current_run(Project{*project}, checklist_id);
  // When the checklist has no run at all, the library also comes back unchanged, so a new run only
  // follows a run with at least one tick.
  if (!current || current->done().empty()) return library;
  Value run = new_run(checklist_id, ctx.now).v.with("id", ctx.id());
  const Value& projects = library["projects"];
  for (std::size_t i = 0; i < projects.size(); ++i) {
    // The project is matched by identity, so exactly the value find_project returned is replaced,
    // at its index.
    if (!projects[i].same(*project)) continue;
    return library.with(
        "projects", projects.with_item(i, project->with("runs", (*project)["runs"].pushed(run))));
  }
  return library;
}

Value delete_run(const Value& library, std::string_view project_id, std::string_view run_id,
                 const ChangeContext& ctx) {
  const Value* project = find_project(library, project_id);
  if (!project) return library;
  const Value& runs = (*project)["runs"];
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // Only the first run with that id is archived; the return inside the inner loop ends the
    // search.
    if (runs[r]["id"].as_string() != run_id) continue;
    json::ObjectBuilder b(3);
    b.add("kind", "run").add("deletedAt", ctx.now).add("item", runs[r]);
    Value entry = std::move(b).build();
    // The new entry goes to the front of the archive, ahead of older entries. A missing archive
    // yields one with just this entry.
    std::vector<Value> archive{entry};
    for (const Value& e : (*project)["archive"].items()) archive.push_back(e);
    Value changed = project->with("runs", runs.without_item(r))
                        .with("archive", Value::array(std::move(archive)));
    const Value& projects = library["projects"];
    for (std::size_t i = 0; i < projects.size(); ++i) {
      if (projects[i].same(*project))
        return library.with("projects", projects.with_item(i, changed));
    }
  }
  return library;
}

}  // namespace vandrel::library
