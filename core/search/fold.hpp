#pragma once
// How search sees text: words, each folded so that letter case and accents do not count.
// A word is a run of letters and digits after folding; folding is full Unicode case
// folding ("ß" and "SS" both become "ss", a final sigma becomes σ), then canonical
// decomposition with the combining marks dropped ("Café" and "Cafe\u0301" become
// "cafe"), and the Turkish dotless ı read as i, so a word typed on any keyboard finds it.
// Each word keeps where it came from, in UTF-8 bytes and in UTF-16 code units (the unit
// the interface counts in), so matches can be shown in the original text.
#include <cstdint>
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

}  // namespace vandrel::search
