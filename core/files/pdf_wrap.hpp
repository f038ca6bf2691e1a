#pragma once
// The one-page PDF writer: wraps one JPEG picture, unchanged, into a PDF 1.4 file whose
// single page the picture fills. Used for drawings saved as PDF.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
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

// The largest picture the command-line tool wraps.
inline constexpr std::size_t kMaxJpegBytes = std::size_t{256} << 20;

// Why a picture or page cannot be wrapped, in words for the user.
struct PdfWrapError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the PDF must say about a JPEG's colours, read from its frame header: 1 component
// is grey, 3 are RGB, 4 are CMYK; files with Adobe's marker store CMYK inverted, so
// their values are read back inverted (as every PDF maker writes them).
struct JpegColours {
  int components = 0;
  bool adobe = false;  // an APP14 "Adobe" segment before the frame header
};

// Throws PdfWrapError when the bytes do not start with a JPEG's start-of-image marker,
// have no frame header before the picture data, or have another number of components.
JpegColours jpeg_colours(std::string_view jpeg);

// The whole PDF file. The JPEG bytes are embedded as they are (DCTDecode), labelled
// with the colour space of their components; the caller vouches for the pixel size.
// Throws PdfWrapError for bytes jpeg_colours refuses, and for a page side that is not a
// finite size of at least one point once converted.
std::string pdf_wrap(std::string_view jpeg, const PdfWrapSize& size);

}  // namespace vandrel::files
