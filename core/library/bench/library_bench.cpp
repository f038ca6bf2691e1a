// Library storage and changes on large libraries: loading the store, saving after one
// tick, and the tick itself. Each benchmark runs on a library of 200 projects and on one
// of 50 (each project: 50 checklists of 40 steps), so the two rows side by side show what
// grows with the untouched projects and what does not.
//
// Counters: bytes_serialised is the text produced anew by a save (what the identity
// cache saves us), bytes_written the whole file replaced on disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/library/store.hpp"

namespace {

namespace fs = std::filesystem;
using vandrel::json::Value;
using namespace vandrel::library;

constexpr int kChecklists = 50;
constexpr int kSteps = 40;

const char* const kWords[] = {
    "check",     "the",       "sound",     "board",      "and",       "cables",  "before",
    "doors",     "open",      "set",       "chairs",     "in",        "rows",    "of",
    "ten",       "welcome",   "table",     "coffee",     "urns",      "fill",    "lights",
    "stage",     "projector", "slides",    "volunteers", "brief",     "team",    "at",
    "8:15",      "signage",   "parking",   "lot",        "keys",      "lockbox", "microphones",
    "batteries", "spare",     "extension", "lead",       "first-aid", "kit",     "tables",
    "banner",    "entrance",  "name",      "badges"};

std::string words(std::mt19937& rng, int count) {
  std::string out;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[pick(rng)];
  }
  return out;
}

std::string id(std::string_view prefix, int a, int b = -1, int c = -1) {
  std::string out(prefix);
  out += std::to_string(a) + ".";
  if (b >= 0) out += std::to_string(b) + ".";
  if (c >= 0) out += std::to_string(c) + ".";
  // Stored ids are 36-character UUIDs; pad to the same length.
  out.resize(36, '0');
  return out;
}

Value make_project(int p, std::mt19937& rng) {
  vandrel::json::ArrayBuilder checklists(kChecklists);
  for (int c = 0; c < kChecklists; ++c) {
    vandrel::json::ArrayBuilder tasks(kSteps);
    for (int s = 0; s < kSteps; ++s) {
      tasks.add(Value::object({{"id", id("s", p, c, s)},
                               {"title", words(rng, 6)},
                               {"details", words(rng, 28) + ". **" + words(rng, 3) + "**."},
                               {"resources", Value::array({})}}));
    }
    Value section = Value::object({{"id", id("x", p, c)},
                                   {"name", words(rng, 2)},
                                   {"collapsed", false},
                                   {"tasks", std::move(tasks).build()}});
    checklists.add(Value::object({{"id", id("c", p, c)},
                                  {"name", words(rng, 3)},
                                  {"description", words(rng, 20)},
                                  {"resources", Value::array({})},
                                  {"sections", Value::array({section})},
                                  {"updatedAt", "2025-03-01T10:00:00.000Z"}}));
  }
  return Value::object({{"id", id("p", p)},
                        {"name", "Project " + std::to_string(p)},
                        {"checklists", std::move(checklists).build()},
                        {"docs", Value::array({})},
                        {"files", Value::array({})},
                        {"diagrams", Value::array({})},
                        {"runs", Value::array({})},
                        {"archive", Value::array({})}});
}

// One library per size, written to a store file of its own once.
struct Fixture {
  fs::path folder;
  Value library;
  std::size_t file_bytes = 0;
};

Fixture& fixture(int projects) {
  static std::map<int, std::unique_ptr<Fixture>> made;
  auto& slot = made[projects];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  std::mt19937 rng(42);
  vandrel::json::ArrayBuilder list(projects);
  for (int p = 0; p < projects; ++p) list.add(make_project(p, rng));
  Value lib = Value::object({{"projects", std::move(list).build()},
                             {"activeProjectId", id("p", 0)},
                             {"active", Value(nullptr)},
                             {"archive", Value::array({})}});
  slot->folder = fs::temp_directory_path() / ("vandrel-bench-" + std::to_string(projects));
  fs::remove_all(slot->folder);
  fs::create_directories(slot->folder);
  LibraryStore store(slot->folder / kStoreFileName);
  if (!store.load("2025-03-01T10:00:00.000Z")) std::abort();
  auto written = store.write(lib, "2025-03-01T10:00:00.000Z");
  if (!written) std::abort();
  slot->file_bytes = written->bytes_written;
  // The library as a start sees it: loaded and normalised.
  LibraryStore again(slot->folder / kStoreFileName);
  slot->library = again.load("2025-03-01T10:00:00.000Z")->library;
  return *slot;
}

