// Linked-folder scan over a generated tree of 50,000 files, against `find` over the same
// tree in the same run, and a folder holding 20 and then 30 links to itself. Prints times,
// directory entries read and the ratios.
//   bench_scan_folder [TREE_DIR]   (default: a fresh folder under the temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/scan.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// 50 top folders × 10 subfolders × 100 files, plus subfolders nested six deep.
void make_tree(const fs::path& root) {
  int made = 0;
  for (int a = 0; a < 50; ++a) {
    for (int b = 0; b < 10; ++b) {
      fs::path dir = root / ("group " + std::to_string(a)) / ("part " + std::to_string(b));
      if (b == 9) dir = dir / "x" / "y" / "z" / "deep";
      fs::create_directories(dir);
      for (int f = 0; f < 100; ++f, ++made)
        std::ofstream(dir / ("file " + std::to_string(f) + ".txt"));
    }
  }
  std::printf("tree: %d files under %s\n", made, root.c_str());
}

double best_of(int runs, auto&& work) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bool own_tree = argc < 2;
  const fs::path root =
      own_tree ? fs::temp_directory_path() / "vandrel-bench-scan" : fs::path(argv[1]);
  if (own_tree) {
    fs::remove_all(root);
    make_tree(root);
  }
  vandrel::files::ScanResult limited, full;
  const double t_limited = best_of(5, [&] { limited = vandrel::files::scan_folder(root); });
  const double t_full = best_of(5, [&] {
    full = vandrel::files::scan_folder(root, {.max_files = 1'000'000, .max_depth = 4});
  });
  long found = 0;
  const std::string command = "find '" + root.string() + "' -type f | wc -l";
  const double t_find = best_of(5, [&] {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe) {
      if (std::fscanf(pipe, "%ld", &found) != 1) found = -1;
      pclose(pipe);
    }
  });
  std::printf(
      "scan (limits 2000 files, 4 levels): %8.2f ms, %6zu files, %7zu entries read, truncated=%d\n",
      t_limited, limited.files.size(), limited.entries_read, limited.truncated ? 1 : 0);
  std::printf("scan (no file limit, 4 levels):     %8.2f ms, %6zu files, %7zu entries read\n",
              t_full, full.files.size(), full.entries_read);
  std::printf("find -type f | wc -l:               %8.2f ms, %6ld files\n", t_find, found);
  std::printf("ratio limited/find: %.3f   full/find: %.3f\n", t_limited / t_find, t_full / t_find);
  if (own_tree) fs::remove_all(root);

  // Links to the folder itself: each folder is listed once, so 30 links cost what 20 do
  // (with no memory of visited folders 20 took 24 s and 30 minutes).
  double self_links[2] = {0, 0};
  const int counts[2] = {20, 30};
  for (int k = 0; k < 2; ++k) {
    const fs::path loops = fs::temp_directory_path() / "vandrel-bench-scan-links";
    fs::remove_all(loops);
    fs::create_directories(loops);
    for (int f = 0; f < 100; ++f) std::ofstream(loops / ("file " + std::to_string(f) + ".txt"));
    for (int l = 0; l < counts[k]; ++l)
      fs::create_directory_symlink(loops, loops / ("self " + std::to_string(l)));
    fs::create_directory_symlink("..", loops / "up");
    vandrel::files::ScanResult r;
    self_links[k] = best_of(5, [&] { r = vandrel::files::scan_folder(loops); });
    std::printf("scan of 100 files and %d links to itself: %8.3f ms, %zu files listed\n", counts[k],
                self_links[k], r.files.size());
    fs::remove_all(loops);
  }
  std::printf("ratio 30 links/20 links: %.2f\n", self_links[1] / self_links[0]);
  return 0;
}
