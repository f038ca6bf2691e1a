// Excalidraw files from outside, read as an import and written back as draw.io: whatever
// the file holds, the document written is well-formed XML in valid UTF-8. And the export
// that takes a scene's elements one at a time from its text (vandrel-cli drawio-export)
// refuses exactly the texts a full parse refuses and writes the very document the
// parsed scene gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/base/utf16.hpp"
#include "core/diagrams/drawio_writer.hpp"
#include "core/diagrams/import.hpp"
#include "core/diagrams/strict_xml.hpp"

namespace {

void export_from_text_is_the_parsed_scenes(std::string_view text) {
  using namespace vandrel;
  std::optional<json::Value> whole;
  std::optional<json::ObjectWithItems> items;
  bool refused = false;
  try {
    whole = json::parse(text);
  } catch (const json::ParseError&) {
  }
  try {
    items = json::parse_with_items(text, "elements");
  } catch (const json::ParseError&) {
    refused = true;
  }
  if (refused == whole.has_value()) std::abort();
  if (!whole) return;
  const json::Value& elements = (*whole)["elements"];
  if (elements.is_array() != (items && items->items)) std::abort();
  if (!elements.is_array()) return;
  std::ostringstream from_whole, from_text;
  const int skipped = diagrams::write_drawio(from_whole, elements, (*whole)["files"], "P");
  if (diagrams::write_drawio(from_text, *items->items, items->others["files"], "P") != skipped ||
      from_text.str() != from_whole.str())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  export_from_text_is_the_parsed_scenes(
      std::string_view(reinterpret_cast<const char*>(data), size));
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
