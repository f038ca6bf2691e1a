// Reading and writing a library-sized JSON text. The reference run only finds every
// string's quotes (one pass over the bytes): the gap to it is what reading the text and
// building our shared values costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "core/json/value.hpp"

namespace {

using vandrel::json::Value;

// A library of `projects` projects, each with checklists of steps and a few docs, roughly
// the shape and text sizes real data has.
std::string sample_library(int projects) {
  // The details text holds quotes, a '<' tag, a non-ASCII 'é' and a newline, so writing it needs
  // escapes and reading it goes through the reader's escaped-string path.
  std::string details(180, 'x');
  details += " \"quoted\" <b>é</b>\n";
  // Each doc body is 4000 bytes, and there are 3 docs per project; with 20 projects that makes
  // 240000 bytes of body text.
  const std::string body(4000, 'y');
  std::vector<Value> project_values;
  // Each project holds 10 checklists × 3 sections × 10 steps = 300 steps, so 20 projects give 6000
  // steps. Each step and each checklist carries the roughly 200-byte details string, so the text
  // runs to well over a megabyte.
  for (int p = 0; p < projects; ++p) {
    std::vector<Value> checklists;
    for (int c = 0; c < 10; ++c) {
      std::vector<Value> sections;
      for (int s = 0; s < 3; ++s) {
        std::vector<Value> steps;
        // Step ids differ only in their last digit, so the same ten ids repeat in every section.
        for (int t = 0; t < 10; ++t)
          steps.push_back(Value::object({{"id", "3f2b8c1e-5a4d-4e2f-9b1a-" + std::to_string(t)},
                                         {"title", "Step number " + std::to_string(t)},
                                         {"details", details},
                                         {"resources", Value::array({})}}));
        sections.push_back(Value::object({{"id", "s" + std::to_string(s)},
                                          {"name", "Section"},
                                          {"collapsed", false},
                                          {"tasks", Value::array(std::move(steps))}}));
      }
      checklists.push_back(Value::object({{"id", "c" + std::to_string(c)},
                                          {"name", "Checklist"},
                                          {"description", details},
                                          {"resources", Value::array({})},
                                          {"sections", Value::array(std::move(sections))},
                                          {"updatedAt", "2026-01-01T00:00:00.000Z"}}));
    }
    std::vector<Value> docs;
    for (int d = 0; d < 3; ++d)
      docs.push_back(Value::object({{"id", "d" + std::to_string(d)},
                                    {"name", "Doc"},
                                    {"body", body},
                                    {"resources", Value::array({})}}));
    project_values.push_back(Value::object({{"id", "p" + std::to_string(p)},
                                            {"name", "Project"},
                                            {"checklists", Value::array(std::move(checklists))},
                                            {"docs", Value::array(std::move(docs))},
                                            {"files", Value::array({})},
                                            {"diagrams", Value::array({})},
                                            {"runs", Value::array({})},
                                            {"archive", Value::array({})}}));
  }
  // The library is written once to text, and every benchmark reads or rebuilds from that text.
  return vandrel::json::write(Value::object({{"projects", Value::array(std::move(project_values))},
                                             {"activeProjectId", "p0"},
                                             {"active", nullptr},
                                             {"archive", Value::array({})}}));
}

const std::string& text() {
  // A function-local static, so the library is built on the first call only and every later call
  // returns the same string.
  static const std::string t = sample_library(20);
  return t;
}

void BM_QuotesOnly(benchmark::State& state) {
  // Counts every '"' byte, including those inside escapes. DoNotOptimize keeps the count from
  // being discarded.
  for (auto _ : state) benchmark::DoNotOptimize(std::count(text().begin(), text().end(), '"'));
  // Bytes are measured against the source text's size in every run, so the reported rates compare
  // on one scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_QuotesOnly);

void BM_Parse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::json::parse(text()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Parse);

void BM_WriteCompact(benchmark::State& state) {
  // Parsed before the loop, so only the writing is timed.
  const Value v = vandrel::json::parse(text());
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::json::write(v));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_WriteCompact);

void BM_WriteEscapeLt(benchmark::State& state) {
  const Value v = vandrel::json::parse(text());
  // The same write as the compact run, with only the escape_lt option set.
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::json::write(v, {.escape_lt = true}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_WriteEscapeLt);

// One edit deep inside: the path to it is rebuilt, everything else shared.
void BM_EditOneStep(benchmark::State& state) {
  const Value v = vandrel::json::parse(text());
  for (auto _ : state) {
    // The indexes need at least 8 projects, 5 checklists, 2 sections and 6 tasks. The sample has
    // 20, 10, 3 and 10, so each lookup finds an item.
    const Value& project = v["projects"][7];
    const Value& checklist = project["checklists"][4];
    const Value& section = checklist["sections"][1];
    Value step = section["tasks"][5].with("title", "Changed");
    // Built from the innermost level outward: the changed step goes into its section's tasks, then
    // into the checklist, the project, and finally the top-level object.
    Value out = v.with(
        "projects",
        v["projects"].with_item(
            7, project.with(
                   "checklists",
                   project["checklists"].with_item(
                       4, checklist.with("sections",
                                         checklist["sections"].with_item(
                                             1, section.with("tasks", section["tasks"].with_item(
                                                                          5, step))))))));
    // Keeps the otherwise unused result, so the edit is not optimised away.
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_EditOneStep);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
