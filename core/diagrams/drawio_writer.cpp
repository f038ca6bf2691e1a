#include "core/diagrams/drawio_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/utf16.hpp"

namespace vandrel::diagrams {
namespace {

using json::Value;

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

// JavaScript's Math.round: the nearest integer, halves towards +infinity.
double round_half_up(double v) {
  const double r = std::floor(v);
  return (v - r >= 0.5) ? r + 1 : r;
}

bool has_points_kind(std::string_view type) {
  return type == "arrow" || type == "line" || type == "freedraw";
}

// "none" stands for a colour that is missing or transparent.
std::string colour_or_none(const Value& v) {
  const std::string& s = v.as_string();
  if (!v.is_string() || s == "transparent") return "none";
  return s;
}

std::string_view font_name(const Value& family) {
  if (!family.is_number()) return "Helvetica";
  const double f = family.as_double();
  if (f == 3 || f == 8) return "Courier New";
  if (f == 1 || f == 5) return "Architects Daughter";
  return "Helvetica";
}

std::string_view arrowhead(const Value& head) {
  if (!head.is_string()) return "none";
  const std::string& h = head.as_string();
  if (h == "none") return "none";
  if (h == "triangle" || h == "triangle_outline") return "block";
  if (h == "dot" || h == "circle" || h == "circle_outline") return "oval";
  if (h == "bar") return "dash";
  if (h == "diamond" || h == "diamond_outline") return "diamond";
  return "classic";
}

// Style entries in the order given; every entry ends in ";", an empty style is ";".
class Style {
 public:
  void flag(std::string_view key) {
    out_ += key;
    out_ += ';';
  }
  void set(std::string_view key, std::string_view value) {
    out_ += key;
    out_ += '=';
    out_ += value;
    out_ += ';';
  }
  std::string str() const { return out_.empty() ? std::string(";") : out_; }

 private:
  std::string out_;
};

bool is_rough(const Value& el) {
  const Value* r = el.find("roughness");
  return !(r && r->is_number() && r->as_double() == 0);
}

void fill_entries(Style& s, const Value& el) {
  s.set("fillColor", colour_or_none(el["backgroundColor"]));
  const Value& fill = el["fillStyle"];
  if (is_rough(el) && fill.is_string() && fill.as_string() != "solid") {
    s.set("fillStyle", fill.as_string());
  }
}

void stroke_entries(Style& s, const Value& el, bool with_rotation) {
  s.set("strokeColor", colour_or_none(el["strokeColor"]));
  const Value& width = el["strokeWidth"];
  s.set("strokeWidth", width.is_number() ? drawio_number(width.as_double()) : "1");
  const std::string& stroke = el["strokeStyle"].as_string();
  if (stroke == "dashed" || stroke == "dotted") s.set("dashed", "1");
  if (stroke == "dotted") s.set("dashPattern", "1 4");
  const Value& opacity = el["opacity"];
  if (opacity.is_number() && opacity.as_double() < 100) {
    s.set("opacity", drawio_number(opacity.as_double()));
  }
  const double angle = el["angle"].as_double();
  if (with_rotation && angle != 0) s.set("rotation", drawio_number(angle * 180 / std::numbers::pi));
  if (is_rough(el)) {
    s.set("sketch", "1");
    s.set("curveFitting", "1");
    s.set("jiggle", "2");
  }
}

// The text entries of a label (or of a text element, without whiteSpace).
void text_entries(Style& s, const Value* text, bool white_space) {
  if (white_space) s.set("whiteSpace", "wrap");
  if (!text) return;
  const Value& size = (*text)["fontSize"];
  if (size.is_number()) s.set("fontSize", drawio_number(round_half_up(size.as_double())));
  s.set("fontFamily", font_name((*text)["fontFamily"]));
  s.set("fontColor", colour_or_none((*text)["strokeColor"]));
  const Value& align = (*text)["textAlign"];
  if (align.is_string()) s.set("align", align.as_string());
  const Value& valign = (*text)["verticalAlign"];
  if (valign.is_string()) s.set("verticalAlign", valign.as_string());
}

// A text element's words: its originalText, else its text.
const std::string& words_of(const Value* text) {
  static const std::string none;
  if (!text) return none;
  const Value& original = (*text)["originalText"];
  return original.is_string() ? original.as_string() : (*text)["text"].as_string();
}

Box box_of(const Value& el) {
  const Value& points = el["points"];
  if (has_points_kind(el["type"].as_string()) && !points.empty()) {
    const double x = el["x"].as_double(), y = el["y"].as_double();
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const Value& p : points.items()) {
      const double px = x + p[0].as_double(), py = y + p[1].as_double();
      min_x = std::min(min_x, px);
      min_y = std::min(min_y, py);
      max_x = std::max(max_x, px);
      max_y = std::max(max_y, py);
    }
    return {min_x, min_y, max_x - min_x, max_y - min_y};
  }
  return {el["x"].as_double(), el["y"].as_double(), el["width"].as_double(),
          el["height"].as_double()};
}

Box unite(const Box& a, const Box& b) {
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
          std::max(a.y + a.height, b.y + b.height) - y};
}

