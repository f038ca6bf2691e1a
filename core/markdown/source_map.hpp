#pragma once
// Positions in a Markdown text. The parser reports lines and byte columns; the editor
// counts UTF-16 code units. SourceMap turns one into the other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrel::markdown {

// The text the parser is given: a NUL or an invalid UTF-8 sequence (each maximal
// invalid part, as a browser's decoder reads it) becomes U+FFFD. Both are one UTF-16
// unit before and after, so offsets into the result are offsets into the text as the
// editor holds it.
std::string sanitize_utf8(std::string_view text);

class SourceMap {
 public:
  explicit SourceMap(std::string_view text);

  // Byte offset of a 1-based line and 1-based byte column, clamped to the text. The
  // column may be one past the end of the line (or 0, meaning the line's start).
  std::size_t byte_offset(int line, int column) const;
  // Byte offset where a 1-based line starts (clamped).
  std::size_t line_start(int line) const;
  // UTF-16 units of every character that starts before `byte`. Not for use from two
  // threads at once.
  std::uint32_t utf16(std::size_t byte) const;
  std::size_t size() const { return text_.size(); }
  // One-byte characters added to the text before parsing (ascending byte offsets in
  // it): utf16() then counts in the text as it was written, without them.
  void set_inserted(std::vector<std::size_t> inserted) { inserted_ = std::move(inserted); }

 private:
  static constexpr std::size_t kStride = 64;
  std::string_view text_;
  std::vector<std::size_t> line_starts_;  // index 0 is line 1
  void count_utf16() const;

  mutable std::vector<std::uint32_t> utf16_checkpoints_;  // units before byte k * kStride
  std::vector<std::size_t> inserted_;
  // The last utf16() question and its answer before the inserted characters are taken
  // off: a map belongs to one render, so this needs no lock.
  mutable std::size_t last_byte_ = 0;
  mutable std::uint32_t last_units_ = 0;
};

}  // namespace vandrel::markdown
