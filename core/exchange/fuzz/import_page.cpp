// Exported pages from outside: the HTML parser's walk to the "vdl-data" element and the
// JSON inside it. Small limits keep each run short; running out of them is an answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/exchange/import_page.hpp"
#include "core/exchange/import_value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    (void)vandrel::exchange::read_exported_page(
        std::string_view(reinterpret_cast<const char*>(data), size),
        {.memory_bytes = 64 << 20, .seconds = 5});
  } catch (const vandrel::exchange::ImportError&) {
  }
  return 0;
}
