// Normalising a library at load. Parsing the same text is the reference: normalisation
// should cost a fraction of it, and an already-normal library (every later load) almost
// nothing, since its records come back as they are.
#include <benchmark/benchmark.h>

#include <string>

#include "core/json/value.hpp"
#include "core/library/normalize.hpp"

namespace {

using vandrel::json::Value;

// Older-shaped projects: steps directly on checklists, some ticked with `done` flags.
Value older_library(int projects) {
  std::vector<Value> project_values;
  for (int p = 0; p < projects; ++p) {
    std::vector<Value> checklists;
    for (int c = 0; c < 10; ++c) {
      std::vector<Value> steps;
      for (int t = 0; t < 30; ++t)
        steps.push_back(
            Value::object({{"id", "step-" + std::to_string(c) + "-" + std::to_string(t)},
                           {"title", "A step"},
                           {"details", std::string(200, 'x')},
                           {"done", t % 3 == 0}}));
      checklists.push_back(Value::object({{"id", "c" + std::to_string(c)},
                                          {"name", "Checklist"},
                                          {"tasks", Value::array(std::move(steps))}}));
    }
    std::vector<Value> docs;
    for (int d = 0; d < 3; ++d)
      docs.push_back(Value::object(
          {{"id", "d" + std::to_string(d)}, {"name", "Doc"}, {"body", std::string(4000, 'y')}}));
    project_values.push_back(Value::object({{"id", "p" + std::to_string(p)},
                                            {"name", "Project"},
                                            {"checklists", Value::array(std::move(checklists))},
                                            {"docs", Value::array(std::move(docs))},
                                            {"folders", Value::array({"/a", "/a", "/b"})}}));
  }
  return Value::object({{"projects", Value::array(std::move(project_values))}});
}

const Value& older() {
  static const Value v = older_library(20);
  return v;
}
const Value& normal() {
  static const Value v = vandrel::library::normalize_library(older(), "2026-01-01T00:00:00.000Z").v;
  return v;
}

void BM_ParseNormalText(benchmark::State& state) {
  const std::string text = vandrel::json::write(normal());
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::json::parse(text));
}
BENCHMARK(BM_ParseNormalText);

void BM_NormalizeOlderShape(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        vandrel::library::normalize_library(older(), "2026-01-01T00:00:00.000Z"));
}
BENCHMARK(BM_NormalizeOlderShape);

// A normal library as parsed from disk: no node is shared with the one that made the text.
void BM_NormalizeNormalParsed(benchmark::State& state) {
  const Value parsed = vandrel::json::parse(vandrel::json::write(normal()));
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::library::normalize_library(parsed));
}
BENCHMARK(BM_NormalizeNormalParsed);

}  // namespace

BENCHMARK_MAIN();
