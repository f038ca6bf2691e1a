// Reading JSON text. simdjson does the work; when it refuses a text, a small validating
// scanner walks the text again to say where and why, since simdjson reports only an
// error kind. The scanner runs on the failure path only.
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "core/json/utf8.hpp"
#include "core/json/value.hpp"

namespace vandrel::json {

namespace {

std::string describe(const std::string& reason, std::size_t offset, std::size_t line,
                     std::size_t column) {
  return "JSON error at line " + std::to_string(line) + ", column " + std::to_string(column) +
         " (byte " + std::to_string(offset) + "): " + reason;
}

ParseError make_error(std::string_view text, std::size_t offset, const std::string& reason) {
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  return ParseError(reason, offset, line, offset - line_start + 1);
}

std::string char_name(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  static const char* hex = "0123456789ABCDEF";
  return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
}

// Finds the first problem in a text and explains it.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  std::optional<std::pair<std::size_t, std::string>> run() {
    if (!value()) return error_;
    ws();
    if (p_ < s_.size()) {
      fail(p_, "unexpected " + char_name(at(p_)) + " after the value");
      return error_;
    }
    return std::nullopt;
  }

 private:
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(s_[i]); }
  bool fail(std::size_t where, std::string why) {
    error_ = std::make_pair(where, std::move(why));
    return false;
  }
  bool end_fail() { return fail(s_.size(), "unexpected end of text"); }
  void ws() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
      ++p_;
  }

  bool value() {
    ws();
    if (p_ >= s_.size()) return end_fail();
    switch (s_[p_]) {
      case '{':
        return object();
      case '[':
        return array();
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        if (s_[p_] == '-' || (s_[p_] >= '0' && s_[p_] <= '9')) return number();
        if (at(p_) >= 0x80 && utf8_sequence_length(s_.substr(p_)) == 0)
          return fail(p_, "invalid UTF-8");
        return fail(p_, "unexpected " + char_name(at(p_)));
    }
  }

  bool enter() {
    if (++depth_ > kMaxDepth)
      return fail(p_, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    ++p_;
    return true;
  }

  bool object() {
    if (!enter()) return false;
    ws();
    if (p_ < s_.size() && s_[p_] == '}') {
      ++p_;
      --depth_;
      return true;
    }
    for (;;) {
      ws();
      if (p_ >= s_.size()) return end_fail();
      if (s_[p_] != '"') return fail(p_, "expected a key in double quotes");
      if (!string()) return false;
      ws();
      if (p_ >= s_.size()) return end_fail();
      if (s_[p_] != ':') return fail(p_, "expected ':' after a key");
      ++p_;
      if (!value()) return false;
      ws();
      if (p_ >= s_.size()) return end_fail();
      if (s_[p_] == ',') {
        ++p_;
        continue;
      }
      if (s_[p_] == '}') {
        ++p_;
        --depth_;
        return true;
      }
      return fail(p_, "expected ',' or '}' in an object");
    }
  }

  bool array() {
    if (!enter()) return false;
    ws();
    if (p_ < s_.size() && s_[p_] == ']') {
      ++p_;
      --depth_;
      return true;
    }
    for (;;) {
      if (!value()) return false;
      ws();
      if (p_ >= s_.size()) return end_fail();
      if (s_[p_] == ',') {
        ++p_;
        continue;
      }
      if (s_[p_] == ']') {
        ++p_;
        --depth_;
        return true;
      }
      return fail(p_, "expected ',' or ']' in an array");
    }
  }

  bool literal(std::string_view word) {
    if (s_.substr(p_, word.size()) != word) return fail(p_, "unexpected " + char_name(at(p_)));
    p_ += word.size();
    return true;
  }

  std::optional<unsigned> hex4(std::size_t i) const {
    if (i + 4 > s_.size()) return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
      const char c = s_[k];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<unsigned>(c - 'A' + 10);
      else
        return std::nullopt;
    }
    return v;
  }

  bool string() {
    const std::size_t start = p_++;
    for (;;) {
      if (p_ >= s_.size()) return fail(start, "string not closed");
      const unsigned char c = at(p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (p_ + 1 >= s_.size()) return fail(start, "string not closed");
        const char e = s_[p_ + 1];
        if (e == 'u') {
          auto u = hex4(p_ + 2);
          if (!u) return fail(p_, "invalid \\u escape");
          if (*u >= 0xDC00 && *u <= 0xDFFF) return fail(p_, "unpaired UTF-16 surrogate escape");
          if (*u >= 0xD800 && *u <= 0xDBFF) {
            auto low = (p_ + 7 < s_.size() && s_[p_ + 6] == '\\' && s_[p_ + 7] == 'u')
                           ? hex4(p_ + 8)
                           : std::nullopt;
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
              return fail(p_, "unpaired UTF-16 surrogate escape");
            p_ += 12;
          } else {
            p_ += 6;
          }
          continue;
        }
        if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos)
          return fail(p_, "invalid escape \\" + std::string(1, e));
        p_ += 2;
        continue;
      }
      if (c < 0x20) return fail(p_, "control character " + char_name(c) + " inside a string");
      if (c >= 0x80) {
        const std::size_t n = utf8_sequence_length(s_.substr(p_));
        if (n == 0) return fail(p_, "invalid UTF-8");
        p_ += n;
        continue;
      }
      ++p_;
    }
  }

  bool number() {
    const std::size_t start = p_;
    const auto digit = [&] { return p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9'; };
    bool integral = true;
    if (s_[p_] == '-') ++p_;
    if (!digit()) return p_ < s_.size() ? fail(p_, "expected a digit") : end_fail();
    if (s_[p_] == '0') {
      ++p_;
      if (digit()) return fail(start, "number with a leading zero");
    } else {
      while (digit()) ++p_;
    }
    if (p_ < s_.size() && s_[p_] == '.') {
      integral = false;
      ++p_;
      if (!digit()) return p_ < s_.size() ? fail(p_, "expected a digit") : end_fail();
      while (digit()) ++p_;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      integral = false;
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      if (!digit()) return p_ < s_.size() ? fail(p_, "expected a digit") : end_fail();
      while (digit()) ++p_;
    }
    const std::string_view text = s_.substr(start, p_ - start);
    if (integral) {
      int64_t i;
      uint64_t u;
      if (std::from_chars(text.data(), text.data() + text.size(), i).ec == std::errc() ||
          std::from_chars(text.data(), text.data() + text.size(), u).ec == std::errc())
        return true;
      return fail(start, "integer too large");
    }
    double d;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    // Too small rounds to zero; too large has no double to become.
    if (r.ec == std::errc::result_out_of_range && magnitude(text) >= 0)
      return fail(start, "number too large");
    return true;
  }

  // Decimal exponent of the leading significant digit of a number text (1 → 0, 0.05 → -2).
  static long long magnitude(std::string_view t) {
    std::size_t i = t[0] == '-' ? 1 : 0;
    long long mag = -1;
    bool significant = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (t[i] != '0') significant = true;
      if (significant) ++mag;
    }
    if (i < t.size() && t[i] == '.') {
      for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        if (!significant && t[i] != '0') significant = true;
        if (!significant) --mag;
      }
    }
    if (!significant) return -1;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      const bool negative = i < t.size() && t[i] == '-';
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      for (; i < t.size(); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 1LL << 40);
      if (negative) exponent = -exponent;
    }
    return mag + exponent;
  }

  std::string_view s_;
  std::size_t p_ = 0;
  int depth_ = 0;
  std::optional<std::pair<std::size_t, std::string>> error_;
};

