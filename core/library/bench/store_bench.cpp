// The store's goals as ratios measured in one run, each against its reference:
//   save: the save after one tick with 200 projects vs with 20 (goal: at most 1.2×)
//   load: loading (and making the page's copy of) a library of 10,000 checklists
//         (100 projects × 100 checklists × 20 steps) vs the sample library
//   memory: the peak memory of loading a store vs the store file's size (goal: ≤ 3×)
// Run: build/core/bench_store_bench [--quick]   (--quick: smaller libraries)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/library/page_view.hpp"
#include "core/library/store.hpp"

namespace {

namespace fs = std::filesystem;
using vandrel::json::Value;
using namespace vandrel::library;
using Clock = std::chrono::steady_clock;

constexpr const char* kNow = "2025-03-01T10:00:00.000Z";

const char* const kWords[] = {"check", "the",    "sound", "board",  "and",  "cables", "before",
                              "doors", "open",   "set",   "chairs", "rows", "coffee", "urns",
                              "fill",  "lights", "stage", "slides", "team", "keys",   "signage"};

std::string words(std::mt19937& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[rng() % std::size(kWords)];
  }
  return out;
}

std::string id(char kind, int a, int b = -1, int c = -1) {
  std::string out(1, kind);
  out += std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c);
  out.resize(36, '0');
  return out;
}

Value library_of(int projects, int checklists, int steps) {
  std::mt19937 rng(42);
  vandrel::json::ArrayBuilder list(projects);
  for (int p = 0; p < projects; ++p) {
    vandrel::json::ArrayBuilder lists(checklists);
    for (int c = 0; c < checklists; ++c) {
      vandrel::json::ArrayBuilder tasks(steps);
      for (int s = 0; s < steps; ++s)
        tasks.add(Value::object({{"id", id('s', p, c, s)},
                                 {"title", words(rng, 6)},
                                 {"details", words(rng, 28)},
                                 {"resources", Value::array({})}}));
      lists.add(Value::object(
          {{"id", id('c', p, c)},
           {"name", words(rng, 3)},
           {"description", words(rng, 12)},
           {"resources", Value::array({})},
           {"sections", Value::array({Value::object({{"id", id('x', p, c)},
                                                     {"name", "Section"},
                                                     {"collapsed", false},
                                                     {"tasks", std::move(tasks).build()}})})}}));
    }
    list.add(Value::object({{"id", id('p', p)},
                            {"name", "Project " + std::to_string(p)},
                            {"checklists", std::move(lists).build()},
                            {"docs", Value::array({})},
                            {"files", Value::array({})},
                            {"diagrams", Value::array({})},
                            {"runs", Value::array({})},
                            {"archive", Value::array({})}}));
  }
  return Value::object({{"projects", std::move(list).build()},
                        {"activeProjectId", id('p', 0)},
                        {"active", Value(nullptr)},
                        {"archive", Value::array({})}});
}

