#pragma once
// A change to one text as the interface counts it: the UTF-16 code units [from, to) of
// the old text replaced by `insert`. The editor sends a keystroke this way instead of
// the whole text, and a patch sends a long text that changed in one place this way too.
// Offsets count UTF-16 units (a character beyond U+FFFF is two) in UTF-8 text.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vandrel::library {

struct TextSplice {
  std::size_t from = 0;  // UTF-16 units
  std::size_t to = 0;    // UTF-16 units, from <= to
  std::string insert;
};

// UTF-16 units of a UTF-8 text.
std::size_t utf16_length(std::string_view text);

// `text` with the splice made; an error when an offset lies past the end, inside a
// character beyond U+FFFF, or `to` is before `from`.
std::expected<std::string, std::string> apply_splice(std::string_view text,
                                                     const TextSplice& splice);

// The smallest splice that turns `before` into `after` (their common start and end
// kept, whole characters only).
TextSplice splice_between(std::string_view before, std::string_view after);

}  // namespace vandrel::library
