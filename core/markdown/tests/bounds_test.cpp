// Shapes that make the parser's work grow with the square of the text are cut down
// before parsing; ordinary Markdown is left exactly as written.
#include "core/markdown/bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/markdown/render.hpp"

namespace vandrel::markdown {
namespace {

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string table(std::size_t columns, std::size_t rows, std::string_view row) {
  return repeat("|a", columns) + "|\n" + repeat("|-", columns) + "|\n" + repeat(row, rows);
}

std::size_t count(const Node& n, std::string_view tag) {
  std::size_t c = n.tag == tag ? 1 : 0;
  for (const Node& child : n.children) c += count(child, tag);
  return c;
}

std::size_t depth(const Node& n, std::string_view tag) {
  std::size_t d = 0;
  for (const Node& child : n.children) d = std::max(d, depth(child, tag));
  return d + (n.tag == tag ? 1 : 0);
}

TEST(BoundCost, OrdinaryMarkdownIsLeftAsWritten) {
  const std::string texts[] = {
      "| a | b |\n|:--|--:|\n| 1 | 2 |\n",
      table(kMaxTableColumns, 50, "|b\n"),
      repeat("> ", 10) + "- 1. + quote in a list\n",
      "Setext\n---\n\n- - -\n\n1) one\n2) two\n",
      "```\n" + repeat("|-", 500) + "|\n" + repeat("> ", 200) + "\n```\n",
  };
  for (const std::string& text : texts) {
    std::string copy = text;
    EXPECT_TRUE(bound_cost(copy).empty()) << text.substr(0, 80);
    EXPECT_EQ(copy, text);
  }
}

// Each case: the rendered tree's shape, and the top element ending where the text as
// written ends (offsets count the text as given, not the characters added to it).
TEST(BoundCost, PathologicalShapesBecomePlainText) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t tables, cells_at_most, quote_depth_at_most;
  } cases[] = {
      {"a header of 40,000 columns is no table", table(40000, 0, ""), 0, 0, 0},
      {"one column more than the limit is no table", table(kMaxTableColumns + 1, 3, "|b\n"), 0, 0,
       0},
      {"short rows padded to a wide header stop being rows once the budget is spent",
       table(100, 20000, "|b\n"), 1, 100 * (kMaxPaddedCells / 99 + 2), 0},
      {"a header row of 20,000 cells over a two-column delimiter row is no table",
       repeat("|a", 20000) + "|\n|---|---|\n|b\n", 0, 0, 0},
      {"a row of 20,000 cells ends its table", table(2, 3, "|b\n") + repeat("|c", 20000) + "\n|d\n",
       1, 2 * 6, 0},
      {"thousands of quote markers on one line", repeat("> ", 5000) + "x\n" + repeat("y\n", 50), 0,
       0, kMaxLineNesting},
      {"nested list markers followed by dashes", repeat("+ ", 20000) + "\n" + repeat("-\n", 2000),
       0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.source_offsets = true;
    const Node tree = render(c.text, options);
    EXPECT_EQ(count(tree, "table"), c.tables);
    EXPECT_LE(count(tree, "td") + count(tree, "th"), c.cells_at_most);
    EXPECT_LE(depth(tree, "blockquote"), std::max<std::size_t>(c.quote_depth_at_most, 0));
    ASSERT_FALSE(tree.children.empty());
    std::int64_t end = 0;
    for (const Node& top : tree.children) end = std::max(end, top.src_end);
    EXPECT_LE(end, static_cast<std::int64_t>(c.text.size()));
    EXPECT_GE(end, static_cast<std::int64_t>(c.text.size()) - 2);
  }
}

// Where the cut goes: the escape or blank line lands just before the costly part.
TEST(BoundCost, WhereEachShapeIsCut) {
  struct Case {
    const char* name;
    std::string text;
    std::string_view after_cut;  // the text that follows the first inserted character
  } cases[] = {
      {"wide delimiter row", table(kMaxTableColumns + 1, 0, ""), "-|-|"},
      {"wide header over a narrow delimiter row", repeat("|a", 200) + "|\n|---|---|\n", "---|---|"},
      {"wide row inside a table", table(2, 1, "|b\n") + repeat("|c", 200) + "\n", "|c|c|"},
      {"padding budget spent", table(kMaxTableColumns, kMaxPaddedCells / 100, "|b\n"), "|b\n"},
      {"markers beyond the nesting limit", repeat("- ", kMaxLineNesting + 1) + "x", "- x"},
      // A wide row that also nests too deep is cut twice: both cuts land, in order.
      {"wide row of deep markers inside a table",
       table(2, 1, "|b\n") + repeat("> ", kMaxLineNesting + 2) + repeat("|c", 200) + "\n", "> > "},
  };
  // Lines may end in "\r\n" or a lone "\r" as well.
  const auto with_ending = [](std::string_view s, std::string_view ending) {
    std::string out;
    for (char ch : s) {
      if (ch == '\n') {
        out += ending;
      } else {
        out += ch;
      }
    }
    return out;
  };
  for (const char* ending : {"\n", "\r\n", "\r"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ending[0] == '\n' ? ""
                                          : ending[1]       ? " (CRLF)"
                                                            : " (CR)"));
      const std::string written = with_ending(c.text, ending);
      const std::string after_cut = with_ending(c.after_cut, ending);
      std::string text = written;
      const std::vector<std::size_t> at = bound_cost(text);
      ASSERT_FALSE(at.empty());
      EXPECT_EQ(text.size(), written.size() + at.size());
      EXPECT_EQ(std::string_view(text).substr(at[0] + 1, after_cut.size()), after_cut);
      EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
      // Taking the inserted characters out gives back the text as written.
      std::string back;
      std::size_t from = 0;
      for (std::size_t pos : at) {
        back.append(text, from, pos - from);
        from = pos + 1;
      }
      back.append(text, from);
      EXPECT_EQ(back, written);
    }
  }
}

TEST(BoundCost, CutTextStaysVisibleAndOffsetsFollowTheWrittenText) {
  // The cut header and delimiter rows read as the paragraph they were written as.
  const std::string wide = table(kMaxTableColumns + 1, 0, "");
  Options options;
  options.source_offsets = true;
  const Node tree = render(wide, options);
  ASSERT_EQ(tree.children.size(), 1u);
  EXPECT_EQ(tree.children[0].tag, "p");
  std::string expected = wide;
  expected.pop_back();  // the final line break
  EXPECT_EQ(tree.children[0].text_content(), expected);
  EXPECT_EQ(tree.children[0].src_start, 0);
  EXPECT_EQ(tree.children[0].src_end, static_cast<std::int64_t>(expected.size()));

  // Markers beyond the limit are the text of the innermost quote, with their offsets.
  const std::string quotes = repeat("> ", kMaxLineNesting + 3) + "x";
  const Node q = render(quotes, options);
  const Node* inner = &q.children[0];
  while (!inner->children.empty() && inner->children[0].tag == "blockquote")
    inner = &inner->children[0];
  ASSERT_EQ(inner->children[0].tag, "p");
  EXPECT_EQ(inner->children[0].text_content(), "> > > x");
  EXPECT_EQ(inner->children[0].src_start, 2 * static_cast<std::int64_t>(kMaxLineNesting));
  EXPECT_EQ(inner->children[0].src_end, static_cast<std::int64_t>(quotes.size()));
}

}  // namespace
}  // namespace vandrel::markdown