fs::path stored(const std::string& name, const std::optional<Value>& library) {
  const fs::path folder = fs::temp_directory_path() / ("vandrel-store-bench-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  LibraryStore store(folder / kStoreFileName);
  auto loaded = store.load(kNow);  // the sample when no library is given
  if (!loaded) std::abort();
  if (library) {
    if (!store.write(*library, kNow) || !store.fold()) std::abort();
    // Stored as the program stores it: normalised.
    LibraryStore again(folder / kStoreFileName);
    auto normal = again.load(kNow);
    if (!normal || !again.write(normal->library, kNow) || !again.fold()) std::abort();
  }
  return folder;
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// One store ticking one step per save.
struct Ticker {
  explicit Ticker(const fs::path& folder) : store(folder / kStoreFileName) {
    lib = store.load(kNow)->library;
    store.set_fold_threshold(std::size_t{1} << 40);  // the fold is measured on its own
    project = lib["projects"][7]["id"].as_string();
    checklist = lib["projects"][7]["checklists"][3]["id"].as_string();
  }
  double save_one() {
    const ChangeContext ctx{kNow, [] { return std::string("run-id"); }};
    std::string step[] = {
        lib["projects"][7]["checklists"][3]["sections"][0]["tasks"][i % 10]["id"].as_string()};
    lib = toggle_tasks(lib, project, checklist, step, done, ctx);
    if (++i % 10 == 0) done = !done;
    const auto t = Clock::now();
    if (!store.write(lib, kNow)) std::abort();
    return seconds_since(t);
  }
  LibraryStore store;
  Value lib;
  std::string project, checklist;
  int i = 0;
  bool done = true;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median times of one save after one tick in two stores, taken in turn so that the disk's
// state (other writes being flushed) weighs on both alike.
std::pair<double, double> save_after_tick(const fs::path& a, const fs::path& b, int rounds) {
  Ticker ta(a), tb(b);
  ::sync();
  std::vector<double> times_a, times_b;
  for (int i = 0; i < rounds; ++i) {
    times_a.push_back(ta.save_one());
    times_b.push_back(tb.save_one());
  }
  return {median(times_a), median(times_b)};
}

// A start's engine work: load the store and make the page's copy of the library.
double start(const fs::path& folder, int rounds) {
  std::vector<double> times;
  ::sync();
  for (int i = 0; i < rounds; ++i) {
    const auto t = Clock::now();
    LibraryStore store(folder / kStoreFileName);
    auto loaded = store.load(kNow, {.write_back = false});
    if (!loaded) std::abort();
    PageView view;  // the page gets the active project whole and summaries of the rest
    std::string text = vandrel::json::write(view.open(loaded->library));
    times.push_back(seconds_since(t));
  }
  return median(times);
}

// A field of /proc/self/status in KiB (VmRSS: resident now, VmHWM: its peak).
long status_kib(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long value = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
  std::fclose(f);
  return value;
}

// The peak memory of a load, in a fresh process (this program started again with
// --load-peak) so that nothing built before counts.
double load_peak_bytes(const char* self, const fs::path& folder) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipefd[1], 1);
    ::execl(self, self, "--load-peak", folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(1);
  }
  ::close(pipefd[1]);
  char buffer[64] = {};
  const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer - 1);
  ::waitpid(child, nullptr, 0);
  if (n <= 0) std::abort();
  return std::atof(buffer);
}

int load_peak_child(const char* folder) {
  const long before = status_kib("VmRSS");
  LibraryStore store(fs::path(folder) / kStoreFileName);
  auto loaded = store.load(kNow, {.write_back = false});
  if (!loaded) return 1;
  std::printf("%ld\n", (status_kib("VmHWM") - before) * 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-peak") == 0) return load_peak_child(argv[2]);
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int per_project = quick ? 10 : 30;

  std::printf("save after one tick (projects of %d checklists × 20 steps)\n", per_project);
  const fs::path small = stored("save-20", library_of(20, per_project, 20));
  const fs::path large = stored("save-200", library_of(200, per_project, 20));
  const auto [t20, t200] = save_after_tick(small, large, 60);
  std::printf("  20 projects: %.3f ms  200 projects: %.3f ms  ratio 200/20: %.2f\n", t20 * 1e3,
              t200 * 1e3, t200 / t20);

  const int big_projects = quick ? 20 : 100;
  std::printf(
      "start (load + the page's copy): %d projects × 100 checklists × 20 steps vs the sample\n",
      big_projects);
  const fs::path sample = stored("sample", std::nullopt);
  const fs::path big = stored("big", library_of(big_projects, 100, 20));
  const double ts = start(sample, 20);
  const double tb = start(big, 3);
  const double big_bytes = static_cast<double>(fs::file_size(big / kStoreFileName));
  std::printf("  sample: %.3f ms  large (%.1f MB): %.1f ms  ratio: %.0f\n", ts * 1e3,
              big_bytes / 1e6, tb * 1e3, tb / ts);

  const double peak = load_peak_bytes(argv[0], big);
  std::printf("memory: loading a %.1f MB store peaks at %.1f MB more: %.2f× the file\n",
              big_bytes / 1e6, peak / 1e6, peak / big_bytes);
  for (const fs::path& f : {small, large, sample, big}) fs::remove_all(f);
  return 0;
}
