// draw.io XML from outside: pages, compressed pages, styles, HTML labels, arrows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/diagrams/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    (void)vandrel::diagrams::read_drawio(
        std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vandrel::diagrams::ImportError&) {
  }
  return 0;
}
