// draw.io XML to element skeletons: the first page, its shapes, texts and arrows.
#include <gumbo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/utf16.hpp"
#include "core/diagrams/import.hpp"
#include "core/diagrams/strict_xml.hpp"
#include "core/library/links.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::diagrams {
namespace {

using json::ObjectBuilder;
using json::Value;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// A label as the page would show it: trimmed of every white space a script's trim()
// removes (no-break spaces, the Unicode spaces, line separators), not only ASCII.
std::string_view trim_label(std::string_view s) { return utf16::trim(s); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(s[at + i]) != prefix[i]) return false;
  }
  return true;
}

// A decimal number; missing, unreadable or not finite counts as 0.
double number(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return 0;
  return v;
}

double number_attr(const pugi::xml_node& node, const char* name) {
  return number(node.attribute(name).value());
}

// A cell's style, "key=value;flag;…", as views into the style attribute's text, which
// the XML document keeps while the cells are read: a few pairs per cell rather than a
// hash table of copied strings. A key given twice counts with its last value; a flag
// reads as "1".
class Style {
 public:
  void reserve(std::size_t n) { parts_.reserve(n); }
  void set(std::string_view key, std::string_view value) { parts_.emplace_back(key, value); }
  const std::string_view* find(std::string_view key) const {
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it)
      if (it->first == key) return &it->second;
    return nullptr;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> parts_;
};

Style parse_style(std::string_view style) {
  Style out;
  out.reserve(static_cast<std::size_t>(std::count(style.begin(), style.end(), ';')) + 1);
  std::size_t start = 0;
  while (start <= style.size()) {
    std::size_t end = style.find(';', start);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view part = style.substr(start, end - start);
    if (!part.empty()) {
      const std::size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        out.set(part, "1");
      } else {
        out.set(part.substr(0, eq), part.substr(eq + 1));
      }
    }
    start = end + 1;
  }
  return out;
}

const std::string_view* style_value(const Style& s, std::string_view key) { return s.find(key); }

bool style_is(const Style& s, std::string_view key, std::string_view value) {
  const std::string_view* v = style_value(s, key);
  return v && *v == value;
}

// Colours: absent or "default" give the default, "none" is transparent.
std::string colour(const Style& s, std::string_view key, std::string_view fallback) {
  const std::string_view* v = style_value(s, key);
  if (!v || *v == "default") return std::string(fallback);
  if (*v == "none") return "transparent";
  return std::string(*v);
}

// A style number that falls back when absent, unreadable or 0.
double positive_or(const Style& s, std::string_view key, double fallback) {
  const std::string_view* v = style_value(s, key);
  const double n = v ? number(*v) : 0;
  return n == 0 ? fallback : n;
}

void append_text_of(const GumboNode* root, std::string& out) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        out += node->v.text.text;
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
      case GUMBO_NODE_DOCUMENT: {
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                        : node->v.element.children;
        for (unsigned i = children.length; i-- > 0;) {
          stack.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
        break;
      }
      default:
        break;
    }
  }
}

// Runs of line breaks become one; trimmed.
std::string collapse_line_breaks(std::string_view text) {
  std::string collapsed;
  collapsed.reserve(text.size());
  for (char c : text) {
    if (c == '\n' && !collapsed.empty() && collapsed.back() == '\n') continue;
    collapsed += c;
  }
  return std::string(trim_label(collapsed));
}

