#include "core/markdown/source_map.hpp"

#include <algorithm>
#include <cstring>

namespace vandrel::markdown {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0 when it is not valid; `bad` is set
// to the length of the maximal invalid part to replace.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  bad = 1;
  if (c < 0x80) return c == 0 ? 0 : 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char t = b(i + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (t < l || t > h) return 0;
    bad = k + 1;
  }
  bad = 0;
  return need + 1;
}

// UTF-16 units of the characters that start in p[0, n): one for every byte that is not
// a continuation byte, and one more for each lead of a four-byte sequence.
// Bytes of `m` whose bit 7 is set (no other bit is): summed by one multiplication,
// as a call to a bit-count routine would cost more without the popcnt instruction.
std::uint32_t marked(std::uint64_t m) {
  return static_cast<std::uint32_t>(((m >> 7) * 0x0101010101010101u) >> 56);
}

std::uint32_t utf16_units(const char* p, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::uint32_t units = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    // Bit 7 of each byte, against its bits 6, 5 and 4 shifted up beside it.
    const std::uint64_t continuation = x & ~(x << 1) & kHigh;
    const std::uint64_t four = x & (x << 1) & (x << 2) & (x << 3) & kHigh;
    units += 8 - marked(continuation) + marked(four);
  }
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  for (std::size_t i = 0; i < text.size();) {
    // Eight ASCII characters at a time, none of them NUL.
    for (std::uint64_t w; i + 8 <= text.size(); i += 8) {
      std::memcpy(&w, text.data() + i, 8);
      if ((w & kHigh) != 0 || ((w - kOnes) & ~w & kHigh) != 0) break;
    }
    if (i >= text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x01 && c < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t n = valid_sequence(text, i, bad);
    if (n > 0) {
      i += n;
      continue;
    }
    if (out.empty()) out.reserve(text.size() + 16);
    out.append(text.substr(copied, i - copied));
    out.append(kReplacement);
    i += std::max<std::size_t>(bad, 1);
    copied = i;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

SourceMap::SourceMap(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  if (text.find('\r') == std::string_view::npos) {
    // Most texts: only "\n" ends lines, and memchr finds each.
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
      line_starts_.push_back(i + 1);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      line_starts_.push_back(i + 1);
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line_starts_.push_back(i + 1);
    }
  }
}

// Counted on the first utf16() question: a render without offsets never asks.
void SourceMap::count_utf16() const {
  utf16_checkpoints_.reserve(text_.size() / kStride + 2);
  std::uint32_t units = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
  for (std::size_t at = 0; at < text_.size(); at += kStride) {
    utf16_checkpoints_.push_back(units);
    if (text_.size() - at >= kStride) {
      // Branch-free over a whole stride (at most 2 * 64 units, so a byte holds the
      // count): the compiler counts many bytes at once.
      unsigned char n = 0;
      for (std::size_t i = 0; i < kStride; ++i)
        n += ((p[at + i] & 0xC0) != 0x80) + (p[at + i] >= 0xF0);
      units += n;
      continue;
    }
    for (std::size_t i = at; i < text_.size(); ++i)
      units += ((p[i] & 0xC0) != 0x80) + (p[i] >= 0xF0);
  }
  utf16_checkpoints_.push_back(units);  // for byte == size when size % kStride == 0
}

std::size_t SourceMap::line_start(int line) const {
  if (line < 1) return 0;
  if (static_cast<std::size_t>(line) > line_starts_.size()) return text_.size();
  return line_starts_[static_cast<std::size_t>(line) - 1];
}

std::size_t SourceMap::byte_offset(int line, int column) const {
  if (line < 1) return 0;
  if (static_cast<std::size_t>(line) > line_starts_.size()) return text_.size();
  const std::size_t start = line_starts_[static_cast<std::size_t>(line) - 1];
  if (column < 1) return start;
  return std::min(text_.size(), start + static_cast<std::size_t>(column) - 1);
}

std::uint32_t SourceMap::utf16(std::size_t byte) const {
  if (utf16_checkpoints_.empty()) count_utf16();
  byte = std::min(byte, text_.size());
  const std::size_t k = byte / kStride;
  if (k >= utf16_checkpoints_.size()) return utf16_checkpoints_.back();
  std::uint32_t units = utf16_checkpoints_[k];
  std::size_t from = k * kStride;
  // Asked in near document order: go on from the last answer when it is on the way.
  if (last_byte_ >= from && last_byte_ <= byte) {
    from = last_byte_;
    units = last_units_;
  }
  units += utf16_units(text_.data() + from, byte - from);
  last_byte_ = byte;
  last_units_ = units;
  if (!inserted_.empty())
    units -= static_cast<std::uint32_t>(std::lower_bound(inserted_.begin(), inserted_.end(), byte) -
                                        inserted_.begin());
  return units;
}

}  // namespace vandrel::markdown
