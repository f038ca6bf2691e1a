/*
 * Checks the source offsets that render attaches when Options::source_offsets is set: src_start
 * and src_end on each placed element, counted in UTF-16 units of the sanitised source text.
 * to_utf16 and slice cut the text the same way an editor would, and parameterised cases compare
 * each slice with the expected source. Other tests check that offsets are emitted only on request,
 * map a caret in rendered text back to the source, and use check_nesting to confirm that ranges
 * nest and keep source order. They do this both for a large document and for 300 texts from a
 * seeded generator.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/markdown/render.hpp"
#include "core/markdown/source_map.hpp"
#include "core/markdown/tests/tree_helpers.hpp"

namespace vandrel::markdown {
namespace {

using testing_support::all;

// Decodes UTF-8 by its lead byte and re-encodes the code points as UTF-16, the unit that the
// offsets count.
std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t n;
    if (c < 0x80)
      cp = c, n = 1;
    else if (c < 0xE0)
      cp = c & 0x1F, n = 2;
    else if (c < 0xF0)
      cp = c & 0x0F, n = 3;
    else
      cp = c & 0x07, n = 4;
    // Each continuation byte adds its low six bits to the code point.
    for (std::size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    // A code point above the Basic Multilingual Plane becomes a surrogate pair, so it counts as
    // two units. For example, 0x1D11E minus 0x10000 is 0xD11E, which gives the pair 0xD834 and
    // 0xDD1E.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

Options with_offsets() {
  Options o;
  o.source_offsets = true;
  return o;
}

// The source text that an element's offsets point at, as the editor would slice it.
std::u16string slice(std::string_view markdown, const Node& n) {
  // The source is sanitised first because offsets count the sanitised text. This is why the
  // replaced-bytes case below can place "*x*" correctly.
  const std::u16string text = to_utf16(sanitize_utf8(markdown));
  EXPECT_GE(n.src_start, 0);
  EXPECT_LE(n.src_start, n.src_end);
  EXPECT_LE(static_cast<std::size_t>(n.src_end), text.size());
  // For an impossible range the function returns a marker rather than calling substr. The
  // comparison then fails with a readable value, and substr never sees an out-of-range position.
  if (n.src_start < 0 || n.src_end < n.src_start ||
      static_cast<std::size_t>(n.src_end) > text.size())
    return u"<bad>";
  return text.substr(static_cast<std::size_t>(n.src_start),
                     static_cast<std::size_t>(n.src_end - n.src_start));
}

// One offset case: which element to find, by tag and document-order index, and the source text its
// range should cover.
struct OffsetCase {
  const char* name;
  const char* markdown;
  const char* tag;
  std::size_t index;  // among the elements with that tag, in document order
  const char* expected;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class Offsets : public testing::TestWithParam<OffsetCase> {};

TEST_P(Offsets, PointAtTheElementsOwnSource) {
  const OffsetCase& c = GetParam();
  const Node doc = render(c.markdown, with_offsets());
  const auto found = all(doc, c.tag);
  // ASSERT stops the case before found[c.index] could read past the end.
  ASSERT_GT(found.size(), c.index) << c.name;
  EXPECT_EQ(slice(c.markdown, *found[c.index]), to_utf16(c.expected)) << c.name;
}

// Some cases fix edge rules. An ATX heading's range ends before its closing "##". A fenced code
// block's range includes both fences. A list item's range includes its "- " marker. A table cell's
// range covers only its trimmed content. Inline elements inside quotes, lists and lazy lines still
// point at their own syntax, past the line prefixes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Offsets,
    testing::Values(
        OffsetCase{"paragraph", "Hello **world**", "p", 0, "Hello **world**"},
        OffsetCase{"strong", "Hello **world**", "strong", 0, "**world**"},
        OffsetCase{"non-ascii before", "Grüße *ém* done", "em", 0, "*ém*"},
        OffsetCase{"astral characters count twice", "𝄞𝄞 a 𝄞 `code`", "code", 0, "`code`"},
        OffsetCase{"astral inside", "x **𝄞y𝄞** z", "strong", 0, "**𝄞y𝄞**"},
        OffsetCase{"second line", "Ünï\n𝄞 *b*", "em", 0, "*b*"},
        OffsetCase{"byte order mark", "\xEF\xBB\xBFHi *x*", "em", 0, "*x*"},
        OffsetCase{"replaced bytes count once", "\xFF\xFE *x*", "em", 0, "*x*"},
        OffsetCase{"crlf", "a\r\n*b*\r\n\r\n- c\r\n", "em", 0, "*b*"},
        OffsetCase{"lazy continuation", "> quote\nlazy *here*", "em", 0, "*here*"},
        OffsetCase{"deeper continuation", "- item\n      more *x*", "em", 0, "*x*"},
        OffsetCase{"quote continuation", "> > a\n> > b **c**", "strong", 0, "**c**"},
        OffsetCase{"code span over lines", "a `co\n  de` *e*", "em", 0, "*e*"},
        OffsetCase{"link title over lines", "[l](u\n  \"t\") *e*", "em", 0, "*e*"},
        OffsetCase{"link", "see [the doc](vdl:doc/1 \"T\") now", "a", 0,
                   "[the doc](vdl:doc/1 \"T\")"},
        OffsetCase{"reference link", "[r]: /u\nSee [it][r] *now*", "a", 0, "[it][r]"},
        OffsetCase{"after a definition", "[r]: /u\nSee [it][r] *now*", "em", 0, "*now*"},
        OffsetCase{"paragraph after a definition", "[r]: /u\nSee *now*", "p", 0, "See *now*"},
        OffsetCase{"autolink", "<https://x.y/z> *e*", "a", 0, "<https://x.y/z>"},
        OffsetCase{"www literal", "see www.x.com and me@ex.com", "a", 0, "www.x.com"},
        OffsetCase{"email literal", "see www.x.com and me@ex.com", "a", 1, "me@ex.com"},
        OffsetCase{"escapes and entities", "&amp; \\* &#x1D11E; *x*", "em", 0, "*x*"},
        OffsetCase{"picture", "a ![Plan|300](images/p.png) b", "img", 0,
                   "![Plan|300](images/p.png)"},
        OffsetCase{"footnote reference", "A[^1]\n\n[^1]: n", "sup", 0, "[^1]"},
        OffsetCase{"strikethrough", "~~x~~ ~y~", "del", 1, "~y~"},
        OffsetCase{"atx heading", "## Title *x* ##\n", "h2", 0, "## Title *x*"},
        OffsetCase{"atx heading inline", "## Title *x* ##\n", "em", 0, "*x*"},
        OffsetCase{"setext heading", "Title *x*\n---\n", "em", 0, "*x*"},
        OffsetCase{"table cell after escaped pipe", "| h |\n|---|\n| a \\| b *c* |\n", "em", 0,
                   "*c*"},
        OffsetCase{"table cell", "| h | i |\n|---|---|\n| a | b |\n", "td", 1, "b"},
        OffsetCase{"code block", "x\n\n```js\ncode\n```\n", "pre", 0, "```js\ncode\n```"},
        OffsetCase{"list item", "- a\n- b\n\nz", "li", 1, "- b"},
        OffsetCase{"tight item inline", "- a *b*\n- c\n", "em", 0, "*b*"},
        OffsetCase{"quote", "> a\n> b\n", "blockquote", 0, "> a\n> b"},
        OffsetCase{"html block", "<div>\nx\n</div>\n", "p", 0, "<div>\nx\n</div>"}));

// Per its comment, the entity puts the inline reader out of step with the source. An element may
// then lack offsets, but any offsets it has must still be exact.
TEST(Offsets, WhereTheSourceCannotBeFollowedElementsGetNoneRatherThanWrongOnes) {
  // An entity that stands for two characters: the inline reader loses its footing.
  const char* markdown = "&ngE; *x* **y**";
  const Node doc = render(markdown, with_offsets());
  for (const char* tag : {"em", "strong"}) {
    const Node& n = *all(doc, tag).at(0);
    // A negative src_start means the element was not placed, so only placed elements are checked.
    if (n.src_start >= 0) {
      EXPECT_EQ(slice(markdown, n), to_utf16(std::string(tag) == "em" ? "*x*" : "**y**"));
    }
  }
  // The block itself still has its place.
  EXPECT_EQ(slice(markdown, doc.children.at(0)), to_utf16(markdown));
}

// Without the option, src_start is negative and neither the JSON "@" key nor the data-src
// attributes appear. With it, "Hello " is 6 units and "**world**" is 9, so strong gets 6 to 15.
TEST(Offsets, OnlyWhenAskedFor) {
  const Node doc = render("Hello **world**");
  EXPECT_LT(doc.children.at(0).src_start, 0);
  EXPECT_EQ(to_json(doc).find("\"@\""), std::string::npos);
  EXPECT_EQ(to_html(doc).find("data-src-start"), std::string::npos);
  const Node with = render("Hello **world**", with_offsets());
  EXPECT_NE(to_html(with).find("<strong data-src-start=\"6\" data-src-end=\"15\">"),
            std::string::npos);
  EXPECT_NE(to_json(with).find("[\"strong\",{\"@\":[6,15]},\"world\"]"), std::string::npos);
}

// The prose view's Alt-click: walk the rendered text before the caret and the
// element's source together, stepping over what only the source has.
std::size_t alt_click(const std::u16string& source, const Node& element,
                      const std::u16string& before_caret) {
  // Here i walks the rendered text before the caret and j walks the element's source. Equal
  // characters advance both. A newline found only in the rendered text is skipped. Any other
  // mismatch is syntax found only in the source, such as "*" or "`", so j alone advances.
  std::size_t i = 0, j = 0;
  const std::size_t s = static_cast<std::size_t>(element.src_start);
  const std::size_t length = static_cast<std::size_t>(element.src_end) - s;
  while (i < before_caret.size() && j < length) {
    if (before_caret[i] == source[s + j]) {
      ++i, ++j;
    } else if (before_caret[i] == u'\n') {
      ++i;
    } else {
      ++j;
    }
  }
  // The result is an absolute UTF-16 offset. For "Hello **world**" with caret text "w", the two
  // "*" are skipped and "w" matches, so j is 3 and the result is 6 + 3 = 9.
  return s + j;
}

TEST(Offsets, AltClickLandsOnTheMatchingSourcePosition) {
  struct Case {
    const char* markdown;
    const char* tag;
    const char* before_caret;
    std::size_t expected;
  };
  // In the third case, the em starts at 3, because the first astral character counts as two units
  // plus one space. Its "*" is skipped, then "é", "m" and the two units of the astral character
  // match, giving 3 + 5 = 8.
  const Case cases[] = {
      {"Hello **world**", "strong", "w", 9},
      {"Hello **world**", "p", "Hello wor", 11},
      {"𝄞 *ém𝄞x*", "em", "ém𝄞", 8},
      {"> quote\nlazy *here* too", "em", "he", 16},
      {"- [x] task with `code`", "code", "co", 19},
  };
  for (const Case& c : cases) {
    const Node doc = render(c.markdown, with_offsets());
    const auto found = all(doc, c.tag);
    ASSERT_FALSE(found.empty()) << c.markdown;
    EXPECT_EQ(alt_click(to_utf16(c.markdown), *found[0], to_utf16(c.before_caret)), c.expected)
        << c.markdown;
  }
}

// Every inline element lies inside the block that holds it, and every range lies in the
// text: a larger mixed document.
void check_nesting(const Node& n, std::int64_t lo, std::int64_t hi, std::size_t size,
                   const std::string& where) {
  // Here lo and hi are the range of the nearest placed ancestor. A node without offsets passes
  // that range down unchanged, so its children are still held to it.
  std::int64_t inner_lo = lo, inner_hi = hi;
  if (n.src_start >= 0) {
    EXPECT_LE(n.src_start, n.src_end) << where;
    EXPECT_LE(static_cast<std::size_t>(n.src_end), size) << where;
    EXPECT_GE(n.src_start, lo) << where << " " << n.tag;
    EXPECT_LE(n.src_end, hi) << where << " " << n.tag;
    inner_lo = n.src_start;
    inner_hi = n.src_end;
  }
  // Siblings come in source order.
  std::int64_t last_end = inner_lo;
  // last_end starts at the parent's start. Children without offsets are passed over, so they
  // neither break nor reset the order check.
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    const Node& c = n.children[i];
    if (c.src_start >= 0) {
      EXPECT_GE(c.src_start, last_end) << where << "/" << i << " " << c.tag;
      last_end = c.src_end;
    }
    // The path of child indices is extended at each level, so a failure names the exact node.
    check_nesting(c, inner_lo, inner_hi, size, where + "/" + std::to_string(i));
  }
}

TEST(Offsets, NestInsideTheirBlocksInSourceOrder) {
  const std::string markdown =
      "# Über *the* plan\n\nIntro with **bold _and em_** and `code`, a [link](https://x.y \"T\"),\n"
      "a picture ![Map|200](images/map.png) and www.example.org.\n"
      "   Indented continuation with ~~strike~~ and 𝄞 *astral*.\n\n"
      "> Quote with *emphasis*\nlazy line with **strong**\n\n"
      "1. First <b>html</b>\n2. Second\n   - [x] nested *task*\n   - [ ] other\n\n"
      "| Col | Other |\n|:---|---:|\n| *a* | b \\| c **d** |\n\n"
      "Footnote here[^n] and again[^n].\n\n[^n]: The *note*.\n\n"
      "```\nfenced\n```\n\n---\n\nSetext *heading*\n===\n";
  const Node doc = render(markdown, with_offsets());
  // The root's range is the whole text in UTF-16 units, and that length also bounds every src_end.
  check_nesting(doc, 0, static_cast<std::int64_t>(to_utf16(markdown).size()),
                to_utf16(markdown).size(), "");
  // Every inline element of this text found its place (the footnote section's back
  // links are made by the renderer and have none).
  Node written = doc;
  // The copy drops its last child, the footnote section. The ASSERT below confirms that this child
  // was indeed a section.
  written.children.pop_back();
  ASSERT_EQ(doc.children.back().tag, "section");
  for (const char* tag : {"em", "strong", "code", "a", "img", "del", "sup"}) {
    for (const Node* n : all(written, tag)) {
      EXPECT_GE(n->src_start, 0) << tag << " " << n->text_content();
    }
  }
}

}  // namespace
}  // namespace vandrel::markdown

namespace vandrel::markdown {
namespace {

// Many generated texts mixing inline syntax with the block prefixes that make
// continuation lines hard to follow. Every element the renderer places must start and
// end with its own syntax; an element it cannot place may have no offsets.
TEST(Offsets, GeneratedTextsKeepEveryPlacedElementOnItsSyntax) {
  // Vocabulary includes parts that span lines, such as code, emphasis, a link title and an HTML
  // tag. These force offsets to cross continuation prefixes.
  const char* inline_parts[] = {"plain words",
                                "*em*",
                                "**strong**",
                                "_under_",
                                "~~del~~",
                                "~one~",
                                "`code`",
                                "``a ` b``",
                                "[link](https://x.y)",
                                "[t](<a b> \"title\")",
                                "![pic|20](p.png)",
                                "<https://a.b>",
                                "www.example.org",
                                "me@example.org",
                                "\\*not\\*",
                                "&amp;",
                                "&#233;",
                                "é",
                                "𝄞",
                                "<b>raw</b>",
                                "[^f]",
                                "***both***",
                                "*a **b** c*",
                                "[**x**](u)",
                                "a\\|b",
                                "`multi\nline`",
                                "*lazy\n  em*",
                                "[l](u\n\"t\")",
                                "<span\nclass=x>"};
  // The empty prefix appears three times, so about three lines in ten start without a block
  // prefix.
  const char* line_starts[] = {"", "", "", "> ", "- ", "1. ", "   ", "  - [ ] ", "# ", "> > "};
  // Each run uses a fixed seed, so it generates the same 300 texts and any failure can be
  // reproduced. next steps a 32-bit linear congruential generator, drops the weaker low bits, and
  // returns a value in 0 to n-1.
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const std::size_t part_count = std::size(inline_parts);
  const std::size_t start_count = std::size(line_starts);
  for (int round = 0; round < 300; ++round) {
    std::string markdown;
    // Each text has 1 to 6 lines, and each line has 1 to 4 parts joined by spaces.
    const std::uint32_t lines = 1 + next(6);
    for (std::uint32_t l = 0; l < lines; ++l) {
      markdown += line_starts[next(static_cast<std::uint32_t>(start_count))];
      const std::uint32_t parts = 1 + next(4);
      for (std::uint32_t p = 0; p < parts; ++p) {
        if (p > 0) markdown += ' ';
        markdown += inline_parts[next(static_cast<std::uint32_t>(part_count))];
      }
      // About one line in five ends in a blank line, which starts a new block. Of the remaining
      // lines, about one in four ends with a hard break, and the rest end with a plain newline.
      markdown += next(5) == 0 ? "\n\n" : (next(4) == 0 ? "  \n" : "\n");
    }
    // The definition gives every "[^f]" part a footnote to refer to.
    markdown += "\n[^f]: note *n*\n";
    const Node doc = render(markdown, with_offsets());
    const std::u16string text = to_utf16(markdown);
    check_nesting(doc, 0, static_cast<std::int64_t>(text.size()), text.size(), markdown);
    struct Syntax {
      const char* tag;
      std::u16string opens;  // any of these characters
      std::u16string closes;
    };
    // The first and last characters of a placed element's slice must belong to its syntax. A
    // picture may end in ")" or "]", which covers the inline and reference forms, and sup is a
    // footnote reference.
    const Syntax syntax[] = {{"em", u"*_", u"*_"}, {"strong", u"*_", u"*_"}, {"del", u"~", u"~"},
                             {"code", u"`", u"`"}, {"img", u"!", u")]"},     {"sup", u"[", u"]"}};
    for (const Syntax& s : syntax) {
      for (const Node* n : all(doc, s.tag)) {
        // Elements with a class attribute are skipped; per the comment further down, this excludes
        // a code block's code.
        if (n->src_start < 0 || n->attr("class")) continue;
        const std::u16string piece = slice(markdown, *n);
        ASSERT_FALSE(piece.empty()) << markdown;
        EXPECT_NE(s.opens.find(piece.front()), std::u16string::npos) << s.tag << " in\n"
                                                                     << markdown;
        EXPECT_NE(s.closes.find(piece.back()), std::u16string::npos) << s.tag << " in\n"
                                                                     << markdown;
      }
    }
    // Nothing in this vocabulary should lose the reader: every written element is placed
    // (the footnote section's back links are the renderer's own).
    Node written = doc;
    // The footnote section is dropped only when the text produced one; its back links carry no
    // offsets.
    if (!written.children.empty() && written.children.back().tag == "section")
      written.children.pop_back();
    for (const char* tag : {"em", "strong", "del", "code", "img", "sup", "a"}) {
      for (const Node* n : all(written, tag)) {
        if (n->attr("class")) continue;  // a code block's code
        EXPECT_GE(n->src_start, 0) << tag << " " << n->text_content() << " in\n" << markdown;
      }
    }
    // Every placed link must cover its own syntax: a bracketed link, an angle-bracketed autolink,
    // or a bare address literal whose source equals its label.
    for (const Node* a : all(doc, "a")) {
      if (a->src_start < 0) continue;
      const std::u16string piece = slice(markdown, *a);
      const std::u16string label = to_utf16(a->text_content());
      // Bracketed, angle-bracketed, or the bare address itself.
      const bool bracketed =
          piece.front() == u'[' && (piece.back() == u')' || piece.back() == u']');
      const bool angle = piece.front() == u'<' && piece.back() == u'>';
      EXPECT_TRUE(bracketed || angle || piece == label) << to_json(doc) << "\n" << markdown;
    }
  }
}

}  // namespace
}  // namespace vandrel::markdown
