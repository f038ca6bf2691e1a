// Crash safety, proven by killing: a child process keeps changing the library and saving
// it while the parent kills it with SIGKILL at a random moment; then the store must load
// and hold one of the states acknowledged as saved (or the one being saved when the
// kill came), never an older one than the last acknowledged. Each round continues from
// the store the previous round left, through a start (which folds a left journal and
// removes temporary files of interrupted saves).
//
// VANDREL_CRASH_ROUNDS sets the number of kills (default 40; run with 1000 or more by
// hand: VANDREL_CRASH_ROUNDS=1000 build/core/core_library_tests --gtest_filter='StoreCrash*').
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "core/library/changes.hpp"
#include "core/library/store.hpp"
#include "core/library/tests/changes_fixture.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;
using json::Value;

constexpr const char* kNow = "2025-03-01T10:00:00.000Z";

// Step k of the child's work, the same in parent and child.
Value step(const Value& library, long k) {
  const int projects = static_cast<int>(library["projects"].size());
  const std::string id =
      library["projects"][static_cast<std::size_t>(k % projects)]["id"].as_string();
  return rename_project(library, id, "v" + std::to_string(k));
}

int rounds() {
  const char* text = std::getenv("VANDREL_CRASH_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 40;
}

TEST(StoreCrash, EveryKillLeavesAnAcknowledgedState) {
  const fs::path folder =
      fs::temp_directory_path() / ("vandrel-crash-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / kStoreFileName;
  {
    LibraryStore first(file);
    ASSERT_TRUE(first.load(kNow));
    // Large enough that a fold of the whole file takes a while to write.
    Value lib = testing::many_projects(400);
    ASSERT_TRUE(first.write(lib, kNow));
    ASSERT_TRUE(first.fold());
  }

  std::mt19937 random(12345);
  long next_k = 1;  // the child's steps are numbered on across rounds
  int rounds_done = 0;
  long folds = 0;
  for (int round = 0; round < rounds(); ++round) {
    LibraryStore store(file);
    auto loaded = store.load(kNow);  // a start: folds what a kill left, removes temporaries
    ASSERT_TRUE(loaded) << "round " << round << ": " << loaded.error();
    for (const auto& e : fs::directory_iterator(folder))
      ASSERT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
          << "a temporary file survived a start: " << e.path();
    const Value base = loaded->library;
    store.set_fold_threshold(4096);  // fold every few saves, so kills land in folds too

    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const long first_k = next_k;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(acks[0]);
      Value lib = base;
      for (long k = first_k;; ++k) {
        lib = step(lib, k);
        auto w = store.write(lib, kNow);
        if (!w) ::_exit(3);
        const char folded = w->folded ? 'F' : 'j';
        if (::write(acks[1], &folded, 1) != 1) ::_exit(4);  // acknowledged: k is saved
      }
    }
    ::close(acks[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
    long acked = 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(acks[0], buffer, sizeof buffer)) > 0;) {
      acked += n;
      for (ssize_t i = 0; i < n; ++i) folds += buffer[i] == 'F';
    }
    ::close(acks[0]);

    LibraryStore reader(file);
    auto after = reader.load(kNow, {.write_back = false});
    ASSERT_TRUE(after) << "round " << round << ": " << after.error();
    // The last acknowledged state, or the one after it (written but not yet acknowledged).
    Value expected = base;
    for (long k = first_k; k < first_k + acked; ++k) expected = step(expected, k);
    const Value in_flight = step(expected, first_k + acked);
    const bool is_acked = after->library == expected;
    const bool is_in_flight = after->library == in_flight;
    ASSERT_TRUE(is_acked || is_in_flight)
        << "round " << round << ": the store holds neither the last acknowledged state (" << acked
        << " steps) nor the next one";
    next_k = first_k + acked + (is_in_flight ? 1 : 0);
    ++rounds_done;
  }
  std::printf("crash rounds: %d, acknowledged saves: %ld, of them folds: %ld\n", rounds_done,
              next_k - 1, folds);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vandrel::library
