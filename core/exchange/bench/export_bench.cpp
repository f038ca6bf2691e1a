// Exporting a project whose attachments (100 MB in four files) travel inside the page.
// Whole runs are timed and reported against references in the same run: the engine's
// base64 of the same bytes already in memory, and the system's `base64` program over
// the same files. Peak memory is measured in a child process that only exports, and
// reported against the size of the page it wrote.
//
//   build/core/bench_export_bench [MEGABYTES]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/exchange/export_copy.hpp"
#include "core/exchange/page.hpp"
#include "core/json/value.hpp"

namespace {
namespace fs = std::filesystem;
using vandrel::json::Value;
using namespace vandrel::exchange;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident memory of a child that runs `work`, in bytes (Linux reports KiB).
template <class Work>
long long child_peak_rss(Work work) {
  const pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const fs::path dir =
      fs::temp_directory_path() / ("vandrel-export-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  constexpr int kFiles = 4;
  const std::size_t per_file = megabytes * 1024 * 1024 / kFiles;

  // Incompressible bytes, like the videos and PDF files people attach.
  std::mt19937_64 random(42);
  vandrel::json::ArrayBuilder files;
  std::string all;
  all.reserve(per_file * kFiles);
  for (int i = 0; i < kFiles; ++i) {
    std::string bytes(per_file, '\0');
    for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
      const std::uint64_t v = random();
      std::memcpy(bytes.data() + k, &v, 8);
    }
    const fs::path p = dir / ("attachment-" + std::to_string(i) + ".mp4");
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    all += bytes;
    files.add(Value::object({{"id", "f" + std::to_string(i)},
                             {"label", p.filename().string()},
                             {"kind", "file"},
                             {"target", p.string()}}));
  }
  const Value project = Value::object(
      {{"id", "p"},
       {"name", "Bench"},
       {"files", std::move(files).build()},
       {"checklists",
        vandrel::json::parse(R"([{"id":"c","name":"Load-in","sections":[{"id":"s","name":"",
          "tasks":[{"id":"t","title":"Unload","details":"Read the notes."}]}]}])")},
       {"docs", Value::array({})}});

  PageRequest request;
  request.kind = PageRequest::Kind::kProject;
  request.id = "p";
  request.export_id = "bench";
  request.copy.mode = AttachmentMode::kEmbed;
  request.copy.data_folder = dir;

  // The export, timed.
  auto start = Clock::now();
  auto page = build_page(project, request);
  const double export_s = seconds_since(start);
  if (!page) {
    std::fprintf(stderr, "export failed: %s\n", page.error().c_str());
    return 1;
  }
  const std::size_t output = page->html.size();
  page->html = {};

  // Reference 1: the engine's base64 over the same bytes in memory.
  start = Clock::now();
  std::string encoded;
  append_base64(encoded, all);
  const double base64_s = seconds_since(start);
  encoded = {};

  // Reference 2: the system's base64 program over the same files.
  double tool_s = -1;
  const std::string command =
      "cat " + (dir / "attachment-*.mp4").string() + " | base64 -w0 > /dev/null";
  start = Clock::now();
  if (std::system(command.c_str()) == 0) tool_s = seconds_since(start);

  // Peak memory of a process that does nothing but the export.
  const long long baseline = child_peak_rss([] {});
  const long long peak = child_peak_rss([&] {
    auto p = build_page(project, request);
    if (!p) _exit(1);
  });

  const double mb = double(all.size()) / (1024 * 1024);
  std::printf("attachments            %8.1f MB in %d files\n", mb, kFiles);
  std::printf("page written           %8.1f MB\n", double(output) / (1024 * 1024));
  std::printf("export                 %8.3f s  %8.1f MB/s of attachments\n", export_s,
              mb / export_s);
  std::printf("engine base64 (memory) %8.3f s  %8.1f MB/s   export / reference = %.2f\n", base64_s,
              mb / base64_s, export_s / base64_s);
  if (tool_s > 0) {
    std::printf("base64 program (files) %8.3f s  %8.1f MB/s   export / reference = %.2f\n", tool_s,
                mb / tool_s, export_s / tool_s);
  }
  std::printf("peak memory (export)   %8.1f MB (baseline process %.1f MB)\n",
              double(peak) / (1024 * 1024), double(baseline) / (1024 * 1024));
  std::printf("peak memory / page     %8.2f\n", double(peak - baseline) / double(output));
  fs::remove_all(dir);
  return 0;
}
