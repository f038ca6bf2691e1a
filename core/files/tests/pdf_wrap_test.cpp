/*
 * Checks pdf_wrap, which wraps one JPEG as a one-page PDF, and pdf_points, which turns CSS pixels
 * into page points. The tests cover the exact file bytes, the cross-reference offsets, stream
 * lengths over binary data, the colour space chosen from the JPEG's component count, and the
 * inputs it refuses with PdfWrapError. A last test draws the pages with an external PDF reader and
 * checks the colour shown. jpeg_head builds just the marker bytes the writer reads, so most cases
 * need no real picture.
 */
#include "core/files/pdf_wrap.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vandrel::files {
namespace {

// A JPEG's markers up to its frame header and its end, without picture data: all the
// writer reads of a picture.
std::string jpeg_head(int components, bool adobe = false) {
  // Starts with the start-of-image marker; the optional segment added when adobe is set is what
  // turns the CMYK case into an inverted /Decode array in ColourSpaceFollowsTheJpegsComponents.
  std::string s("\xFF\xD8", 2);
  if (adobe)
    s += std::string(
        "\xFF\xEE\x00\x0E"
        "Adobe\x00\x64\x00\x00\x00\x00\x00",
        16);
  // The frame header's length byte is 8 plus 3 per component, so three components give 17, and the
  // component count byte follows the fixed size fields.
  s += std::string("\xFF\xC0\x00", 3) + static_cast<char>(8 + 3 * components) +
       std::string("\x08\x00\x01\x00\x01", 5) + static_cast<char>(components);
  // Each component adds three bytes: its id c and two fixed bytes, which matches the 3 per
  // component counted in the length above.
  for (int c = 1; c <= components; ++c) s += std::string{static_cast<char>(c), '\x11', '\x00'};
  return s + "\xFF\xD9";
}

TEST(PdfPoints, RoundsToTwoDecimalsInShortestForm) {
  struct Case {
    double css;
    const char* points;
  };
  // Points are CSS pixels times 0.75: 400.5 gives 300.375, written as 300.38. Whole results such
  // as 150 drop the decimal point, and a negative size is written as 0.
  for (const Case& c : std::vector<Case>{{400.5, "300.38"},  // 300.375 rounds up
                                         {200, "150"},
                                         {1000, "750"},
                                         {1, "0.75"},
                                         {2, "1.5"},
                                         {0.4, "0.3"},
                                         {33.34, "25.01"},
                                         {0, "0"},
                                         {-5, "0"}}) {
    EXPECT_EQ(pdf_points(c.css), c.points) << c.css;
  }
}

// Splits the file into its lines (the JPEG stream is only bytes, kept whole).
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(s.substr(start));
  return out;
}

