#include "core/library/patch_text.hpp"

#include <algorithm>

namespace vandrel::library {
namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// UTF-16 units of the character whose first byte is `lead`.
std::size_t units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

// The byte where UTF-16 offset `offset` falls, or npos when it is past the end or
// between the two halves of a surrogate pair.
std::size_t byte_at(std::string_view text, std::size_t offset) {
  std::size_t seen = 0;
  std::size_t i = 0;
  while (seen < offset) {
    if (i >= text.size()) return std::string_view::npos;
    seen += units(static_cast<unsigned char>(text[i]));
    ++i;
    while (i < text.size() && continuation(static_cast<unsigned char>(text[i]))) ++i;
  }
  return seen == offset ? i : std::string_view::npos;
}

}  // namespace

std::size_t utf16_length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if (!continuation(c)) n += units(c);
  }
  return n;
}

std::expected<std::string, std::string> apply_splice(std::string_view text,
                                                     const TextSplice& splice) {
  if (splice.to < splice.from) return std::unexpected("the change ends before it starts");
  const std::size_t from = byte_at(text, splice.from);
  if (from == std::string_view::npos)
    return std::unexpected("the change starts outside the text or inside a character");
  const std::size_t to = byte_at(text.substr(from), splice.to - splice.from);
  if (to == std::string_view::npos)
    return std::unexpected("the change ends outside the text or inside a character");
  std::string out;
  out.reserve(text.size() - to + splice.insert.size());
  out.append(text.substr(0, from)).append(splice.insert).append(text.substr(from + to));
  return out;
}

TextSplice splice_between(std::string_view before, std::string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t start = 0;
  while (start < shorter && before[start] == after[start]) ++start;
  // Back to the start of a character in both (the bytes before are the same).
  while (start > 0 && ((start < before.size() && continuation(before[start])) ||
                       (start < after.size() && continuation(after[start]))))
    --start;
  std::size_t end = 0;  // bytes kept at the end of both
  while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
    ++end;
  while (end > 0 && continuation(before[before.size() - end])) --end;
  TextSplice s;
  s.from = utf16_length(before.substr(0, start));
  s.to = s.from + utf16_length(before.substr(start, before.size() - end - start));
  s.insert = std::string(after.substr(start, after.size() - end - start));
  return s;
}

}  // namespace vandrel::library