// Line breaks made from <br>, </div>, </p> and </li>, the rest parsed as HTML for its
// text; runs of line breaks become one.
std::string html_text(std::string_view html) {
  std::string marked;
  marked.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      std::size_t name_end = 0;
      if (starts_with_nocase(html, i + 1, "br")) {
        name_end = i + 3;
      } else if (starts_with_nocase(html, i + 1, "/div")) {
        name_end = i + 5;
      } else if (starts_with_nocase(html, i + 1, "/li")) {
        name_end = i + 4;
      } else if (starts_with_nocase(html, i + 1, "/p")) {
        name_end = i + 3;
      }
      if (name_end != 0 && name_end < html.size() &&
          (html[name_end] == '>' || html[name_end] == '/' || is_space(html[name_end]))) {
        const std::size_t close = html.find('>', name_end);
        if (close != std::string_view::npos) {
          marked += '\n';
          i = close;
          continue;
        }
      }
    }
    marked += html[i];
  }
  // Without markup, entities or characters the parser rewrites, the text is the markup.
  if (marked.find_first_of(std::string_view("<&\r\0", 4)) == std::string::npos) {
    return collapse_line_breaks(marked);
  }
  // The HTML parser takes time growing with the square of the nesting depth, so a label
  // of thousands of nested tags would hang the import. Long markup is parsed in pieces of
  // at most kTagsPerPiece tags, cut only before a "<" (never inside a tag or an entity);
  // real labels hold far fewer tags and are parsed whole.
  constexpr std::size_t kTagsPerPiece = 512;
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  std::string text;
  std::string_view rest = marked;
  while (!rest.empty()) {
    std::size_t cut = 0, tags = 0;
    while (cut != std::string_view::npos && tags <= kTagsPerPiece) {
      cut = rest.find('<', cut + 1);
      ++tags;
    }
    const std::string_view piece = rest.substr(0, cut);
    GumboOutput* output = gumbo_parse_with_options(&options, piece.data(), piece.size());
    append_text_of(output->document, text);
    gumbo_destroy_output(&options, output);
    rest.remove_prefix(piece.size());
  }
  return collapse_line_breaks(text);
}

