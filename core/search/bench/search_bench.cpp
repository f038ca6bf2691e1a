// The search index's goals as ratios measured in one run, on the library of 10,000
// checklists that tests/bench generates (100 projects × 100 checklists × 20 steps, the
// same words), with one step that mentions a "breaker panel":
//   query:   the index answering "breaker panel" vs a plain scan of the store's text for
//            the same words (goal: at least 50× faster); also a query of common words
//   build:   building the index vs loading the store's text into a library value (≤ 1×)
//   memory:  the index's own bytes vs the store's size (≤ 0.5×)
//   update:  re-indexing after one tick, and after one step rename, vs a full build
//            (≤ 1/1,000)
// Build and load are timed as interleaved pairs (7 unless told), reported as the median
// ratio with its spread.
// Run: build/core/bench_search_bench [projects checklists steps pairs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/search/index.hpp"

namespace {

using vandrel::json::Value;
using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"check",  "the",    "sound", "board",  "and",
                              "cables", "before", "doors", "open",   "set",
                              "chairs", "coffee", "urns",  "lights", "stage"};
uint64_t seed = 42;
std::string pick(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    if (i) out += ' ';
    out += kWords[seed % std::size(kWords)];
  }
  return out;
}
std::string pad(std::string s) {
  s += '-';
  s.resize(36, '0');
  return s;
}

std::string store_text(int projects, int checklists, int steps) {
  std::string out = R"({"activeProjectId":")" + pad("p0") + R"(","archive":[],"projects":[)";
  for (int p = 0; p < projects; ++p) {
    if (p) out += ',';
    out += R"({"id":")" + pad("p" + std::to_string(p)) + R"(","name":"Project )" +
           std::to_string(p) +
           R"(","docs":[],"files":[],"diagrams":[],"runs":[],"archive":[],"checklists":[)";
    for (int c = 0; c < checklists; ++c) {
      if (c) out += ',';
      std::string k = std::to_string(p) + "-" + std::to_string(c);
      out += R"({"id":")" + pad("c" + k) + R"(","name":")" + pick(3) + R"(","description":")" +
             pick(12) +
             R"(","updatedAt":"2026-12-01T10:00:00.000Z","resources":[],"sections":[{"id":")" +
             pad("x" + k) + R"(","name":"Section","collapsed":false,"tasks":[)";
      for (int s = 0; s < steps; ++s) {
        if (s) out += ',';
        std::string title = pick(6);
        if (p == projects / 2 && c == checklists / 2 && s == steps / 2)
          title = "Check the breaker panel";
        out += R"({"id":")" + pad("s" + k + "-" + std::to_string(s)) + R"(","title":")" + title +
               R"(","details":")" + pick(28) + R"(","resources":[]})";
      }
      out += "]}]}";
    }
    out += "]}";
  }
  return out + "]}";
}

