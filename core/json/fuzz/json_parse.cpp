// The JSON reader on arbitrary bytes: it parses or throws ParseError, and whatever it
// reads writes back to text that reads as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vandrel::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Value v;
  try {
    v = parse(text);
  } catch (const ParseError& e) {
    if (e.offset > size) std::abort();
    return 0;
  }
  const std::string written = write(v);
  const Value again = parse(written);
  // Numbers beyond the double range come back as null; everything else is equal.
  if (write(again) != written) std::abort();
  try {
    if (auto members = parse_members(text)) {
      if (!v.is_object()) std::abort();
      for (const SourceMember& m : *members)
        if (!(parse(m.text) == m.value)) std::abort();
    } else if (v.is_object()) {
      std::abort();
    }
  } catch (const ParseError&) {
    std::abort();  // parse() accepted the same text
  }
  return 0;
}
