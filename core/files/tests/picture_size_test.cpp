// Picture sizes read from headers: each format's size field, headers cut short or
// saying zero, and the line past which the viewer calls a picture too large.
#include <gtest/gtest.h>

#include <string>

#include "core/files/picture_size.hpp"

namespace vandrel::files {
namespace {

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + bytes({0, 0, 0, 13}) + "IHDR" +
                         bytes({0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30});  // 30000 × 30000
const std::string kGif = "GIF89a" + bytes({0x40, 0x01, 0xF0, 0x00});   // 320 × 240
const std::string kBmp =
    "BM" + std::string(16, '\0') + bytes({0x20, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF});
// SOI, an APP0 segment to skip, then SOF2 (progressive) with 600 high, 800 wide.
const std::string kJpeg =
    bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC2, 0, 11, 8, 0x02, 0x58, 0x03, 0x20, 3});
const std::string kWebpX = "RIFF" + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0') +
                           bytes({0x1F, 0x03, 0x00, 0x57, 0x02, 0x00});  // 800 × 600

TEST(PictureSize, ReadsEachFormatsHeader) {
  struct Case {
    const char* name;
    std::string head;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  };
  const std::vector<Case> cases = {
      {"png", kPng, {{30000, 30000}}},
      {"gif", kGif, {{320, 240}}},
      {"bmp stored top-down (negative height)", kBmp, {{32, 16}}},
      {"jpeg after an app segment", kJpeg, {{800, 600}}},
      {"webp extended", kWebpX, {{800, 600}}},
      {"png cut short", kPng.substr(0, 20), std::nullopt},
      {"jpeg cut before its frame", kJpeg.substr(0, 12), std::nullopt},
      {"gif of zero width", "GIF89a" + bytes({0, 0, 1, 0}), std::nullopt},
      {"text", "hello, this is not a picture at all", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = picture_size(c.head);
    ASSERT_EQ(got.has_value(), c.size.has_value());
    if (got) EXPECT_EQ(std::make_pair(got->width, got->height), *c.size);
  }
}

TEST(PictureSize, TooLargeToShowPastWhatTheWebEngineDecodes) {
  EXPECT_TRUE(too_large_to_show({30000, 30000}));
  EXPECT_TRUE(too_large_to_show({65535, 65535}));  // no overflow of the product
  EXPECT_FALSE(too_large_to_show({16384, 16384}));
  EXPECT_FALSE(too_large_to_show({23170, 23170}));  // 536,848,900 pixels
  EXPECT_TRUE(too_large_to_show({23171, 23171}));
}

}  // namespace
}  // namespace vandrel::files
