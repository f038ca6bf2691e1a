// The examples of the GitHub Flavored Markdown spec for the extensions (tables, task
// list items, strikethrough, autolink literals), each with the spec's expected HTML.
// Our markup differs by design in a few ways that the comparison evens out: no line
// breaks between tags, links carry their static-page attributes, task boxes are our
// own element, and addresses outside the policy lose their href (noted per example).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/markdown/render.hpp"

namespace vandrel::markdown {
namespace {

// One spec example: its number in the spec, the Markdown input and the spec's expected HTML.
struct Example {
  int number;
  const char* markdown;
  const char* html;
};

// Replaces every occurrence of from with to, in a single left-to-right pass.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The next search starts just past the inserted text. Characters of to are therefore never
  // searched again, even if they spell from.
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
    s.replace(p, from.size(), to);
  }
  return s;
}

// Brings both our HTML and the spec's HTML to one shape, so only real differences in structure or
// text fail a comparison.
std::string normalise(std::string html) {
  // Line breaks touching a tag are dropped on both sides, because our renderer puts none between
  // tags while the spec puts one after most of them.
  html = std::regex_replace(html, std::regex(">\\n"), ">");
  html = std::regex_replace(html, std::regex("\\n<"), "<");
  // The static-page attributes our links carry are removed, so a link compares on its href and
  // text alone.
  html = std::regex_replace(html, std::regex(" target=\"_blank\" rel=\"noopener noreferrer\""), "");
  // The list-item class our renderer adds to task items is removed, leaving a bare li as in the
  // spec.
  html = std::regex_replace(html, std::regex(" class=\"task-list-item\""), "");
  // Any spelling of a disabled checkbox, and the space after it.
  html = std::regex_replace(html, std::regex("<input[^>]*checked[^>]*> ?"), "[x]");
  // This runs after the checked pattern, which has already turned checked boxes into "[x]". Every
  // remaining input is therefore an unchecked box, and both spellings of the box reduce to the
  // same marker.
  html = std::regex_replace(html, std::regex("<input[^>]*> ?"), "[ ]");
  // Quotes may be written escaped or bare inside text, so both sides are unescaped to one form.
  html = replace_all(html, "&quot;", "\"");
  return html;
}

// Renders the Markdown to HTML and strips the outer prose wrapper, which the spec's HTML does not
// have.
std::string ours(std::string_view markdown) {
  std::string html = render_html(markdown);
  const std::string open = "<div class=\"prose\">";
  EXPECT_TRUE(html.starts_with(open));
  EXPECT_TRUE(html.ends_with("</div>"));
  // The 6 is the length of "</div>". With "<div class=\"prose\"><p>x</p></div>", the call keeps
  // only "<p>x</p>".
  return html.substr(open.size(), html.size() - open.size() - 6);
}

// Names each parameterised test by its spec example number.
void PrintTo(const Example& c, std::ostream* os) { *os << "example " << c.number; }

class GfmExtensions : public testing::TestWithParam<Example> {};

TEST_P(GfmExtensions, RenderLikeTheSpecExample) {
  const Example& e = GetParam();
  // Both sides go through normalise. The failure message shows the example number and the input
  // Markdown.
  EXPECT_EQ(normalise(ours(e.markdown)), normalise(e.html)) << "example " << e.number << "\n"
                                                            << e.markdown;
}

