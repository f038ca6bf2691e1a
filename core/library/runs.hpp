#pragma once
// Run history: a checklist's runs, newest first, with how far each got; starting a new
// run (the one the checklist then shows) and deleting a past run to Recently deleted.
// Every run stays in the project's `runs`; the current run is the latest one.
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/library/records.hpp"

namespace vandrel::library {

struct RunSummary {
  std::string id;
  std::string started_at;
  int done = 0;   // ticks on steps the checklist still has
  int total = 0;  // the checklist's steps
  json::Value run;
};

// The checklist's runs, newest first (the current run first among equal times).
std::vector<RunSummary> run_history(const Project& project, const Checklist& checklist);

// Appends a run started `ctx.now` to the checklist, which becomes its current run. Does
// nothing when the current run has no tick (an empty run would only repeat it) or the
// checklist is not in the project.
json::Value start_run(const json::Value& library, std::string_view project_id,
                      std::string_view checklist_id, const ChangeContext& ctx);

// Moves a run to the project's Recently deleted (restorable like any item there).
json::Value delete_run(const json::Value& library, std::string_view project_id,
                       std::string_view run_id, const ChangeContext& ctx);

}  // namespace vandrel::library