void BM_Load(benchmark::State& state) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    LibraryStore store(f.folder / kStoreFileName);
    auto loaded = store.load("2025-03-01T10:00:00.000Z", {.write_back = false});
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["file_MB"] = static_cast<double>(f.file_bytes) / 1e6;
}

void BM_ToggleTasks(benchmark::State& state) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  const ChangeContext ctx{"2025-03-01T11:00:00.000Z", [] { return std::string("run-id"); }};
  const std::string project_id = id("p", 7);
  const std::string checklist_id = id("c", 7, 20);
  std::string step[] = {id("s", 7, 20, 5)};
  bool done = true;
  Value lib = f.library;
  for (auto _ : state) {
    lib = toggle_tasks(lib, project_id, checklist_id, step, done, ctx);
    done = !done;
    benchmark::DoNotOptimize(lib);
  }
}

// A save after one tick: the store has saved the library once; each round ticks one
// step and saves again, the whole file replaced on disk (with fsync).
void save_after_tick(benchmark::State& state, bool to_disk) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  LibraryStore store(f.folder / kStoreFileName);
  Value lib = store.load("2025-03-01T10:00:00.000Z")->library;
  if (!store.write(lib, "2025-03-01T10:00:00.000Z")) std::abort();
  if (!to_disk) {
    // Everything but the file itself: serialising changed projects and assembling the
    // pieces. The replacement is refused before the temporary file is created.
    store.set_replace_options({.allow = [](vandrel::base::ReplaceStep) { return false; }});
  }
  const ChangeContext ctx{"2025-03-01T11:00:00.000Z", [] { return std::string("run-id"); }};
  const std::string project_id = id("p", 7);
  const std::string checklist_id = id("c", 7, 20);
  std::string step[] = {id("s", 7, 20, 5)};
  bool done = true;
  WriteStats last;
  for (auto _ : state) {
    state.PauseTiming();
    lib = toggle_tasks(lib, project_id, checklist_id, step, done, ctx);
    done = !done;
    state.ResumeTiming();
    auto written = store.write(lib, "2025-03-01T11:00:00.000Z");
    if (to_disk && !written) state.SkipWithError(written.error().c_str());
    if (written) last = *written;
  }
  if (to_disk) {
    state.counters["bytes_serialised"] = static_cast<double>(last.bytes_serialised);
    state.counters["bytes_written"] = static_cast<double>(last.bytes_written);
    state.counters["projects_written"] = static_cast<double>(last.projects_written);
  }
}

// The first save after a start: no library has been saved yet, so every entry is
// written (the quiet period after loading triggers it).
void BM_FirstSaveAfterStart(benchmark::State& state) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  WriteStats last;
  for (auto _ : state) {
    state.PauseTiming();
    LibraryStore store(f.folder / kStoreFileName);
    Value lib = store.load("2025-03-01T10:00:00.000Z")->library;
    state.ResumeTiming();
    auto written = store.write(lib, "2025-03-01T10:00:00.000Z");
    if (!written) state.SkipWithError(written.error().c_str());
    if (written) last = *written;
  }
  state.counters["bytes_serialised"] = static_cast<double>(last.bytes_serialised);
  state.counters["bytes_written"] = static_cast<double>(last.bytes_written);
}

void BM_SaveAfterTick(benchmark::State& state) { save_after_tick(state, true); }
void BM_SaveAfterTickWithoutDisk(benchmark::State& state) { save_after_tick(state, false); }

BENCHMARK(BM_Load)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ToggleTasks)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstSaveAfterStart)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveAfterTick)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveAfterTickWithoutDisk)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int size : {50, 200})
    fs::remove_all(fs::temp_directory_path() / ("vandrel-bench-" + std::to_string(size)));
  return 0;
}