struct Group {
  Box box;
  bool has_box = false;
  std::optional<std::string_view> parent;
  bool parent_known = false;
  bool written = false;
};

// Where the writer takes the elements from: a parsed list, or the texts of its items,
// parsed when they are needed, so that a large scene is never held parsed whole. Texts
// are parsed a run at a time (one reader for a run costs far less than one for each small
// element: most of a reader's work on an element is learning its member names), and the
// last two runs are kept, so a label next to its shape is at hand.
class Elements {
 public:
  explicit Elements(const Value& list) : list_(&list) {}
  explicit Elements(std::span<const std::string_view> texts) : texts_(texts) {}
  std::size_t size() const { return list_ ? list_->items().size() : texts_.size(); }

  // The element at a place, for a walk in order.
  Value at(std::size_t i) {
    if (list_) return list_->items()[i];
    if (const Value* kept = kept_at(i)) return *kept;
    const std::size_t first = i - i % kRun;
    if (runs_[0].first == first || runs_[1].first == first) return json::parse(texts_[i]);
    Run& run = runs_[last_used_ ^= 1];  // the run read before the other one goes
    run.first = first;
    const std::size_t end = std::min(texts_.size(), run.first + kRun);
    buffer_ = '[';
    for (std::size_t k = run.first; k < end; ++k) {
      if (k > run.first) buffer_ += ',';
      buffer_ += texts_[k];
    }
    buffer_ += ']';
    try {
      run.items = json::parse(buffer_);
    } catch (const json::ParseError&) {
      run.items = Value();  // a text that is not one value: each is read alone, to say which
    }
    if (run.items.size() != end - run.first) run.items = Value();
    if (const Value* kept = kept_at(i)) return *kept;
    return json::parse(texts_[i]);
  }

  // The same for an element out of order: from a kept run, else parsed alone.
  Value peek(std::size_t i) const {
    if (list_) return list_->items()[i];
    if (const Value* kept = kept_at(i)) return *kept;
    return json::parse(texts_[i]);
  }

 private:
  static constexpr std::size_t kRun = 128;
  struct Run {
    std::size_t first = SIZE_MAX;
    Value items;  // null when the run's texts did not read as one list
  };
  const Value* kept_at(std::size_t i) const {
    for (const Run& run : runs_) {
      if (i >= run.first && i - run.first < run.items.size())
        return &run.items.items()[i - run.first];
    }
    return nullptr;
  }

  const Value* list_ = nullptr;
  std::span<const std::string_view> texts_;
  std::array<Run, 2> runs_;
  unsigned last_used_ = 0;
  std::string buffer_;
};

