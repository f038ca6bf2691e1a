/*
 * Decodes UTF-8 one code point at a time to measure, cut and trim text in UTF-16 code units.
 * sequence_length is the one test of well-formedness: valid walks the text with it, and
 * next_code_point turns each byte it rejects into one U+FFFD, so length, prefix and the trims
 * built on it never stop on bad input.
 */
#include "core/base/utf16.hpp"

namespace vandrel::utf16 {

namespace {

// Length in bytes of the well-formed sequence starting at `pos`, or 0.
std::size_t sequence_length(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (pos + n > s.size()) return 0;
  // 0x7F >> n keeps the lead byte's payload bits: for é, bytes C3 A9, n is 2, C3 & 1F gives 3, and
  // (3 << 6) | 29 gives U+00E9.
  char32_t cp = b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and encoded
  // surrogate halves such as ED A0 80, which is U+D800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const std::size_t n = sequence_length(s, pos);
  if (n == 0) {
    ++pos;
    return U'\uFFFD';
  }
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // ASCII is taken whole, since the mask 0x7F >> 1 would clear its bit 6.
  char32_t cp = n == 1 ? b0 : (b0 & (0x7F >> n));
  for (std::size_t i = 1; i < n; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += n;
  return cp;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t length(std::string_view s) {
  std::size_t units = 0;
  // Above U+FFFF a surrogate pair takes two units: "a" followed by U+1F600 gives 1 + 2 = 3.
  for (std::size_t pos = 0; pos < s.size();) units += next_code_point(s, pos) > 0xFFFF ? 2 : 1;
  return units;
}

std::string_view prefix(std::string_view s, std::size_t units) {
  std::size_t used = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    const std::size_t w = next_code_point(s, next) > 0xFFFF ? 2 : 1;
    // For "a", U+1F600, "b" and 2 units: "a" uses 1, the pair would make 3, so the cut stays right
    // after "a".
    if (used + w > units) break;
    used += w;
    pos = next;
  }
  return s.substr(0, pos);
}

bool valid(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t n = sequence_length(s, pos);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

bool is_space(char32_t cp) {
  switch (cp) {
    case U'\t':
    case U'\n':
    case 0x0B:
    case 0x0C:
    case U'\r':
    case U' ':
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    // end is the byte after the last non-space code point, so text that is all whitespace yields
    // an empty view.
    if (!is_space(next_code_point(s, pos))) end = pos;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    if (!is_space(next_code_point(s, next))) break;
    pos = next;
  }
  return trim_end(s.substr(pos));
}

}  // namespace vandrel::utf16
