// Excalidraw files from outside, read as an import and written back as draw.io.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/diagrams/drawio_writer.hpp"
#include "core/diagrams/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto scene = vandrel::diagrams::read_excalidraw(
        std::string_view(reinterpret_cast<const char*>(data), size));
    (void)vandrel::diagrams::write_drawio(scene["elements"], scene["files"], "Page-1");
  } catch (const vandrel::diagrams::ImportError&) {
  }
  return 0;
}