// Table examples. In 202, a short row is padded with an empty cell. In 203, a delimiter row with
// fewer cells than the header means no table. In 204, excess cells in a row are dropped. In 205, a
// table with only a header has no tbody.
INSTANTIATE_TEST_SUITE_P(
    Tables, GfmExtensions,
    testing::Values(
        Example{
            198, "| foo | bar |\n| --- | --- |\n| baz | bim |\n",
            "<table>\n<thead>\n<tr>\n<th>foo</th>\n<th>bar</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
            "<td>baz</td>\n<td>bim</td>\n</tr>\n</tbody>\n</table>\n"},
        Example{199, "| abc | defghi |\n:-: | -----------:\nbar | baz\n",
                "<table>\n<thead>\n<tr>\n<th align=\"center\">abc</th>\n<th "
                "align=\"right\">defghi</th>\n"
                "</tr>\n</thead>\n<tbody>\n<tr>\n<td align=\"center\">bar</td>\n<td "
                "align=\"right\">baz</td>\n"
                "</tr>\n</tbody>\n</table>\n"},
        Example{
            200, "| f\\|oo  |\n| ------ |\n| b `\\|` az |\n| b **\\|** im |\n",
            "<table>\n<thead>\n<tr>\n<th>f|oo</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
            "<td>b <code>|</code> az</td>\n</tr>\n<tr>\n<td>b <strong>|</strong> im</td>\n</tr>\n"
            "</tbody>\n</table>\n"},
        Example{
            201, "| abc | def |\n| --- | --- |\n| bar | baz |\n> bar\n",
            "<table>\n<thead>\n<tr>\n<th>abc</th>\n<th>def</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
            "<td>bar</td>\n<td>baz</td>\n</tr>\n</tbody>\n</table>\n<blockquote>\n<p>bar</p>\n"
            "</blockquote>\n"},
        Example{
            202, "| abc | def |\n| --- | --- |\n| bar | baz |\nbar\n\nbar\n",
            "<table>\n<thead>\n<tr>\n<th>abc</th>\n<th>def</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
            "<td>bar</td>\n<td>baz</td>\n</tr>\n<tr>\n<td>bar</td>\n<td></td>\n</tr>\n</tbody>\n"
            "</table>\n<p>bar</p>\n"},
        Example{203, "| abc | def |\n| --- |\n| bar |\n",
                "<p>| abc | def |\n| --- |\n| bar |</p>\n"},
        Example{
            204, "| abc | def |\n| --- | --- |\n| bar |\n| bar | baz | boo |\n",
            "<table>\n<thead>\n<tr>\n<th>abc</th>\n<th>def</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
            "<td>bar</td>\n<td></td>\n</tr>\n<tr>\n<td>bar</td>\n<td>baz</td>\n</tr>\n</tbody>\n"
            "</table>\n"},
        Example{
            205, "| abc | def |\n| --- | --- |\n",
            "<table>\n<thead>\n<tr>\n<th>abc</th>\n<th>def</th>\n</tr>\n</thead>\n</table>\n"}));

// Task list examples. Our own checkbox element and the spec's input both reduce to "[ ]" or "[x]"
// in normalise. Example 280 checks that boxes in nested lists are found too.
INSTANTIATE_TEST_SUITE_P(
    TaskListItems, GfmExtensions,
    testing::Values(
        Example{279, "- [ ] foo\n- [x] bar\n",
                "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> foo</li>\n"
                "<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> bar</li>\n</ul>\n"},
        Example{280, "- [x] foo\n  - [ ] bar\n  - [x] baz\n- [ ] bim\n",
                "<ul>\n<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> foo\n<ul>\n"
                "<li><input disabled=\"\" type=\"checkbox\"> bar</li>\n"
                "<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> baz</li>\n</ul>\n</li>\n"
                "<li><input disabled=\"\" type=\"checkbox\"> bim</li>\n</ul>\n"}));

// Strikethrough examples. Example 492 shows a strike cannot span two paragraphs. Example 493 shows
// that runs of three tildes do not strike.
INSTANTIATE_TEST_SUITE_P(
    Strikethrough, GfmExtensions,
    testing::Values(Example{491, "~~Hi~~ Hello, ~there~ world!\n",
                            "<p><del>Hi</del> Hello, <del>there</del> world!</p>\n"},
                    Example{492, "This ~~has a\n\nnew paragraph~~.\n",
                            "<p>This ~~has a</p>\n<p>new paragraph~~.</p>\n"},
                    Example{493, "This will ~~~not~~~ strike.\n",
                            "<p>This will ~~~not~~~ strike.</p>\n"}));

