// The store loader on arbitrary files: the input is the store file, optionally followed
// by "\n@@journal@@\n" and the records of a journal that continues it. Loading never
// crashes; a store that loads writes and loads again to the same library.
#include <unistd.h>

#include <sys/stat.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/library/store.hpp"

namespace {

namespace fs = std::filesystem;

// One scratch folder per process, removed when the process ends.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("vandrel-fuzz-store-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const fs::path& folder() {
  static const Scratch scratch;
  return scratch.dir;
}

void put(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vandrel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSplit = "\n@@journal@@\n";
  const std::size_t split = input.find(kSplit);
  const fs::path file = folder() / library::kStoreFileName;
  const fs::path journal = folder() / "vandrel.json.journal";
  fs::remove(journal);
  put(file, input.substr(0, split));
  if (split != std::string_view::npos) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    const std::string header =
        "VANDREL-JOURNAL 1 " + std::to_string(info.st_ino) + " " + std::to_string(info.st_size) +
        " " +
        std::to_string(static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                       static_cast<std::uint64_t>(info.st_mtim.tv_nsec)) +
        "\n";
    put(journal, header + std::string(input.substr(split + kSplit.size())));
  }
  constexpr const char* kNow = "2025-03-01T10:00:00.000Z";
  library::LibraryStore store(file);
  auto loaded = store.load(kNow, {.write_back = false});
  if (!loaded) return 0;
  json::write(loaded->library);
  // A start: a store that loads is written (only what changed) and reads back the same.
  library::LibraryStore start(file);
  auto first = start.load(kNow);
  if (!first) std::abort();
  // Read whole, as the search index does after a start: a project that making changed
  // is then written by the save.
  json::write(first->library);
  if (!start.write(first->library, kNow) || !start.fold()) return 0;
  library::LibraryStore again(file);
  auto second = again.load(kNow, {.write_back = false});
  if (!second || !(second->library == first->library)) std::abort();
  return 0;
}
