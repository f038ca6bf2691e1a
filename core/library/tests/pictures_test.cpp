/*
 * Checks the text helpers for Markdown pictures. They read and write a width kept after a bar in
 * alt text, list picture targets, and rewrite or remove pictures by target. They also name and
 * decode embedded data addresses and choose the address a picture is displayed from. Every helper
 * works on plain strings, so each test is a table of inputs and expected outputs, with the input
 * echoed on failure.
 */
#include "core/library/pictures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vandrel::library {
namespace {

// The width is the run of digits after the last bar, and spaces around the bar and digits are
// dropped. Five digits are accepted. Six digits, no digits, trailing letters or a missing bar keep
// the whole alt as text with no width.
TEST(PictureAlt, ParsesTheWidthAfterTheBar) {
  struct Case {
    std::string alt;
    Alt expected;
  };
  const std::vector<Case> cases = {
      {"Stage plan|480", {"Stage plan", 480}},
      {"Stage plan  | 480 ", {"Stage plan", 480}},
      {"|300", {"", 300}},
      {"a|b|12", {"a|b", 12}},
      {"x|99999", {"x", 99999}},
      {"x|123456", {"x|123456", std::nullopt}},
      {"x|", {"x|", std::nullopt}},
      {"x|12a", {"x|12a", std::nullopt}},
      {"x 480", {"x 480", std::nullopt}},
      {"plain", {"plain", std::nullopt}},
      {"", {"", std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_alt(c.alt), c.expected) << c.alt;
}

TEST(PictureAlt, FormatsTextAndRoundedWidth) {
  EXPECT_EQ(format_alt("x", 480.0), "x|480");
  // 299.5 rounds up to 300. A zero width is written like no width, with no bar.
  EXPECT_EQ(format_alt("x", 299.5), "x|300");
  EXPECT_EQ(format_alt("x", 0.0), "x");
  EXPECT_EQ(format_alt("x", std::nullopt), "x");
  // Square brackets are dropped from the alt. A target containing a space is wrapped in angle
  // brackets, while a plain target is written bare.
  EXPECT_EQ(picture_markdown("pasted [image]", "images/0123456789abcdef-pasted image.png"),
            "![pasted image](<images/0123456789abcdef-pasted image.png>)");
  EXPECT_EQ(picture_markdown("p", "images/a.png"), "![p](images/a.png)");
}

TEST(PictureLists, TargetsAltsAndEmbedded) {
  // Only the image form counts, so the link to b.pdf is skipped. Angle brackets are stripped from
  // the target. Data addresses of any type are listed, but only the image/png one counts as
  // embedded.
  const std::string md =
      "![a|20](images/a.png) [link](b.pdf) ![](<C:/x y.png>) ![e](data:image/png;base64,AAAA) "
      "![f](data:text/plain,hi)";
  EXPECT_EQ(picture_targets(md),
            (std::vector<std::string>{"images/a.png", "C:/x y.png", "data:image/png;base64,AAAA",
                                      "data:text/plain,hi"}));
  // Alt texts come back as written, with the width suffix still attached and an empty alt kept in
  // its place.
  EXPECT_EQ(alt_texts(md), (std::vector<std::string>{"a|20", "", "e", "f"}));
  EXPECT_EQ(embedded_pictures(md), (std::vector<std::string>{"data:image/png;base64,AAAA"}));
}

TEST(PictureRewrites, RenameResizeReplaceAndRemove) {
  struct Case {
    const char* what;
    std::string got, expected;
  };
  // The link after the picture shares its target, so every rewrite below must leave it untouched.
  const std::string drawing = "![Old|300](images/diagram-1.svg \"t\") [Old](images/diagram-1.svg)";
  // Rename strips brackets from the new name but keeps the width, title and written target. Rename
  // matches targets after percent-decoding (%20 against a space), while replace compares the
  // written text exactly. Resize rounds 480.4 to 480. Remove takes out the blank lines left behind
  // and trims the whole text, but returns the input unchanged when nothing matches.
  const std::vector<Case> cases = {
      {"rename keeps width, title and the written target",
       rename_picture(drawing, "images/diagram-1.svg", "New [x]"),
       "![New x|300](images/diagram-1.svg \"t\") [Old](images/diagram-1.svg)"},
      {"rename matches decoded targets and keeps angle brackets",
       rename_picture("![a](<images/a b.png>)", "images/a%20b.png", "B"), "![B](<images/a b.png>)"},
      {"resize sets a width", resize_picture("![p](x.png) ![q|10](y.png)", "x.png", 480.4),
       "![p|480](x.png) ![q|10](y.png)"},
      {"resize to none drops bar and digits",
       resize_picture("![p | 480](x.png)", "x.png", std::nullopt), "![p](x.png)"},
      {"replace writes brackets when needed",
       replace_picture_targets("![a](data:image/png;base64,AA \"t\") [l](data:image/png;base64,AA)",
                               {{"data:image/png;base64,AA", "images/d-pasted image.png"}}),
       "![a](<images/d-pasted image.png> \"t\") [l](data:image/png;base64,AA)"},
      {"replace compares as written",
       replace_picture_targets("![a](a%20b.png)", {{"a b.png", "z.png"}}), "![a](a%20b.png)"},
      {"remove the only picture between a heading and a paragraph",
       remove_picture("# Heading\n\n![p](images/a.png)\n\nParagraph", "images/a.png"),
       "# Heading\n\nParagraph"},
      {"remove drops trailing blanks and trims",
       remove_picture("\n  Text ![p](x.png)  \n\n\n\nMore ![q](x.png)\t\n", "x.png"),
       "Text\n\nMore"},
      {"remove leaves links and other pictures", remove_picture("[p](x.png) ![o](y.png)", "x.png"),
       "[p](x.png) ![o](y.png)"},
      {"remove without a match changes nothing", remove_picture("a  \n\n\n\nb ", "x.png"),
       "a  \n\n\n\nb "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(EmbeddedPictures, NamesFromAltTextAndMimeSubtype) {
  struct Case {
    std::string url, alt;
    std::size_t position;
    std::string expected;
  };
  // A width is cut from the alt before naming. Characters such as / : . and the outer spaces are
  // removed, while letters (non-ASCII too), digits, inner spaces, _ and - are kept. An empty or
  // fully removed alt falls back to image-N, with N the position plus one, so position 2 gives
  // image-3. The extension is the MIME subtype before any +, and a missing type gives png.
  const std::vector<Case> cases = {
      {"data:image/png;base64,AA", "Stage plan|300", 0, "Stage plan.png"},
      {"data:image/svg+xml;base64,AA", "", 2, "image-3.svg"},
      {"data:image/jpeg,AA", " a/b:c.d_e-f ", 0, "abcd_e-f.jpeg"},
      {"data:;base64,AA", "x", 0, "x.png"},
      {"data:image/webp;base64,AA", "???", 0, "image-1.webp"},
      {"data:image/png;base64,AA", "pasted image", 0, "pasted image.png"},
      {"data:image/png;base64,AA", "Bühne", 0, "Bühne.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(embedded_picture_name(c.url, c.alt, c.position), c.expected) << c.alt;
  }
}

TEST(EmbeddedPictures, DecodesDataAddresses) {
  // Base64 payloads may drop their padding or contain line breaks, and other payloads are
  // percent-decoded. Each of these gives nullopt: a bad base64 character, a one-character payload,
  // a broken escape, a missing comma, or an address that is not a data address.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"data:image/png;base64,aGVsbG8=", "hello"},   {"data:image/png;base64,aGVsbG8", "hello"},
      {"data:image/png;base64,aGVs\nbG8=", "hello"}, {"data:image/svg+xml,%3Csvg%2F%3E", "<svg/>"},
      {"data:image/png;base64,a$b=", std::nullopt},  {"data:image/png;base64,a", std::nullopt},
      {"data:image/svg+xml,%zz", std::nullopt},      {"data:image/png;base64", std::nullopt},
      {"https://x.org/a.png", std::nullopt},
  };
  for (const auto& [url, bytes] : cases) EXPECT_EQ(data_url_bytes(url), bytes) << url;
}

TEST(DisplayAddress, ChoosesWhereThePictureLoadsFrom) {
  DisplayContext known;
  known.pictures_folder = "/data/images";
  known.image_version = 3;
  // The address maker only prefixes the path, so expected addresses can be written by hand. It
  // adds no slash before a drive letter.
  known.local_file_address = [](std::string_view path) {
    return "asset://localhost" + std::string(path);
  };
  const std::string folder = "asset://localhost/data/images/";
  struct Case {
    std::string target;
    DisplayAddress expected;
  };
  // A stored picture resolves into the folder with its name percent-decoded. An SVG loads its
  // -dark variant first and gets the light file as a second address, both with ?v= and the image
  // version. A name already ending in -dark gets no second address. Absolute paths pass through
  // the address maker after decoding, and web and data addresses pass through as they are.
  const std::vector<Case> cases = {
      {"images/abc-pic.png", {folder + "abc-pic.png", std::nullopt, false}},
      {"images/a%20b.png", {folder + "a b.png", std::nullopt, false}},
      {"images/diagram-1.svg",
       {folder + "diagram-1-dark.svg?v=3", folder + "diagram-1.svg?v=3", false}},
      {"images/diagram-1-dark.svg", {folder + "diagram-1-dark.svg?v=3", std::nullopt, false}},
      {"C:/pics/a%20b.png", {"asset://localhostC:/pics/a b.png", std::nullopt, false}},
      {"https://x.org/p.png", {"https://x.org/p.png", std::nullopt, false}},
      {"data:image/png;base64,AA", {"data:image/png;base64,AA", std::nullopt, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(display_address(c.target, known), c.expected) << c.target;

  DisplayContext unknown = known;
  // With no folder known, a stored target is returned as written and the third field turns true.
  unknown.pictures_folder.reset();
  EXPECT_EQ(display_address("images/a.png", unknown),
            (DisplayAddress{"images/a.png", std::nullopt, true}));
}

TEST(DisplayAddress, StoredPicturesNeverClimbOutOfTheFolder) {
  // Dot-dot segments are refused whether written plainly or percent-encoded in either letter case.
  // Only the images/ prefix counts as stored.
  EXPECT_TRUE(is_stored_picture("images/a.png"));
  EXPECT_FALSE(is_stored_picture("images/../a.png"));
  EXPECT_FALSE(is_stored_picture("images/%2E%2E/%2e%2e/secret"));
  EXPECT_FALSE(is_stored_picture("pictures/a.png"));
}

}  // namespace
}  // namespace vandrel::library
