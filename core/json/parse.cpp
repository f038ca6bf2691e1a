// Reading JSON text: one pass straight from the text into values, with no intermediate
// document, so a large store costs its values and little more. The reader accepts what
// a browser's JSON.parse accepts: an escaped lone UTF-16 surrogate is kept as written
// (held as its three-byte generalised UTF-8 form, which the writer escapes again), and
// a number beyond the double range becomes an infinity (written back as null, as a
// browser's JSON.stringify does).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/json/scan.hpp"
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

// Thrown inside the reader; turned into a ParseError with line and column at the top.
struct Failure {
  std::size_t offset;
  std::string reason;
};

void append_code_point(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {  // lone surrogates too, in their generalised form
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Every empty list and empty object read shares one node: a library holds thousands
// ("resources": []), and values never change after they are built.
const Value& empty_array() {
  static const Value v = Value::array({});
  return v;
}
const Value& empty_object() {
  static const Value v = Value::object({});
  return v;
}

// What an array read in outline stands as, first: a node no text can make.
const Value& outline_marker() {
  static const Value v = Value::object({});
  return v;
}

class Reader {
 public:
  explicit Reader(std::string_view s, const std::function<void(std::size_t)>* passed = nullptr)
      : s_(s), passed_(passed && *passed ? passed : nullptr) {}

  Value document() {
    Value v = value();
    ws();
    if (p_ < s_.size()) fail(p_, "unexpected " + char_name(at(p_)) + " after the value");
    return v;
  }

  // The members of a top-level object in text order, duplicates included, each with the
  // text of its value. Members the outline selects are read in outline (see value.hpp).
  std::vector<SourceMember> members(const Outline* outline = nullptr) {
    std::vector<SourceMember> out;
    ws();
    if (p_ >= s_.size()) end_fail();
    if (s_[p_] != '{') {
      value();
      ws();
      if (p_ < s_.size()) fail(p_, "unexpected " + char_name(at(p_)) + " after the value");
      throw NotAnObject{};
    }
    enter();
    ws();
    if (p_ < s_.size() && s_[p_] == '}') {
      ++p_;
    } else {
      for (;;) {
        ws();
        if (p_ >= s_.size()) end_fail();
        if (s_[p_] != '"') fail(p_, "expected a key in double quotes");
        std::string key = string();
        colon();
        ws();
        const std::size_t start = p_;
        const bool outlined = outline && outline->member && outline->member(key);
        if (outlined) {
          outline_ = outline;
          canonical_ = true;
        }
        Value v = value();
        outline_ = nullptr;
        out.push_back(SourceMember{std::move(key), std::move(v), s_.substr(start, p_ - start),
                                   outlined, outlined && canonical_});
        if (after_member()) break;
      }
    }
    ws();
    if (p_ < s_.size()) fail(p_, "unexpected " + char_name(at(p_)) + " after the value");
    return out;
  }

  struct NotAnObject {};

 private:
  friend class ItemsReader;  // reads one array's items without building them (at the end)
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(s_[i]); }
  [[noreturn]] void fail(std::size_t where, std::string why) {
    throw Failure{where, std::move(why)};
  }
  [[noreturn]] void end_fail() { fail(s_.size(), "unexpected end of text"); }
  void ws() {
    const std::size_t from = p_;
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
      ++p_;
    if (p_ != from) canonical_ = false;
  }

  Value value() {
    ws();
    if (p_ >= s_.size()) end_fail();
    if (passed_ && p_ >= next_report_) {
      (*passed_)(p_);
      next_report_ = p_ + kReportEvery;
    }
    switch (s_[p_]) {
      case '{':
        return object();
      case '[':
        return array();
      case '"':
        return Value(string());
      case 't':
        literal("true");
        return Value(true);
      case 'f':
        literal("false");
        return Value(false);
      case 'n':
        literal("null");
        return Value();
      default:
        if (s_[p_] == '-' || (s_[p_] >= '0' && s_[p_] <= '9')) return number();
        if (at(p_) >= 0x80 && utf8_sequence_length(s_.substr(p_)) == 0) fail(p_, "invalid UTF-8");
        fail(p_, "unexpected " + char_name(at(p_)));
    }
  }

  void enter() {
    if (++depth_ > kMaxDepth)
      fail(p_, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    ++p_;
  }

  void colon() {
    ws();
    if (p_ >= s_.size()) end_fail();
    if (s_[p_] != ':') fail(p_, "expected ':' after a key");
    ++p_;
  }

  // After a member's value: true at the closing brace (consumed), false after a comma.
  bool after_member() {
    ws();
    if (p_ >= s_.size()) end_fail();
    if (s_[p_] == ',') {
      ++p_;
      return false;
    }
    if (s_[p_] == '}') {
      ++p_;
      --depth_;
      return true;
    }
    fail(p_, "expected ',' or '}' in an object");
  }

  Value object() {
    enter();
    ws();
    if (p_ < s_.size() && s_[p_] == '}') {
      ++p_;
      --depth_;
      return empty_object();
    }
    const std::size_t mark = member_stack_.size();
    for (;;) {
      ws();
      if (p_ >= s_.size()) end_fail();
      if (s_[p_] != '"') fail(p_, "expected a key in double quotes");
      Key key = name();
      colon();
      Value v;
      ws();
      if (outline_ && depth_ == outline_->depth && p_ < s_.size() && s_[p_] == '[' &&
          outline_->key && outline_->key(key.str())) {
        v = Value::array({outline_marker(), Value(static_cast<long long>(skip_array()))});
      } else {
        v = value();
      }
      member_stack_.push_back(Member{std::move(key), std::move(v)});
      if (after_member()) break;
    }
    Value built = Value::object_from(
        std::span<Member>(member_stack_.data() + mark, member_stack_.size() - mark));
    member_stack_.resize(mark);
    return built;
  }

  Value array() {
    enter();
    ws();
    if (p_ < s_.size() && s_[p_] == ']') {
      ++p_;
      --depth_;
      return empty_array();
    }
    const std::size_t mark = item_stack_.size();
    for (;;) {
      item_stack_.push_back(value());
      ws();
      if (p_ >= s_.size()) end_fail();
      if (s_[p_] == ',') {
        ++p_;
        continue;
      }
      if (s_[p_] == ']') {
        ++p_;
        --depth_;
        break;
      }
      fail(p_, "expected ',' or ']' in an array");
    }
    Value built =
        Value::array_from(std::span<Value>(item_stack_.data() + mark, item_stack_.size() - mark));
    item_stack_.resize(mark);
    return built;
  }

  // Checks a value exactly as value() reads it, building nothing.
  void skip() {
    ws();
    if (p_ >= s_.size()) end_fail();
    if (passed_ && p_ >= next_report_) {
      (*passed_)(p_);
      next_report_ = p_ + kReportEvery;
    }
    switch (s_[p_]) {
      case '{':
        skip_object();
        return;
      case '[':
        skip_array();
        return;
      case '"':
        scan_string(nullptr);
        return;
      case 't':
        literal("true");
        return;
      case 'f':
        literal("false");
        return;
      case 'n':
        literal("null");
        return;
      default:
        if (s_[p_] == '-' || (s_[p_] >= '0' && s_[p_] <= '9')) {
          number_text();
          return;
        }
        if (at(p_) >= 0x80 && utf8_sequence_length(s_.substr(p_)) == 0) fail(p_, "invalid UTF-8");
        fail(p_, "unexpected " + char_name(at(p_)));
    }
  }

  void skip_object() {
    enter();
    ws();
    if (p_ < s_.size() && s_[p_] == '}') {
      ++p_;
      --depth_;
      return;
    }
    for (;;) {
      ws();
      if (p_ >= s_.size()) end_fail();
      if (s_[p_] != '"') fail(p_, "expected a key in double quotes");
      scan_string(nullptr);
      colon();
      skip();
      if (after_member()) return;
    }
  }

  // At '[': checks the array and returns how many of its items are objects.
  std::size_t skip_array() {
    enter();
    ws();
    if (p_ < s_.size() && s_[p_] == ']') {
      ++p_;
      --depth_;
      return 0;
    }
    std::size_t objects = 0;
    for (;;) {
      ws();
      if (p_ < s_.size() && s_[p_] == '{') ++objects;
      skip();
      ws();
      if (p_ >= s_.size()) end_fail();
      if (s_[p_] == ',') {
        ++p_;
        continue;
      }
      if (s_[p_] == ']') {
        ++p_;
        --depth_;
        return objects;
      }
      fail(p_, "expected ',' or ']' in an array");
    }
  }

  void literal(std::string_view word) {
    if (s_.substr(p_, word.size()) != word) fail(p_, "unexpected " + char_name(at(p_)));
    p_ += word.size();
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

  // At the opening quote of a member's name: the one shared Key for that name in this
  // text. Plain ASCII names are looked up without a copy.
  Key name() {
    std::size_t i = p_ + 1;
    while (i < s_.size()) {
      const unsigned char c = at(i);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++i;
    }
    if (i < s_.size() && s_[i] == '"') {
      const std::string_view plain = s_.substr(p_ + 1, i - p_ - 1);
      p_ = i + 1;
      // Most names are one of the last few seen: a cheap slot first, the full table after.
      Key& slot =
          recent_[plain.empty() ? 0
                                : (plain.size() * 31 + static_cast<unsigned char>(plain[0]) * 7 +
                                   static_cast<unsigned char>(plain.back())) %
                                      recent_.size()];
      if (slot == plain) return slot;
      if (auto it = names_.find(plain); it != names_.end()) return slot = it->second;
      return slot = remember(Key(plain));
    }
    std::string decoded = string();
    if (auto it = names_.find(decoded); it != names_.end()) return it->second;
    return remember(Key(std::move(decoded)));
  }
  Key remember(Key key) {
    names_.emplace(std::string_view(key.str()), key);  // the view is into the Key's own text
    return key;
  }

  // At the opening quote; returns the string's bytes, escapes resolved. A string with
  // escapes is checked first and then read into room for its raw length (escapes only
  // ever shorten), so a long text with many line breaks is never grown piece by piece.
  std::string string() {
    const std::size_t start = p_;
    escaped_ = false;
    scan_string(nullptr);
    if (!escaped_) return std::string(s_.substr(start + 1, p_ - start - 2));
    std::string out;
    out.reserve(p_ - start - 2);
    p_ = start;
    scan_string(&out);
    return out;
  }

  // At the opening quote: reads the string, into `out` when given (escapes resolved).
  // Plain runs are passed over a block at a time and copied whole; the loop stops only
  // at a quote, a backslash, a control byte or a non-ASCII byte, which is checked as
  // UTF-8 where it stands.
  void scan_string(std::string* out) {
    const std::size_t start = p_++;
    const char* const base = s_.data();
    const char* const end = base + s_.size();
    for (;;) {
      const std::size_t from = p_;
      p_ = static_cast<std::size_t>(detail::plain_run_end(base + p_, end) - base);
      if (out && p_ != from) out->append(base + from, p_ - from);
      if (p_ >= s_.size()) fail(start, "string not closed");
      const unsigned char c = at(p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c == '\\') {
        escaped_ = true;
        if (p_ + 1 >= s_.size()) fail(start, "string not closed");
        const char e = s_[p_ + 1];
        if (e == 'u' || e == '/') canonical_ = false;  // the writer spells these otherwise
        if (e == 'u') {
          auto u = hex4(p_ + 2);
          if (!u) fail(p_, "invalid \\u escape");
          unsigned cp = *u;
          p_ += 6;
          if (cp >= 0xD800 && cp <= 0xDBFF && p_ + 1 < s_.size() && s_[p_] == '\\' &&
              s_[p_ + 1] == 'u') {
            auto low = hex4(p_ + 2);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
              p_ += 6;
            }
          }
          if (out) append_code_point(*out, cp);
          continue;
        }
        char resolved;
        switch (e) {
          case '"':
          case '\\':
          case '/':
            resolved = e;
            break;
          case 'b':
            resolved = '\b';
            break;
          case 'f':
            resolved = '\f';
            break;
          case 'n':
            resolved = '\n';
            break;
          case 'r':
            resolved = '\r';
            break;
          case 't':
            resolved = '\t';
            break;
          default:
            fail(p_, "invalid escape \\" + std::string(1, e));
        }
        if (out) *out += resolved;
        p_ += 2;
        continue;
      }
      if (c < 0x20) fail(p_, "control character " + char_name(c) + " inside a string");
      // A byte from 0x80 up: one whole UTF-8 sequence, or an error where it starts.
      const std::size_t n = utf8_sequence_length(s_.substr(p_));
      if (n == 0) fail(p_, "invalid UTF-8");
      if (out) out->append(base + p_, n);
      p_ += n;
    }
  }

  Value number() {
    bool integral = true;
    const std::string_view text = number_text(&integral);
    const bool negative = text[0] == '-';
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (integral) {
      int64_t i;
      if (std::from_chars(first, last, i).ec == std::errc())
        return Value(static_cast<long long>(i));
      uint64_t u;
      if (std::from_chars(first, last, u).ec == std::errc())
        return Value(static_cast<unsigned long long>(u));
    }
    double d = 0;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc::result_out_of_range) {
      // As a browser reads it: too large is an infinity, too small is a zero.
      const double big = magnitude(text) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
      d = negative ? -big : big;
    }
    return Value(d);
  }

  // Checks a number's text and steps past it. A number with a fraction or an exponent,
  // or too long to be sure of as an integer, is not taken as the writer's own form.
  std::string_view number_text(bool* integral_out = nullptr) {
    const std::size_t start = p_;
    const auto digit = [&] { return p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9'; };
    bool integral = true;
    const bool negative = s_[p_] == '-';
    if (negative) ++p_;
    if (!digit()) {
      if (p_ < s_.size()) fail(p_, "expected a digit");
      end_fail();
    }
    if (s_[p_] == '0') {
      ++p_;
      if (digit()) fail(start, "number with a leading zero");
    } else {
      while (digit()) ++p_;
    }
    if (p_ < s_.size() && s_[p_] == '.') {
      integral = false;
      ++p_;
      if (!digit()) {
        if (p_ < s_.size()) fail(p_, "expected a digit");
        end_fail();
      }
      while (digit()) ++p_;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      integral = false;
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      if (!digit()) {
        if (p_ < s_.size()) fail(p_, "expected a digit");
        end_fail();
      }
      while (digit()) ++p_;
    }
    const std::string_view text = s_.substr(start, p_ - start);
    if (!integral || text.size() > 18 || text == "-0") canonical_ = false;
    if (integral_out) *integral_out = integral;
    return text;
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

  static constexpr std::size_t kReportEvery = std::size_t{1} << 20;

  std::string_view s_;
  std::size_t p_ = 0;
  int depth_ = 0;
  const std::function<void(std::size_t)>* passed_;
  const Outline* outline_ = nullptr;  // while a member read in outline is read
  bool canonical_ = true;             // nothing since the flag was set is spelled unlike the writer
  bool escaped_ = false;              // the string just scanned holds an escape
  // The members and items of the containers being read, innermost last: one list reused
  // for every object and array instead of a vector grown for each.
  std::vector<Member> member_stack_;
  std::vector<Value> item_stack_;
  std::unordered_map<std::string_view, Key> names_;
  std::array<Key, 64> recent_;
  std::size_t next_report_ = kReportEvery;
};

std::size_t bom(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

}  // namespace

std::optional<std::size_t> outlined_count(const Value& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].same(outline_marker())) return std::nullopt;
  return static_cast<std::size_t>(v[1].as_int());
}

ParseError::ParseError(const std::string& why, std::size_t at, std::size_t ln, std::size_t col)
    : std::runtime_error(describe(why, at, ln, col)),
      reason(why),
      offset(at),
      line(ln),
      column(col) {}

Value parse(std::string_view text) {
  const std::size_t skip = bom(text);
  try {
    return Reader(text.substr(skip)).document();
  } catch (const Failure& f) {
    throw make_error(text, f.offset + skip, f.reason);
  }
}

std::optional<std::vector<SourceMember>> parse_members(std::string_view text) {
  return parse_members(text, {});
}

std::optional<std::vector<SourceMember>> parse_members(
    std::string_view text, const std::function<void(std::size_t)>& passed) {
  return parse_members(text, passed, Outline{});
}

std::optional<std::vector<SourceMember>> parse_members(
    std::string_view text, const std::function<void(std::size_t)>& passed, const Outline& outline) {
  const std::size_t skip = bom(text);
  const std::function<void(std::size_t)> shifted =
      passed ? std::function<void(std::size_t)>([&](std::size_t at) { passed(at + skip); })
             : std::function<void(std::size_t)>();
  try {
    return Reader(text.substr(skip), &shifted).members(&outline);
  } catch (const Failure& f) {
    throw make_error(text, f.offset + skip, f.reason);
  } catch (const Reader::NotAnObject&) {
    return std::nullopt;
  }
}

// An object whose one long array is handed over as its items' texts: the reader's own
// steps, in the order parse() takes them, with skip() for the items, so the text is
// checked byte for byte as a full parse checks it and fails at the same place.
namespace {

class ItemsReader {
 public:
  static ObjectWithItems read(Reader& r, std::string_view key) {
    ObjectWithItems out;
    r.ws();
    if (r.p_ >= r.s_.size()) r.end_fail();
    if (r.s_[r.p_] != '{') {
      r.skip();
      after_value(r);
      throw Reader::NotAnObject{};
    }
    r.enter();
    r.ws();
    std::vector<Member> others;
    if (r.p_ < r.s_.size() && r.s_[r.p_] == '}') {
      ++r.p_;
      --r.depth_;
    } else {
      for (;;) {
        r.ws();
        if (r.p_ >= r.s_.size()) r.end_fail();
        if (r.s_[r.p_] != '"') r.fail(r.p_, "expected a key in double quotes");
        Key name = r.name();
        r.colon();
        r.ws();
        if (name != key) {
          others.push_back(Member{std::move(name), r.value()});
        } else if (r.p_ < r.s_.size() && r.s_[r.p_] == '[') {
          out.items = items(r);
        } else {
          r.skip();  // a later member of the name replaces the list: there is none then
          out.items.reset();
        }
        if (r.after_member()) break;
      }
    }
    after_value(r);
    out.others = Value::object(std::move(others));
    return out;
  }

 private:
  static void after_value(Reader& r) {
    r.ws();
    if (r.p_ < r.s_.size())
      r.fail(r.p_, "unexpected " + char_name(r.at(r.p_)) + " after the value");
  }

  // At '[': as Reader::array() reads it, keeping each item's text.
  static std::vector<std::string_view> items(Reader& r) {
    std::vector<std::string_view> out;
    r.enter();
    r.ws();
    if (r.p_ < r.s_.size() && r.s_[r.p_] == ']') {
      ++r.p_;
      --r.depth_;
      return out;
    }
    for (;;) {
      r.ws();
      const std::size_t start = r.p_;
      r.skip();
      out.push_back(r.s_.substr(start, r.p_ - start));
      r.ws();
      if (r.p_ >= r.s_.size()) r.end_fail();
      if (r.s_[r.p_] == ',') {
        ++r.p_;
        continue;
      }
      if (r.s_[r.p_] == ']') {
        ++r.p_;
        --r.depth_;
        return out;
      }
      r.fail(r.p_, "expected ',' or ']' in an array");
    }
  }
};

}  // namespace

std::optional<ObjectWithItems> parse_with_items(std::string_view text, std::string_view key) {
  const std::size_t skip = bom(text);
  try {
    Reader reader(text.substr(skip));
    return ItemsReader::read(reader, key);
  } catch (const Failure& f) {
    throw make_error(text, f.offset + skip, f.reason);
  } catch (const Reader::NotAnObject&) {
    return std::nullopt;
  }
}

}  // namespace vandrel::json
