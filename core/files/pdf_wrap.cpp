/*
 * Builds a one-page PDF around a JPEG. jpeg_colours walks the JPEG's marker segments to its frame
 * header for the component count and any Adobe segment. page_side turns each page side into point
 * text through pdf_points. pdf_wrap then writes five objects (catalog, page tree, page, image,
 * content stream) and a cross-reference table of their byte offsets, with the JPEG bytes copied
 * into the image stream untouched.
 */
#include "core/files/pdf_wrap.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace vandrel::files {

std::string pdf_points(double css_pixels) {
  if (!std::isfinite(css_pixels) || css_pixels <= 0) return "0";
  // Work in hundredths so that the rounding is the decimal one (300.375 → 300.38), not
  // whatever the binary neighbour of 300.375 × 0.75 happens to round to.
  const double hundredths = std::round(css_pixels * 75.0);
  // From 10^17 hundredths up, the whole number of points is printed with %.0f and no decimals,
  // which also keeps the cast below well inside long long's range.
  if (hundredths >= 1e17) {
    char big[64];
    std::snprintf(big, sizeof big, "%.0f", hundredths / 100);
    return big;
  }
  // Example: 400.5 pixels give 30037.5, rounded to 30038 hundredths, so 300 and fraction 38,
  // written "300.38"; 200 pixels give 15000 and just "150".
  const auto h = static_cast<long long>(hundredths);
  std::string text = std::to_string(h / 100);
  const long long fraction = h % 100;
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

namespace {

unsigned byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Start-of-frame markers: C0 to CF but for the table and arithmetic-coding ones.
bool is_frame_marker(unsigned m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// A side of the page in points, refused unless it is a finite size of one point or more
// (the PDF would otherwise say "inf", or draw a page of nothing).
std::string page_side(double css_pixels, std::string_view which) {
  // The test uses the same rounded hundredths pdf_points prints, so a side passes exactly when it
  // would print as one point or more: 1.33 pixels round to 100 and pass, 1.3 round to 98 and fail.
  if (!std::isfinite(css_pixels * 75.0) || std::round(css_pixels * 75.0) < 100)
    throw PdfWrapError("The page's " + std::string(which) +
                       " must be a finite size of at least one point.");
  return pdf_points(css_pixels);
}

}  // namespace

JpegColours jpeg_colours(std::string_view jpeg) {
  if (jpeg.size() < 3 || byte_at(jpeg, 0) != 0xFF || byte_at(jpeg, 1) != 0xD8 ||
      byte_at(jpeg, 2) != 0xFF)
    throw PdfWrapError("That picture isn't a JPEG: it does not start as one.");
  JpegColours out;
  std::size_t i = 2;
  while (i + 1 < jpeg.size()) {
    if (byte_at(jpeg, i) != 0xFF) break;  // not a marker where one must be
    const unsigned marker = byte_at(jpeg, i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    i += 2;
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA || i + 2 > jpeg.size()) break;  // no frame before
    // The big-endian length counts its own two bytes, so the segment's content is the length minus
    // two, starting right after them.
    const std::size_t length = (byte_at(jpeg, i) << 8) | byte_at(jpeg, i + 1);
    if (length < 2) break;
    const std::string_view segment = jpeg.substr(i + 2, length - 2);
    if (marker == 0xEE && segment.starts_with("Adobe")) out.adobe = true;
    if (is_frame_marker(marker)) {
      if (segment.size() < 6) break;
      // A frame header's content holds precision, height (two bytes), width (two bytes), then the
      // component count at offset 5.
      out.components = static_cast<int>(byte_at(segment, 5));
      if (out.components != 1 && out.components != 3 && out.components != 4)
        throw PdfWrapError("That JPEG has " + std::to_string(out.components) +
                           " colour components; a PDF takes 1 (grey), 3 (RGB) or 4 (CMYK).");
      return out;
    }
    i += length;
  }
  throw PdfWrapError("That JPEG has no frame header before its picture data.");
}

std::string pdf_wrap(std::string_view jpeg, const PdfWrapSize& size) {
  const JpegColours colours = jpeg_colours(jpeg);
  const std::string w = page_side(size.page_width, "width");
  const std::string h = page_side(size.page_height, "height");
  std::string colour_space = "/DeviceRGB";
  if (colours.components == 1) colour_space = "/DeviceGray";
  if (colours.components == 4)
    colour_space = colours.adobe ? "/DeviceCMYK /Decode [1 0 1 0 1 0 1 0]" : "/DeviceCMYK";
  // The cm matrix scales the image's unit square to the whole page, w by h points, and Do paints
  // it there.
  const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";

  std::string pdf;
  pdf.reserve(jpeg.size() + 1024);
  // A comment line of bytes above 127 tells transfer programs the file is binary.
  pdf += "%PDF-1.4\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n";

  std::array<std::size_t, 5> offsets{};
  auto object = [&](int n, std::string_view body_head, std::string_view stream = {},
                    bool has_stream = false) {
    // Records where object n starts, at its "n 0 obj" line, for the cross-reference table written
    // after all five objects.
    offsets[n - 1] = pdf.size();
    pdf += std::to_string(n) + " 0 obj\n";
    pdf += body_head;
    if (has_stream) {
      pdf += "\nstream\n";
      pdf += stream;
      pdf += "\nendstream";
    }
    pdf += "\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
  object(4,
         "<< /Type /XObject /Subtype /Image /Width " + std::to_string(size.image_width) +
             " /Height " + std::to_string(size.image_height) + " /ColorSpace " + colour_space +
             " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(jpeg.size()) +
             " >>",
         jpeg, true);
  object(5, "<< /Length " + std::to_string(content.size()) + " >>", content, true);

  const std::size_t xref = pdf.size();
  // Six entries: the free object 0, then objects 1 to 5 in order; each line is 20 bytes, a
  // ten-digit offset and five-digit generation.
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace vandrel::files