// The sizes are the pixel width and height written into the image object, then the CSS width and
// height that set the page: 400.5 by 200 gives a 300.38 by 150 MediaBox.
TEST(PdfWrap, WritesTheExactFile) {
  const std::string jpeg = jpeg_head(3) + "JPEG\nwith a line feed\xFF\xD9";
  const std::string pdf = pdf_wrap(jpeg, {1000, 500, 400.5, 200});
  const std::string content = "q 300.38 0 0 150 0 0 cm /Im0 Do Q";
  std::string expected =
      "%PDF-1.4\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n"
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300.38 150] /Resources << /XObject "
      "<< /Im0 4 0 R >> >> /Contents 5 0 R >>\nendobj\n"
      "4 0 obj\n<< /Type /XObject /Subtype /Image /Width 1000 /Height 500 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
      std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream\nendobj\n" +
      "5 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
      "\nendstream\nendobj\n";
  // Everything up to the cross-reference table is fixed text.
  ASSERT_GE(pdf.size(), expected.size());
  EXPECT_EQ(pdf.substr(0, expected.size()), expected);
  // "%PDF-1.4" is eight bytes, so the binary marker line starts at offset 8 and runs ten bytes
  // including its leading line feed.
  EXPECT_EQ(pdf.substr(8, 10), "\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93");

  // The table: every entry 20 bytes, offsets pointing at the "n 0 obj" lines.
  const std::size_t xref = expected.size();
  const std::string table = pdf.substr(xref);
  ASSERT_TRUE(table.starts_with("xref\n0 6\n"));
  // Skips the nine bytes of "xref\n0 6\n" to reach the first entry; the table holds six entries,
  // the free entry 0 and objects 1 to 5.
  std::size_t at = 9;
  EXPECT_EQ(table.substr(at, 20), "0000000000 65535 f \n");
  for (int n = 1; n <= 5; ++n) {
    const std::string entry = table.substr(at + 20 * n, 20);
    ASSERT_EQ(entry.size(), 20u);
    EXPECT_EQ(entry.substr(10), " 00000 n \n") << n;
    // Each in-use entry starts with a ten-digit byte offset, and that offset must land exactly on
    // the "n 0 obj" line of its object.
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    EXPECT_EQ(pdf.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  }
  // Past the six 20-byte entries (9 + 120) comes the trailer, whose startxref must equal the
  // offset at which the table begins.
  EXPECT_EQ(table.substr(at + 120),
            "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}

TEST(PdfWrap, LengthsFollowTheContent) {
  // Whole-number page sizes have no decimal point; stream lengths count bytes exactly,
  // including bytes that are not text.
  std::string jpeg = jpeg_head(3);
  // Zero-filling the stream to 70000 bytes checks that /Length counts raw bytes and not text up to
  // a NUL.
  jpeg.resize(70000, '\0');
  const std::string pdf = pdf_wrap(jpeg, {1, 1, 1280, 720});
  // 1280 and 720 CSS pixels give 960 and 540 points, both whole, so no decimal point appears.
  EXPECT_NE(pdf.find("/MediaBox [0 0 960 540]"), std::string::npos);
  EXPECT_NE(pdf.find("/Width 1 /Height 1 "), std::string::npos);
  EXPECT_NE(pdf.find("/Length 70000 >>\nstream\n" + jpeg + "\nendstream"), std::string::npos);
  // The content stream "q 960 0 0 540 0 0 cm /Im0 Do Q" is 30 bytes long.
  EXPECT_NE(pdf.find("<< /Length 30 >>\nstream\nq 960 0 0 540 0 0 cm /Im0 Do Q\nendstream"),
            std::string::npos);
  EXPECT_TRUE(pdf.ends_with("\n%%EOF\n"));
}

// The colour space follows the component count: 1 is grey, 3 is RGB and 4 is CMYK.
TEST(PdfWrap, ColourSpaceFollowsTheJpegsComponents) {
  struct Case {
    std::string jpeg;
    const char* colour_space;
  };
  const std::vector<Case> cases = {
      {jpeg_head(1), "/ColorSpace /DeviceGray /BitsPerComponent"},
      {jpeg_head(3), "/ColorSpace /DeviceRGB /BitsPerComponent"},
      {jpeg_head(4), "/ColorSpace /DeviceCMYK /BitsPerComponent"},
      {jpeg_head(4, true), "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] /BitsPerComponent"},
      // Fill bytes before a marker and a progressive frame are read as well.
      {std::string("\xFF\xD8\xFF\xFF", 4) + jpeg_head(1).substr(2).replace(1, 1, "\xC2"),
       "/ColorSpace /DeviceGray /BitsPerComponent"},
  };
  // Every case uses the same 10 by 10 page; only the colour space text is looked for.
  for (const Case& c : cases)
    EXPECT_NE(pdf_wrap(c.jpeg, {1, 1, 10, 10}).find(c.colour_space), std::string::npos)
        << c.colour_space;
}

TEST(PdfWrap, RefusesWhatCannotMakeAPage) {
  const std::string jpeg = jpeg_head(3);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string jpeg;
    PdfWrapSize size;
    const char* says;
  };
  const std::vector<Case> cases = {
      {jpeg, {1, 1, 1e308, 10}, "width must be a finite size"},
      {jpeg, {1, 1, 10, inf}, "height must be a finite size"},
      {jpeg, {1, 1, 10, std::nan("")}, "height must be a finite size"},
      {jpeg, {1, 1, 1.3, 10}, "width must be a finite size"},  // 0.98 points
      {jpeg, {1, 1, 10, -4}, "height must be a finite size"},
      {"GIF89a", {1, 1, 10, 10}, "isn't a JPEG"},
      {"", {1, 1, 10, 10}, "isn't a JPEG"},
      {std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), {1, 1, 10, 10}, "no frame header"},
      {std::string("\xFF\xD8\xFF\xE0\x40\x00", 6), {1, 1, 10, 10}, "no frame header"},
      {jpeg_head(2), {1, 1, 10, 10}, "2 colour components"},
  };
  for (const Case& c : cases) {
    try {
      pdf_wrap(c.jpeg, c.size);
      // Reached only when pdf_wrap returns; an exception of any other type leaves the loop and
      // fails the test.
      ADD_FAILURE() << "no failure for " << c.says;
    } catch (const PdfWrapError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(pdf_wrap(jpeg, {1, 1, 1.34, 1.34})) << "1.01 points is enough";
}

// Real grey, RGB and (Adobe, inverted) CMYK pictures, read back by a PDF reader: each
// page shows the picture's colour, not a blank or inverted page.
TEST(PdfWrap, PdfReaderDrawsEveryColourSpace) {
  // A nonzero exit from the version probe means no pdftoppm is on the path, so the test is skipped
  // rather than failed.
  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  struct Case {
    const char* file;
    int r, g, b;  // the colour the picture holds (pure cyan as the reader shows it)
  };
  const std::vector<Case> cases = {
      {"grey.jpg", 64, 64, 64}, {"red.jpg", 200, 30, 30}, {"cmyk-adobe.jpg", 0, 170, 240}};
  // The process id in the folder name keeps test runs that happen at the same time apart.
  const auto dir =
      std::filesystem::temp_directory_path() / ("vandrel-pdfwrap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    std::ifstream in(std::string(VANDREL_TEST_DATA) + "/" + c.file, std::ios::binary);
    const std::string jpeg{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(jpeg.empty()) << c.file;
    const auto pdf = dir / (std::string(c.file) + ".pdf");
    // A 16 by 16 picture is put on a 96 by 96 CSS pixel page, which is 72 points, so rendering at
    // 72 dpi gives 72 pixels across.
    std::ofstream(pdf, std::ios::binary) << pdf_wrap(jpeg, {16, 16, 96, 96});
    const auto ppm = dir / c.file;
    // With -singlefile, pdftoppm writes one file, named by the given prefix plus ".ppm".
    ASSERT_EQ(std::system(
                  ("pdftoppm -r 72 -singlefile '" + pdf.string() + "' '" + ppm.string() + "' 2>&1")
                      .c_str()),
              0)
        << c.file;
    std::ifstream image(ppm.string() + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    // Reads the P6 header of magic, width, height and maximum value; get() then takes the single
    // whitespace byte before the binary pixels.
    image >> magic >> width >> height >> max;
    image.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(width, 72);  // 96 CSS pixels are 72 points
    std::string pixels(static_cast<std::size_t>(width * height * 3), '\0');
    image.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    // Samples the middle pixel: with 72 by 72 this is (36 * 72 + 36) * 3 = 7884 bytes in.
    const std::size_t centre = static_cast<std::size_t>((height / 2 * width + width / 2) * 3);
    const int got[3] = {static_cast<unsigned char>(pixels[centre]),
                        static_cast<unsigned char>(pixels[centre + 1]),
                        static_cast<unsigned char>(pixels[centre + 2])};
    const int want[3] = {c.r, c.g, c.b};
    // A tolerance of 40 per channel leaves room for JPEG loss and the reader's colour conversion
    // while still catching a blank or inverted page.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 40) << c.file << " channel " << k;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vandrel::files
