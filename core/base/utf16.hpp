#pragma once
// Lengths and cuts of UTF-8 text counted in UTF-16 code units, the unit the
// interface (and therefore every stored length rule) counts in.
#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel::utf16 {

// Number of UTF-16 code units the text takes. A code point above U+FFFF counts
// two; a byte that is not part of valid UTF-8 counts one (it would become one
// replacement character).
std::size_t length(std::string_view utf8);

// The longest start of the text that takes at most `units` UTF-16 code units
// and ends on a whole code point: a cut that would fall between the two halves
// of a surrogate pair drops that character instead of splitting it.
std::string_view prefix(std::string_view utf8, std::size_t units);

// Decodes one code point at `pos`, advancing `pos`. Invalid bytes decode as
// U+FFFD and advance by one.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

// Appends a code point as UTF-8.
void append(std::string& out, char32_t cp);

// True when the text is well-formed UTF-8.
bool valid(std::string_view utf8);

// Whitespace as the interface's script language knows it (ASCII whitespace,
// no-break spaces, the Unicode space separators, line and paragraph separators,
// the byte-order mark).
bool is_space(char32_t cp);

// The text without whitespace (as is_space) at either end.
std::string_view trim(std::string_view utf8);
std::string_view trim_end(std::string_view utf8);

}  // namespace vandrel::utf16
