// File names come from whatever is on disk: the hidden-name rule and the natural order
// must take any bytes, and the order must stay a strict weak order (a sort with a broken
// comparison can crash or loop).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/files/scan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // Three names separated by NUL bytes (missing ones are empty).
  std::string_view names[3];
  std::size_t at = 0;
  for (auto& name : names) {
    const std::size_t end = std::min(all.find('\0', at), all.size());
    name = at <= all.size() ? all.substr(at, end - at) : std::string_view();
    at = end + 1;
  }
  using vandrel::files::natural_compare;
  for (const auto& a : names) {
    (void)vandrel::files::is_hidden_name(a);
    if (natural_compare(a, a) != 0) std::abort();
    for (const auto& b : names) {
      const int ab = natural_compare(a, b), ba = natural_compare(b, a);
      if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
      if (ab == 0 && a != b) std::abort();  // a total order: equal only when the same
      for (const auto& c : names) {
        if (ab < 0 && natural_compare(b, c) < 0 && natural_compare(a, c) >= 0) std::abort();
      }
    }
  }
  return 0;
}