// Visits the descendants of `root` in document order without recursion (files may nest
// deeply).
template <typename F>
void for_each_descendant(const pugi::xml_node& root, F&& visit) {
  pugi::xml_node n = root.first_child();
  while (n) {
    visit(n);
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
}

pugi::xml_node first_descendant(const pugi::xml_node& root, std::string_view name) {
  pugi::xml_node found;
  pugi::xml_node n = root.first_child();
  while (n && !found) {
    if (n.type() == pugi::node_element && name == n.name()) return n;
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return found;
}

constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_doctype;

struct Point {
  double x = 0, y = 0;
};

// Ids are views into the cell's attributes, which the XML document keeps while the
// cells are read; only the label is made anew.
struct Cell {
  std::string_view id, parent, source, target;
  std::string text;
  bool vertex = false, edge = false;
  Style style;
  pugi::xml_node geometry;
};

struct ShapeBox {
  double x, y, width, height;
  std::string kind;  // rectangle, ellipse, diamond
  Point centre() const { return {x + width / 2, y + height / 2}; }
};

// Where the line from the box's centre towards `aim` leaves the box grown by 4.
Point exit_point(const ShapeBox& box, Point aim) {
  const Point c = box.centre();
  const double dx = aim.x - c.x, dy = aim.y - c.y;
  if (dx == 0 && dy == 0) return c;
  const double a = box.width / 2 + 4, b = box.height / 2 + 4;
  double factor;
  if (box.kind == "ellipse") {
    factor = 1 / std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
  } else if (box.kind == "diamond") {
    factor = 1 / (std::abs(dx) / a + std::abs(dy) / b);
  } else {
    factor = std::numeric_limits<double>::infinity();
    if (dx != 0) factor = std::min(factor, a / std::abs(dx));
    if (dy != 0) factor = std::min(factor, b / std::abs(dy));
  }
  if (std::isnan(factor) || factor < 0) factor = 0;
  factor = std::min(factor, 1.0);
  return {c.x + dx * factor, c.y + dy * factor};
}

class Reader {
 public:
  explicit Reader(const pugi::xml_node& model) {
    for_each_descendant(model, [&](const pugi::xml_node& n) {
      if (n.type() == pugi::node_element && std::string_view(n.name()) == "mxCell") add_cell(n);
    });
  }

  std::vector<Value> read() {
    // Labels of edges: the texts of the vertices whose parent is an edge.
    for (const Cell& cell : cells_) {
      if (cell.vertex && !cell.parent.empty()) children_of_[cell.parent].push_back(&cell);
    }
    for (const Cell& cell : cells_) {
      if (cell.vertex && cell.geometry &&
          std::string_view(cell.geometry.attribute("relative").value()) != "1") {
        make_vertex(cell);
      }
    }
    for (const Cell& cell : cells_) {
      if (cell.edge && cell.geometry) make_edge(cell);
    }
    return std::move(out_);
  }

 private:
  void add_cell(const pugi::xml_node& n) {
    Cell cell;
    const pugi::xml_node wrapper = n.parent();
    const std::string_view wrapper_name = wrapper.name();
    std::string_view raw_text;
    if (wrapper_name == "object" || wrapper_name == "UserObject") {
      if (!wrapper.attribute("id")) return;
      cell.id = wrapper.attribute("id").value();
      raw_text = wrapper.attribute("label").value();
    } else {
      if (!n.attribute("id")) return;
      cell.id = n.attribute("id").value();
      raw_text = n.attribute("value").value();
    }
    cell.parent = n.attribute("parent").value();
    cell.source = n.attribute("source").value();
    cell.target = n.attribute("target").value();
    cell.vertex = std::string_view(n.attribute("vertex").value()) == "1";
    cell.edge = std::string_view(n.attribute("edge").value()) == "1";
    cell.style = parse_style(n.attribute("style").value());
    // draw.io puts a cell's geometry among its children; looking deeper would walk the
    // whole subtree of every cell and make nested cells cost the square of their number.
    cell.geometry = n.child("mxGeometry");
    cell.text =
        style_is(cell.style, "html", "1") ? html_text(raw_text) : std::string(trim_label(raw_text));
    auto [it, fresh] = index_.emplace(cell.id, cells_.size());
    if (fresh) {
      cells_.push_back(std::move(cell));
    } else {
      cells_[it->second] = std::move(cell);  // a later cell with the same id wins
    }
  }

  const Cell* cell(std::string_view id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &cells_[it->second];
  }

  // A vertex's position through its parents; anything else is at (0, 0). Walks the
  // chain without recursion and remembers every answer.
  Point absolute(const Cell* start) {
    std::vector<const Cell*> chain;
    std::unordered_set<const Cell*> on_chain;
    Point base;
    for (const Cell* c = start; c;) {
      if (!c->vertex) break;
      if (auto it = positions_.find(c); it != positions_.end()) {
        base = it->second;
        break;
      }
      if (!on_chain.insert(c).second) break;  // parents that loop
      chain.push_back(c);
      c = cell(c->parent);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Cell* c = *it;
      if (c->geometry) {
        base.x += number_attr(c->geometry, "x");
        base.y += number_attr(c->geometry, "y");
      }
      positions_[c] = base;
    }
    return base;
  }

  static Value label_value(const std::string& text, double font_size, const std::string& colour,
                           bool top) {
    ObjectBuilder label;
    label.add("text", text).add("fontSize", font_size).add("fontFamily", 2);
    if (!colour.empty()) label.add("strokeColor", colour);
    if (top) label.add("verticalAlign", "top");
    return std::move(label).build();
  }

  void make_vertex(const Cell& cell) {
    const Style& s = cell.style;
    if (s.contains("group")) return;
    const Point at = absolute(&cell);
    // Positions near the largest number can add up past it: such a cell has no place on
    // the canvas and is left out.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const std::string id = "drawio-" + std::string(cell.id);
    const double font_size = positive_or(s, "fontSize", 12);
    const std::string font_colour = colour(s, "fontColor", "#1e1e1e");
    if (s.contains("text") || style_is(s, "shape", "text")) {
      if (cell.text.empty()) return;
      ObjectBuilder text;
      out_.push_back(std::move(text.add("type", "text")
                                   .add("id", id)
                                   .add("x", at.x)
                                   .add("y", at.y)
                                   .add("text", cell.text)
                                   .add("fontSize", font_size)
                                   .add("fontFamily", 2)
                                   .add("strokeColor", font_colour))
                         .build());
      return;
    }
    std::string kind = "rectangle";
    if (s.contains("ellipse") || style_is(s, "shape", "ellipse")) {
      kind = "ellipse";
    } else if (s.contains("rhombus") || style_is(s, "shape", "rhombus")) {
      kind = "diamond";
    }
    const double width = number_attr(cell.geometry, "width");
    const double height = number_attr(cell.geometry, "height");
    // The box's far corner and centre must be numbers too, for the arrows that meet it.
    if (!std::isfinite(at.x + width) || !std::isfinite(at.y + height)) return;
    ObjectBuilder shape;
    shape.add("type", kind)
        .add("id", id)
        .add("x", at.x)
        .add("y", at.y)
        .add("width", width)
        .add("height", height)
        .add("strokeColor", colour(s, "strokeColor", "#1e1e1e"))
        .add("backgroundColor", colour(s, "fillColor", "transparent"))
        .add("fillStyle", "solid")
        .add("strokeWidth", positive_or(s, "strokeWidth", 1))
        .add("strokeStyle", style_is(s, "dashed", "1") ? "dashed" : "solid")
        .add("roughness", 0)
        .add("roundness", style_is(s, "rounded", "1") ? Value::object({{"type", 3}}) : Value());
    if (!cell.text.empty()) {
      const bool top = s.contains("swimlane") || style_is(s, "container", "1");
      shape.add("label", label_value(cell.text, font_size, font_colour, top));
    }
    out_.push_back(std::move(shape).build());
    shapes_.emplace(cell.id, ShapeBox{at.x, at.y, width, height, kind});
  }

  const ShapeBox* shape(std::string_view id) const {
    auto it = shapes_.find(id);
    return it == shapes_.end() ? nullptr : &it->second;
  }

  void make_edge(const Cell& cell) {
    const Point offset = absolute(this->cell(cell.parent));
    std::optional<Point> source_point, target_point;
    std::vector<Point> waypoints;
    auto shifted = [&](const pugi::xml_node& p) {
      return Point{number_attr(p, "x") + offset.x, number_attr(p, "y") + offset.y};
    };
    for (pugi::xml_node child = cell.geometry.first_child(); child; child = child.next_sibling()) {
      const std::string_view name = child.name();
      const std::string_view as = child.attribute("as").value();
      if (name == "mxPoint" && as == "sourcePoint") {
        source_point = shifted(child);
      } else if (name == "mxPoint" && as == "targetPoint") {
        target_point = shifted(child);
      } else if (name == "Array" && as == "points") {
        for (pugi::xml_node p = child.first_child(); p; p = p.next_sibling()) {
          if (std::string_view(p.name()) == "mxPoint") waypoints.push_back(shifted(p));
        }
      }
    }
    const ShapeBox* from = shape(cell.source);
    const ShapeBox* to = shape(cell.target);
    std::optional<Point> start_aim, end_aim;
    if (!waypoints.empty()) {
      start_aim = waypoints.front();
      end_aim = waypoints.back();
    } else {
      start_aim = to ? std::optional(to->centre()) : target_point;
      end_aim = from ? std::optional(from->centre()) : source_point;
    }
    std::optional<Point> start = source_point, end = target_point;
    if (from) start = start_aim ? exit_point(*from, *start_aim) : std::optional<Point>();
    if (to) end = end_aim ? exit_point(*to, *end_aim) : std::optional<Point>();
    if (!start || !end) return;
    auto finite = [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); };

    std::vector<Point> path{*start};
    path.insert(path.end(), waypoints.begin(), waypoints.end());
    path.push_back(*end);
    json::ArrayBuilder points(path.size());
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (const Point& p : path) {
      const double x = p.x - start->x, y = p.y - start->y;
      // Points whose sums run past the largest number: the arrow cannot be drawn.
      if (!finite(p) || !finite({x, y})) return;
      min_x = std::min(min_x, x);
      min_y = std::min(min_y, y);
      max_x = std::max(max_x, x);
      max_y = std::max(max_y, y);
      points.add(Value::array({x, y}));
    }
    const Style& s = cell.style;
    const std::string_view* start_arrow = style_value(s, "startArrow");
    const std::string_view* end_arrow = style_value(s, "endArrow");
    if (!std::isfinite(max_x - min_x) || !std::isfinite(max_y - min_y)) return;
    ObjectBuilder arrow;
    arrow.add("type", "arrow")
        .add("id", "drawio-" + std::string(cell.id))
        .add("x", start->x)
        .add("y", start->y)
        .add("width", max_x - min_x)
        .add("height", max_y - min_y)
        .add("points", std::move(points).build())
        .add("strokeColor", colour(s, "strokeColor", "#1e1e1e"))
        .add("strokeWidth", positive_or(s, "strokeWidth", 1))
        .add("strokeStyle", style_is(s, "dashed", "1") ? "dashed" : "solid")
        .add("roughness", 0)
        .add("startArrowhead", (!start_arrow || *start_arrow == "none") ? Value() : Value("arrow"))
        .add("endArrowhead", (end_arrow && *end_arrow == "none") ? Value() : Value("arrow"));
    if (from) arrow.add("start", Value::object({{"id", "drawio-" + std::string(cell.source)}}));
    if (to) arrow.add("end", Value::object({{"id", "drawio-" + std::string(cell.target)}}));
    std::string label = cell.text;
    if (auto it = children_of_.find(cell.id); it != children_of_.end()) {
      for (const Cell* child : it->second) {
        if (child->text.empty()) continue;
        if (!label.empty()) label += '\n';
        label += child->text;
      }
    }
    if (!label.empty()) arrow.add("label", label_value(label, 12, "", false));
    out_.push_back(std::move(arrow).build());
  }

  std::vector<Cell> cells_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::unordered_map<std::string_view, std::vector<const Cell*>> children_of_;
  std::unordered_map<const Cell*, Point> positions_;
  std::unordered_map<std::string_view, ShapeBox> shapes_;
  std::vector<Value> out_;
};

// The text of an element and everything in it (textContent).
std::string text_content(const pugi::xml_node& root) {
  std::string out;
  for_each_descendant(root, [&](const pugi::xml_node& n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
  });
  return out;
}

}  // namespace

