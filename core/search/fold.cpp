// Word folding for search: an ASCII fast path, and ICU for everything else, each
// non-ASCII code point's folding remembered per thread.
#include "core/search/fold.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unordered_map>

#include "core/base/utf16.hpp"

namespace vandrel::search {
namespace {

// The folded code points one code point becomes: letters and digits, or a separator
// (0), or nothing at all (a combining mark, which joins the letters around it).
struct Folding {
  std::u32string points;  // 0 stands for a separator
};

const Folding& fold_point(char32_t cp) {
  thread_local std::unordered_map<char32_t, Folding> cache;
  auto it = cache.find(cp);
  if (it != cache.end()) return it->second;
  Folding f;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString text(static_cast<UChar32>(cp));
  text.foldCase(U_FOLD_CASE_DEFAULT);
  if (nfd && U_SUCCESS(status)) {
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_SUCCESS(status)) text = decomposed;
  }
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 c = text.char32At(i);
    int8_t type = u_charType(c);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
      continue;
    if (c == 0x0131) c = 'i';  // dotless ı reads as i
    f.points.push_back(u_isalnum(c) ? static_cast<char32_t>(c) : 0);
  }
  // A code point that is itself a mark folds to nothing; anything else that folded
  // to nothing (a format character) still separates nothing either.
  return cache.emplace(cp, std::move(f)).first->second;
}

// With `ascii_shortcut` off, ASCII code points go through ICU as well (the reference).
template <bool ascii_shortcut = true, class Each>
void scan_words(std::string_view s, Each&& each) {
  std::string word;
  Word where;
  bool in_word = false;
  uint32_t unit = 0;
  auto close = [&](uint32_t byte_end, uint32_t unit_end) {
    if (!in_word) return;
    where.byte_end = byte_end;
    where.unit_end = unit_end;
    each(std::string_view(word), where);
    word.clear();
    in_word = false;
  };
  auto open = [&](uint32_t byte, uint32_t u) {
    if (in_word) return;
    in_word = true;
    where.byte_start = byte;
    where.unit_start = u;
  };
  // The end of the last code point that added a letter, so a word ends there.
  uint32_t last_byte_end = 0, last_unit_end = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto start = static_cast<uint32_t>(pos);
    const auto b = static_cast<unsigned char>(s[pos]);
    if (ascii_shortcut && b < 0x80) {
      ++pos;
      const bool alnum = (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
      const bool upper = b >= 'A' && b <= 'Z';
      if (alnum || upper) {
        open(start, unit);
        word.push_back(static_cast<char>(upper ? b + 32 : b));
        last_byte_end = static_cast<uint32_t>(pos);
        last_unit_end = unit + 1;
      } else {
        close(last_byte_end, last_unit_end);
      }
      ++unit;
      continue;
    }
    const char32_t cp = utf16::next_code_point(s, pos);
    const uint32_t units = cp > 0xFFFF ? 2 : 1;
    const Folding& f = fold_point(cp);
    for (char32_t c : f.points) {
      if (c == 0) {
        close(last_byte_end, last_unit_end);
      } else {
        open(start, unit);
        utf16::append(word, c);
        last_byte_end = static_cast<uint32_t>(pos);
        last_unit_end = unit + units;
      }
    }
    // A mark (nothing folded) inside a word belongs to it.
    if (f.points.empty() && in_word) {
      last_byte_end = static_cast<uint32_t>(pos);
      last_unit_end = unit + units;
    }
    unit += units;
  }
  close(last_byte_end, last_unit_end);
}

}  // namespace

namespace detail {

void for_each_folded_slow(std::string_view stretch,
                          const std::function<void(std::string_view folded)>& each) {
  scan_words(stretch, [&](std::string_view folded, const Word&) { each(folded); });
}

}  // namespace detail

std::vector<std::string> folded_words_by_icu(std::string_view utf8) {
  std::vector<std::string> out;
  scan_words<false>(utf8, [&](std::string_view folded, const Word&) { out.emplace_back(folded); });
  return out;
}

void for_each_word(std::string_view utf8,
                   const std::function<void(std::string_view folded, const Word& where)>& each) {
  scan_words(utf8, each);
}

std::vector<Word> words_of(std::string_view utf8) {
  std::vector<Word> out;
  scan_words(utf8, [&](std::string_view folded, const Word& where) {
    out.push_back(where);
    out.back().folded = std::string(folded);
  });
  return out;
}

std::string fold(std::string_view utf8) {
  std::string out;
  std::size_t copied = 0;
  scan_words(utf8, [&](std::string_view folded, const Word& where) {
    out.append(utf8.substr(copied, where.byte_start - copied));
    out.append(folded);
    copied = where.byte_end;
  });
  out.append(utf8.substr(copied));
  return out;
}

}  // namespace vandrel::search
