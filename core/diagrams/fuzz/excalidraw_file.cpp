// Excalidraw files from outside, read as an import and written back as draw.io: whatever
// the file holds, the document written is well-formed XML in valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/utf16.hpp"
#include "core/diagrams/drawio_writer.hpp"
#include "core/diagrams/import.hpp"
#include "core/diagrams/strict_xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto scene = vandrel::diagrams::read_excalidraw(
        std::string_view(reinterpret_cast<const char*>(data), size));
    const auto document =
        vandrel::diagrams::write_drawio(scene["elements"], scene["files"], "Page-1");
    if (!vandrel::utf16::valid(document.xml) || !vandrel::diagrams::well_formed_xml(document.xml))
      std::abort();
  } catch (const vandrel::diagrams::ImportError&) {
  }
  return 0;
}
