/*
 * Classifies one UTF-8 sequence by its lead byte's range, narrows the second byte for leads E0,
 * ED, F0 and F4, and needs every continuation byte present as 10xxxxxx.
 */
#include "core/json/utf8.hpp"

namespace vandrel::json {

std::size_t utf8_sequence_length(std::string_view s) noexcept {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  if (c < 0xC2) return 0;  // continuation byte or overlong two-byte form
  if (c < 0xE0) return cont(1) ? 2 : 0;
  if (c < 0xF0) {
    // b(1) does no bounds check, so a lone lead byte is refused here before it is read.
    if (s.size() < 2) return 0;
    const unsigned char c1 = b(1);
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // UTF-16 surrogate
    return cont(1) && cont(2) ? 3 : 0;
  }
  if (c < 0xF5) {
    if (s.size() < 2) return 0;
    const unsigned char c1 = b(1);
    if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c == 0xF4 && c1 >= 0x90) return 0;  // beyond U+10FFFF
    return cont(1) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace vandrel::json
