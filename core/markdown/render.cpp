/*
 * Parses Markdown with cmark-gfm into a ParseArena and turns its tree into this library's Node
 * tree of tags, attributes and text. Each node can also carry a UTF-16 source range. parse()
 * sanitizes the text and feeds it to a parser whose memory comes from the arena. Converter then
 * walks the blocks recursively; each leaf block's inline children are read through an InlineCursor
 * that follows the source to place them. Footnote definitions are held back and emitted as one
 * closing section. With folds, every heading at the smallest level used opens a details element
 * holding the blocks after it. render() returns the tree, while the streaming entry points write
 * HTML or JSON through a FragmentWriter, falling back to a whole-tree convert() when streaming
 * declines.
 */
#include "core/markdown/render.hpp"

#include "core/library/pictures.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
// The internal node layout is installed with the library; it is the only way to read a
// footnote's reference index and count, and whether a heading is a setext heading.
#include <cmark-gfm/node.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "core/markdown/address.hpp"
#include "core/markdown/bounds.hpp"
#include "core/markdown/inline_cursor.hpp"
#include "core/markdown/parse_arena.hpp"
#include "core/markdown/serialize.hpp"
#include "core/markdown/source_map.hpp"

// Node types of the extensions: exported by libcmark-gfm-extensions, whose header that
// declares them is not installed.
extern "C" {
// These are variables, not constants, so the switches below cannot use them as case labels; tables
// and strikethrough are tested after each switch instead.
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace vandrel::markdown {

// Linear search that answers the first attribute with that name, or null when there is none; a
// duplicate name later in the list is never returned.
const Attr* Node::attr(std::string_view name) const {
  for (const Attr& a : attrs) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

namespace {

// Depth-first concatenation of the text leaves in document order; elements without text children,
// such as br or input, add nothing.
void collect_text(const Node& node, std::string& out) {
  if (node.is_text()) {
    out += node.text;
    return;
  }
  for (const Node& child : node.children) collect_text(child, out);
}

}  // namespace

std::string Node::text_content() const {
  std::string out;
  collect_text(*this, out);
  return out;
}

namespace {

constexpr std::array<std::string_view, 6> kHeadingTags = {"h1", "h2", "h3", "h4", "h5", "h6"};

// Maps "h1" to "h6" to 1 to 6 and anything else to 0, which is how converted nodes are recognised
// as headings when ids and folds are added.
int heading_level(std::string_view tag) {
  for (std::size_t i = 0; i < kHeadingTags.size(); ++i) {
    if (kHeadingTags[i] == tag) return static_cast<int>(i) + 1;
  }
  return 0;
}

Node element(std::string_view tag) {
  Node n;
  n.tag = tag;
  return n;
}

// Attributes come in three kinds: a string, a number stored as its decimal text, and a flag whose
// value is empty.
void add_attr(Node& n, std::string_view name, std::string value) {
  n.attrs.push_back({name, std::move(value), Attr::Kind::kString});
}
void add_number(Node& n, std::string_view name, long long value) {
  n.attrs.push_back({name, std::to_string(value), Attr::Kind::kNumber});
}
void add_flag(Node& n, std::string_view name) { n.attrs.push_back({name, {}, Attr::Kind::kFlag}); }

// Merges into a preceding text node, so adjacent texts become one node: "a", "\n", "b" in a row
// give one node "a\nb". Empty text adds nothing.
void append_text(std::vector<Node>& out, std::string_view text) {
  if (text.empty()) return;
  if (!out.empty() && out.back().is_text()) {
    out.back().text.append(text);
    return;
  }
  Node t;
  t.text.assign(text);
  out.push_back(std::move(t));
}

// The walk reads the node fields directly: these are called for every node, and the
// library's accessors are calls into it.
cmark_node_type node_type(const cmark_node* n) { return static_cast<cmark_node_type>(n->type); }
cmark_node* first_child(const cmark_node* n) { return n->first_child; }
cmark_node* next_sibling(const cmark_node* n) { return n->next; }

// Texts are read straight from the node: the library's getters first copy each one
// into a string of its own.
std::string_view chunk_text(const cmark_chunk& c) {
  // A chunk with no data or a non-positive length reads as empty; the view points into parser
  // memory and lives only as long as the arena.
  if (!c.data || c.len <= 0) return {};
  return std::string_view(reinterpret_cast<const char*>(c.data), static_cast<std::size_t>(c.len));
}

// Code blocks keep their literal in a different member of the node union than the other
// literal-bearing kinds; every other kind answers empty.
std::string_view literal_of(const cmark_node* n) {
  switch (node_type(n)) {
    case CMARK_NODE_CODE_BLOCK:
      return chunk_text(n->as.code.literal);
    case CMARK_NODE_TEXT:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_FOOTNOTE_REFERENCE:
    case CMARK_NODE_FOOTNOTE_DEFINITION:
      return chunk_text(n->as.literal);
    default:
      return {};
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte offsets into the sanitized source, end exclusive; valid stays false when offsets are not
// wanted or the parser gave no position.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool valid = false;
};

// Extensions are registered once for the process, even with several threads rendering; an
// extension that cannot be found is left off. Source positions are needed for ranges, and the
// parser's memory comes from `mem`, so the parser is never freed on its own.
cmark_parser* make_parser(cmark_mem* mem) {
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
  cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_SOURCEPOS | CMARK_OPT_FOOTNOTES, mem);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser, ext);
    }
  }
  return parser;
}

// Converts one parsed document. footnotes_ accumulates across the walk, so each instance serves a
// single stream() or convert(); options_ is held by reference and must outlive it.
class Converter {
 public:
  // Without source offsets no position is ever asked for: the map stays empty, and the
  // ranges and the inline cursor are not worked out at all.
  Converter(std::string_view source, const Options& options, std::vector<std::size_t> inserted)
      : src_(source),
        map_(options.source_offsets ? source : std::string_view()),
        options_(options) {
    map_.set_inserted(std::move(inserted));
  }

  // Converts and writes one top-level block at a time. With folds, answers false,
  // having written nothing, when the document holds a top-level block of a kind this
  // does not know (which could hide a heading and so change the folds): convert()
  // then. Without folds no look ahead is needed: every block is written as it comes.
  bool stream(cmark_node* document, FragmentWriter& writer, const BlockHook& hook) {
    // 7 stands for no heading seen: levels are clamped to 1..6, so when none exists no block ever
    // matches and no fold is opened.
    int smallest = 7;
    for (cmark_node* child = options_.foldable ? first_child(document) : nullptr; child;
         child = next_sibling(child)) {
      const cmark_node_type type = node_type(child);
      if (type == CMARK_NODE_HEADING) {
        smallest = std::min(smallest, std::clamp(cmark_node_get_heading_level(child), 1, 6));
      } else if (!plain_block(type)) {
        return false;
      }
    }
    int counter = 0;
    std::vector<Node> blocks;
    // Headings are numbered in document order exactly as build_folds numbers them, so streamed and
    // converted output get the same ids. The hook sees each block after its id is set and before
    // it is written.
    const auto write = [&](Node& b) {
      const int level = options_.foldable ? heading_level(b.tag) : 0;
      if (level != 0)
        add_attr(b, "id", options_.heading_id_prefix + "section-" + std::to_string(++counter));
      if (hook) hook(b);
      if (level == smallest) {
        writer.open_fold(level, b);
      } else {
        writer.block(b);
      }
    };
    for (cmark_node* child = first_child(document); child; child = next_sibling(child)) {
      blocks.clear();
      // One top-level node may yield no element (a footnote definition), one, or several (the
      // children of an unknown container).
      block(child, blocks, 1, false);
      for (Node& b : blocks) write(b);
    }
    // The footnote section always comes last, after every definition has been gathered, wherever
    // the definitions stood in the text.
    if (!footnotes_.empty()) {
      Node section = footnote_section();
      write(section);
    }
    return true;
  }

  Node convert(cmark_node* document) {
    Node fragment = element("#fragment");
    reserve_for(document, fragment.children);
    for (cmark_node* child = first_child(document); child; child = next_sibling(child)) {
      block(child, fragment.children, 1, false);
    }
    // Folds are built after the footnote section is added, so it falls inside the last open fold
    // like any other trailing block.
    if (!footnotes_.empty()) fragment.children.push_back(footnote_section());
    if (options_.foldable) build_folds(fragment.children);
    return fragment;
  }

 private:
  // Kinds of top-level block that become at most one element, never a heading unless
  // they are one.
  static bool plain_block(cmark_node_type type) {
    // A top-level item is allowed because block() gives it a single li.
    switch (type) {
      case CMARK_NODE_PARAGRAPH:
      case CMARK_NODE_HEADING:
      case CMARK_NODE_BLOCK_QUOTE:
      case CMARK_NODE_LIST:
      case CMARK_NODE_ITEM:
      case CMARK_NODE_CODE_BLOCK:
      case CMARK_NODE_HTML_BLOCK:
      case CMARK_NODE_THEMATIC_BREAK:
      case CMARK_NODE_FOOTNOTE_DEFINITION:
        return true;
      default:
        return type == CMARK_NODE_TABLE;
    }
  }

  // ---- positions ----

  ByteRange block_range(cmark_node* n) const {
    // Start comes from the node's line and column. The end column is 1-based and inclusive, so
    // line_start plus that column is one past the last byte. For example, a line starting at byte
    // 10 with end column 3 ends at 13, covering bytes 10 to 12. Trailing blanks are then trimmed
    // off the range.
    ByteRange r;
    if (!options_.source_offsets) return r;
    const int sl = cmark_node_get_start_line(n);
    // A start line below 1 means the parser recorded no position for this node.
    if (sl < 1) return r;
    r.start = map_.byte_offset(sl, cmark_node_get_start_column(n));
    const int el = cmark_node_get_end_line(n);
    const int ec = cmark_node_get_end_column(n);
    // The end column is inclusive; column 0 stands for the end of the line before.
    r.end = el < 1 ? r.start
                   : std::min(map_.size(),
                              map_.line_start(el) + static_cast<std::size_t>(std::max(ec, 0)));
    while (r.end > r.start && is_blank(src_[r.end - 1])) --r.end;
    if (r.end < r.start) r.end = r.start;
    r.valid = true;
    return r;
  }

  // Byte offsets become UTF-16 offsets through the source map; the end is never allowed below the
  // start.
  void set_range(Node& node, std::size_t start, std::size_t end) const {
    if (!options_.source_offsets) return;
    node.src_start = map_.utf16(start);
    node.src_end = map_.utf16(std::max(start, end));
  }
  void set_range(Node& node, const ByteRange& r) const {
    if (r.valid) set_range(node, r.start, r.end);
  }

  // ---- blocks ----

  // Most nodes become one element each: size the list once instead of growing it.
  static void reserve_for(cmark_node* n, std::vector<Node>& out) {
    std::size_t count = 0;
    for (cmark_node* c = first_child(n); c; c = next_sibling(c)) ++count;
    out.reserve(out.size() + count);
  }

  // Used past kMaxDepth, where recursion would go too deep. It walks iteratively with cmark's
  // iterator and flattens literals, with line breaks becoming newlines. A paragraph adds a newline
  // only when text precedes it.
  void plain_text(cmark_node* n, std::vector<Node>& out) const {
    // Structure too deep to walk recursively: show what it says.
    std::string text;
    cmark_iter* it = cmark_iter_new(n);
    cmark_event_type ev;
    while ((ev = cmark_iter_next(it)) != CMARK_EVENT_DONE) {
      if (ev != CMARK_EVENT_ENTER) continue;
      cmark_node* cur = cmark_iter_get_node(it);
      const cmark_node_type t = node_type(cur);
      if (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE || t == CMARK_NODE_HTML_INLINE ||
          t == CMARK_NODE_CODE_BLOCK || t == CMARK_NODE_HTML_BLOCK) {
        text += literal_of(cur);
      } else if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK) {
        text += '\n';
      } else if (t == CMARK_NODE_PARAGRAPH && !text.empty()) {
        text += '\n';
      }
    }
    cmark_iter_free(it);
    append_text(out, text);
  }

  // `depth` counts nesting to bound the recursion. `tight` comes from the enclosing list and
  // reaches its items' paragraphs.
  void block(cmark_node* n, std::vector<Node>& out, int depth, bool tight) {
    if (depth > kMaxDepth) return plain_text(n, out);
    const cmark_node_type type = node_type(n);
    switch (type) {
      case CMARK_NODE_PARAGRAPH: {
        if (tight) {
          // Paragraphs of tight list items are not wrapped.
          leaf_inlines(n, out, depth);
          return;
        }
        Node p = element("p");
        // The paragraph's range comes from leaf_inlines because the start may move past link
        // reference definitions.
        const ByteRange r = leaf_inlines(n, p.children, depth);
        set_range(p, r);
        out.push_back(std::move(p));
        return;
      }
      case CMARK_NODE_HEADING: {
        const int level = std::clamp(cmark_node_get_heading_level(n), 1, 6);
        // After the clamp the level indexes kHeadingTags within 0..5.
        Node h = element(kHeadingTags[static_cast<std::size_t>(level - 1)]);
        leaf_inlines(n, h.children, depth);
        set_range(h, block_range(n));
        out.push_back(std::move(h));
        return;
      }
      case CMARK_NODE_BLOCK_QUOTE: {
        Node q = element("blockquote");
        children_blocks(n, q.children, depth, false);
        set_range(q, block_range(n));
        out.push_back(std::move(q));
        return;
      }
      case CMARK_NODE_LIST: {
        const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
        Node list = element(ordered ? "ol" : "ul");
        // An ordered list gets a start attribute only when it does not start at 1.
        if (ordered && cmark_node_get_list_start(n) != 1)
          add_number(list, "start", cmark_node_get_list_start(n));
        const bool list_tight = cmark_node_get_list_tight(n) != 0;
        for (cmark_node* item = first_child(n); item; item = next_sibling(item)) {
          list_item(item, list.children, depth + 1, list_tight);
        }
        set_range(list, block_range(n));
        out.push_back(std::move(list));
        return;
      }
      case CMARK_NODE_ITEM:
        // A bare item keeps the tightness it was given, since there is no list here to read it
        // from.
        return list_item(n, out, depth, tight);
      case CMARK_NODE_CODE_BLOCK: {
        Node pre = element("pre");
        Node code = element("code");
        // Only the first word of the info string names the language: "cpp linenums" gives class
        // "language-cpp".
        std::string_view info = chunk_text(n->as.code.info);
        const std::size_t space = info.find_first_of(" \t");
        info = info.substr(0, space);
        if (!info.empty()) add_attr(code, "class", "language-" + std::string(info));
        append_text(code.children, literal_of(n));
        // The code and pre elements cover the same source range.
        set_range(code, block_range(n));
        pre.children.push_back(std::move(code));
        set_range(pre, block_range(n));
        out.push_back(std::move(pre));
        return;
      }
      case CMARK_NODE_HTML_BLOCK: {
        // Written HTML is shown as the text that was written, line by line.
        Node p = element("p");
        // For example, "<div>\r\n<b>\n" loses its trailing newline and becomes the texts "<div>"
        // and "<b>" with a br between, the \r dropped from each line.
        std::string_view text = literal_of(n);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        bool first = true;
        while (true) {
          const std::size_t nl = text.find('\n');
          std::string_view line = text.substr(0, nl);
          if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
          if (!first) p.children.push_back(element("br"));
          append_text(p.children, line);
          first = false;
          if (nl == std::string_view::npos) break;
          text.remove_prefix(nl + 1);
        }
        set_range(p, block_range(n));
        out.push_back(std::move(p));
        return;
      }
      case CMARK_NODE_THEMATIC_BREAK: {
        Node hr = element("hr");
        set_range(hr, block_range(n));
        out.push_back(std::move(hr));
        return;
      }
      case CMARK_NODE_FOOTNOTE_DEFINITION:
        // Adds nothing to `out`: the definition waits in footnotes_ for the closing section.
        return footnote_definition(n, depth);
      default:
        break;
    }
    // Containers of other kinds pass their children through at the same tightness.
    if (type == CMARK_NODE_TABLE) return table(n, out, depth);
    // Anything else (custom blocks): its children, so nothing written is lost.
    children_blocks(n, out, depth, tight);
  }

  void children_blocks(cmark_node* n, std::vector<Node>& out, int depth, bool tight) {
    reserve_for(n, out);
    for (cmark_node* c = first_child(n); c; c = next_sibling(c)) block(c, out, depth + 1, tight);
  }

  // A task item is recognised by its attached extension and its type string. The disabled checkbox
  // is put first among the item's children.
  void list_item(cmark_node* item, std::vector<Node>& out, int depth, bool tight) {
    if (depth > kMaxDepth) return plain_text(item, out);
    Node li = element("li");
    const bool task = item->extension != nullptr &&
                      std::strcmp(cmark_node_get_type_string(item), "tasklist") == 0;
    if (task) {
      add_attr(li, "class", "task-list-item");
      Node box = element("input");
      add_attr(box, "type", "checkbox");
      add_flag(box, "disabled");
      if (cmark_gfm_extensions_get_tasklist_item_checked(item)) add_flag(box, "checked");
      li.children.push_back(std::move(box));
    }
    children_blocks(item, li.children, depth, tight);
    // In a tight item the paragraph's inlines were unwrapped, so the second child is a p only in a
    // loose item. There the box moves into the front of that paragraph, and after the erase the
    // paragraph is front().
    if (task && li.children.size() > 1 && li.children[1].tag == "p") {
      // Loose item: keep the box on the line of the first paragraph.
      Node box = std::move(li.children.front());
      li.children.erase(li.children.begin());
      li.children.front().children.insert(li.children.front().children.begin(), std::move(box));
    }
    set_range(li, block_range(item));
    out.push_back(std::move(li));
  }

  void table(cmark_node* n, std::vector<Node>& out, int depth) {
    Node t = element("table");
    // Alignment entries exist only for the table's declared columns; a cell past them gets no
    // align attribute. Alignment letters other than l, c and r mean none.
    const uint16_t columns = cmark_gfm_extensions_get_table_columns(n);
    const uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(n);
    Node head = element("thead");
    Node body = element("tbody");
    for (cmark_node* row = first_child(n); row; row = next_sibling(row)) {
      // Children that are not rows are skipped, and an empty thead or tbody is left out of the
      // table.
      if (node_type(row) != CMARK_NODE_TABLE_ROW) continue;
      const bool is_header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
      Node tr = element("tr");
      std::size_t column = 0;
      for (cmark_node* cell = first_child(row); cell; cell = next_sibling(cell), ++column) {
        Node c = element(is_header ? "th" : "td");
        if (aligns && column < columns) {
          switch (aligns[column]) {
            case 'l':
              add_attr(c, "align", "left");
              break;
            case 'c':
              add_attr(c, "align", "center");
              break;
            case 'r':
              add_attr(c, "align", "right");
              break;
            default:
              break;
          }
        }
        // depth + 3 counts the table, row and cell levels above the cell's inlines.
        const ByteRange r = leaf_inlines(cell, c.children, depth + 3);
        set_range(c, r);
        tr.children.push_back(std::move(c));
      }
      set_range(tr, block_range(row));
      (is_header ? head : body).children.push_back(std::move(tr));
    }
    if (!head.children.empty()) t.children.push_back(std::move(head));
    if (!body.children.empty()) t.children.push_back(std::move(body));
    set_range(t, block_range(n));
    out.push_back(std::move(t));
  }

  // ---- footnotes ----

  std::string footnote_id(std::string_view kind, std::string_view number, int index = 1) const {
    std::string id = options_.heading_id_prefix;
    id += kind;
    id += '-';
    id += number;
    if (index > 1) {
      id += '-';
      id += std::to_string(index);
    }
    return id;
  }

  // Definitions are numbered by the order in which they are converted. One back link is made per
  // def_count, at least one. These match the fnref ids that references build from their ref_ix:
  // with a count of 2, the links go to fnref-N and fnref-N-2, and the second carries a superscript
  // 2.
  void footnote_definition(cmark_node* n, int depth) {
    const std::string number = std::to_string(footnotes_.size() + 1);
    Node li = element("li");
    add_attr(li, "id", footnote_id("fn", number));
    children_blocks(n, li.children, depth, false);
    const int count = std::max(1, n->footnote.def_count);
    std::vector<Node>* target = &li.children;
    // Back links join the last paragraph after a space; when the definition does not end in a
    // paragraph, a new one is added to hold them.
    if (!li.children.empty() && li.children.back().tag == "p") {
      target = &li.children.back().children;
      append_text(*target, " ");
    } else {
      li.children.push_back(element("p"));
      target = &li.children.back().children;
    }
    for (int k = 1; k <= count; ++k) {
      if (k > 1) append_text(*target, " ");
      Node back = element("a");
      add_attr(back, "href", "#" + footnote_id("fnref", number, k));
      add_flag(back, "data-footnote-backref");
      add_attr(back, "aria-label",
               "Back to reference " + number + (k > 1 ? "-" + std::to_string(k) : ""));
      append_text(back.children, "\xE2\x86\xA9");  // ↩
      if (k > 1) {
        Node sup = element("sup");
        append_text(sup.children, std::to_string(k));
        back.children.push_back(std::move(sup));
      }
      target->push_back(std::move(back));
    }
    set_range(li, block_range(n));
    footnotes_.push_back(std::move(li));
  }

  // footnotes_ is moved into the list and then cleared, leaving it empty and usable.
  Node footnote_section() {
    Node section = element("section");
    add_attr(section, "class", "footnotes");
    add_flag(section, "data-footnotes");
    Node h = element("h2");
    add_attr(h, "id", options_.heading_id_prefix + "footnote-label");
    append_text(h.children, "Footnotes");
    section.children.push_back(std::move(h));
    Node ol = element("ol");
    ol.children = std::move(footnotes_);
    footnotes_.clear();
    section.children.push_back(std::move(ol));
    return section;
  }

  // ---- inlines ----

  // Converts the inline content of a leaf block and returns the block's range.
  ByteRange leaf_inlines(cmark_node* n, std::vector<Node>& out, int depth) {
    ByteRange r = block_range(n);
    std::size_t start = r.start;
    const cmark_node_type type = node_type(n);
    const bool atx = type == CMARK_NODE_HEADING && !n->as.heading.setext;
    if (type == CMARK_NODE_TABLE_CELL && r.valid) {
      // A cell's range starts at the space after its "|"; point at its content.
      while (r.start < r.end && (src_[r.start] == ' ' || src_[r.start] == '\t')) ++r.start;
      start = r.start;
    }
    // The first text is tried at the block start first. Failing that, each later line is tried
    // after its spaces, tabs and '>' markers, and the first line where it reads becomes the start.
    // When none reads, the start stays, and the cursor will likely stop.
    if (type == CMARK_NODE_PARAGRAPH && r.valid) {
      // Link reference definitions are taken out of a paragraph without moving its
      // start: find the line where the first text really begins.
      cmark_node* first = first_child(n);
      if (first && node_type(first) == CMARK_NODE_TEXT &&
          !probe_text(start, r.end, literal_of(first))) {
        const int first_line = cmark_node_get_start_line(n);
        const int last_line = cmark_node_get_end_line(n);
        for (int line = first_line + 1; line <= last_line; ++line) {
          std::size_t p = map_.line_start(line);
          while (p < r.end && (src_[p] == ' ' || src_[p] == '\t' || src_[p] == '>')) ++p;
          if (probe_text(p, r.end, literal_of(first))) {
            r.start = start = p;
            break;
          }
        }
      }
    }
    // Without a valid range the cursor gets limit 0 and is stopped at once, so no inline in the
    // block gets a position.
    InlineCursor cursor(src_, start, r.valid ? r.end : 0);
    if (!r.valid) cursor.fail();
    if (atx) {
      cursor.skip_atx_opening();
    } else {
      cursor.skip_spaces();
    }
    inlines(n, out, cursor, depth + 1);
    return r;
  }

  // A trial run on a throwaway cursor; the caller's cursor is left untouched.
  bool probe_text(std::size_t start, std::size_t end, std::string_view literal) const {
    InlineCursor c(src_, start, end);
    c.skip_spaces();
    c.text(literal);
    return c.ok();
  }

  // The cursor moves forward through the source as nodes are visited, so children must be
  // converted strictly in tree order.
  void inlines(cmark_node* parent, std::vector<Node>& out, InlineCursor& cursor, int depth) {
    reserve_for(parent, out);
    for (cmark_node* c = first_child(parent); c; c = next_sibling(c)) {
      inline_node(c, out, cursor, depth);
    }
  }

  // Gives `node` the range from `start` to the cursor when the cursor kept its footing.
  void close_range(Node& node, std::size_t start, const InlineCursor& cursor) const {
    if (cursor.ok()) set_range(node, start, cursor.pos());
  }

  // `start` is taken before the node's syntax is read, so a range runs from its opening markup to
  // the cursor's position after the closing markup. Plain text and breaks get no range of their
  // own.
  void inline_node(cmark_node* n, std::vector<Node>& out, InlineCursor& cursor, int depth) {
    // plain_text does not move the cursor, so the cursor is stopped first; everything after this
    // node then goes unplaced rather than misplaced.
    if (depth > kMaxDepth) {
      cursor.fail();
      return plain_text(n, out);
    }
    const cmark_node_type type = node_type(n);
    const std::size_t start = cursor.pos();
    switch (type) {
      case CMARK_NODE_TEXT: {
        const std::string_view literal = literal_of(n);
        cursor.text(literal);
        append_text(out, literal);
        return;
      }
      case CMARK_NODE_SOFTBREAK:
        cursor.line_break(false);
        append_text(out, "\n");
        return;
      case CMARK_NODE_LINEBREAK:
        cursor.line_break(true);
        out.push_back(element("br"));
        return;
      case CMARK_NODE_CODE: {
        cursor.code_span();
        Node code = element("code");
        append_text(code.children, literal_of(n));
        close_range(code, start, cursor);
        out.push_back(std::move(code));
        return;
      }
      case CMARK_NODE_HTML_INLINE:
        // Written HTML stays text.
        {
          const std::string_view literal = literal_of(n);
          cursor.raw(literal);
          append_text(out, literal);
        }
        return;
      case CMARK_NODE_EMPH:
      case CMARK_NODE_STRONG: {
        const int count = type == CMARK_NODE_STRONG ? 2 : 1;
        Node e = element(type == CMARK_NODE_STRONG ? "strong" : "em");
        // The same delimiter count is read before and after the content: one for em, two for
        // strong.
        cursor.delimiters(count);
        inlines(n, e.children, cursor, depth + 1);
        cursor.delimiters(count);
        close_range(e, start, cursor);
        out.push_back(std::move(e));
        return;
      }
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        return link_or_image(n, type == CMARK_NODE_IMAGE, out, cursor, depth);
      case CMARK_NODE_FOOTNOTE_REFERENCE: {
        cursor.footnote_reference();
        const std::string number(literal_of(n));
        Node sup = element("sup");
        Node a = element("a");
        add_attr(a, "href", "#" + footnote_id("fn", number));
        // ref_ix gives each reference to the same footnote its own id, matching the numbered back
        // links in the definition.
        add_attr(a, "id", footnote_id("fnref", number, n->footnote.ref_ix));
        add_flag(a, "data-footnote-ref");
        append_text(a.children, number);
        close_range(a, start, cursor);
        sup.children.push_back(std::move(a));
        // The sup and its link cover the same source range.
        close_range(sup, start, cursor);
        out.push_back(std::move(sup));
        return;
      }
      default:
        break;
    }
    if (type == CMARK_NODE_STRIKETHROUGH) {
      Node del = element("del");
      // At the opening the cursor answers the run length it read; a zero answer is replaced by 1
      // for the closing run.
      const int count = cursor.tildes();
      inlines(n, del.children, cursor, depth + 1);
      cursor.tildes(count == 0 ? 1 : count);
      close_range(del, start, cursor);
      out.push_back(std::move(del));
      return;
    }
    // Unknown inline kinds: keep their content.
    cursor.fail();
    inlines(n, out, cursor, depth + 1);
  }

  // The kind read at the opening (bracket, angle or bare) tells link_close which closing syntax to
  // expect. The URL passes through the address policy, and an empty answer leaves out href or src.
  void link_or_image(cmark_node* n, bool image, std::vector<Node>& out, InlineCursor& cursor,
                     int depth) {
    const std::size_t start = cursor.pos();
    const auto kind = cursor.link_open(image);
    std::vector<Node> content;
    inlines(n, content, cursor, depth + 1);
    cursor.link_close(kind);
    const std::string_view url = chunk_text(n->as.link.url);
    const std::string_view title = chunk_text(n->as.link.title);
    if (!image) {
      Node a = element("a");
      std::string href = apply_address_policy(url, AddressUse::kLink);
      if (!href.empty()) add_attr(a, "href", std::move(href));
      if (!title.empty()) add_attr(a, "title", std::string(title));
      a.children = std::move(content);
      close_range(a, start, cursor);
      out.push_back(std::move(a));
      return;
    }
    std::string alt;
    // An image's alt is the plain text of its content, with newlines made spaces. parse_alt may
    // take a width out of it, and the width is kept only when positive.
    for (const Node& c : content) collect_text(c, alt);
    for (char& ch : alt) {
      if (ch == '\n') ch = ' ';
    }
    library::Alt parsed = library::parse_alt(alt);
    Node img = element("img");
    std::string src = apply_address_policy(url, AddressUse::kPicture);
    // When the policy rewrote the URL, the address as written is kept in data-target.
    const bool changed = src != url;
    if (!src.empty()) add_attr(img, "src", std::move(src));
    add_attr(img, "alt", std::move(parsed.text));
    if (parsed.width && *parsed.width > 0)
      add_number(img, "width", static_cast<int>(*parsed.width));
    if (!title.empty()) add_attr(img, "title", std::string(title));
    if (changed) add_attr(img, "data-target", std::string(url));
    close_range(img, start, cursor);
    out.push_back(std::move(img));
  }

  // ---- heading ids and folds ----

  void build_folds(std::vector<Node>& blocks) const {
    // All headings get ids in order, and the smallest level found decides which headings open
    // folds. Each such heading goes inside a summary within an open details element. The following
    // blocks go into that details until the next such heading, while blocks before the first fold
    // stay outside. For example, h2, p, h3, h2 gives details(h2, p, h3) followed by details(h2).
    int smallest = 7;
    int counter = 0;
    for (Node& b : blocks) {
      const int level = heading_level(b.tag);
      if (level == 0) continue;
      add_attr(b, "id", options_.heading_id_prefix + "section-" + std::to_string(++counter));
      smallest = std::min(smallest, level);
    }
    // No heading at all: the blocks stay as they are, with no ids added.
    if (smallest == 7) return;
    std::vector<Node> rebuilt;
    rebuilt.reserve(blocks.size());
    std::size_t fold = 0;  // index + 1 of the open fold in `rebuilt`
    for (Node& b : blocks) {
      if (heading_level(b.tag) == smallest) {
        Node details = element("details");
        add_flag(details, "open");
        add_number(details, "data-fold", smallest);
        Node summary = element("summary");
        summary.children.push_back(std::move(b));
        details.children.push_back(std::move(summary));
        rebuilt.push_back(std::move(details));
        fold = rebuilt.size();
        continue;
      }
      if (fold) {
        rebuilt[fold - 1].children.push_back(std::move(b));
      } else {
        rebuilt.push_back(std::move(b));
      }
    }
    blocks = std::move(rebuilt);
  }

  // A view of the sanitized source the parser read; every position refers to this text.
  std::string_view src_;
  SourceMap map_;
  const Options& options_;
  std::vector<Node> footnotes_;
};

}  // namespace

