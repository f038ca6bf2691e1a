#include <charconv>
#include <cmath>
#include <ostream>

#include "core/json/scan.hpp"
#include "core/json/utf8.hpp"
#include "core/json/value.hpp"

namespace vandrel::json {

namespace {
constexpr char kHex[] = "0123456789abcdef";
}  // namespace

void write_string(std::string& out, std::string_view s, bool escape_lt) {
  out += '"';
  std::size_t i = 0, plain = 0;  // s[plain, i) is pending, copied as is
  const auto flush = [&] { out.append(s.data() + plain, i - plain); };
  const char* const end = s.data() + s.size();
  for (;;) {
    // Plain bytes are passed over a block at a time and copied in one piece.
    i = static_cast<std::size_t>(detail::plain_run_end(s.data() + i, end, escape_lt) - s.data());
    if (i >= s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence_length(s.substr(i));
      if (n != 0) {
        i += n;
        continue;
      }
      flush();
      if (c == 0xED && i + 2 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0 &&
          (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80) {
        // A lone surrogate as the reader keeps it: written back as the escape it came from.
        const unsigned cp = 0xD000 | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3F);
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
        plain = i += 3;
        continue;
      }
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
      plain = ++i;
      continue;
    }
    flush();
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:  // other control characters and '<'
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    plain = ++i;
  }
  flush();
  out += '"';
}

namespace {

void write_number(std::string& out, const Value& v) {
  char buf[32];
  std::to_chars_result r;
  if (v.is_integer()) {
    r = std::to_chars(buf, buf + sizeof buf, v.as_int());
  } else {
    const double d = v.as_double();
    if (!std::isfinite(d)) {
      out += "null";
      return;
    }
    if (d == 0) {  // a negative zero too, as a browser writes it ("-0" reads back as 0)
      out += '0';
      return;
    }
    r = std::to_chars(buf, buf + sizeof buf, d);
    // A whole double beyond int64 can come out as a long run of digits, which a reader
    // would take for an integer too large to hold; the exponent form reads back as a double.
    if (std::abs(d) >= 9223372036854775808.0 &&
        std::string_view(buf, r.ptr).find_first_of(".e") == std::string_view::npos)
      r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  }
  out.append(buf, r.ptr);
}

void newline(std::string& out, int indent, int level) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

// Where a streamed write hands its text on: the buffer is drained into the stream each
// time it passes a chunk, between values, so the whole text is never held at once.
struct Drain {
  static constexpr std::size_t kChunk = 1 << 16;
  std::ostream* stream = nullptr;
  void operator()(std::string& out) const {
    if (!stream || out.size() < kChunk) return;
    stream->write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  }
};

void write_value(std::string& out, const Value& v, const WriteOptions& o, int level,
                 const Drain& drain) {
  switch (v.type()) {
    case Type::Null:
      out += "null";
      return;
    case Type::Bool:
      out += v.as_bool() ? "true" : "false";
      return;
    case Type::Number:
      write_number(out, v);
      return;
    case Type::String:
      write_string(out, v.as_string(), o.escape_lt);
      return;
    case Type::Array: {
      auto items = v.items();
      out += '[';
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        if (o.indent > 0) newline(out, o.indent, level + 1);
        write_value(out, items[i], o, level + 1, drain);
        drain(out);
      }
      if (o.indent > 0 && !items.empty()) newline(out, o.indent, level);
      out += ']';
      return;
    }
    case Type::Object: {
      // A deferred object not yet made carries its text in the writer's compact form:
      // copied as it stands, nothing is made for it.
      if (const std::string_view text = v.deferred_text();
          !text.empty() && o.indent == 0 && !o.escape_lt) {
        out += text;
        return;
      }
      if (o.make_for_now && !v.is_made()) {
        write_value(out, v.made_for_now(), o, level, drain);
        return;
      }
      auto members = v.members();
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i) out += ',';
        if (o.indent > 0) newline(out, o.indent, level + 1);
        write_string(out, members[i].key, o.escape_lt);
        out += o.indent > 0 ? ": " : ":";
        write_value(out, members[i].value, o, level + 1, drain);
        drain(out);
      }
      if (o.indent > 0 && !members.empty()) newline(out, o.indent, level);
      out += '}';
      return;
    }
  }
}

}  // namespace

void write_to(std::string& out, const Value& v, const WriteOptions& options) {
  write_value(out, v, options, 0, Drain{});
}

void write_to(std::ostream& out, const Value& v, const WriteOptions& options) {
  std::string buffer;
  buffer.reserve(Drain::kChunk * 2);
  write_value(buffer, v, options, 0, Drain{&out});
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

std::string write(const Value& v, const WriteOptions& options) {
  std::string out;
  write_to(out, v, options);
  return out;
}

}  // namespace vandrel::json
