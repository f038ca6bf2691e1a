// The renderer takes any text a library or an imported file holds: it must answer for
// every input, in time in proportion to it (run with -timeout to catch slow shapes).
// It also checks that the two ways of writing the text agree.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/markdown/render.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vandrel::markdown::Options options;
  options.foldable = size % 2 == 0;
  options.source_offsets = true;
  options.heading_id_prefix = "f-";
  const vandrel::markdown::Node tree = vandrel::markdown::render(text, options);
  // Written block by block, the text must be that of the whole tree.
  if (vandrel::markdown::render_tree_json(text, options) != vandrel::markdown::to_json(tree))
    __builtin_trap();
  if (vandrel::markdown::render_html(text, options) != vandrel::markdown::to_html(tree))
    __builtin_trap();
  return 0;
}
