/*
 * Matches rendered inline pieces back against their Markdown source to find where each lies.
 * InlineCursor moves pos_ through s_ up to limit_ as the caller feeds it the expected literals,
 * emphasis delimiters, strike tildes, code spans, links and footnote references in order. Every
 * method either advances pos_ over the matching source or calls fail(), and most return at once
 * when ok_ is false, so a sequence of calls stops at its first mismatch. Source escapes, character
 * references, any of the three line endings and the container prefix of a following line all match
 * what they stand for in the literal.
 */
#include "core/markdown/inline_cursor.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vandrel::markdown {
namespace {

bool is_ascii_punct(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}
bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes in the UTF-8 character a lead byte opens; a stray continuation byte counts as one.
std::size_t utf8_length(char lead) {
  const unsigned char c = static_cast<unsigned char>(lead);
  if (c < 0x80) return 1;
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

void InlineCursor::skip_spaces() {
  while (!at_end() && (peek() == ' ' || peek() == '\t')) ++pos_;
}

void InlineCursor::skip_atx_opening() {
  skip_spaces();
  while (!at_end() && peek() == '#') ++pos_;
  skip_spaces();
}

// Steps `p` over "\r\n", a lone "\r" or "\n" and answers true; otherwise leaves `p` unchanged.
bool InlineCursor::line_ending(std::size_t& p) const {
  if (p < limit_ && s_[p] == '\r') {
    ++p;
    if (p < limit_ && s_[p] == '\n') ++p;
    return true;
  }
  if (p < limit_ && s_[p] == '\n') {
    ++p;
    return true;
  }
  return false;
}

// After a line ending inside a leaf block: skip the container prefix of the next line
// (indentation and block quote markers), but not a character the literal expects next.
void InlineCursor::skip_prefix(std::string_view literal, std::size_t i) {
  while (!at_end()) {
    const char c = peek();
    if (c != ' ' && c != '\t' && c != '>') break;
    // Leading spaces of a code line that the literal itself holds must be matched, not skipped.
    if (i < literal.size() && literal[i] == c) break;
    ++pos_;
  }
}

// Length of a character reference at `p`, or 0 when there is none: up to 7 decimal or 6 hex
// digits, or at least two letters or digits, with ";" inside 40 bytes. "&amp;" gives 5 and "&#x;"
// gives 0. Names are not checked against a list.
std::size_t InlineCursor::entity_length(std::size_t p) const {
  if (p >= limit_ || s_[p] != '&') return 0;
  std::size_t q = p + 1;
  const std::size_t max_end = p + 40 < limit_ ? p + 40 : limit_;
  if (q < max_end && s_[q] == '#') {
    ++q;
    bool hex = q < max_end && (s_[q] == 'x' || s_[q] == 'X');
    if (hex) ++q;
    const std::size_t digits = q;
    while (q < max_end && (hex ? is_hex(s_[q]) : (s_[q] >= '0' && s_[q] <= '9'))) ++q;
    if (q == digits || q - digits > (hex ? 6u : 7u)) return 0;
  } else {
    const std::size_t name = q;
    while (q < max_end && is_alnum(s_[q])) ++q;
    if (q - name < 2) return 0;
  }
  if (q >= max_end || s_[q] != ';') return 0;
  return q + 1 - p;
}

namespace {

// How many bytes from the start of `a` and `b` (each at least n long) agree, up to n,
// stopping at a backslash or "&" in `a`: a plain stretch of text needs no further look.
std::size_t plain_run(const char* a, const char* b, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  // True when some byte of v is zero; XOR with a repeated character turns each copy of that
  // character into a zero byte.
  const auto has_zero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
  std::size_t k = 0;
  // Eight bytes at a time while they agree and hold neither special character.
  for (; k + 8 <= n; k += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y || has_zero(x ^ (kOnes * '\\')) || has_zero(x ^ (kOnes * '&'))) break;
  }
  while (k < n && a[k] == b[k] && a[k] != '\\' && a[k] != '&') ++k;
  return k;
}

}  // namespace

void InlineCursor::text(std::string_view literal) {
  std::size_t i = 0;
  while (ok_ && i < literal.size()) {
    const std::size_t run =
        plain_run(s_.data() + pos_, literal.data() + i,
                  std::min(literal.size() - i, limit_ - std::min(pos_, limit_)));
    pos_ += run;
    i += run;
    if (i == literal.size()) return;
    if (at_end()) return fail();
    const char c = peek();
    const char l = literal[i];
    if (c == '\\' && is_ascii_punct(peek(1)) && peek(1) == l) {
      pos_ += 2;
      ++i;
      continue;
    }
    if (c == '&') {
      const std::size_t n = entity_length(pos_);
      // A reference whose source text differs from the literal stands for one decoded character:
      // source "&amp;" against literal "&" moves pos_ by 5 and i by 1. A literal that holds
      // "&amp;" itself falls through to byte matching.
      if (n > 0 && literal.compare(i, n, s_.substr(pos_, n)) != 0) {
        pos_ += n;
        i += utf8_length(l);
        continue;
      }
    }
    if (c == l) {
      ++pos_;
      ++i;
      continue;
    }
    if ((l == '\n' || l == '\r') && line_ending(pos_)) {
      // A literal "\r\n" counts as one ending, as the source's does.
      if (l == '\r' && i + 1 < literal.size() && literal[i + 1] == '\n') ++i;
      ++i;
      skip_prefix(literal, i);
      continue;
    }
    return fail();
  }
}

void InlineCursor::raw(std::string_view literal) { text(literal); }

void InlineCursor::line_break(bool hard) {
  if (!ok_) return;
  // Trailing spaces before the line ending are skipped; a hard break may instead end in a
  // backslash.
  skip_spaces();
  if (hard && peek() == '\\') ++pos_;
  if (!line_ending(pos_)) return fail();
  skip_prefix({}, 0);
}

void InlineCursor::delimiters(int count) {
  if (!ok_) return;
  const char d = peek();
  if (d != '*' && d != '_') return fail();
  for (int k = 0; k < count; ++k) {
    if (peek() != d) return fail();
    ++pos_;
  }
}

int InlineCursor::tildes(int count) {
  if (!ok_) return 0;
  // A count of 0 means take the run at the cursor; only one or two tildes are accepted.
  if (count == 0) {
    while (peek(static_cast<std::size_t>(count)) == '~') ++count;
    if (count < 1 || count > 2) {
      fail();
      return 0;
    }
  }
  for (int k = 0; k < count; ++k) {
    if (peek() != '~') {
      fail();
      return 0;
    }
    ++pos_;
  }
  return count;
}

void InlineCursor::code_span() {
  if (!ok_) return;
  std::size_t n = 0;
  while (peek(n) == '`') ++n;
  if (n == 0) return fail();
  std::size_t p = pos_ + n;
  while (p < limit_) {
    if (s_[p] != '`') {
      ++p;
      continue;
    }
    std::size_t m = 0;
    while (p + m < limit_ && s_[p + m] == '`') ++m;
    // Only a run of the opening length closes; longer or shorter runs are stepped over whole, so
    // in "``a`b``" the lone backtick is text.
    if (m == n) {
      pos_ = p + m;
      return;
    }
    p += m;
  }
  fail();
}

InlineCursor::LinkKind InlineCursor::link_open(bool image) {
  if (!ok_) return LinkKind::kBare;
  if (image) {
    if (peek() != '!' || peek(1) != '[') fail();
    pos_ += 2;
    return LinkKind::kBracket;
  }
  if (peek() == '[') {
    ++pos_;
    return LinkKind::kBracket;
  }
  if (peek() == '<') {
    ++pos_;
    return LinkKind::kAngle;
  }
  return LinkKind::kBare;
}

void InlineCursor::skip_whitespace_lines(std::size_t& p) const {
  while (p < limit_) {
    const char c = s_[p];
    if (c == ' ' || c == '\t') {
      ++p;
    } else if (c == '\n' || c == '\r') {
      line_ending(p);
      while (p < limit_ && (s_[p] == ' ' || s_[p] == '\t' || s_[p] == '>')) ++p;
    } else {
      break;
    }
  }
}

// "(destination title)" after a link's text, with `p` at "(".
bool InlineCursor::link_tail(std::size_t& p) const {
  // A "<...>" destination may not cross a newline; a bare one ends at a space, a control byte or
  // an unbalanced ")". An optional title in quotes or parentheses follows; `p` moves only when the
  // whole tail is well formed.
  std::size_t q = p + 1;
  skip_whitespace_lines(q);
  if (q < limit_ && s_[q] == '<') {
    ++q;
    while (q < limit_ && s_[q] != '>' && s_[q] != '\n') q += (s_[q] == '\\') ? 2 : 1;
    if (q >= limit_ || s_[q] != '>') return false;
    ++q;
  } else {
    int depth = 0;
    while (q < limit_) {
      const char c = s_[q];
      if (c == '\\' && q + 1 < limit_) {
        q += 2;
        continue;
      }
      if (static_cast<unsigned char>(c) <= ' ') break;
      if (c == '(') ++depth;
      if (c == ')') {
        if (depth == 0) break;
        --depth;
      }
      ++q;
    }
  }
  skip_whitespace_lines(q);
  if (q < limit_ && (s_[q] == '"' || s_[q] == '\'' || s_[q] == '(')) {
    const char close = s_[q] == '(' ? ')' : s_[q];
    ++q;
    while (q < limit_ && s_[q] != close) q += (s_[q] == '\\') ? 2 : 1;
    if (q >= limit_) return false;
    ++q;
    skip_whitespace_lines(q);
  }
  if (q >= limit_ || s_[q] != ')') return false;
  p = q + 1;
  return true;
}

void InlineCursor::link_close(LinkKind kind) {
  if (!ok_) return;
  if (kind == LinkKind::kBare) return;
  if (kind == LinkKind::kAngle) {
    if (peek() != '>') return fail();
    ++pos_;
    return;
  }
  if (peek() != ']') return fail();
  ++pos_;
  // An ill-formed tail or an unclosed label is left in the text, with the cursor just after "]".
  if (peek() == '(') {
    std::size_t p = pos_;
    if (link_tail(p)) pos_ = p;
    return;
  }
  if (peek() == '[') {
    std::size_t p = pos_ + 1;
    while (p < limit_ && s_[p] != ']') p += (s_[p] == '\\') ? 2 : 1;
    if (p < limit_) pos_ = p + 1;
  }
}

void InlineCursor::footnote_reference() {
  if (!ok_) return;
  if (peek() != '[') return fail();
  std::size_t p = pos_ + 1;
  while (p < limit_ && s_[p] != ']') p += (s_[p] == '\\') ? 2 : 1;
  if (p >= limit_) return fail();
  pos_ = p + 1;
}

}  // namespace vandrel::markdown
