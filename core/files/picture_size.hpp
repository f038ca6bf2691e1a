#pragma once
// A picture's size in pixels, read from its header alone (PNG, GIF, BMP, JPEG, WebP),
// and whether it is too large for the viewer's web engine to draw: a picture whose
// decoded pixels (4 bytes each) pass 2^31 − 1 bytes fails to load there although its
// format is fine, and the viewer says so instead of blaming the format.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vandrel::files {

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size written in a picture's first bytes; none when the format is not one of the
// above or the header is cut short or says zero.
std::optional<PictureSize> picture_size(std::string_view head);

// The same for a file, reading at most its first 256 KiB (a JPEG's frame header may
// follow a long block of camera data). None when it cannot be read.
std::optional<PictureSize> picture_size_of_file(const std::filesystem::path& path);

// More pixels than the web engine decodes.
inline constexpr std::uint64_t kMostPixelsShown = 536'870'911;  // (2^31 − 1) / 4
inline bool too_large_to_show(PictureSize size) {
  return std::uint64_t{size.width} * size.height > kMostPixelsShown;
}

}  // namespace vandrel::files
