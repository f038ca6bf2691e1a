#include <gtest/gtest.h>

#include "core/markdown/source_map.hpp"

namespace vandrel::markdown {
namespace {

TEST(Sanitize, ReplacesWhatTheParserCannotTakeAndKeepsTheRest) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain ascii\n", "plain ascii\n"},
      {"\xC3\xA9 \xF0\x9D\x84\x9E \xE2\x82\xAC", "\xC3\xA9 \xF0\x9D\x84\x9E \xE2\x82\xAC"},
      {std::string("a\0b", 3), "a" + fffd + "b"},
      {"\xFF", fffd},
      {"\xC3", fffd},      // truncated at the end
      {"\xE2\x82", fffd},  // truncated three-byte sequence: one replacement
      {"\xE2\x82x", fffd + "x"},
      {"\xC0\xAF", fffd + fffd},             // overlong: each byte on its own
      {"\xED\xA0\x80", fffd + fffd + fffd},  // an encoded surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"\x80\x80", fffd + fffd},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_utf8(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(SourceMap, CountsUtf16UnitsAcrossLinesAndCheckpoints) {
  // é is 2 bytes / 1 unit, 𝄞 is 4 bytes / 2 units; the long line crosses several
  // internal checkpoints.
  std::string line = "\xC3\xA9x\xF0\x9D\x84\x9E";  // 7 bytes, 4 units
  std::string text;
  for (int i = 0; i < 40; ++i) text += line;
  text += "\r\nnext\rthird\n";
  SourceMap map(text);
  for (std::size_t k = 0; k <= 40; ++k) EXPECT_EQ(map.utf16(k * 7), k * 4) << k;
  EXPECT_EQ(map.utf16(2), 1u);  // after é
  EXPECT_EQ(map.utf16(3), 2u);  // after x
  EXPECT_EQ(map.utf16(4), 4u);  // inside 𝄞: it starts before, so it is counted whole
  EXPECT_EQ(map.line_start(2), 282u);
  EXPECT_EQ(map.line_start(3), 287u);
  EXPECT_EQ(map.byte_offset(3, 1), 287u);
  EXPECT_EQ(map.byte_offset(2, 0), 282u);
  EXPECT_EQ(map.byte_offset(99, 1), text.size());
  EXPECT_EQ(map.utf16(text.size()), 160u + 2 + 5 + 6);
  EXPECT_EQ(SourceMap("").utf16(0), 0u);
}

}  // namespace
}  // namespace vandrel::markdown
