#pragma once
// Small UTF-8 helpers shared by the JSON reader and writer.
#include <cstddef>
#include <string_view>

namespace vandrel::json {

// Length of the well-formed UTF-8 sequence starting at s[0] (1–4), or 0 when the bytes
// there are not one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF,
// cut short). s must not be empty.
std::size_t utf8_sequence_length(std::string_view s) noexcept;

}  // namespace vandrel::json
