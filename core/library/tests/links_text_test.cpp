/*
 * Tests the markdown link grammar and the helpers around it: scanning links and pictures with
 * their offsets, decoding and writing targets, parsing internal vdl: links, the local-path test
 * and drawing references. Scan results are copied into Found so that whole lists can be compared
 * with ==.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/library/links.hpp"
#include "core/library/project_files.hpp"

namespace vandrel::library {
namespace {

struct Found {
  bool picture;
  std::string text;
  std::string target;
  bool angled;
  friend bool operator==(const Found&, const Found&) = default;
};

// Copies each scanned span into a Found, turning its text and target into owned strings.
std::vector<Found> found(std::string_view md) {
  std::vector<Found> out;
  for (const auto& s : scan_links(md)) {
    out.push_back({s.picture, std::string(s.text), std::string(s.target), s.angled});
  }
  return out;
}

// The text runs from the first open [ to the ] just before (, across lines. The target ends at the
// first ), or at > when it is angled, and surrounding whitespace is dropped. An unclosed < or one
// cut by a newline is read literally. A space before (, a blank target or a missing ) gives no
// link, and a ! right before [ marks a picture.
TEST(LinkGrammar, ScansLinksAndPictures) {
  struct Case {
    const char* md;
    std::vector<Found> expected;
  };
  const std::vector<Case> cases = {
      {"[a](b)", {{false, "a", "b", false}}},
      {"![alt](images/x.png)", {{true, "alt", "images/x.png", false}}},
      {"[a](<my file.pdf> \"title\")", {{false, "a", "my file.pdf", true}}},
      {"[a](  \n spaced)", {{false, "a", "spaced", false}}},
      {"[a](b \"t\") and ![c](d)", {{false, "a", "b", false}, {true, "c", "d", false}}},
      {"[](z)", {{false, "", "z", false}}},
      {"[a [b](c)", {{false, "a [b", "c", false}}},
      {"[multi\nline](c)", {{false, "multi\nline", "c", false}}},
      {"[a](<b)", {{false, "a", "<b", false}}},
      {"[a](<b> c) d)", {{false, "a", "b", true}}},
      {"[a](b)c)", {{false, "a", "b", false}}},
      {"[a]( )", {}},
      {"[a] (b)", {}},
      {"[x](y", {}},
      {"no links [here]", {}},
      {"!![a](b)", {{true, "a", "b", false}}},
      {"[a](<>)", {{false, "a", "", true}}},
      {"[a](x[b](y)", {{false, "a", "x[b](y", false}}},
      {"[[[](z)", {{false, "[[", "z", false}}},
      {"[a](<b [c](<d> e)", {{false, "a", "b [c](<d", true}}},
      {"[a](<b\n[c](d)", {{false, "a", "<b", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.md), c.expected) << c.md;
}

// begin and end cover the whole construct, from ! to ). target_begin and target_end cover the
// target as written, angle brackets included.
TEST(LinkGrammar, OffsetsCoverTheWholeConstruct) {
  const std::string md = "see ![p|300](<a b.png> \"t\") now";
  const auto spans = scan_links(md);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(md.substr(spans[0].begin, spans[0].end - spans[0].begin), "![p|300](<a b.png> \"t\")");
  EXPECT_EQ(md.substr(spans[0].target_begin, spans[0].target_end - spans[0].target_begin),
            "<a b.png>");
}

// Escapes are decoded only when the result is valid UTF-8. A bare %, a non-hex escape or a lone
// lead byte makes the whole written text come back as it is.
TEST(LinkGrammar, DecodesTargetsFallingBackToTheWrittenText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:/My%20Files/a.pdf", "C:/My Files/a.pdf"},
      {"%E2%80%BA", "\u203a"},
      {"100%", "100%"},
      {"50%zz", "50%zz"},
      {"%C3", "%C3"},  // a lone lead byte is not UTF-8
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_target(in), out) << in;
}

// A target containing a space, parenthesis, < or control character is wrapped in angle brackets,
// with < escaped by a backslash, so scanning reads back the same target. file_link_markdown also
// strips brackets from the label.
TEST(LinkGrammar, WritesTargetsThatReadBackTheSame) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain/path.pdf", "plain/path.pdf"},
      {"C:\\My Files\\notes.pdf", "<C:\\My Files\\notes.pdf>"},
      {"x(1).pdf", "<x(1).pdf>"},
      {"a<b", "<a\\<b>"},
      {"tab\there", "<tab\there>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(write_target(in), out) << in;

  const std::string md = file_link_markdown("Notes [v2]", "C:/My Files/notes (final).pdf");
  EXPECT_EQ(md, "[Notes v2](<C:/My Files/notes (final).pdf>)");
  EXPECT_EQ(links(md), (std::vector<TextLink>{{"Notes v2", "C:/My Files/notes (final).pdf"}}));
}

// Only the lowercase vdl: scheme at the very start parses, followed by doc or checklist, a slash
// and a non-empty id. The text is decoded first, so %2F works as the slash. Everything after the
// first slash is the id, including later slashes.
TEST(InternalLinks, ParseOnlyDocAndChecklistTargets) {
  struct Case {
    const char* text;
    std::optional<ItemKey> expected;
  };
  const std::vector<Case> cases = {
      {"vdl:doc/abc", ItemKey{"doc", "abc"}},
      {"vdl:checklist/x/y", ItemKey{"checklist", "x/y"}},
      {"vdl:doc%2Fabc", ItemKey{"doc", "abc"}},
      {"vdl:doc/a%20b", ItemKey{"doc", "a b"}},
      {"vdl:doc/", std::nullopt},
      {"vdl:doc", std::nullopt},
      {"VDL:doc/abc", std::nullopt},
      {"Vdl:doc/abc", std::nullopt},
      {"vdl:diagram/abc", std::nullopt},
      {"vdl:/abc", std::nullopt},
      {"xvdl:doc/abc", std::nullopt},
      {"https://example.com", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_internal_link(c.text), c.expected) << c.text;

  EXPECT_EQ(internal_link_target("checklist", "c-1"), "vdl:checklist/c-1");
  // The id is written as given, so its space stays raw in the target.
  EXPECT_EQ(internal_link_markdown("Run [sheet]", "doc", "d 1"), "[Run sheet](vdl:doc/d 1)");
}

TEST(InternalLinks, LinkListsSkipPictures) {
  const std::string md = "[A](vdl:doc/1) ![p](images/x.png) [B](<C:/a b.txt>)";
  EXPECT_EQ(link_targets(md), (std::vector<std::string>{"vdl:doc/1", "C:/a b.txt"}));
  EXPECT_EQ(links(md), (std::vector<TextLink>{{"A", "vdl:doc/1"}, {"B", "C:/a b.txt"}}));
}

// Everything counts as local except empty text and the http, https, data, asset, blob and mailto
// schemes in any case; ftp and vdl: count as local.
TEST(Addresses, LocalPathTest) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"C:\\x.txt", true},  {"/home/x", true},    {"relative/x", true},
      {"vdl:doc/1", true},  {"ftp://x", true},    {"", false},
      {"http://x", false},  {"HTTPS://x", false}, {"data:image/png;base64,", false},
      {"asset://x", false}, {"Blob:x", false},    {"mailto:a@b", false},
  };
  for (const auto& [target, local] : cases) EXPECT_EQ(is_local_path(target), local) << target;
}

// Only an images/ target whose .svg file name starts with diagram- yields an id. Dark renderings,
// other extensions and names outside images/ give nullopt.
TEST(DrawingReferences, RecogniseOnlyLightRenderings) {
  const std::string id = "diagram-0b8f7c1e-4c3a-4d1e-9f00-123456789abc";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"images/" + id + ".svg", id},           {"images/" + id + "-dark.svg", std::nullopt},
      {"images/" + id + ".png", std::nullopt}, {"images/abc-diagram.svg", std::nullopt},
      {"diagram-x.svg", std::nullopt},
  };
  for (const auto& [target, expected] : cases) EXPECT_EQ(drawing_id_of(target), expected) << target;
  EXPECT_EQ(step_place("Load-in", "Unload the van"), "Load-in \u203a Unload the van");
}

}  // namespace
}  // namespace vandrel::library