INSTANTIATE_TEST_SUITE_P(
    AutolinkLiterals, GfmExtensions,
    testing::Values(
        Example{621, "www.commonmark.org\n",
                "<p><a href=\"http://www.commonmark.org\">www.commonmark.org</a></p>\n"},
        Example{622, "Visit www.commonmark.org/help for more information.\n",
                "<p>Visit <a href=\"http://www.commonmark.org/help\">www.commonmark.org/help</a> "
                "for more "
                "information.</p>\n"},
        Example{
            623, "Visit www.commonmark.org.\n\nVisit www.commonmark.org/a.b.\n",
            "<p>Visit <a href=\"http://www.commonmark.org\">www.commonmark.org</a>.</p>\n"
            "<p>Visit <a href=\"http://www.commonmark.org/a.b\">www.commonmark.org/a.b</a>.</p>\n"},
        Example{624,
                "www.google.com/search?q=Markup+(business)\n\nwww.google.com/"
                "search?q=Markup+(business)))\n\n"
                "(www.google.com/search?q=Markup+(business))\n\n(www.google.com/"
                "search?q=Markup+(business)\n",
                "<p><a "
                "href=\"http://www.google.com/search?q=Markup+(business)\">www.google.com/"
                "search?q=Markup+"
                "(business)</a></p>\n"
                "<p><a "
                "href=\"http://www.google.com/search?q=Markup+(business)\">www.google.com/"
                "search?q=Markup+"
                "(business)</a>))</p>\n"
                "<p>(<a "
                "href=\"http://www.google.com/search?q=Markup+(business)\">www.google.com/"
                "search?q=Markup+"
                "(business)</a>)</p>\n"
                "<p>(<a "
                "href=\"http://www.google.com/search?q=Markup+(business)\">www.google.com/"
                "search?q=Markup+"
                "(business)</a></p>\n"},
        Example{625, "www.google.com/search?q=(business))+ok\n",
                "<p><a "
                "href=\"http://www.google.com/search?q=(business))+ok\">www.google.com/"
                "search?q=(business))"
                "+ok</a></p>\n"},
        Example{
            626,
            "www.google.com/search?q=commonmark&hl=en\n\nwww.google.com/search?q=commonmark&hl;\n",
            "<p><a "
            "href=\"http://www.google.com/search?q=commonmark&amp;hl=en\">www.google.com/search?q="
            "commonmark&amp;hl=en</a></p>\n"
            "<p><a "
            "href=\"http://www.google.com/search?q=commonmark\">www.google.com/"
            "search?q=commonmark</a>"
            "&amp;hl;</p>\n"},
        Example{
            627, "www.commonmark.org/he<lp\n",
            "<p><a href=\"http://www.commonmark.org/he\">www.commonmark.org/he</a>&lt;lp</p>\n"},
        // ftp is outside the address policy: the link keeps its text and loses its href.
        Example{
            628,
            "http://commonmark.org\n\n(Visit "
            "https://encrypted.google.com/search?q=Markup+(business))\n\n"
            "Anonymous FTP is available at ftp://foo.bar.baz.\n",
            "<p><a href=\"http://commonmark.org\">http://commonmark.org</a></p>\n"
            "<p>(Visit <a "
            "href=\"https://encrypted.google.com/search?q=Markup+(business)\">https://encrypted."
            "google.com/search?q=Markup+(business)</a>)</p>\n"
            "<p>Anonymous FTP is available at <a>ftp://foo.bar.baz</a>.</p>\n"},
        Example{629, "foo@bar.baz\n", "<p><a href=\"mailto:foo@bar.baz\">foo@bar.baz</a></p>\n"},
        Example{
            630, "hello@mail+xyz.example isn't valid, but hello+xyz@mail.example is.\n",
            "<p>hello@mail+xyz.example isn't valid, but <a href=\"mailto:hello+xyz@mail.example\">"
            "hello+xyz@mail.example</a> is.</p>\n"},
        Example{631, "a.b-c_d@a.b\n\na.b-c_d@a.b.\n\na.b-c_d@a.b-\n\na.b-c_d@a.b_\n",
                "<p><a href=\"mailto:a.b-c_d@a.b\">a.b-c_d@a.b</a></p>\n"
                "<p><a href=\"mailto:a.b-c_d@a.b\">a.b-c_d@a.b</a>.</p>\n<p>a.b-c_d@a.b-</p>\n"
                "<p>a.b-c_d@a.b_</p>\n"}));

}  // namespace
}  // namespace vandrel::markdown
