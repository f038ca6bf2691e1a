#pragma once
// How search sees text: words, each folded so that letter case and accents do not count.
// A word is a run of letters and digits after folding; folding is full Unicode case
// folding ("ß" and "SS" both become "ss", a final sigma becomes σ), then canonical
// decomposition with the combining marks dropped ("Café" and "Cafe\u0301" become
// "cafe"), and the Turkish dotless ı read as i, so a word typed on any keyboard finds it.
// Each word keeps where it came from, in UTF-8 bytes and in UTF-16 code units (the unit
// the interface counts in), so matches can be shown in the original text.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::search {

struct Word {
  std::string folded;       // UTF-8
  uint32_t byte_start = 0;  // in the original text
  uint32_t byte_end = 0;
  uint32_t unit_start = 0;  // UTF-16 code units in the original text
  uint32_t unit_end = 0;
};

// Calls `each` for every word of the text, in order. The view is valid during the call.
// Invalid UTF-8 bytes separate words.
void for_each_word(std::string_view utf8,
                   const std::function<void(std::string_view folded, const Word& where)>& each);

// Every word of the text (the folded text filled in).
std::vector<Word> words_of(std::string_view utf8);

// The text folded as words are (separators kept as they are); for tests and tools.
std::string fold(std::string_view utf8);

// The folded words of the text, every code point folded by ICU with no ASCII shortcut:
// the reference the fast paths are checked against in tests.
std::vector<std::string> folded_words_by_icu(std::string_view utf8);

namespace detail {
static_assert(std::endian::native == std::endian::little, "the byte loops read little-endian");

// ASCII letters and digits folded (A-Z to a-z), every other ASCII byte 0.
inline constexpr std::array<unsigned char, 128> kAsciiFold = [] {
  std::array<unsigned char, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
  return t;
}();
// Eight bytes at once: the high bit of each byte of the answer is set when that byte is an
// ASCII letter or digit; `upper` gets the same for the capitals A-Z.
inline uint64_t alnum_bytes(uint64_t x, uint64_t& upper) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
  const uint64_t low = x & ~kHigh;  // each byte's low seven bits: no carry crosses bytes
  const uint64_t ascii = ~x & kHigh;
  auto within = [&](uint64_t lo, uint64_t hi) {
    return (low + kOnes * (0x80 - lo)) & ~(low + kOnes * (0x7F - hi)) & ascii;
  };
  upper = within('A', 'Z');
  return within('a', 'z') | within('0', '9') | upper;
}

// The words of a stretch holding non-ASCII text that ASCII separators (or the text's
// ends) bound on both sides, so it splits as it would inside the whole text.
void for_each_folded_slow(std::string_view stretch,
                          const std::function<void(std::string_view folded)>& each);
}  // namespace detail

// Calls `each(folded)` for every word of the text, in order, as for_each_word does but
// without the places: the index's loop. ASCII words are split and folded here with a
// table, eight bytes at a time where the text allows (a word with no capital is passed
// as a view into the text itself); a stretch
// with any other byte goes through ICU. The view is valid during the call.
template <class Each>
void for_each_folded(std::string_view utf8, Each&& each) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::string lowered;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80 && !detail::kAsciiFold[p[i]]) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool upper = false;
    while (i + 8 <= n) {
      uint64_t x, caps;
      std::memcpy(&x, p + i, 8);
      const uint64_t word = detail::alnum_bytes(x, caps);
      const uint64_t ends = ~word & 0x8080808080808080ull;
      if (!ends) {
        upper |= caps != 0;
        i += 8;
        continue;
      }
      const int k = std::countr_zero(ends) / 8;  // the first byte that is not a letter
      upper |= (caps & ((uint64_t{1} << (8 * k)) - 1)) != 0;
      i += static_cast<std::size_t>(k);
      break;
    }
    while (i < n && p[i] < 0x80) {
      const unsigned char f = detail::kAsciiFold[p[i]];
      if (!f) break;
      upper |= f != p[i];
      ++i;
    }
    if (i < n && p[i] >= 0x80) {
      // Not plain ASCII: the whole stretch up to the next ASCII separator goes to ICU.
      while (i < n && (p[i] >= 0x80 || detail::kAsciiFold[p[i]])) ++i;
      detail::for_each_folded_slow(utf8.substr(start, i - start),
                                   [&](std::string_view w) { each(w); });
      continue;
    }
    if (!upper) {
      each(utf8.substr(start, i - start));
      continue;
    }
    lowered.assign(utf8.data() + start, i - start);
    for (char& c : lowered)
      c = static_cast<char>(detail::kAsciiFold[static_cast<unsigned char>(c)]);
    each(std::string_view(lowered));
  }
}

}  // namespace vandrel::search