// Signals a simdjson result we cannot turn into a Value (nesting too deep); the scanner
// then finds the place.
struct Refused {};

Value convert(simdjson::dom::element e, int depth) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::ARRAY: {
      if (depth >= kMaxDepth) throw Refused{};
      simdjson::dom::array a = e.get_array().value_unsafe();
      std::vector<Value> items;
      items.reserve(a.size());
      for (simdjson::dom::element child : a) items.push_back(convert(child, depth + 1));
      return Value::array(std::move(items));
    }
    case element_type::OBJECT: {
      if (depth >= kMaxDepth) throw Refused{};
      simdjson::dom::object o = e.get_object().value_unsafe();
      std::vector<Member> members;
      members.reserve(o.size());
      for (simdjson::dom::key_value_pair kv : o)
        members.push_back(Member{std::string(kv.key), convert(kv.value, depth + 1)});
      return Value::object(std::move(members));
    }
    case element_type::INT64:
      return Value(e.get_int64().value_unsafe());
    case element_type::UINT64:
      return Value(static_cast<unsigned long long>(e.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
      return Value(e.get_double().value_unsafe());
    case element_type::STRING:
      return Value(std::string(e.get_string().value_unsafe()));
    case element_type::BOOL:
      return Value(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
      return Value();
  }
  return Value();
}

// A parser keeps its buffers between calls; one per thread. After a very large text the
// buffers are dropped so one big file does not pin its memory for the life of the thread.
constexpr std::size_t kKeepCapacity = std::size_t{16} << 20;

}  // namespace

ParseError::ParseError(const std::string& why, std::size_t at, std::size_t ln, std::size_t col)
    : std::runtime_error(describe(why, at, ln, col)),
      reason(why),
      offset(at),
      line(ln),
      column(col) {}

Value parse(std::string_view text) {
  std::size_t skip = 0;
  if (text.starts_with("\xEF\xBB\xBF")) skip = 3;
  const std::string_view body = text.substr(skip);

  thread_local std::unique_ptr<simdjson::dom::parser> parser;
  if (!parser) {
    parser = std::make_unique<simdjson::dom::parser>();
    // Deeper than our own limit, so that convert() is what refuses deep texts and the
    // scanner explains them the same way every time.
    if (parser->allocate(4096, kMaxDepth + 2) != simdjson::SUCCESS) throw std::bad_alloc();
  }

  std::optional<Value> result;
  simdjson::error_code code = simdjson::SUCCESS;
  {
    simdjson::dom::element root;
    code = parser->parse(body.data(), body.size(), true).get(root);
    if (code == simdjson::SUCCESS) {
      try {
        result = convert(root, 0);
      } catch (const Refused&) {
        code = simdjson::DEPTH_ERROR;
      }
    }
  }
  if (parser->capacity() > kKeepCapacity) parser.reset();
  if (result) return std::move(*result);

  if (code == simdjson::MEMALLOC) throw std::bad_alloc();
  if (auto found = Scanner(body).run()) throw make_error(text, found->first + skip, found->second);
  if (code == simdjson::EMPTY) throw make_error(text, text.size(), "unexpected end of text");
  throw make_error(text, 0, std::string("not readable as JSON: ") + simdjson::error_message(code));
}

}  // namespace vandrel::json
