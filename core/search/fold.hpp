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

// The first eight bytes of a folded word as a little-endian number, zero-padded. Folded
// words hold no zero byte, so for a word shorter than eight bytes this is all of it.
inline uint64_t word_head(std::string_view w) {
  const auto* p = reinterpret_cast<const unsigned char*>(w.data());
  const std::size_t n = w.size();
  uint64_t x = 0;
  if (n >= 8) {
    std::memcpy(&x, p, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    // The two reads overlap; shifting the second into place rebuilds the bytes.
    x = a | (static_cast<uint64_t>(b) << (8 * (n - 4)));
  } else if (n > 0) {
    // First, middle and last byte: for one to three bytes these are all of them.
    x = p[0] | static_cast<uint64_t>(p[n / 2]) << (8 * (n / 2)) |
        static_cast<uint64_t>(p[n - 1]) << (8 * (n - 1));
  }
  return x;
}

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

// Calls `each(folded, head)` for every word of the text, in order, as for_each_word does
// but without the places (`head` is word_head(folded), had for free): the index's loop. ASCII words
// are split and folded here with a table, eight bytes at a time where the text allows (a word with
// no capital is passed as a view into the text itself); a stretch with any other byte goes through
// ICU. The view is valid during the call.
template <class Each>
void for_each_folded(std::string_view utf8, Each&& each) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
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
    uint64_t head = 0;
    bool have_head = false;
    while (i + 8 <= n) {
      uint64_t x, caps;
      std::memcpy(&x, p + i, 8);
      const uint64_t ends = ~detail::alnum_bytes(x, caps) & kHigh;
      // The bytes up to the first that is not a letter or digit (all eight if none).
      const int k = ends ? std::countr_zero(ends) / 8 : 8;
      const uint64_t keep = k == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * k)) - 1;
      if (!have_head) {
        head = (x | caps >> 2) & keep;  // a capital's 0x80 mark, moved to 0x20, lowers it
        have_head = true;
      }
      upper |= (caps & keep) != 0;
      i += static_cast<std::size_t>(k);
      if (k < 8) break;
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
                                   [&](std::string_view w) { each(w, word_head(w)); });
      continue;
    }
    std::string_view word = utf8.substr(start, i - start);
    if (upper) {
      lowered.assign(word);
      for (char& c : lowered)
        c = static_cast<char>(detail::kAsciiFold[static_cast<unsigned char>(c)]);
      word = lowered;
    }
    each(word, have_head ? head : word_head(word));
  }
}

}  // namespace vandrel::search
