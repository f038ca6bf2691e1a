/*
 * Tests the file-name helpers: safe attachment names limited in UTF-16 units and in bytes, plain
 * names, numbering that avoids names taken regardless of case, content-addressed names, MIME types
 * by extension, pasted picture names and restored attachment names. Each table row carries a
 * description or input that names it when it fails.
 */
#include "core/library/names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/utf16.hpp"

namespace vandrel::library {
namespace {

// Concatenates s n times; a zero or negative n gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct NameCase {
  const char* what;
  std::string input;
  std::string expected;
};

// Names are cut to 80 UTF-16 units, and a .jpeg extension survives the cut: 95 a's plus .jpeg is
// 100 units, so the stem drops to 75. An extension of 17 units is cut to 12, dot included, giving
// 68 plus 12. A cut falls before a surrogate pair, never inside it: 79 e's plus a two-unit emoji
// gives 79. The comment below adds a byte limit on top.
TEST(SafeFileName, FollowsTheNamingRules) {
  const std::vector<NameCase> cases = {
      {"plain name", "Stage plan.pdf", "Stage plan.pdf"},
      {"separators become hyphens", "a/b\\c.txt", "a-b-c.txt"},
      {"forbidden characters go", "what?*:\"<>|.txt", "what.txt"},
      {"control characters go",
       "a\tb\x01"
       "c.txt",
       "abc.txt"},
      {"leading dots go", "..hidden.txt", "hidden.txt"},
      {"trimmed after the dots", ". spaced .txt ", "spaced .txt"},
      {"only forbidden characters", "<>:|?*", "attachment"},
      {"only dots", "...", "attachment"},
      {"empty", "", "attachment"},
      {"100 characters ending .jpeg", repeat("a", 95) + ".jpeg", repeat("a", 75) + ".jpeg"},
      {"long without a dot after the first character", repeat("b", 90), repeat("b", 80)},
      {"long with an extension longer than 12", repeat("c", 80) + ".abcdefghijklmnop",
       repeat("c", 68) + ".abcdefghijk"},
      {"exactly 80 stays", repeat("d", 76) + ".txt", repeat("d", 76) + ".txt"},
      {"counts UTF-16 units, not bytes", repeat("\u00e9", 80), repeat("\u00e9", 80)},
      {"a cut never splits a surrogate pair", repeat("e", 79) + "\U0001F600" + repeat("e", 5),
       repeat("e", 79)},
      {"a cut before the extension never splits a pair",
       repeat("f", 74) + "\U0001F600" + repeat("f", 10) + ".jpeg", repeat("f", 74) + ".jpeg"},
      {"a whole pair fits when there is room", "\U0001F600" + repeat("g", 90),
       "\U0001F600" + repeat("g", 78)},
      // 76 CJK characters are 228 bytes: cut on a character boundary to fit the file
      // system with the content prefix and a temporary suffix.
      {"cut to bytes on a character boundary", repeat("\u6f22", 76),
       repeat("\u6f22", kMaxSafeNameBytes / 3)},
      {"cut to bytes keeping the extension", repeat("\u6f22", 74) + ".pdf",
       repeat("\u6f22", (kMaxSafeNameBytes - 4) / 3) + ".pdf"},
  };
  // Besides the exact name, every result must be valid UTF-16 text of at most 80 units. The
  // content name must also leave 16 bytes spare within 255.
  for (const auto& c : cases) {
    const std::string got = safe_file_name(c.input);
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_TRUE(utf16::valid(got)) << c.what;
    EXPECT_LE(utf16::length(got), 80u) << c.what;
    EXPECT_LE(content_name("x", c.input).size() + 16, 255u) << c.what;
  }
}

// Separators, forbidden characters and control characters become spaces, whitespace runs collapse
// to one space and the ends are trimmed. The 80-unit cut is trimmed again, so 79 i's and a space
// end on the i's.
TEST(PlainFileName, ReplacesCollapsesAndCuts) {
  const std::vector<NameCase> cases = {
      {"separators and forbidden characters become spaces", "Setup/Stage: plan?",
       "Setup Stage plan"},
      {"whitespace runs collapse", "  many \t\n spaces  ", "many spaces"},
      {"control characters become spaces",
       "a\x01"
       "b",
       "a b"},
      {"nothing left", "///", ""},
      {"cut to 80 units", repeat("h", 100), repeat("h", 80)},
      {"no trailing space after the cut", repeat("i", 79) + " jjj", repeat("i", 79)},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_file_name(c.input), c.expected) << c.what;
}

// Taken names are compared after a full case fold, so STRASSE matches straße, but accents are not
// stripped, so Ạnh and anh differ. The number goes before the last extension, and a name that is
// only a leading-dot extension takes it at the end. Counting starts at 2 and goes up while the
// numbered name is taken.
TEST(UniqueName, NumbersTakenNamesIgnoringCase) {
  struct Case {
    std::string wanted;
    std::vector<std::string> taken;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Notes.txt", {}, "Notes.txt"},
      {"Notes.txt", {"notes.TXT"}, "Notes 2.txt"},
      {"Notes.txt", {"notes.txt", "NOTES 2.txt"}, "Notes 3.txt"},
      {"Stage", {"stage"}, "Stage 2"},
      {".env", {".env"}, ".env 2"},
      {"a.b.c", {"a.b.c"}, "a.b 2.c"},
      {"\u00dcber.txt", {"\u00fcber.txt"}, "\u00dcber 2.txt"},
      {"\u0417\u0430\u043c\u0435\u0442\u043a\u0438",
       {"\u0437\u0430\u043c\u0435\u0442\u043a\u0438"},
       "\u0417\u0430\u043c\u0435\u0442\u043a\u0438 2"},
      // Beyond the scripts with simple neighbours: Vietnamese, Armenian, full folds.
      {"\u1ea0nh.txt", {"\u1ea1nh.txt"}, "\u1ea0nh 2.txt"},
      {"\u0531.txt", {"\u0561.txt"}, "\u0531 2.txt"},
      {"STRASSE", {"stra\u00dfe"}, "STRASSE 2"},
      {"\u1ea0nh.txt", {"anh.txt"}, "\u1ea0nh.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(unique_name(c.wanted, c.taken), c.expected) << c.wanted;
}

// content_digest gives the first 16 hex characters of the SHA-256 digest. content_name joins it
// with a hyphen to the safe form of the name, which falls back to attachment when the name is
// empty.
TEST(ContentNames, DigestIsTheStartOfSha256) {
  EXPECT_EQ(content_digest(""), "e3b0c44298fc1c14");
  EXPECT_EQ(content_digest("abc"), "ba7816bf8f01cfea");
  EXPECT_EQ(content_name("abc", "my/plan?.txt"), "ba7816bf8f01cfea-my-plan.txt");
  EXPECT_EQ(content_name("abc", ""), "ba7816bf8f01cfea-attachment");
}

// Only the last extension counts, matched without regard to case. An unknown, missing or empty
// extension gives application/octet-stream.
TEST(MimeType, ByExtensionIgnoringCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.png", "image/png"},
      {"A.JPG", "image/jpeg"},
      {"b.jpeg", "image/jpeg"},
      {"c.gif", "image/gif"},
      {"d.webp", "image/webp"},
      {"e.svg", "image/svg+xml"},
      {"f.Pdf", "application/pdf"},
      {"g.mp4", "video/mp4"},
      {"h.m4v", "video/mp4"},
      {"i.mov", "video/quicktime"},
      {"j.webm", "video/webm"},
      {"k.mp3", "audio/mpeg"},
      {"l.txt", "application/octet-stream"},
      {"png", "application/octet-stream"},
      {"archive.png.zip", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(mime_type(name), type) << name;
}

// Only the generic names image, untitled and clipboard in any case, each with a single extension,
// are renamed; an empty name counts as generic too. The new extension comes from the MIME type,
// with svg+xml giving svg. A type such as image with no known subtype, or an empty type, gives
// png.
TEST(PastedPictureName, RenamesOnlyTheClipboardsGenericNames) {
  struct Case {
    std::string name, mime, expected;
  };
  const std::vector<Case> cases = {
      {"image.png", "image/png", "pasted image.png"},
      {"untitled.svg", "image/svg+xml", "pasted image.svg"},
      {"Clipboard.JPG", "image/jpeg", "pasted image.jpeg"},
      {"IMAGE.webp", "image/webp", "pasted image.webp"},
      {"", "image/gif", "pasted image.gif"},
      {"", "image", "pasted image.png"},
      {"", "", "pasted image.png"},
      {"image", "image/png", "image"},
      {"image.tar.gz", "image/png", "image.tar.gz"},
      {"images.png", "image/png", "images.png"},
      {"holiday.png", "image/png", "holiday.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(pasted_picture_name(c.name, c.mime), c.expected) << c.name;
  // A leading dot on its own is not taken as an extension.
  EXPECT_EQ(strip_extension("pasted image.png"), "pasted image");
  EXPECT_EQ(strip_extension(".env"), ".env");
}

// The last segment after either kind of slash gets the id and a hyphen as a prefix, and colons are
// removed. An empty segment, a trailing slash or a .. segment becomes attachment.
TEST(RestoredAttachmentName, KeepsTheLastSegment) {
  const std::string uuid = "0b8f7c1e-4c3a-4d1e-9f00-123456789abc";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Users\\kim\\Budget 2026.xlsx", uuid + "-Budget 2026.xlsx"},
      {"/home/kim/.notes", uuid + "-.notes"},
      {"plain.txt", uuid + "-plain.txt"},
      {"/home/kim/", uuid + "-attachment"},
      {"", uuid + "-attachment"},
      {"C:evil:stream", uuid + "-Cevilstream"},
      {"/x/..", uuid + "-attachment"},
  };
  for (const auto& [path, name] : cases)
    EXPECT_EQ(restored_attachment_name(uuid, path), name) << path;
}

}  // namespace
}  // namespace vandrel::library
