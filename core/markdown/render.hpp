#pragma once
// The one Markdown renderer: CommonMark with the GitHub extensions (tables, task list
// items, strikethrough, autolink literals, footnotes), parsed by cmark-gfm and turned
// by our own walk into one element tree, which is written out in two forms:
//
//  * an element tree as compact JSON text, for the interface's prose view, which turns
//    it into page elements and gives pictures, links and folds their behaviour;
//  * HTML text, for exported pages.
//
// What the renderer decides, for both forms:
//  * HTML written in the Markdown is not interpreted: inline HTML becomes text, and an
//    HTML block becomes a paragraph of its literal text (its line breaks kept as <br>).
//  * Link addresses and picture sources pass the address policy (address.hpp); a link
//    whose address is cleared has no href, a picture whose source is cleared no src.
//  * Pictures: the alt text's width suffix is split off (parse_alt); the picture gets the
//    text as "alt" and a non-zero width as "width" (pixels).
//  * Task list items start with a checkbox that cannot be changed.
//  * Footnotes are gathered at the end under the heading "Footnotes", each with a link
//    back to every place that cites it.
//  * With `foldable`, every top-level heading gets the id "{prefix}section-{n}" (n from
//    1 in document order), and each heading of the smallest top-level level L starts a
//    fold: <details open data-fold="L"><summary>heading</summary>…blocks up to the next
//    level-L heading…</details>. Blocks before the first such heading stay outside.
//  * With `source_offsets`, every element that has a place in the text carries its start
//    and end (just after its last character) as UTF-16 code unit offsets into the text
//    as given.
//
// The JSON element tree
// ---------------------
// The result is a JSON array of nodes (the content of the prose container). A node is
//  * a string: text, or
//  * an array [tag, attributes?, children...]: `tag` is the HTML element name; the
//    attributes object is present only when the element has attributes; children are
//    nodes.
// Attribute values are strings, numbers, or `true` for a present boolean attribute
// (`open`, `checked`, `disabled`, `data-footnotes`, …). Names are the HTML ones, with
// one exception: the source offsets are the key "@" holding [start, end], which the
// prose view writes as data-src-start and data-src-end.
// Elements: p, h1–h6, blockquote, ul, ol (start), li, pre > code (class
// "language-…"), hr, table > thead/tbody > tr > th/td (align), br, em, strong, del,
// code, a (href, title), img (src, alt, width, title, data-target), sup, section, details
// (open, data-fold), summary, input (type "checkbox", disabled, checked).
//  * a: `href` is the address after the policy (absent when cleared). Footnote links
//    carry `data-footnote-ref` or `data-footnote-backref` and point at "#" + an id in
//    the same text; their targets carry `id`.
//  * img: `src` is the written target after the policy (absent when cleared);
//    `data-target` is the written target, present only when it differs from `src` (the
//    prose view resolves and reports pictures by their written target).
//  * li of a task list: class "task-list-item"; its checkbox comes first (inside the
//    first paragraph when the item's paragraphs are wrapped).
//  * A soft line break is a "\n" in the text; a hard one is a br element.
//  * Footnotes: a citation is sup > a#{prefix}fnref-N (a second citation of the same
//    note: …fnref-N-2, and so on) pointing at #{prefix}fn-N. The notes come last, as
//    section.footnotes[data-footnotes] > h2#{prefix}footnote-label "Footnotes" +
//    ol > li#{prefix}fn-N, numbered in the order they are first cited (notes never cited
//    are left out); each note ends with one back link "↩" per citation. Being the last
//    top-level block, the section falls inside the last fold when there are folds.
//
// The HTML text is the same tree in a <div class="prose …">, with the source offsets as
// data-src-start/data-src-end, and links given their static-page behaviour: a data:
// address downloads (named after the link's text when that is plain text), a link to a
// place in the same page ("#…") stays, and any other address opens in a new browsing
// context with no referrer and no opener.
//
// Any input renders: invalid UTF-8 and NUL characters show as U+FFFD, and structure
// nested deeper than kMaxDepth is shown as its plain text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::markdown {

struct Options {
  bool foldable = false;          // heading ids and folds
  std::string heading_id_prefix;  // also prefixes the footnote ids
  bool source_offsets = false;    // "@" / data-src-start, data-src-end
  std::string extra_class;        // HTML only: added to the container's class "prose"
};

inline constexpr int kMaxDepth = 200;

struct Attr {
  enum class Kind : std::uint8_t { kString, kNumber, kFlag };
  std::string_view name;  // always a string literal
  std::string value;      // digits for kNumber, empty for kFlag
  Kind kind = Kind::kString;
};

// One node of the intermediate tree. A text node has an empty tag.
struct Node {
  std::string_view tag;  // string literal, or empty for text
  std::string text;      // text nodes only
  std::vector<Attr> attrs;
  std::vector<Node> children;
  std::int64_t src_start = -1;  // UTF-16 offsets, -1 when unknown or not asked for
  std::int64_t src_end = -1;

  bool is_text() const { return tag.empty(); }
  const Attr* attr(std::string_view name) const;
  // Concatenated text of this node and its descendants.
  std::string text_content() const;
};

// Parses and converts; the result is a fragment node (empty tag) whose children are the
// top-level elements.
Node render(std::string_view markdown, const Options& options = {});

std::string to_json(const Node& fragment);
std::string to_html(const Node& fragment, std::string_view extra_class = {});

// Called with each top-level block before it is written (a fold's heading and the blocks
// of a fold count as top-level, and so does the footnote section), for callers that
// adjust elements within the tree.
using BlockHook = std::function<void(Node&)>;

// The same text as to_json(render(…)) and to_html(render(…), options.extra_class), after
// `hook` has seen every top-level block, but written block by block as the document is
// converted: the whole tree is never held at once.
std::string render_tree_json(std::string_view markdown, const Options& options = {},
                             const BlockHook& hook = {});
std::string render_html(std::string_view markdown, const Options& options = {},
                        const BlockHook& hook = {});

}  // namespace vandrel::markdown
