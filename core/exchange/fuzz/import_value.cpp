// Project files, checklists and docs from outside: the JSON text read as the kind it
// holds, its carried files written into a throw-away data folder and taken away again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/exchange/import_file.hpp"
#include "core/exchange/import_value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                              ("vandrel-fuzz-import-" + std::to_string(::getpid()));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* as : {"project", "checklist", "doc"}) {
    try {
      const auto imported = vandrel::exchange::import_text(
          text, "value.vdl", as, {.data_folder = folder, .max_bytes = 1 << 20});
      vandrel::exchange::discard_created(imported);
    } catch (const vandrel::exchange::ImportError&) {
    }
  }
  return 0;
}
