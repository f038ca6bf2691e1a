#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/json/value.hpp"
#include "core/markdown/render.hpp"
#include "core/markdown/tests/tree_helpers.hpp"

namespace vandrel::markdown {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::all;
using testing_support::attr_or;
using testing_support::tags;

// Options with folds turned on; the prefix goes before every generated id, so the default empty
// prefix yields ids such as "section-2".
Options folding(std::string prefix = {}) {
  Options o;
  o.foldable = true;
  o.heading_id_prefix = std::move(prefix);
  return o;
}

// "# A", "## B" and "# C" give smallest level 1, so there are two folds, and "## B" stays inside
// the first as an h2. Numbering runs over the headings in order (1, 2, 3), including the nested
// h2. Each summary wraps its heading, which is why the id sits one level down.
TEST(Folds, NumberEveryTopLevelHeadingAndFoldUnderTheSmallestLevel) {
  const Node doc = render("# A\n\nparagraph\n\n## B\n\n# C\n", folding("doc7-"));
  ASSERT_EQ(tags(doc.children), "details,details");
  const Node& first = doc.children[0];
  EXPECT_EQ(attr_or(first, "data-fold"), "1");
  EXPECT_NE(first.attr("open"), nullptr);
  ASSERT_EQ(tags(first.children), "summary,p,h2");
  EXPECT_EQ(attr_or(first.children[0].children.at(0), "id"), "doc7-section-1");
  EXPECT_EQ(attr_or(first.children[2], "id"), "doc7-section-2");
  const Node& second = doc.children[1];
  ASSERT_EQ(tags(second.children), "summary");
  EXPECT_EQ(attr_or(second.children[0].children.at(0), "id"), "doc7-section-3");
  EXPECT_EQ(second.text_content(), "C");
}

// The leading paragraph stays outside any fold. The quoted "#" is not top-level, so it does not
// make the fold level 1. The level is 2, and "### Y" stays inside the first fold as an h3.
TEST(Folds, LevelOfTheSmallestTopLevelHeadingDecidesAndLeadingBlocksStayOutside) {
  const Node doc = render("Intro\n\n## X\n\ntext\n\n### Y\n\n## Z\n\n> # quoted\n", folding());
  ASSERT_EQ(tags(doc.children), "p,details,details");
  EXPECT_EQ(attr_or(doc.children[1], "data-fold"), "2");
  EXPECT_EQ(tags(doc.children[1].children), "summary,p,h3");
  EXPECT_EQ(attr_or(doc.children[1].children[2], "id"), "section-2");
  // The heading inside the quote belongs to the fold but is not numbered.
  EXPECT_EQ(tags(doc.children[2].children), "summary,blockquote");
  // The only h1 is the quoted one; having no id confirms it was not numbered.
  EXPECT_EQ(attr_or(*all(doc, "h1").at(0), "id"), "<none>");
}

// With no heading at top level there is nothing to fold under, so no details appear and no heading
// gets an id.
TEST(Folds, HeadingsInsideBlocksAreLeftAlone) {
  const Node doc = render("- # In a list\n\n  ## also\n\n> ### In a quote\n", folding());
  EXPECT_EQ(tags(doc.children), "ul,blockquote");
  for (const char* tag : {"h1", "h2", "h3"}) {
    for (const Node* h : all(doc, tag)) EXPECT_EQ(h->attr("id"), nullptr) << tag;
  }
  EXPECT_TRUE(all(doc, "details").empty());
}

// Default Options: headings stay plain and get no ids.
TEST(Folds, OffByDefault) {
  const Node doc = render("# A\n\ntext\n");
  EXPECT_EQ(tags(doc.children), "h1,p");
  EXPECT_EQ(doc.children[0].attr("id"), nullptr);
}

// Every case must keep its characters in text_content and produce none of the tags it spells.
TEST(RawHtml, IsShownAsTheTextThatWasWritten) {
  struct Case {
    const char* markdown;
    const char* text;
  };
  const Case cases[] = {
      {"Press <kbd>Ctrl</kbd> now", "Press <kbd>Ctrl</kbd> now"},
      {"<script>alert(1)</script>\n", "<script>alert(1)</script>"},
      {"<div>\n  <b>bold</b>\n</div>\n", "<div>  <b>bold</b></div>"},
      {"<!-- note -->\n", "<!-- note -->"},
      {"a <img src=x onerror=alert(1)> b", "a <img src=x onerror=alert(1)> b"},
  };
  for (const Case& c : cases) {
    const Node doc = render(c.markdown);
    EXPECT_EQ(doc.text_content(), c.text) << c.markdown;
    for (const char* tag : {"script", "div", "kbd", "b", "img"}) {
      EXPECT_TRUE(all(doc, tag).empty()) << c.markdown << " made a " << tag;
    }
    // The serialized HTML must not open a tag either, so the text has to come out escaped.
    const std::string html = to_html(doc);
    EXPECT_THAT(html, Not(HasSubstr("<script"))) << html;
    EXPECT_THAT(html, Not(HasSubstr("<kbd"))) << html;
  }
  // An HTML block keeps its lines apart.
  const Node block = render("<div>\n<b>x</b>\n</div>\n");
  // Each line of the HTML block becomes its own text node with a br between them. The br adds
  // nothing to text_content, which is why the third case above reads as one joined line.
  EXPECT_EQ(tags(block.children[0].children), "#text,br,#text,br,#text");
}

// Only "[ ]" and "[x]" items get a box and the task-list-item class; the plain item has no class.
TEST(TaskLists, BoxesShowTheStateAndCannotChange) {
  const Node doc = render("- [ ] open\n- [x] done\n- plain\n");
  const auto boxes = all(doc, "input");
  ASSERT_EQ(boxes.size(), 2u);
  for (const Node* box : boxes) {
    EXPECT_EQ(attr_or(*box, "type"), "checkbox");
    EXPECT_NE(box->attr("disabled"), nullptr);
  }
  EXPECT_EQ(boxes[0]->attr("checked"), nullptr);
  EXPECT_NE(boxes[1]->attr("checked"), nullptr);
  const auto items = all(doc, "li");
  EXPECT_EQ(attr_or(*items[0], "class"), "task-list-item");
  EXPECT_EQ(attr_or(*items[2], "class"), "<none>");
  // In a loose list the box sits in the first paragraph, on the text's line.
  const Node loose = render("- [x] first\n\n  more\n- [ ] second\n");
  const Node& li = *all(loose, "li").at(0);
  ASSERT_EQ(tags(li.children), "p,p");
  // The box comes first in the first paragraph, ahead of the text, and the second paragraph has no
  // box.
  EXPECT_EQ(tags(li.children[0].children), "input,#text");
}

// Footnotes are numbered by first citation (a is 1, b is 2), and the uncited definition is
// dropped. Ids take the "d-" prefix. There is no heading, so even with folds on no details is
// made.
TEST(Footnotes, GatheredAtTheEndWithLinksBackToEveryCitation) {
  const Node doc = render(
      "One[^a] two[^b] again[^a].\n\n[^a]: First *note*.\n[^b]: Second.\n[^unused]: never cited\n",
      folding("d-"));
  const Node& section = doc.children.back();
  ASSERT_EQ(section.tag, "section");
  EXPECT_EQ(section.children.at(0).text_content(), "Footnotes");
  const auto items = all(section, "li");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(attr_or(*items[0], "id"), "d-fn-1");
  EXPECT_EQ(attr_or(*items[1], "id"), "d-fn-2");
  EXPECT_THAT(doc.text_content(), Not(HasSubstr("never cited")));

  // Only the first paragraph is searched, so these are the three citations; the third reuses
  // footnote 1.
  const auto refs = all(doc.children[0], "a");
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(attr_or(*refs[0], "href"), "#d-fn-1");
  EXPECT_EQ(attr_or(*refs[1], "href"), "#d-fn-2");
  EXPECT_EQ(attr_or(*refs[2], "href"), "#d-fn-1");
  std::vector<std::string> ref_ids, back_hrefs;
  for (const Node* r : refs) ref_ids.push_back(attr_or(*r, "id"));
  for (const Node* a : all(section, "a")) {
    // substr(1) drops the leading "#" so the back link can be compared with the citation's id.
    if (a->attr("data-footnote-backref")) back_hrefs.push_back(attr_or(*a, "href").substr(1));
  }
  // Every citation has an id and exactly one way back to it.
  EXPECT_THAT(back_hrefs, ::testing::UnorderedElementsAreArray(ref_ids));
  // The generated heading is not one of the text's own headings.
  EXPECT_EQ(attr_or(section.children[0], "id"), "d-footnote-label");
  EXPECT_TRUE(all(doc, "details").empty());
}

// A "|number" ending in the alt text becomes the width and is removed from the alt. "|0" is
// removed but gives no width. "|123456" stays in the alt and gives no width. Emphasis in the alt
// is flattened to its text. A "javascript:" source is moved to data-target instead of src. The
// doubled backslashes in the C++ literal are Markdown escapes that leave single backslashes.
TEST(Pictures, WidthComesFromTheAltTextAndSourcesPassThePolicy) {
  struct Case {
    const char* markdown;
    const char* alt;
    const char* width;
    const char* src;
    const char* target;
  };
  const Case cases[] = {
      {"![Stage plan|480](images/plan.png)", "Stage plan", "480", "images/plan.png", "<none>"},
      {"![Stage plan|0](images/plan.png)", "Stage plan", "<none>", "images/plan.png", "<none>"},
      {"![Stage plan|123456](images/plan.png)", "Stage plan|123456", "<none>", "images/plan.png",
       "<none>"},
      {"![*Big* map|300](<images/my map.png>)", "Big map", "300", "images/my map.png", "<none>"},
      {"![](data:image/png;base64,iVBO)", "", "<none>", "data:image/png;base64,iVBO", "<none>"},
      {"![x](javascript:alert(1))", "x", "<none>", "<none>", "javascript:alert(1)"},
      {"![x](C:\\\\pics\\\\a.png)", "x", "<none>", "C:\\pics\\a.png", "<none>"},
  };
  for (const Case& c : cases) {
    const Node doc = render(c.markdown);
    const auto imgs = all(doc, "img");
    ASSERT_EQ(imgs.size(), 1u) << c.markdown;
    EXPECT_EQ(attr_or(*imgs[0], "alt"), c.alt) << c.markdown;
    EXPECT_EQ(attr_or(*imgs[0], "src"), c.src) << c.markdown;
    EXPECT_EQ(attr_or(*imgs[0], "data-target"), c.target) << c.markdown;
    EXPECT_EQ(attr_or(*imgs[0], "width"), c.width) << c.markdown;
  }
}

TEST(Links, AddressesPassThePolicyAndTheTextStays) {
  struct Case {
    const char* markdown;
    const char* href;
  };
  const Case cases[] = {
      {"[plan](file:///C:/plan.pdf)", "<none>"},
      {"[plan](C:\\\\Users\\\\me\\\\plan.pdf)", "C:\\Users\\me\\plan.pdf"},
      {"[page](data:text/html,<b>hi</b>)", "<none>"},
      {"[sheet](data:application/pdf;base64,JVBE)", "data:application/pdf;base64,JVBE"},
      {"[Doc](vdl:doc/0f8c)", "vdl:doc/0f8c"},
      {"[x](&#106;avascript:alert(1))", "<none>"},
      {"<https://example.org/a>", "https://example.org/a"},
      {"www.example.org", "http://www.example.org"},
      {"mail me@example.org", "mailto:me@example.org"},
  };
  for (const Case& c : cases) {
    const Node doc = render(c.markdown);
    const auto links = all(doc, "a");
    ASSERT_EQ(links.size(), 1u) << c.markdown;
    EXPECT_EQ(attr_or(*links[0], "href"), c.href) << c.markdown;
    EXPECT_FALSE(links[0]->text_content().empty()) << c.markdown;
  }
}

// The page wraps the content in "prose" plus extra_class. Web links open in a new tab. A data:
// link gets download, named after its text when that text is plain and a bare flag when it holds
// emphasis. A blocked address leaves a bare a element. Attribute values are escaped. With
// source_offsets off, no offset attributes are written.
TEST(Html, StaticPageLinksAndEscaping) {
  const std::string html = render_html(
      "[web](https://a.b/?x=1&y=\"2\") [file](data:application/pdf;base64,JV) "
      "[*rich*](data:text/plain,hi) [gone](javascript:x) A[^1]\n\n"
      "![a \"quoted\" <alt>](p.png \"t&t\")\n\n[^1]: n\n",
      Options{.extra_class = "explanation"});
  EXPECT_THAT(html, testing::StartsWith("<div class=\"prose explanation\">"));
  EXPECT_THAT(html, HasSubstr("<a href=\"https://a.b/?x=1&amp;y=&quot;2&quot;\" target=\"_blank\" "
                              "rel=\"noopener noreferrer\">web</a>"));
  EXPECT_THAT(html,
              HasSubstr("<a href=\"data:application/pdf;base64,JV\" download=\"file\">file</a>"));
  EXPECT_THAT(html, HasSubstr("<a href=\"data:text/plain,hi\" download><em>rich</em></a>"));
  EXPECT_THAT(html, HasSubstr("<a>gone</a>"));
  EXPECT_THAT(html, HasSubstr("<a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref>1</a>"));
  EXPECT_THAT(html, HasSubstr("alt=\"a &quot;quoted&quot; &lt;alt&gt;\""));
  EXPECT_THAT(html, HasSubstr("title=\"t&amp;t\""));
  EXPECT_THAT(html, Not(HasSubstr("data-src-start")));
}

// A soft break stays a newline inside one text node, while two trailing spaces and a trailing
// backslash each make a br. The escaped "\<" leaves the text " <i>". Only the first word of the
// fence info becomes the language class.
TEST(Text, BreaksAndCodeKeepTheirMeaning) {
  const Node doc = render("one\ntwo  \nthree\\\nfour `a  <b>` \\<i>\n\n```js extra\nx < 1\n```\n");
  EXPECT_EQ(tags(doc.children[0].children), "#text,br,#text,br,#text,code,#text");
  EXPECT_EQ(doc.children[0].children[0].text, "one\ntwo");
  EXPECT_EQ(doc.children[0].children.back().text, " <i>");
  const Node& pre = doc.children[1];
  ASSERT_EQ(pre.tag, "pre");
  EXPECT_EQ(attr_or(pre.children.at(0), "class"), "language-js");
  EXPECT_EQ(pre.text_content(), "x < 1\n");
}

// The delimiter row sets the alignment of its column in both the header cell and the body cell.
TEST(Tables, AlignmentsAndHeaderRows) {
  const Node doc = render("| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n");
  const auto th = all(doc, "th");
  const auto td = all(doc, "td");
  ASSERT_EQ(th.size(), 3u);
  ASSERT_EQ(td.size(), 3u);
  const char* expected[] = {"left", "center", "right"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(attr_or(*th[i], "align"), expected[i]);
    EXPECT_EQ(attr_or(*td[i], "align"), expected[i]);
  }
  EXPECT_EQ(tags(doc.children[0].children), "thead,tbody");
}

// The JSON text must read back as the same tree.
void expect_same(const Node& n, const json::Value& e, const std::string& where) {
  if (n.is_text()) {
    ASSERT_TRUE(e.is_string()) << where;
    EXPECT_EQ(e.as_string(), n.text) << where;
    return;
  }
  ASSERT_TRUE(e.is_array()) << where;
  const auto a = e.items();
  auto it = a.begin();
  ASSERT_EQ(it->as_string(), n.tag) << where;
  ++it;
  std::size_t child = 0;
  // The attribute object is recognised only as the second item; when there is none, the node must
  // have no attributes.
  if (it != a.end() && it->is_object()) {
    const json::Value& attrs = *it;
    for (const Attr& at : n.attrs) {
      const json::Value* v = attrs.find(at.name);
      ASSERT_NE(v, nullptr) << where << " " << at.name;
      if (at.kind == Attr::Kind::kString) EXPECT_EQ(v->as_string(), at.value);
      if (at.kind == Attr::Kind::kNumber) EXPECT_EQ(std::to_string(v->as_int()), at.value);
      if (at.kind == Attr::Kind::kFlag) EXPECT_TRUE(v->as_bool());
    }
    if (n.src_start >= 0) {
      const json::Value& off = attrs["@"];
      EXPECT_EQ(off[0].as_int(), n.src_start);
      EXPECT_EQ(off[1].as_int(), n.src_end);
    }
    ++it;
  } else {
    EXPECT_TRUE(n.attrs.empty()) << where;
  }
  // Children must match one for one: no extra JSON items and none missing.
  for (; it != a.end(); ++it, ++child) {
    ASSERT_LT(child, n.children.size()) << where;
    expect_same(n.children[child], *it, where + "/" + std::to_string(child));
  }
  EXPECT_EQ(child, n.children.size()) << where;
}

TEST(TreeJson, ReadsBackAsTheSameTree) {
  using namespace std::string_literals;
  // The "s" literal keeps the embedded NUL, which a plain char literal would cut off; the assert
  // checks it is there. Quotes, backslashes, tab, bell and a character outside the BMP all test
  // JSON escaping.
  const std::string markdown =
      "# Title \"quoted\" \\\\ back\n\nTab\there, bell \x07, nul \0 done, é 𝄞.\n\n"
      "- [x] *a* **b** ~~c~~ `d`\n\n| h |\n|---|\n| <c> |\n\n![w|20](x.png) [l](https://x.y)[^n]\n\n[^n]: n\n"s;
  ASSERT_NE(markdown.find('\0'), std::string::npos);
  Options options = folding("p-");
  options.source_offsets = true;
  const Node doc = render(markdown, options);
  const std::string json = to_json(doc);
  json::Value root;
  ASSERT_NO_THROW(root = json::parse(json)) << json;
  ASSERT_TRUE(root.is_array());
  const auto top = root.items();
  ASSERT_EQ(top.size(), doc.children.size());
  std::size_t i = 0;
  // The root array holds the document's children, not the document node itself; an empty input
  // therefore gives "[]".
  for (const json::Value& e : top) expect_same(doc.children[i], e, std::to_string(i)), ++i;
  EXPECT_EQ(to_json(render("")), "[]");
}

// Deep nesting, bad UTF-8 and unclosed constructs must still render, keep the named words, and
// give parseable JSON and non-empty HTML.
TEST(Garbage, AnyInputRendersWithoutLosingTheText) {
  struct Case {
    std::string name;
    std::string markdown;
    std::string must_contain;
  };
  const Case cases[] = {
      {"deep quotes", std::string(20000, '>') + " deep", "deep"},
      {"deep lists",
       [] {
         std::string s;
         // Line i is indented 2·i spaces, so the list nests up to 3000 levels, with the last line
         // indented 5998 spaces.
         for (int i = 0; i < 3000; ++i)
           s += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- x\n";
         return s + "\n";
       }(),
       "x"},
      {"deep emphasis", std::string(30000, '*') + "core" + std::string(30000, '*'), "core"},
      {"deep brackets", std::string(20000, '[') + "in" + std::string(20000, ']'), "in"},
      {"invalid utf-8", "\xFF\xFE bad \xC3 bytes", "bad"},
      {"only control characters", std::string("\x01\x02\x03\x1b[0m", 7), "[0m"},
      {"unterminated everything", "```\n<div>\n[a](b \"c\n*x", "<div>"},
  };
  for (const Case& c : cases) {
    Options options = folding();
    options.source_offsets = true;
    const Node doc = render(c.markdown, options);
    EXPECT_THAT(doc.text_content(), HasSubstr(c.must_contain)) << c.name;
    const std::string json = to_json(doc);
    EXPECT_NO_THROW(json::parse(json)) << c.name;
    EXPECT_FALSE(to_html(doc).empty()) << c.name;
  }
}

// render_tree_json and render_html write block by block as they convert; the text must
// be that of the whole tree, folds and footnotes included.
TEST(Streaming, WritesTheSameTextAsTheWholeTree) {
  // Each case runs in four variants: bit 0 sets folds, bit 1 sets offsets. Variant 3 adds the "d-"
  // prefix and variant 1 an extra class that must be escaped. For example, variant 3 is folds,
  // offsets and prefix together.
  struct Case {
    const char* name;
    std::string markdown;
  };
  const Case cases[] = {
      {"empty", ""},
      {"no headings", "one\n\n- two\n- three\n"},
      {"blocks before the first fold", "intro\n\n## A\n\ntext\n\n### a.1\n\n## B\n"},
      {"deeper heading first", "### c\n\n# A\n\n> quote\n\n# B\n\n---\n"},
      {"footnotes fall into the last fold",
       "# A\n\nsee[^x] and[^y][^x]\n\n# B\n\n[^y]: why\n\n[^x]: ex\n\n    code\n"},
      {"footnotes without folds", "a[^1]\n\n[^1]: one\n"},
      {"everything",
       "Setext\n===\n\n<div>\nraw\n</div>\n\n- [ ] t\n\n- [x] loose\n\n  more\n\n"
       "| a | b |\n|:-|-:|\n| `c` | [d](data:text/plain,x) |\n\n![p|40](x.png \"t\") "
       "<https://e.f> www.g.h ~~s~~ **b** *i*\\\nnext\n\n```js x\nlet a = \"<\";\n```\n\n"
       "1. n\n2. m\n\n7. seven\n"},
      {"only a footnote definition", "[^a]: never cited\n"},
      {"too deep", std::string(300, '>') + " deep\n\n# after\n"},
  };
  for (const Case& c : cases) {
    for (int variant = 0; variant < 4; ++variant) {
      Options o;
      o.foldable = variant & 1;
      o.source_offsets = variant & 2;
      o.heading_id_prefix = variant == 3 ? "d-" : "";
      o.extra_class = variant == 1 ? "wide <x>" : "";
      const std::string where = std::string(c.name) + " / " + std::to_string(variant);
      EXPECT_EQ(render_tree_json(c.markdown, o), to_json(render(c.markdown, o))) << where;
      // to_html takes the extra class as its second argument, matching what render_html writes.
      EXPECT_EQ(render_html(c.markdown, o), to_html(render(c.markdown, o), o.extra_class)) << where;
    }
  }
}

// A hook that changes elements deep in the tree, as the window does for pictures.
TEST(Streaming, HookSeesEveryBlockBeforeItIsWritten) {
  // mark walks the whole subtree it is given, so applying it per block or once to the whole tree
  // should give the same result.
  const std::function<void(Node&)> mark = [&](Node& n) {
    if (n.tag == "img") n.attrs.push_back({"data-seen", "1", Attr::Kind::kString});
    if (n.tag == "h1") n.attrs.push_back({"data-heading", {}, Attr::Kind::kFlag});
    for (Node& c : n.children) mark(c);
  };
  // Images sit at top level, inside a quote within a fold, and inside a footnote, so the hook must
  // also reach the generated footnote section.
  const std::string markdown =
      "![a](a.png)\n\n# One\n\n> ![b](b.png)[^1]\n\n# Two\n\n[^1]: ![c](c.png)\n";
  Node tree = render(markdown, folding());
  mark(tree);
  const std::string json = render_tree_json(markdown, folding(), mark);
  EXPECT_EQ(json, to_json(tree));
  EXPECT_EQ(render_html(markdown, folding(), mark), to_html(tree));
  // Attributes added by the hook follow the ones render set, so "id" comes before "data-heading".
  EXPECT_THAT(json, HasSubstr("[\"h1\",{\"id\":\"section-1\",\"data-heading\":true}"));
}

}  // namespace
}  // namespace vandrel::markdown