// Copies of the strings the indexes keep (ids), in blocks that never move, so that views
// of them outlive the element they were read from.
class KeptText {
 public:
  std::string_view keep(std::string_view s) {
    if (s.size() > left_) {
      const std::size_t size = std::max(s.size(), kBlock);
      blocks_.push_back(std::make_unique<char[]>(size));
      next_ = blocks_.back().get();
      left_ = size;
    }
    if (!s.empty()) std::memcpy(next_, s.data(), s.size());
    const std::string_view kept(next_, s.size());
    next_ += s.size();
    left_ -= s.size();
    return kept;
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

class Writer {
 public:
  // With `sink`, the text goes there a chunk at a time as it is made; without, it is kept
  // whole. Reading the elements once here keeps only what the indexes need; writing reads
  // them again one at a time.
  Writer(Elements elements, const Value& files, std::ostream* sink)
      : elements_(elements), files_(files), sink_(sink), bound_text_(elements.size(), false) {
    if (sink_) out_.reserve(kChunk * 2);
    // Texts naming a container, in order: they become labels once every id is known.
    std::vector<std::pair<std::string_view, std::size_t>> texts_in;
    live_.reserve(elements_.size());
    by_id_.reserve(elements_.size());
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      const Value el = elements_.at(i);
      if (el["isDeleted"].as_bool()) continue;
      live_.push_back(i);
      const Value& id = el["id"];
      if (id.is_string()) by_id_.insert(kept_.keep(id.as_string()));  // the first one stays
      const Value& container = el["containerId"];
      if (el["type"].as_string() == "text" && container.is_string()) {
        texts_in.emplace_back(kept_.keep(container.as_string()), i);
      }
      collect_groups(el);
    }
    for (const auto& [container, i] : texts_in) {
      if (!by_id_.contains(container)) continue;
      labels_[container] = i;  // the last one wins
      bound_text_[i] = true;
    }
  }

  // Writes the document; returns the elements left out.
  int write(std::string_view page_name) {
    out_ += "<mxfile host=\"Vandrel\" type=\"device\"><diagram id=\"page-1\" name=\"";
    out_ += drawio_escape(page_name.empty() ? std::string_view("Page-1") : page_name);
    out_ +=
        "\"><mxGraphModel grid=\"1\" gridSize=\"10\" guides=\"1\" tooltips=\"1\" connect=\"1\" "
        "arrows=\"1\" fold=\"1\" page=\"0\" pageScale=\"1\" math=\"0\" shadow=\"0\"><root>"
        "<mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>";
    for (const std::size_t i : live_) {
      write_element(elements_.at(i), i);
      if (sink_ && out_.size() >= kChunk) drain();
    }
    out_ += "</root></mxGraphModel></diagram></mxfile>";
    if (sink_) drain();
    return skipped_;
  }

  std::string take() { return std::move(out_); }

 private:
  // Adds a live element to the boxes of its groups.
  void collect_groups(const Value& el) {
    const Value& ids = el["groupIds"];
    const auto n = ids.size();
    if (n == 0) return;
    const Box box = box_of(el);
    for (std::size_t i = 0; i < n; ++i) {
      if (!ids[i].is_string()) continue;
      auto at = groups_.find(ids[i].as_string());
      if (at == groups_.end()) at = groups_.emplace(kept_.keep(ids[i].as_string()), Group{}).first;
      Group& g = at->second;
      g.box = g.has_box ? unite(g.box, box) : box;
      g.has_box = true;
      // The parent comes from the first member that lists a group outside this one.
      if (!g.parent_known && i + 1 < n) {
        g.parent_known = true;
        if (ids[i + 1].is_string()) g.parent = kept_.keep(ids[i + 1].as_string());
      }
    }
  }

  const Group* group(std::string_view id) const {
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : &it->second;
  }

  // Writes the group and the groups around it that are not written yet, outermost first.
  void ensure_group(std::string_view id) {
    std::vector<std::string_view> chain;
    std::optional<std::string_view> current = id;
    while (current) {
      auto it = groups_.find(*current);
      if (it == groups_.end() || it->second.written) break;
      it->second.written = true;  // also guards against groups that contain each other
      chain.push_back(it->first);
      current = it->second.parent;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Group& g = groups_.at(*it);
      const Group* parent = g.parent ? group(*g.parent) : nullptr;
      vertex("group-" + std::string(*it), "", "group;",
             parent ? "group-" + std::string(*g.parent) : "1", relative(g.box, parent));
    }
  }

  static Box relative(const Box& box, const Group* to) {
    if (!to) return box;
    return {box.x - to->box.x, box.y - to->box.y, box.width, box.height};
  }

  void vertex(const std::string& id, std::string_view value, const std::string& style,
              const std::string& parent, const Box& box) {
    out_ += "<mxCell id=\"";
    out_ += drawio_escape(id);
    out_ += "\" value=\"";
    out_ += drawio_escape(value);
    out_ += "\" style=\"";
    out_ += drawio_escape(style);
    out_ += "\" vertex=\"1\" parent=\"";
    out_ += drawio_escape(parent);
    out_ += "\"><mxGeometry x=\"";
    out_ += drawio_number(box.x);
    out_ += "\" y=\"";
    out_ += drawio_number(box.y);
    out_ += "\" width=\"";
    out_ += drawio_number(box.width);
    out_ += "\" height=\"";
    out_ += drawio_number(box.height);
    out_ += "\" as=\"geometry\"/></mxCell>";
  }

  void point(double x, double y, std::string_view as) {
    out_ += "<mxPoint x=\"";
    out_ += drawio_number(x);
    out_ += "\" y=\"";
    out_ += drawio_number(y);
    out_ += '"';
    if (!as.empty()) {
      out_ += " as=\"";
      out_ += as;
      out_ += '"';
    }
    out_ += "/>";
  }

  // The "el-" cell of a bound element, when it is in the drawing.
  std::optional<std::string> bound_cell(const Value& binding) const {
    const Value& id = binding["elementId"];
    if (!id.is_string() || !by_id_.contains(id.as_string())) return std::nullopt;
    return "el-" + id.as_string();
  }

  // The text bound to an element, when it has one.
  std::optional<Value> label_of(const Value& el) const {
    auto it = labels_.find(el["id"].as_string());
    if (it == labels_.end()) return std::nullopt;
    return elements_.peek(it->second);
  }

  // `index` is the element's place in the list.
  void write_element(const Value& el, std::size_t index) {
    const Value& ids = el["groupIds"];
    for (std::size_t i = ids.size(); i-- > 0;) {
      if (ids[i].is_string()) ensure_group(ids[i].as_string());
    }
    const std::string& type = el["type"].as_string();
    const std::string id = "el-" + el["id"].as_string();
    const Group* inner = ids[0].is_string() ? group(ids[0].as_string()) : nullptr;
    const std::string parent = inner ? "group-" + ids[0].as_string() : "1";
    const Box box = relative(box_of(el), inner);

    if (type == "rectangle" || type == "ellipse" || type == "diamond") {
      const std::optional<Value> bound = label_of(el);
      const Value* label = bound ? &*bound : nullptr;
      Style s;
      if (type == "ellipse") s.flag("ellipse");
      if (type == "diamond") s.flag("rhombus");
      if (type == "rectangle" && el["roundness"].is_object()) s.set("rounded", "1");
      fill_entries(s, el);
      stroke_entries(s, el, true);
      text_entries(s, label, true);
      vertex(id, words_of(label), s.str(), parent, box);
    } else if (type == "text") {
      if (bound_text_[index]) return;
      Style s;
      s.flag("text");
      s.set("strokeColor", "none");
      s.set("fillColor", "none");
      text_entries(s, &el, false);
      const double angle = el["angle"].as_double();
      if (angle != 0) s.set("rotation", drawio_number(angle * 180 / std::numbers::pi));
      const Value& opacity = el["opacity"];
      if (opacity.is_number() && opacity.as_double() < 100) {
        s.set("opacity", drawio_number(opacity.as_double()));
      }
      vertex(id, words_of(&el), s.str(), parent, box);
    } else if (type == "frame" || type == "magicframe") {
      const Value& name = el["name"];
      vertex(id, name.is_string() ? name.as_string() : "",
             "rounded=0;fillColor=none;strokeColor=#bbbbbb;verticalAlign=top;align=left;"
             "container=1;",
             parent, box);
    } else if (type == "image") {
      const Value& file = files_[el["fileId"].as_string()];
      const Value& url = file["dataURL"];
      if (!el["fileId"].is_string() || !url.is_string() || url.as_string().empty()) {
        ++skipped_;
        return;
      }
      std::string address = url.as_string();
      if (auto at = address.find(";base64"); at != std::string::npos) address.erase(at, 7);
      Style s;
      s.set("shape", "image");
      s.set("imageAspect", "0");
      s.set("aspect", "fixed");
      s.set("image", address);
      const double angle = el["angle"].as_double();
      if (angle != 0) s.set("rotation", drawio_number(angle * 180 / std::numbers::pi));
      vertex(id, "", s.str(), parent, box);
    } else if (has_points_kind(type)) {
      write_edge(el, type, id);
    } else {
      ++skipped_;
    }
  }

  void write_edge(const Value& el, const std::string& type, const std::string& id) {
    const auto all = el["points"].items();
    if (all.size() < 2) {
      ++skipped_;
      return;
    }
    // A long freehand stroke is thinned to 200 points, keeping the first and the last.
    std::vector<const Value*> points;
    constexpr std::size_t kMaxStroke = 200;
    if (type == "freedraw" && all.size() > kMaxStroke) {
      const double n = static_cast<double>(all.size());
      for (std::size_t k = 0; k < kMaxStroke; ++k) {
        const auto index =
            static_cast<std::size_t>(round_half_up(static_cast<double>(k) * (n - 1) / 199));
        points.push_back(&all[std::min(index, all.size() - 1)]);
      }
    } else {
      for (const Value& p : all) points.push_back(&p);
    }

    const std::optional<Value> bound = label_of(el);
    const Value* label = bound ? &*bound : nullptr;
    const bool elbow = type == "arrow" && el["elbowed"].as_bool();
    Style s;
    if (elbow) s.set("edgeStyle", "orthogonalEdgeStyle");
    if (type == "freedraw" || (!elbow && el["roundness"].is_object())) s.set("curved", "1");
    if (type == "arrow") {
      s.set("endArrow", arrowhead(el["endArrowhead"]));
      s.set("startArrow", arrowhead(el["startArrowhead"]));
    } else {
      s.set("endArrow", "none");
      s.set("startArrow", "none");
    }
    stroke_entries(s, el, false);
    text_entries(s, label, true);

    out_ += "<mxCell id=\"";
    out_ += drawio_escape(id);
    out_ += "\" value=\"";
    out_ += drawio_escape(words_of(label));
    out_ += "\" style=\"";
    out_ += drawio_escape(s.str());
    out_ += "\" edge=\"1\" parent=\"1\"";
    if (auto source = bound_cell(el["startBinding"])) {
      out_ += " source=\"";
      out_ += drawio_escape(*source);
      out_ += '"';
    }
    if (auto target = bound_cell(el["endBinding"])) {
      out_ += " target=\"";
      out_ += drawio_escape(*target);
      out_ += '"';
    }
    out_ += "><mxGeometry relative=\"1\" as=\"geometry\">";
    const double x = el["x"].as_double(), y = el["y"].as_double();
    auto absolute = [&](const Value* p, std::string_view as) {
      point(x + (*p)[0].as_double(), y + (*p)[1].as_double(), as);
    };
    absolute(points.front(), "sourcePoint");
    absolute(points.back(), "targetPoint");
    if (points.size() > 2) {
      out_ += "<Array as=\"points\">";
      for (std::size_t i = 1; i + 1 < points.size(); ++i) absolute(points[i], "");
      out_ += "</Array>";
    }
    out_ += "</mxGeometry></mxCell>";
  }

  void drain() {
    sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }

  static constexpr std::size_t kChunk = 64 * 1024;
  Elements elements_;
  const Value& files_;
  std::ostream* sink_;
  std::vector<std::size_t> live_;  // places in the list of the elements not deleted
  // Every string the indexes hold is a view into kept_.
  KeptText kept_;
  std::unordered_set<std::string_view> by_id_;
  std::unordered_map<std::string_view, std::size_t> labels_;  // container id → its text
  std::vector<bool> bound_text_;                              // by place in the list
  std::unordered_map<std::string_view, Group> groups_;
  std::string out_;
  int skipped_ = 0;
};

}  // namespace

