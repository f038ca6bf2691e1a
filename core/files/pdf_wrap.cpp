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
  if (hundredths >= 1e17) {
    char big[64];
    std::snprintf(big, sizeof big, "%.0f", hundredths / 100);
    return big;
  }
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

std::string pdf_wrap(std::string_view jpeg, const PdfWrapSize& size) {
  const std::string w = pdf_points(size.page_width);
  const std::string h = pdf_points(size.page_height);
  const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";

  std::string pdf;
  pdf.reserve(jpeg.size() + 1024);
  // A comment line of bytes above 127 tells transfer programs the file is binary.
  pdf += "%PDF-1.4\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n";

  std::array<std::size_t, 5> offsets{};
  auto object = [&](int n, std::string_view body_head, std::string_view stream = {},
                    bool has_stream = false) {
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
             " /Height " + std::to_string(size.image_height) +
             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
             std::to_string(jpeg.size()) + " >>",
         jpeg, true);
  object(5, "<< /Length " + std::to_string(content.size()) + " >>", content, true);

  const std::size_t xref = pdf.size();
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
