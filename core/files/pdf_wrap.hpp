#pragma once
// The one-page PDF writer: wraps one JPEG picture, unchanged, into a PDF 1.4 file whose
// single page the picture fills. Used for drawings saved as PDF.
#include <cstdint>
#include <string>
#include <string_view>

namespace vandrel::files {

struct PdfWrapSize {
  uint32_t image_width = 0;  // the JPEG's pixel size
  uint32_t image_height = 0;
  double page_width = 0;  // the page in CSS pixels (96 per inch)
  double page_height = 0;
};

// A length in CSS pixels as PDF points (× 0.75), rounded to two decimals and written in
// the shortest form: "300.38", "150", "0.5". Negative or non-finite sizes give "0".
std::string pdf_points(double css_pixels);

// The whole PDF file. The JPEG bytes are embedded as they are (DCTDecode), so the caller
// vouches that they are a JPEG of the given pixel size.
std::string pdf_wrap(std::string_view jpeg, const PdfWrapSize& size);

}  // namespace vandrel::files
