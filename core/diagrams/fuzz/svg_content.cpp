// SVG pictures from outside: the root's content attribute carrying draw.io XML.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/diagrams/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    (void)vandrel::diagrams::import_file(
        "picture.svg", std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vandrel::diagrams::ImportError&) {
  }
  return 0;
}