// Processor time of the whole process (every thread), in ms.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <class F>
double best_ms(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A plain scan: the store's text lowered, then every word looked for.
std::size_t scan(const std::string& text, const std::vector<std::string>& words) {
  std::string lowered(text.size(), ' ');
  std::transform(text.begin(), text.end(), lowered.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  std::size_t hits = 0;
  for (const auto& w : words)
    for (std::size_t at = lowered.find(w); at != std::string::npos; at = lowered.find(w, at + 1))
      ++hits;
  return hits;
}

}  // namespace

int main(int argc, char** argv) {
  const int projects = argc > 1 ? std::atoi(argv[1]) : 100;
  const int checklists = argc > 2 ? std::atoi(argv[2]) : 100;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 20;
  const int pairs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
  // The program runs many threads, so shared values count their references atomically;
  // one thread started here puts loading and building in that same state from the start.
  std::thread([] {}).join();
  const std::string text = store_text(projects, checklists, steps);
  std::printf("store: %.1f MB, %d checklists\n", text.size() / 1e6, projects * checklists);

  // Build against load as interleaved pairs, so both sides of each ratio see the same
  // machine load; the median ratio and its spread over the pairs.
  Value lib;
  vandrel::search::Index index;
  std::vector<double> loads, builds, ratios, cpu_loads, cpu_builds, cpu_ratios;
  for (int i = 0; i < pairs; ++i) {
    // Each side starts empty, as after the program opens a library: freeing the previous
    // round's value or index is not part of either figure.
    lib = Value();
    index = vandrel::search::Index();
    const double c0 = cpu_ms();
    loads.push_back(best_ms(1, [&] { lib = vandrel::json::parse(text); }));
    const double c1 = cpu_ms();
    builds.push_back(best_ms(1, [&] { index.build(lib); }));
    const double c2 = cpu_ms();
    ratios.push_back(builds.back() / loads.back());
    cpu_loads.push_back(c1 - c0);
    cpu_builds.push_back(c2 - c1);
    cpu_ratios.push_back((c2 - c1) / (c1 - c0));
  }
  const double load = median(loads), build = median(builds);
  std::vector<double> sorted_ratios = ratios;
  std::sort(sorted_ratios.begin(), sorted_ratios.end());
  std::printf("build: %.1f ms, load: %.1f ms (medians of %d interleaved pairs)\n", build, load,
              pairs);
  std::printf("build/load: median %.2f×, spread %.2f–%.2f× (goal ≤ 1×); pairs:", median(ratios),
              sorted_ratios.front(), sorted_ratios.back());
  for (std::size_t i = 0; i < ratios.size(); ++i)
    std::printf(" %.2f (%.0f/%.0f)", ratios[i], builds[i], loads[i]);
  std::printf("\n");
  // Processor time, every thread of the build counted: the work, whatever the clock.
  std::sort(cpu_ratios.begin(), cpu_ratios.end());
  std::printf(
      "build/load processor time: median %.2f×, spread %.2f–%.2f× (build %.1f ms, load %.1f ms)\n",
      median(cpu_ratios), cpu_ratios.front(), cpu_ratios.back(), median(cpu_builds),
      median(cpu_loads));
  const double memory = static_cast<double>(index.memory_bytes());
  std::printf("memory: %.1f MB, ratio to the store %.2f× (goal ≤ 0.5×)\n", memory / 1e6,
              memory / text.size());

  std::size_t found = 0, hits = 0;
  const double query = best_ms(20, [&] { found = index.query("breaker panel").size(); });
  const double plain = best_ms(5, [&] { hits = scan(text, {"breaker", "panel"}); });
  std::printf(
      "query \"breaker panel\": %.3f ms (%zu found), plain scan %.1f ms (%zu hits): %.0f× faster "
      "(goal ≥ 50×)\n",
      query, found, plain, hits, plain / query);
  const double common =
      best_ms(5, [&] { found = index.query("coffee urns", {.limit = 50}).size(); });
  const double common_plain = best_ms(3, [&] { hits = scan(text, {"coffee", "urns"}); });
  std::printf("query \"coffee urns\": %.2f ms, plain scan %.1f ms: %.1f× faster\n", common,
              common_plain, common_plain / common);

  // One tick, then one step renamed, each against the library just indexed.
  using namespace vandrel::library;
  ChangeContext ctx{"2026-12-02T10:00:00.000Z", [] { return std::string("run-1"); }};
  const Value& project = lib["projects"][projects / 3];
  const Value& checklist = project["checklists"][checklists / 3];
  std::string step_id = checklist["sections"][0]["tasks"][0]["id"].as_string();
  Value ticked = toggle_tasks(lib, project["id"].as_string(), checklist["id"].as_string(),
                              std::vector<std::string>{step_id}, true, ctx);
  Value steps_v = checklist["sections"][0]["tasks"];
  Value renamed_list = checklist.with(
      "sections",
      checklist["sections"].with_item(
          0, checklist["sections"][0].with(
                 "tasks", steps_v.with_item(0, steps_v[0].with("title", "Mop the floor")))));
  Value renamed = update_checklist(ticked, project["id"].as_string(), renamed_list, ctx);
  double tick = 1e300, rename = 1e300;
  for (int i = 0; i < 5; ++i) {
    index.build(lib);
    tick = std::min(tick, best_ms(1, [&] { index.update(ticked); }));
    rename = std::min(rename, best_ms(1, [&] { index.update(renamed); }));
  }
  std::printf(
      "update after a tick: %.3f ms, 1/%.0f of a build; after a step rename: %.3f ms, 1/%.0f (goal "
      "≤ 1/1,000)\n",
      tick, build / tick, rename, build / rename);
  return 0;
}
