// draw.io XML to element skeletons: the first page, its shapes, texts and arrows. The
// document is read in one strict pass that keeps only what each cell needs (a few
// numbers, flags and short texts), and the skeletons are handed over one by one as they
// are made, so reading a large drawing holds little more than its cells.
#include <gumbo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/html_text.hpp"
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

// A style number that falls back when absent, unreadable or 0.
double positive_or(const Style& s, std::string_view key, double fallback) {
  const std::string_view* v = style_value(s, key);
  const double n = v ? number(*v) : 0;
  return n == 0 ? fallback : n;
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
    html::append_text_content(output->document, text);
    gumbo_destroy_output(&options, output);
    rest.remove_prefix(piece.size());
  }
  return collapse_line_breaks(text);
}

struct Point {
  double x = 0, y = 0;
};

enum class ShapeKind : unsigned char { Rectangle, Ellipse, Diamond };

std::string_view kind_name(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::Ellipse:
      return "ellipse";
    case ShapeKind::Diamond:
      return "diamond";
    case ShapeKind::Rectangle:
      break;
  }
  return "rectangle";
}

struct ShapeBox {
  double x, y, width, height;
  ShapeKind kind;
  Point centre() const { return {x + width / 2, y + height / 2}; }
};

// Where the line from the box's centre towards `aim` leaves the box grown by 4.
Point exit_point(const ShapeBox& box, Point aim) {
  const Point c = box.centre();
  const double dx = aim.x - c.x, dy = aim.y - c.y;
  if (dx == 0 && dy == 0) return c;
  const double a = box.width / 2 + 4, b = box.height / 2 + 4;
  double factor;
  if (box.kind == ShapeKind::Ellipse) {
    factor = 1 / std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
  } else if (box.kind == ShapeKind::Diamond) {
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

// Copies of the short texts a cell keeps (ids, labels, colours), packed into large
// blocks that never move, so views into them stay valid while the cells are read.
class Strings {
 public:
  std::string_view keep(std::string_view s) {
    if (s.empty()) return {};
    if (s.size() > left_) {
      const std::size_t size = std::max(s.size(), kBlock);
      blocks_.push_back(std::make_unique<char[]>(size));
      at_ = blocks_.back().get();
      left_ = size;
    }
    std::copy(s.begin(), s.end(), at_);
    const std::string_view kept(at_, s.size());
    at_ += s.size();
    left_ -= s.size();
    return kept;
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* at_ = nullptr;
  std::size_t left_ = 0;
};

// What the reader uses of a cell's style, worked out while its style text is at hand.
// The colours of a drawing, each kept once: a drawing uses a few, its cells many times.
class Palette {
 public:
  using Index = std::uint32_t;
  static constexpr Index kDark = 0, kTransparent = 1;

  Palette() : colours_{"#1e1e1e", "transparent"} {
    for (Index i = 0; i < colours_.size(); ++i) index_.emplace(colours_[i], i);
  }
  Index add(std::string_view colour, Strings& strings) {
    if (auto it = index_.find(colour); it != index_.end()) return it->second;
    const std::string_view kept = strings.keep(colour);
    colours_.push_back(kept);
    return index_.emplace(kept, static_cast<Index>(colours_.size() - 1)).first->second;
  }
  std::string_view operator[](Index i) const { return colours_[i]; }

 private:
  std::vector<std::string_view> colours_;
  std::unordered_map<std::string_view, Index> index_;
};

struct Look {
  bool html = false, group = false, text = false, dashed = false, rounded = false, top = false;
  bool start_arrow = false, end_arrow = true;
  ShapeKind kind = ShapeKind::Rectangle;
  double font_size = 12, stroke_width = 1;
  Palette::Index font_colour = 0, stroke_colour = 0, fill_colour = 0;  // as drawn
};

// Where an edge's geometry says it starts and ends, and the points it passes.
struct Ends {
  std::optional<Point> source, target;
  std::vector<Point> waypoints;
};

// One cell as read, in a few numbers, flags and views of texts kept in the reader's
// Strings: a large drawing has hundreds of thousands.
struct Cell {
  std::string_view id, parent, source, target, text;
  double x = 0, y = 0, width = 0, height = 0;  // the geometry's
  std::optional<Point> position;               // once worked out
  Look look;
  std::uint32_t serial = 0;      // which mxCell element filled it (a later one of the same id wins)
  std::uint32_t visit = 0;       // the walk of parents that last passed it
  std::uint32_t ends = kNoEnds;  // an edge's, in the reader's list
  bool vertex = false, edge = false, has_geometry = false, relative = false, has_shape = false;

  static constexpr std::uint32_t kNoEnds = UINT32_MAX;
  ShapeBox shape() const { return {position->x, position->y, width, height, look.kind}; }
};

Look look_of(std::string_view style_text, Palette& palette, Strings& strings) {
  const Style s = parse_style(style_text);
  // Colours: absent or "default" give the default, "none" is transparent.
  auto kept_colour = [&](std::string_view key, Palette::Index fallback) {
    const std::string_view* v = style_value(s, key);
    if (!v || *v == "default") return fallback;
    if (*v == "none") return Palette::kTransparent;
    return palette.add(*v, strings);
  };
  Look look;
  look.html = style_is(s, "html", "1");
  look.group = s.contains("group");
  look.text = s.contains("text") || style_is(s, "shape", "text");
  if (s.contains("ellipse") || style_is(s, "shape", "ellipse")) {
    look.kind = ShapeKind::Ellipse;
  } else if (s.contains("rhombus") || style_is(s, "shape", "rhombus")) {
    look.kind = ShapeKind::Diamond;
  }
  look.dashed = style_is(s, "dashed", "1");
  look.rounded = style_is(s, "rounded", "1");
  look.top = s.contains("swimlane") || style_is(s, "container", "1");
  const std::string_view* start_arrow = style_value(s, "startArrow");
  const std::string_view* end_arrow = style_value(s, "endArrow");
  look.start_arrow = start_arrow && *start_arrow != "none";
  look.end_arrow = !(end_arrow && *end_arrow == "none");
  look.font_size = positive_or(s, "fontSize", 12);
  look.stroke_width = positive_or(s, "strokeWidth", 1);
  look.font_colour = kept_colour("fontColor", Palette::kDark);
  look.stroke_colour = kept_colour("strokeColor", Palette::kDark);
  look.fill_colour = kept_colour("fillColor", Palette::kTransparent);
  return look;
}

std::string_view value_of(std::span<const char* const> attributes, std::string_view name) {
  const char* v = attribute(attributes, name);
  return v ? std::string_view(v) : std::string_view();
}

double number_of(std::span<const char* const> attributes, std::string_view name) {
  return number(value_of(attributes, name));
}

// Listens to one strict pass over a draw.io document and keeps what the page's cells
// need: which element is the graph model (the root, or the first one inside the first
// "diagram"), how many pages there are, the cells of the model, and the text of a first
// page that holds no model (a compressed page).
class Collector final : public XmlEvents {
 public:
  // Cells only under a root mxGraphModel: the text of a compressed page. The text is the
  // one that will be read: the lists get room for the cells it can hold, so that they
  // are never copied while they grow.
  Collector(bool model_at_root_only, std::string_view text) : root_only_(model_at_root_only) {
    std::size_t cells = 0;
    constexpr std::string_view kTag = "<mxCell";
    for (std::size_t at = text.find(kTag); at != std::string_view::npos;
         at = text.find(kTag, at + kTag.size()))
      ++cells;
    // A cell takes at least 15 bytes of text (<mxCell id=""/>), whatever else the text
    // says.
    cells = std::min(cells, text.size() / 15);
    cells_.reserve(cells);
    index_.reserve(cells);
  }

  void start(std::string_view name, std::span<const char* const> attributes) override {
    const std::size_t depth = open_.size();
    Frame* parent = open_.empty() ? nullptr : &open_.back();
    if (depth == 0) {
      root_is_model_ = name == "mxGraphModel";
      if (root_is_model_) model_ = 0;
    }
    if (!root_is_model_ && !root_only_) {
      if (name == "diagram") {
        ++pages_;
        if (!first_) first_ = depth;
      } else if (name == "mxGraphModel" && !model_ && first_ && !first_done_) {
        model_ = depth;  // the first one inside the first diagram
        packed_.clear();
      }
    }
    Frame frame;
    if (model_ && !model_done_ && depth > *model_) frame = model_element(name, attributes, parent);
    open_.push_back(std::move(frame));
  }

  void end() override {
    const std::size_t depth = open_.size() - 1;
    open_.pop_back();
    if (model_ && depth == *model_) model_done_ = true;
    if (first_ && depth == *first_) first_done_ = true;
  }

  void text(std::string_view piece) override {
    // The text of the first page, while no model has been found in it: all of it counts
    // (white space too, which the base64 of a compressed page ignores).
    if (first_ && !first_done_ && !model_) packed_ += piece;
  }

  bool root_is_model() const { return root_is_model_; }
  bool has_diagram() const { return first_.has_value(); }
  bool has_model() const { return model_.has_value(); }
  int pages() const { return root_is_model_ ? 1 : pages_; }
  const std::string& packed() const { return packed_; }
  std::vector<Cell>& cells() { return cells_; }
  std::vector<Ends>& ends() { return ends_; }
  std::unordered_map<std::string_view, std::size_t>& index() { return index_; }
  const Palette& palette() const { return palette_; }

 private:
  enum class Role : unsigned char { Other, Wrapper, Cell, Geometry, Points };

  struct Frame {
    Role role = Role::Other;
    bool geometry_seen = false;
    std::size_t slot = 0;
    std::uint32_t serial = 0;
    bool has_id = false;  // of a wrapper
    std::string wrapper_id, wrapper_label;
  };

  // The cell a frame fills, unless a later cell of the same id took its place.
  Cell* filled_by(const Frame& frame) {
    Cell& cell = cells_[frame.slot];
    return cell.serial == frame.serial ? &cell : nullptr;
  }

  // The ends of the edge a frame's geometry belongs to.
  Ends* ends_of(const Frame& frame) {
    const Cell* cell = filled_by(frame);
    return cell && cell->ends != Cell::kNoEnds ? &ends_[cell->ends] : nullptr;
  }

  Frame model_element(std::string_view name, std::span<const char* const> attributes,
                      Frame* parent) {
    Frame frame;
    if (name == "mxCell") {
      add_cell(attributes, parent, frame);
    } else if (name == "object" || name == "UserObject") {
      frame.role = Role::Wrapper;
      if (const char* id = attribute(attributes, "id")) {
        frame.has_id = true;
        frame.wrapper_id = id;
        frame.wrapper_label = value_of(attributes, "label");
      }
    } else if (parent && parent->role == Role::Cell && name == "mxGeometry") {
      // draw.io puts a cell's geometry among its children; the first one counts.
      if (parent->geometry_seen) return frame;
      parent->geometry_seen = true;
      frame = Frame{Role::Geometry, false, parent->slot, parent->serial, false, {}, {}};
      if (Cell* cell = filled_by(frame)) {
        cell->has_geometry = true;
        cell->relative = value_of(attributes, "relative") == "1";
        cell->x = number_of(attributes, "x");
        cell->y = number_of(attributes, "y");
        cell->width = number_of(attributes, "width");
        cell->height = number_of(attributes, "height");
        if (cell->edge) {
          cell->ends = static_cast<std::uint32_t>(ends_.size());
          ends_.emplace_back();
        }
      }
    } else if (parent && parent->role == Role::Geometry && name == "mxPoint") {
      if (Ends* ends = ends_of(*parent)) {
        const std::string_view as = value_of(attributes, "as");
        const Point p{number_of(attributes, "x"), number_of(attributes, "y")};
        if (as == "sourcePoint") ends->source = p;
        if (as == "targetPoint") ends->target = p;
      }
    } else if (parent && parent->role == Role::Geometry && name == "Array" &&
               value_of(attributes, "as") == "points") {
      frame = Frame{Role::Points, false, parent->slot, parent->serial, false, {}, {}};
    } else if (parent && parent->role == Role::Points && name == "mxPoint") {
      if (Ends* ends = ends_of(*parent))
        ends->waypoints.push_back({number_of(attributes, "x"), number_of(attributes, "y")});
    }
    return frame;
  }

  void add_cell(std::span<const char* const> attributes, const Frame* parent, Frame& frame) {
    Cell cell;
    std::string_view raw_text;
    if (parent && parent->role == Role::Wrapper) {
      if (!parent->has_id) return;
      cell.id = strings_.keep(parent->wrapper_id);
      raw_text = parent->wrapper_label;
    } else {
      const char* id = attribute(attributes, "id");
      if (!id) return;
      cell.id = strings_.keep(id);
      raw_text = value_of(attributes, "value");
    }
    cell.parent = strings_.keep(value_of(attributes, "parent"));
    cell.source = strings_.keep(value_of(attributes, "source"));
    cell.target = strings_.keep(value_of(attributes, "target"));
    cell.vertex = value_of(attributes, "vertex") == "1";
    cell.edge = value_of(attributes, "edge") == "1";
    cell.look = look_of(value_of(attributes, "style"), palette_, strings_);
    if (cell.look.html) {
      cell.text = strings_.keep(html_text(raw_text));
    } else {
      cell.text = strings_.keep(trim_label(raw_text));
    }
    cell.serial = ++serials_;
    frame.role = Role::Cell;
    frame.serial = cell.serial;
    auto [it, fresh] = index_.emplace(cell.id, cells_.size());
    if (fresh) {
      cells_.push_back(std::move(cell));
    } else {
      cells_[it->second] = std::move(cell);  // a later cell with the same id wins
    }
    frame.slot = it->second;
  }

  bool root_only_;
  bool root_is_model_ = false;
  int pages_ = 0;
  std::optional<std::size_t> first_, model_;  // depths of the first diagram and the model
  bool first_done_ = false, model_done_ = false;
  std::string packed_;
  std::vector<Frame> open_;
  std::vector<Cell> cells_;
  std::vector<Ends> ends_;
  std::unordered_map<std::string_view, std::size_t> index_;
  Strings strings_;
  Palette palette_;
  std::uint32_t serials_ = 0;
};

class Reader {
 public:
  explicit Reader(Collector& collected)
      : cells_(std::move(collected.cells())),
        ends_(std::move(collected.ends())),
        index_(std::move(collected.index())),
        palette_(collected.palette()) {}

  // Makes the descriptions (shapes and texts, then arrows) and hands each over as it is
  // made; returns how many.
  std::size_t read(const std::function<void(Value&&)>& each) {
    each_ = &each;
    // Labels of edges: the texts of the vertices whose parent is an edge.
    for (const Cell& cell : cells_) {
      if (cell.vertex && !cell.parent.empty()) children_of_[cell.parent].push_back(&cell);
    }
    for (Cell& cell : cells_) {
      if (cell.vertex && cell.has_geometry && !cell.relative) make_vertex(cell);
    }
    for (const Cell& cell : cells_) {
      if (cell.edge && cell.has_geometry) make_edge(cell);
    }
    return made_;
  }

 private:
  void emit(Value&& description) {
    ++made_;
    (*each_)(std::move(description));
  }

  Cell* cell(std::string_view id) {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &cells_[it->second];
  }

  // A vertex's position through its parents; anything else is at (0, 0). Walks the
  // chain without recursion and remembers every answer.
  Point absolute(Cell* start) {
    chain_.clear();
    const std::uint32_t walk = ++walks_;
    Point base;
    for (Cell* c = start; c;) {
      if (!c->vertex) break;
      if (c->position) {
        base = *c->position;
        break;
      }
      if (c->visit == walk) break;  // parents that loop
      c->visit = walk;
      chain_.push_back(c);
      c = cell(c->parent);
    }
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      Cell* c = *it;
      if (c->has_geometry) {
        base.x += c->x;
        base.y += c->y;
      }
      c->position = base;
    }
    return base;
  }

  static Value label_value(std::string_view text, double font_size, std::string_view colour,
                           bool top) {
    ObjectBuilder label;
    label.add("text", text).add("fontSize", font_size).add("fontFamily", 2);
    if (!colour.empty()) label.add("strokeColor", colour);
    if (top) label.add("verticalAlign", "top");
    return std::move(label).build();
  }

  void make_vertex(Cell& cell) {
    const Look& s = cell.look;
    if (s.group) return;
    const Point at = absolute(&cell);
    // Positions near the largest number can add up past it: such a cell has no place on
    // the canvas and is left out.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const std::string id = "drawio-" + std::string(cell.id);
    if (s.text) {
      if (cell.text.empty()) return;
      ObjectBuilder text;
      emit(std::move(text.add("type", "text")
                         .add("id", id)
                         .add("x", at.x)
                         .add("y", at.y)
                         .add("text", cell.text)
                         .add("fontSize", s.font_size)
                         .add("fontFamily", 2)
                         .add("strokeColor", palette_[s.font_colour]))
               .build());
      return;
    }
    const double width = cell.width;
    const double height = cell.height;
    // The box's far corner and centre must be numbers too, for the arrows that meet it.
    if (!std::isfinite(at.x + width) || !std::isfinite(at.y + height)) return;
    ObjectBuilder shape;
    shape.add("type", kind_name(s.kind))
        .add("id", id)
        .add("x", at.x)
        .add("y", at.y)
        .add("width", width)
        .add("height", height)
        .add("strokeColor", palette_[s.stroke_colour])
        .add("backgroundColor", palette_[s.fill_colour])
        .add("fillStyle", "solid")
        .add("strokeWidth", s.stroke_width)
        .add("strokeStyle", s.dashed ? "dashed" : "solid")
        .add("roughness", 0)
        .add("roundness", s.rounded ? Value::object({{"type", 3}}) : Value());
    if (!cell.text.empty())
      shape.add("label", label_value(cell.text, s.font_size, palette_[s.font_colour], s.top));
    emit(std::move(shape).build());
    cell.has_shape = true;
  }

  std::optional<ShapeBox> shape(std::string_view id) {
    const Cell* c = cell(id);
    return c && c->has_shape ? std::optional(c->shape()) : std::nullopt;
  }

  void make_edge(const Cell& cell) {
    const Point offset = absolute(this->cell(cell.parent));
    static const Ends kNone;
    const Ends& g = cell.ends == Cell::kNoEnds ? kNone : ends_[cell.ends];
    auto shifted = [&](const Point& p) { return Point{p.x + offset.x, p.y + offset.y}; };
    std::optional<Point> source_point, target_point;
    if (g.source) source_point = shifted(*g.source);
    if (g.target) target_point = shifted(*g.target);
    std::vector<Point> waypoints;
    waypoints.reserve(g.waypoints.size());
    for (const Point& p : g.waypoints) waypoints.push_back(shifted(p));
    const std::optional<ShapeBox> from = shape(cell.source);
    const std::optional<ShapeBox> to = shape(cell.target);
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
    const Look& s = cell.look;
    if (!std::isfinite(max_x - min_x) || !std::isfinite(max_y - min_y)) return;
    ObjectBuilder arrow;
    arrow.add("type", "arrow")
        .add("id", "drawio-" + std::string(cell.id))
        .add("x", start->x)
        .add("y", start->y)
        .add("width", max_x - min_x)
        .add("height", max_y - min_y)
        .add("points", std::move(points).build())
        .add("strokeColor", palette_[s.stroke_colour])
        .add("strokeWidth", s.stroke_width)
        .add("strokeStyle", s.dashed ? "dashed" : "solid")
        .add("roughness", 0)
        .add("startArrowhead", s.start_arrow ? Value("arrow") : Value())
        .add("endArrowhead", s.end_arrow ? Value("arrow") : Value());
    if (from) arrow.add("start", Value::object({{"id", "drawio-" + std::string(cell.source)}}));
    if (to) arrow.add("end", Value::object({{"id", "drawio-" + std::string(cell.target)}}));
    std::string label(cell.text);
    if (auto it = children_of_.find(cell.id); it != children_of_.end()) {
      for (const Cell* child : it->second) {
        if (child->text.empty()) continue;
        if (!label.empty()) label += '\n';
        label += child->text;
      }
    }
    if (!label.empty()) arrow.add("label", label_value(label, 12, "", false));
    emit(std::move(arrow).build());
  }

  std::vector<Cell> cells_;
  std::vector<Ends> ends_;
  std::unordered_map<std::string_view, std::size_t> index_;
  const Palette& palette_;
  std::unordered_map<std::string_view, std::vector<const Cell*>> children_of_;
  std::vector<Cell*> chain_;
  std::uint32_t walks_ = 0;
  const std::function<void(Value&&)>* each_ = nullptr;
  std::size_t made_ = 0;
};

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

int read_drawio(std::string_view bytes, const std::function<void(int, json::Value&&)>& each) {
  const std::string decoded = utf16::valid(bytes) ? std::string() : decode_utf8(bytes);
  const std::string_view xml = decoded.empty() ? bytes : std::string_view(decoded);
  // One strict pass checks the document and keeps the cells: no tree of it is built.
  Collector outer(false, xml);
  if (!well_formed_xml(xml, &outer)) throw ImportError(std::string(message::kBadXml));
  const int pages = outer.pages();
  std::optional<Collector> inner;
  Collector* model = &outer;
  if (!outer.root_is_model()) {
    if (!outer.has_diagram()) throw ImportError(std::string(message::kNotDrawio));
    if (!outer.has_model()) {
      const std::string packed(trim(outer.packed()));
      if (packed.empty()) throw ImportError(std::string(message::kEmptyPage));
      const auto bytes = library::data_url_bytes("data:;base64," + packed);
      const auto inflated = bytes ? inflate(*bytes, true, kMaxInflated) : std::nullopt;
      if (!inflated) throw ImportError(std::string(message::kBadPage));
      std::string text = library::percent_decode(*inflated).value_or(*inflated);
      if (!utf16::valid(text)) text = decode_utf8(text);
      inner.emplace(true, text);
      if (!well_formed_xml(text, &*inner) || !inner->root_is_model()) {
        throw ImportError(std::string(message::kBadPage));
      }
      model = &*inner;
    }
  }
  const std::size_t made =
      Reader(*model).read([&](Value&& description) { each(pages, std::move(description)); });
  if (made == 0) throw ImportError(std::string(message::kNothingOnPage));
  return pages;
}

DrawioPage read_drawio(std::string_view bytes) {
  DrawioPage page;
  page.pages = read_drawio(bytes, [&](int, Value&& description) {
    page.descriptions.push_back(std::move(description));
  });
  return page;
}

}  // namespace vandrel::diagrams
