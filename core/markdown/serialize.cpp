// The two written forms of the element tree: compact JSON for the prose view, and HTML
// text for exported pages.
#include <charconv>
#include <cstdint>
#include <string>

#include "core/base/html_escape.hpp"
#include "core/json/value.hpp"
#include "core/markdown/render.hpp"
#include "core/markdown/serialize.hpp"

namespace vandrel::markdown {
namespace {

// The text is already valid UTF-8 (the renderer cleans it before parsing).
void json_string(std::string& out, std::string_view s) { json::write_string(out, s); }

// Tag and attribute names are literals that need no escaping.
void json_name(std::string& out, std::string_view s) {
  out += '"';
  out += s;
  out += '"';
}

// Twenty-four bytes hold any int64 (at most 19 digits and a sign), so to_chars cannot run out of
// room and r.ptr always marks the end of the digits.
void append_number(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A text node becomes a bare JSON string. An element becomes [tag, attributes?, children...]. For
// example, a p with offsets 0 to 5 holding "hi" is written as ["p",{"@":[0,5]},"hi"].
void json_node(std::string& out, const Node& n) {
  if (n.is_text()) return json_string(out, n.text);
  out += '[';
  json_name(out, n.tag);
  // A src_start of -1 means the offsets are unknown or were not asked for, so "@" is left out and
  // the attributes object may be skipped too.
  const bool offsets = n.src_start >= 0;
  if (!n.attrs.empty() || offsets) {
    out += ",{";
    bool first = true;
    for (const Attr& a : n.attrs) {
      if (!first) out += ',';
      first = false;
      json_name(out, a.name);
      out += ':';
      switch (a.kind) {
        case Attr::Kind::kString:
          json_string(out, a.value);
          break;
        case Attr::Kind::kNumber:
          // kNumber values are already digits, so they are written unquoted as a JSON number.
          out += a.value;
          break;
        case Attr::Kind::kFlag:
          out += "true";
          break;
      }
    }
    // "@" always comes after the HTML attributes, and it gets a leading comma only when at least
    // one attribute came before it.
    if (offsets) {
      if (!first) out += ',';
      out += "\"@\":[";
      append_number(out, n.src_start);
      out += ',';
      append_number(out, n.src_end);
      out += ']';
    }
    out += '}';
  }
  for (const Node& c : n.children) {
    out += ',';
    json_node(out, c);
  }
  out += ']';
}

// Void elements get only their opening tag. Any children they hold are not written.
bool is_void(std::string_view tag) {
  return tag == "br" || tag == "hr" || tag == "img" || tag == "input";
}

// Case-insensitive check for the scheme, so "DATA:image/png,…" matches. Anything shorter than five
// bytes does not.
bool starts_with_data(std::string_view s) {
  if (s.size() < 5) return false;
  static constexpr std::string_view kData = "data:";
  for (std::size_t i = 0; i < 5; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kData[i]) return false;
  }
  return true;
}

void html_attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  html::append_escaped(out, value, html::Quotes::kDouble);
  out += '"';
}

void html_node(std::string& out, const Node& n) {
  // Text is escaped without escaping quotes, because it never sits inside an attribute value.
  if (n.is_text()) return html::append_escaped(out, n.text, html::Quotes::kNone);
  out += '<';
  out += n.tag;
  for (const Attr& a : n.attrs) {
    if (a.kind == Attr::Kind::kFlag) {
      out += ' ';
      out += a.name;
    } else {
      html_attr(out, a.name, a.value);
    }
  }
  // A link whose href was cleared by the address policy gets none of these extra attributes.
  if (n.tag == "a") {
    // On a static page a link leaves the page, except one to a place in it.
    if (const Attr* href = n.attr("href"); href && !href->value.starts_with('#')) {
      if (starts_with_data(href->value)) {
        bool plain = true;
        // Only direct children are checked. A single em child makes the link count as not plain,
        // so it gets a bare download attribute.
        for (const Node& c : n.children) plain = plain && c.is_text();
        if (plain) {
          html_attr(out, "download", n.text_content());
        } else {
          out += " download";
        }
      } else {
        out += " target=\"_blank\" rel=\"noopener noreferrer\"";
      }
    }
  }
  if (n.src_start >= 0) {
    out += " data-src-start=\"";
    append_number(out, n.src_start);
    out += "\" data-src-end=\"";
    append_number(out, n.src_end);
    out += '"';
  }
  out += '>';
  // A void element ends at '>', with no children and no closing tag.
  if (is_void(n.tag)) return;
  for (const Node& c : n.children) html_node(out, c);
  out += "</";
  out += n.tag;
  out += '>';
}

}  // namespace

