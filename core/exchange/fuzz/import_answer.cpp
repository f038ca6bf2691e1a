// Pasted AI answers: the fence and brace search, the JSON and the item's reading.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/exchange/import_answer.hpp"

// Each run feeds arbitrary bytes through the pasted-answer reading; an ImportError is an expected
// answer, so only other exceptions or crashes end the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so it is built once per process, and the process id keeps parallel fuzzing processes
  // from sharing one data folder.
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                              ("vandrel-fuzz-answer-" + std::to_string(::getpid()));
  try {
    const auto imported = vandrel::exchange::read_pasted_answer(
        std::string_view(reinterpret_cast<const char*>(data), size),
        {.data_folder = folder, .max_bytes = 1 << 20});
    // Takes away the files this run's import recorded as created, so the folder does not grow from
    // run to run.
    vandrel::exchange::discard_created(imported);
  } catch (const vandrel::exchange::ImportError&) {
  }
  return 0;
}