std::string drawio_number(double value) {
  if (!std::isfinite(value)) return "0";
  // From 2^52 up every double is whole, so there is nothing to round (and scaling by 100
  // would move the value to a neighbour: 1e21 would come back as 999999999999999868928).
  double rounded = std::abs(value) < 0x1p52 ? round_half_up(value * 100) / 100 : value;
  if (rounded == 0) rounded = 0;  // no "-0"
  char buf[64];
  if (std::abs(rounded) < 0x1p53) {
    const auto result = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
    return std::string(buf, result.ptr);
  }
  // Large values: the shortest digits that read back as the same number, written as a
  // script would write them (zeros after the digits below 1e21, an exponent from there).
  const auto result = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::scientific);
  const std::string_view text(buf, result.ptr);
  const std::size_t e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  std::string out;
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c == '-') {
      out += c;
    } else if (c != '.') {
      digits += c;
    }
  }
  if (exponent >= 21) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "e+" + std::to_string(exponent);
  }
  digits.resize(static_cast<std::size_t>(exponent) + 1, '0');
  return out + digits;
}

std::string drawio_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // A lone UTF-16 surrogate arrives in its generalised three-byte form: it becomes
      // one replacement character, as a browser writes it; so does every other byte
      // that is not UTF-8.
      if (byte == 0xED && i + 2 < text.size() &&
          (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0 &&
          (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80) {
        utf16::append(out, U'\uFFFD');
        i += 3;
        continue;
      }
      const char32_t cp = utf16::next_code_point(text, i);
      if (cp != 0xFFFE && cp != 0xFFFF) utf16::append(out, cp);  // not characters in XML
      continue;
    }
    ++i;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\r':
        if (i < text.size() && text[i] == '\n') {
          out += "&#10;";
          ++i;
        } else {
          out += c;
        }
        break;
      default:
        // Control characters have no place in an XML document, not even escaped.
        if (byte >= 0x20) out += c;
    }
  }
  return out;
}

DrawioDocument write_drawio(const json::Value& elements, const json::Value& files,
                            std::string_view page_name) {
  Writer writer(Elements(elements), files, nullptr);
  const int skipped = writer.write(page_name);
  return {writer.take(), skipped};
}

int write_drawio(std::ostream& out, const json::Value& elements, const json::Value& files,
                 std::string_view page_name) {
  return Writer(Elements(elements), files, &out).write(page_name);
}

int write_drawio(std::ostream& out, std::span<const std::string_view> elements,
                 const json::Value& files, std::string_view page_name) {
  return Writer(Elements(elements), files, &out).write(page_name);
}

}  // namespace vandrel::diagrams