// Opens the container ("[" or the prose div). finish() must be called to close it.
FragmentWriter::FragmentWriter(Form form, std::string_view extra_class, std::size_t reserve)
    : form_(form) {
  out_.reserve(reserve);
  if (form_ == Form::kJson) {
    out_ += '[';
    return;
  }
  out_ += "<div class=\"prose";
  if (!extra_class.empty()) {
    out_ += ' ';
    html::append_escaped(out_, extra_class, html::Quotes::kDouble);
  }
  out_ += "\">";
}

void FragmentWriter::block(const Node& n) {
  if (form_ == Form::kJson) {
    // Inside a fold the summary always came first.
    if (!first_ || fold_ != 0) out_ += ',';
    first_ = false;
    return json_node(out_, n);
  }
  html_node(out_, n);
}

// Closing any previous fold first keeps folds from nesting. The details element is left open for
// the blocks that follow. For level 2 in JSON, it writes
// ["details",{"open":true,"data-fold":2},["summary",heading] with no closing ']'.
void FragmentWriter::open_fold(int level, const Node& heading) {
  close_fold();
  const std::string digits = std::to_string(level);
  if (form_ == Form::kJson) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += "[\"details\",{\"open\":true,\"data-fold\":";
    out_ += digits;
    out_ += "},[\"summary\",";
    json_node(out_, heading);
    out_ += ']';
  } else {
    out_ += "<details open data-fold=\"";
    out_ += digits;
    out_ += "\"><summary>";
    html_node(out_, heading);
    out_ += "</summary>";
  }
  // Recording the level lets block() and close_fold() know a fold is open.
  fold_ = level;
}

// Does nothing when no fold is open. Otherwise it writes the one closer the open details needs.
void FragmentWriter::close_fold() {
  if (fold_ == 0) return;
  out_ += form_ == Form::kJson ? "]" : "</details>";
  fold_ = 0;
}

// Moves the buffer out, so the writer holds nothing useful afterwards.
std::string FragmentWriter::finish() {
  close_fold();
  out_ += form_ == Form::kJson ? "]" : "</div>";
  return std::move(out_);
}

// A rough size of the written tree, so that the output grows once or not at all.
std::size_t estimate(const Node& n) {
  // The 8 covers the brackets and quotes around the tag, 16 is allowed per attribute, and 24
  // covers the two offsets.
  std::size_t size =
      n.text.size() + n.tag.size() + 8 + n.attrs.size() * 16 + (n.src_start >= 0 ? 24 : 0);
  for (const Node& c : n.children) size += estimate(c);
  return size;
}

std::string to_json(const Node& fragment) {
  std::string out;
  out.reserve(estimate(fragment) + 16);
  out += '[';
  bool first = true;
  for (const Node& c : fragment.children) {
    if (!first) out += ',';
    first = false;
    json_node(out, c);
  }
  out += ']';
  return out;
}

std::string to_html(const Node& fragment, std::string_view extra_class) {
  std::string out;
  // The estimate is doubled because HTML repeats each tag in its closing tag and adds link
  // attributes.
  out.reserve(estimate(fragment) * 2 + extra_class.size() + 32);
  out += "<div class=\"prose";
  if (!extra_class.empty()) {
    out += ' ';
    html::append_escaped(out, extra_class, html::Quotes::kDouble);
  }
  out += "\">";
  for (const Node& c : fragment.children) html_node(out, c);
  out += "</div>";
  return out;
}

}  // namespace vandrel::markdown