namespace {

// `source` is the sanitized text the parser read and must stay alive while the tree's literals and
// positions are used.
struct Parsed {
  std::string source;
  std::vector<std::size_t> inserted;
  cmark_node* document = nullptr;  // in the arena
};

// Parses into `arena`, which holds the parser and the tree until it goes: neither is
// freed node by node.
Parsed parse(std::string_view markdown, ParseArena&) {
  Parsed p;
  p.source = sanitize_utf8(markdown);
  p.inserted = bound_cost(p.source);
  // mem() finds the arena installed for this thread, so `arena` must still be alive here, on this
  // thread.
  cmark_parser* parser = make_parser(ParseArena::mem());
  cmark_parser_feed(parser, p.source.data(), p.source.size());
  p.document = cmark_parser_finish(parser);
  return p;
}

// The arena is declared first, so it is destroyed last, after the converters and writer are done
// with the tree it holds.
std::string render_streaming(std::string_view markdown, const Options& options,
                             const BlockHook& hook, FragmentWriter::Form form) {
  ParseArena arena;
  Parsed p = parse(markdown, arena);
  // The written text is mostly the Markdown's own text with the markup around it.
  const std::size_t reserve = markdown.size() * (options.source_offsets ? 5 : 2) + 64;
  FragmentWriter writer(form, options.extra_class, reserve);
  if (!p.document) return writer.finish();
  // stream() writes nothing when it declines, so the whole-tree conversion can start fresh. It
  // gets a new Converter with empty footnotes, which is why the first one receives a copy of
  // `inserted` and only the second has it moved in.
  if (!Converter(p.source, options, p.inserted).stream(p.document, writer, hook)) {
    Node tree = Converter(p.source, options, std::move(p.inserted)).convert(p.document);
    for (Node& b : tree.children) {
      if (hook) hook(b);
      writer.block(b);
    }
  }
  return writer.finish();
}

}  // namespace

// The same parse as the streaming path, returning the whole tree with folds built and no hook
// applied.
Node render(std::string_view markdown, const Options& options) {
  ParseArena arena;
  Parsed p = parse(markdown, arena);
  if (!p.document) return element("#fragment");
  return Converter(p.source, options, std::move(p.inserted)).convert(p.document);
}

// The streaming path with JSON output.
std::string render_tree_json(std::string_view markdown, const Options& options,
                             const BlockHook& hook) {
  return render_streaming(markdown, options, hook, FragmentWriter::Form::kJson);
}

// The streaming path with HTML output.
std::string render_html(std::string_view markdown, const Options& options, const BlockHook& hook) {
  return render_streaming(markdown, options, hook, FragmentWriter::Form::kHtml);
}

}  // namespace vandrel::markdown