bool looks_like_drawio(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  for (std::string_view tag : {std::string_view("<mxfile"), std::string_view("<mxGraphModel")}) {
    if (text.substr(i).starts_with(tag)) {
      const std::size_t after = i + tag.size();
      if (after < text.size() && (text[after] == '>' || is_space(text[after]))) return true;
    }
  }
  return false;
}

DrawioPage read_drawio(std::string_view bytes) {
  const std::string decoded = utf16::valid(bytes) ? std::string() : decode_utf8(bytes);
  const std::string_view xml = decoded.empty() ? bytes : std::string_view(decoded);
  pugi::xml_document doc;
  if (!well_formed_xml(xml) ||
      !doc.load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_utf8)) {
    throw ImportError(std::string(message::kBadXml));
  }
  const pugi::xml_node root = doc.document_element();
  DrawioPage page;
  pugi::xml_document inner;
  pugi::xml_node model;
  if (std::string_view(root.name()) == "mxGraphModel") {
    model = root;
    page.pages = 1;
  } else {
    pugi::xml_node first;
    for_each_descendant(doc, [&](const pugi::xml_node& n) {
      if (n.type() == pugi::node_element && std::string_view(n.name()) == "diagram") {
        if (!first) first = n;
        ++page.pages;
      }
    });
    if (!first) throw ImportError(std::string(message::kNotDrawio));
    model = first_descendant(first, "mxGraphModel");
    if (!model) {
      const std::string packed(trim(text_content(first)));
      if (packed.empty()) throw ImportError(std::string(message::kEmptyPage));
      const auto bytes = library::data_url_bytes("data:;base64," + packed);
      const auto inflated = bytes ? inflate(*bytes, true, kMaxInflated) : std::nullopt;
      if (!inflated) throw ImportError(std::string(message::kBadPage));
      std::string text = library::percent_decode(*inflated).value_or(*inflated);
      if (!utf16::valid(text)) text = decode_utf8(text);
      if (!well_formed_xml(text) ||
          !inner.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8) ||
          std::string_view(inner.document_element().name()) != "mxGraphModel") {
        throw ImportError(std::string(message::kBadPage));
      }
      model = inner.document_element();
    }
  }
  page.descriptions = Reader(model).read();
  if (page.descriptions.empty()) throw ImportError(std::string(message::kNothingOnPage));
  return page;
}

}  // namespace vandrel::diagrams
