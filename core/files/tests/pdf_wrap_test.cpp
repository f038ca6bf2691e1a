#include "core/files/pdf_wrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel::files {
namespace {

TEST(PdfPoints, RoundsToTwoDecimalsInShortestForm) {
  struct Case {
    double css;
    const char* points;
  };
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

TEST(PdfWrap, WritesTheExactFile) {
  const std::string jpeg = "\xFF\xD8\xFF\xE0JPEG\nwith a line feed\xFF\xD9";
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
  EXPECT_EQ(pdf.substr(8, 10), "\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93");

  // The table: every entry 20 bytes, offsets pointing at the "n 0 obj" lines.
  const std::size_t xref = expected.size();
  const std::string table = pdf.substr(xref);
  ASSERT_TRUE(table.starts_with("xref\n0 6\n"));
  std::size_t at = 9;
  EXPECT_EQ(table.substr(at, 20), "0000000000 65535 f \n");
  for (int n = 1; n <= 5; ++n) {
    const std::string entry = table.substr(at + 20 * n, 20);
    ASSERT_EQ(entry.size(), 20u);
    EXPECT_EQ(entry.substr(10), " 00000 n \n") << n;
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    EXPECT_EQ(pdf.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  }
  EXPECT_EQ(table.substr(at + 120),
            "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}

TEST(PdfWrap, LengthsFollowTheContent) {
  // Whole-number page sizes have no decimal point; stream lengths count bytes exactly,
  // including bytes that are not text.
  const std::string jpeg(70000, '\0');
  const std::string pdf = pdf_wrap(jpeg, {1, 1, 1280, 720});
  EXPECT_NE(pdf.find("/MediaBox [0 0 960 540]"), std::string::npos);
  EXPECT_NE(pdf.find("/Width 1 /Height 1 "), std::string::npos);
  EXPECT_NE(pdf.find("/Length 70000 >>\nstream\n" + jpeg + "\nendstream"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Length 30 >>\nstream\nq 960 0 0 540 0 0 cm /Im0 Do Q\nendstream"),
            std::string::npos);
  EXPECT_TRUE(pdf.ends_with("\n%%EOF\n"));
}

}  // namespace
}  // namespace vandrel::files
