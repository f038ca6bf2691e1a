#include "core/base/utf16.hpp"

#include <gtest/gtest.h>

#include "core/base/sha256.hpp"

namespace vandrel {
namespace {

TEST(Utf16, CountsCodeUnits) {
  EXPECT_EQ(utf16::length(""), 0u);
  EXPECT_EQ(utf16::length("abc"), 3u);
  EXPECT_EQ(utf16::length("\u00e9\u20ac"), 2u);  // two and three bytes, one unit each
  EXPECT_EQ(utf16::length("a\U0001F600"), 3u);   // a surrogate pair counts two
  EXPECT_EQ(utf16::length("\xff\xfe"), 2u);      // invalid bytes count one each
}

TEST(Utf16, PrefixKeepsWholeCharacters) {
  EXPECT_EQ(utf16::prefix("abc", 2), "ab");
  EXPECT_EQ(utf16::prefix("a\U0001F600b", 2), "a");  // would split the pair
  EXPECT_EQ(utf16::prefix("a\U0001F600b", 3), "a\U0001F600");
  EXPECT_EQ(utf16::prefix("\u00e9\u00e9", 1), "\u00e9");
  EXPECT_EQ(utf16::prefix("ab", 10), "ab");
}

TEST(Utf16, TrimsScriptWhitespace) {
  EXPECT_EQ(utf16::trim(" \t\u00a0x y\u3000\n"), "x y");
  EXPECT_EQ(utf16::trim_end("x  "), "x");
  EXPECT_EQ(utf16::trim("   "), "");
  EXPECT_FALSE(utf16::valid("\xc3"));
  EXPECT_FALSE(utf16::valid("\xed\xa0\x80"));  // an encoded surrogate half
  EXPECT_TRUE(utf16::valid("\u00e9\U0001F600"));
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace vandrel
