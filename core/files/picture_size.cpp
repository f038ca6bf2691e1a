/*
 * Reads a picture's pixel size from fixed header fields of PNG, GIF, BMP, JPEG and WebP, told
 * apart by their leading signatures; JPEG alone needs a walk over marker segments to its frame
 * header. Every size passes through some, so a zero side gives none. picture_size_of_file feeds
 * the file's first bytes to picture_size.
 */
#include "core/files/picture_size.hpp"

#include <unistd.h>

#include <string>

#include "core/base/files.hpp"

namespace vandrel::files {
namespace {

std::uint32_t be16(std::string_view s, std::size_t at) {
  return (std::uint32_t(std::uint8_t(s[at])) << 8) | std::uint8_t(s[at + 1]);
}
std::uint32_t be32(std::string_view s, std::size_t at) {
  return (be16(s, at) << 16) | be16(s, at + 2);
}
std::uint32_t le16(std::string_view s, std::size_t at) {
  return std::uint8_t(s[at]) | (std::uint32_t(std::uint8_t(s[at + 1])) << 8);
}
std::uint32_t le24(std::string_view s, std::size_t at) {
  return le16(s, at) | (std::uint32_t(std::uint8_t(s[at + 2])) << 16);
}
std::uint32_t le32(std::string_view s, std::size_t at) {
  return le16(s, at) | (le16(s, at + 2) << 16);
}

std::optional<PictureSize> some(std::uint32_t w, std::uint32_t h) {
  if (w == 0 || h == 0) return std::nullopt;
  return PictureSize{w, h};
}

std::optional<PictureSize> jpeg(std::string_view s) {
  std::size_t at = 2;
  while (at + 4 <= s.size()) {
    if (std::uint8_t(s[at]) != 0xFF) return std::nullopt;
    const std::uint8_t marker = std::uint8_t(s[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const std::uint32_t length = be16(s, at + 2);
    // Start-of-frame markers (not DHT C4, JPG C8, DAC CC) carry the size.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > s.size()) return std::nullopt;
      // After the marker come length (two bytes) and precision (one), so height sits at at + 5 and
      // width at at + 7.
      return some(be16(s, at + 7), be16(s, at + 5));
    }
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureSize> picture_size(std::string_view s) {
  // After the 8-byte signature and 4-byte chunk length, the first chunk's type sits at 12, then
  // width and height as big-endian words.
  if (s.size() >= 24 && s.starts_with("\x89PNG\r\n\x1a\n") && s.substr(12, 4) == "IHDR")
    return some(be32(s, 16), be32(s, 20));
  if (s.size() >= 10 && (s.starts_with("GIF87a") || s.starts_with("GIF89a")))
    return some(le16(s, 6), le16(s, 8));
  if (s.size() >= 26 && s.starts_with("BM")) {
    const std::int32_t h = static_cast<std::int32_t>(le32(s, 22));
    // A negative BMP height marks rows stored top-down; the size is its magnitude, negated in 64
    // bits so the most negative value cannot overflow.
    return some(le32(s, 18), static_cast<std::uint32_t>(h < 0 ? -std::int64_t{h} : h));
  }
  if (s.size() >= 3 && s.starts_with("\xFF\xD8\xFF")) return jpeg(s);
  if (s.size() >= 30 && s.starts_with("RIFF") && s.substr(8, 4) == "WEBP") {
    const std::string_view kind = s.substr(12, 4);
    // VP8X and VP8L store each side minus one, hence the + 1; VP8L packs two 14-bit fields after
    // its signature byte at 20.
    if (kind == "VP8X") return some(le24(s, 24) + 1, le24(s, 27) + 1);
    if (kind == "VP8L") {
      const std::uint32_t bits = le32(s, 21);
      return some((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (kind == "VP8 ") return some(le16(s, 26) & 0x3FFF, le16(s, 28) & 0x3FFF);
  }
  return std::nullopt;
}

std::optional<PictureSize> picture_size_of_file(const std::filesystem::path& path) {
  auto fd = base::open_regular_file(path);
  if (!fd) return std::nullopt;
  std::string head(256 * 1024, '\0');
  std::size_t got = 0;
  // A read may return fewer bytes than asked, so it repeats until the buffer is full, the file
  // ends or a read fails.
  while (got < head.size()) {
    const ssize_t n = ::read(*fd, head.data() + got, head.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(*fd);
  head.resize(got);
  return picture_size(head);
}

}  // namespace vandrel::files
