#pragma once
// Finds where inline nodes stand in the source. cmark-gfm reports reliable positions
// for blocks, but its inline positions drift on continuation lines (lazy or differently
// indented lines, multi-line code spans, link titles) and are missing for autolink
// literals. The cursor re-reads the inline syntax of one leaf block from the block's
// start, node by node, in the order the parser produced them. When the text does not
// read as expected it stops (ok() turns false) and the remaining inline elements of the
// block get no position rather than a wrong one.
#include <cstddef>
#include <string_view>

namespace vandrel::markdown {

class InlineCursor {
 public:
  enum class LinkKind { kBracket, kAngle, kBare };

  InlineCursor(std::string_view source, std::size_t pos, std::size_t limit)
      : s_(source), pos_(pos), limit_(limit < source.size() ? limit : source.size()) {}

  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  void fail() { ok_ = false; }

  void skip_spaces();
  void skip_atx_opening();
  // A text node's literal, allowing for backslash escapes and entity references.
  void text(std::string_view literal);
  // Raw inline HTML: the literal as written, line breaks followed by container prefixes.
  void raw(std::string_view literal);
  void line_break(bool hard);
  // Emphasis and strong emphasis: `count` delimiter characters ("*" or "_").
  void delimiters(int count);
  // Strikethrough: returns the run length read at an opening (1 or 2).
  int tildes(int count = 0);
  void code_span();
  LinkKind link_open(bool image);
  void link_close(LinkKind kind);
  void footnote_reference();

 private:
  bool at_end() const { return pos_ >= limit_; }
  char peek(std::size_t ahead = 0) const { return pos_ + ahead < limit_ ? s_[pos_ + ahead] : '\0'; }
  bool line_ending(std::size_t& p) const;
  void skip_prefix(std::string_view literal, std::size_t i);
  std::size_t entity_length(std::size_t p) const;
  bool link_tail(std::size_t& p) const;
  void skip_whitespace_lines(std::size_t& p) const;

  std::string_view s_;
  std::size_t pos_;
  std::size_t limit_;
  bool ok_ = true;
};

}  // namespace vandrel::markdown
