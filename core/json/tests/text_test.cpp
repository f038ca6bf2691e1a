/*
 * Checks the text side of the library: parse and write must round-trip, streamed and whole writes
 * must agree, and numbers, strings, escapes, indentation and browser-readable edge cases must come
 * out as given. Bad texts must fail with exact offsets, reasons, lines and columns, and nesting
 * past kMaxDepth must fail. Most tests compare a parse or write with a literal, or with the other
 * path's output, so a change to either the reader or the writer shows up as a mismatch. The last
 * two tests use parse_members: one checks that names read alike whichever way they are spelled,
 * the other relies on its callback reporting how much text it has passed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::json {
namespace {

TEST(JsonText, RoundTripsKeepingOrderAndNumberKinds) {
  const std::string cases[] = {
      R"({"z":1,"a":[true,false,null],"m":{"y":"x","b":-0.5}})",
      R"([3,-7,9223372036854775807,-9223372036854775808,0.1,1e+21,2.5e-08])",
      R"("")",
      R"({})",
      R"([[],{},[{}]])",
      R"("caf\u00e9 ✓ 😀")",
  };
  // Each case must give the same value after parse, write and parse, and writing it twice must
  // give the same text, so the writer's output is a fixed point of the reader.
  for (const auto& text : cases) {
    const Value v = parse(text);
    const Value again = parse(write(v));
    EXPECT_EQ(again, v) << text;
    EXPECT_EQ(write(again), write(v)) << text;
  }
  // These two are already in the writer's own spelling (compact, keys in source order, exponents
  // as e+21 and e-08), so writing them gives back the exact text.
  EXPECT_EQ(write(parse(cases[0])), cases[0]);
  EXPECT_EQ(write(parse(cases[1])), cases[1]);
}

// A streamed write hands its text on in chunks between values; the text is the same as
// the whole write's, in either layout, for values smaller and larger than a chunk, and
// with a long string that crosses a chunk's end.
TEST(JsonText, AStreamedWriteIsTheWholeWritesText) {
  // Four thousand rows make the array much larger than one chunk, while the first case stays
  // small; each title holds '<' and quotes, so escaping runs inside the streamed path too.
  std::vector<Value> rows;
  for (int i = 0; i < 4000; ++i)
    rows.push_back(Value::object({{"id", Value(std::to_string(i))},
                                  {"title", Value("step <" + std::to_string(i) + "> \"done\"")},
                                  {"n", Value(i * 0.5)}}));
  // A single 200000-byte string, so one string must run across a chunk's end.
  rows.push_back(Value(std::string(200000, 'x')));
  const Value cases[] = {parse(R"({"a":[1,{"b":null}],"c":"\u00e9"})"), Value::array(rows)};
  for (const Value& v : cases) {
    // The second layout also turns on escape_lt, so each '<' in the titles is escaped in both the
    // streamed and the whole write.
    for (const WriteOptions& o : {WriteOptions{}, WriteOptions{.indent = 2, .escape_lt = true}}) {
      std::ostringstream streamed;
      write_to(streamed, v, o);
      EXPECT_EQ(streamed.str(), write(v, o));
    }
  }
}

TEST(JsonText, NumbersAreWrittenAsIntegersOrShortestDoubles) {
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {Value(3), "3"},
      {Value(-42), "-42"},
      {Value(3.0), "3"},
      {Value(0.1), "0.1"},
      {Value(1.0 / 3.0), "0.3333333333333333"},
      {Value(1e300), "1e+300"},
      {Value(18446744073709551615ull), "1.8446744073709552e+19"},
      {Value(-1e19), "-1e+19"},
      {Value(9.3e18), "9.3e+18"},
      {Value(4611686018427387904.0), "4611686018427387904"},
      {Value(std::numeric_limits<double>::infinity()), "null"},
      {Value(std::numeric_limits<double>::quiet_NaN()), "null"},
  };
  // A written number must parse back equal, except infinity and NaN, which are written as null and
  // so are expected back as a null Value; x == x is false only for NaN.
  for (const auto& c : cases) {
    EXPECT_EQ(write(c.value), c.text);
    EXPECT_EQ(parse(write(c.value)),
              c.value.as_double() == c.value.as_double() && std::isfinite(c.value.as_double())
                  ? c.value
                  : Value())
        << c.text;
  }

  EXPECT_TRUE(parse("12").is_integer());
  EXPECT_FALSE(parse("12.0").is_integer());
  EXPECT_FALSE(parse("12e0").is_integer());
  // 18446744073709551615 exceeds the int64 maximum of 9223372036854775807, so the reader holds it
  // as a double.
  EXPECT_FALSE(parse("18446744073709551615").is_integer()) << "beyond int64 is a double";
  // The most negative int64 is read as an integer, though its magnitude alone would overflow
  // int64.
  EXPECT_EQ(parse("-9223372036854775808").as_int(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(parse("1e-400").as_double(), 0.0) << "underflow is zero, not an error";
}

TEST(JsonText, StringsAreEscapedOnlyWhereNeeded) {
  struct Case {
    std::string raw;
    std::string written;
    bool escape_lt;
  } cases[] = {
      {"quote \" and \\ back", R"("quote \" and \\ back")", false},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")", false},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\"", false},
      {std::string("nul\0here", 8), R"("nul\u0000here")", false},
      {"</script><b>", R"("</script><b>")", false},
      {"</script><b>", R"("\u003c/script>\u003cb>")", true},
      {"héllo ✓ 😀 /", "\"héllo ✓ 😀 /\"", false},
      {"bad \xff byte \xc3", "\"bad \xEF\xBF\xBD byte \xEF\xBF\xBD\"", false},
      // A lone surrogate as the reader holds it goes back to its escape; a cut one is not UTF-8.
      {"\xed\xa0\x80", R"("\ud800")", false},
      {"\xed\xa0", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
  };
  // Each written string must also parse, so every escape the writer puts out is one the reader
  // accepts.
  for (const auto& c : cases) {
    const std::string out = write(Value(c.raw), {.escape_lt = c.escape_lt});
    EXPECT_EQ(out, c.written) << c.raw;
    EXPECT_NO_THROW(parse(out)) << out;
  }
  // Keys are strings too.
  EXPECT_EQ(write(Value::object({{"<k\n", 1}}), {.escape_lt = true}), R"({"\u003ck\n":1})");
  // Escapes read back to the same bytes, surrogate pairs included.
  EXPECT_EQ(parse(R"("\u00e9\ud83d\ude00\/\u003c")").as_string(), "é😀/<");
  EXPECT_EQ(parse(R"("a\u0000b")").as_string(), std::string("a\0b", 3));
}

// What a browser's JSON.parse reads is read, and written back as the browser would.
TEST(JsonText, ReadsWhatABrowserReads) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {R"(["\ud800"])", R"(["\ud800"])"},
      {R"(["a\udc00x"])", R"(["a\udc00x"])"},
      {R"(["\ud83d\ud83d\ude00"])", "[\"\\ud83d\xF0\x9F\x98\x80\"]"},  // lone high, then a pair
      {R"(["\ude00\ud83d"])", R"(["\ude00\ud83d"])"},
      {"[1e400,-1e400]", "[null,null]"},
      {"[1e-400]", "[0]"},
      {"[-1e-400, -0.0, -0]", "[0,0,0]"},  // a negative zero is written as a browser writes it
      {"[123456789012345678901234567890]", "[1.2345678901234568e+29]"},
  };
  // The written form must be stable: writing the reparsed value gives the same text again.
  for (const auto& c : cases) {
    const Value v = parse(c.text);
    EXPECT_EQ(write(v), c.written) << c.text;
    EXPECT_EQ(write(parse(write(v))), c.written) << "stable: " << c.text;
  }
  // Out-of-range exponents read as infinities of the right sign; it is the writer that turns them
  // into null.
  EXPECT_TRUE(std::isinf(parse("1e400").as_double()));
  EXPECT_LT(parse("-1e400").as_double(), 0);
}

// With indent set, each item and member gets its own line, a space follows each colon, and empty
// arrays and objects stay as [] and {}.
TEST(JsonText, IndentedOutput) {
  const Value v = parse(R"({"a":[1,{"b":null}],"e":[],"o":{}})");
  EXPECT_EQ(write(v, {.indent = 2}),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {\n"
            "      \"b\": null\n"
            "    }\n"
            "  ],\n"
            "  \"e\": [],\n"
            "  \"o\": {}\n"
            "}");
  EXPECT_EQ(parse(write(v, {.indent = 4})), v);
}

TEST(JsonText, AcceptsSurroundingWhitespaceAndAByteOrderMark) {
  EXPECT_EQ(parse(" \t\r\n [1] \n"), Value::array({1}));
  EXPECT_EQ(parse("\xEF\xBB\xBF{\"a\":1}"), Value::object({{"a", 1}}));
  // A repeated key keeps its last value.
  EXPECT_EQ(parse(R"({"a":1,"a":2})")["a"].as_int(), 2);
}

// Offsets count bytes from the very start, a byte order mark included: for the BOM followed by
// "[1," the three mark bytes plus three more put the end of text at 6.
TEST(JsonText, BadTextsNameTheirPlace) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::string reason_part;
  } cases[] = {
      {"", 0, "end of text"},
      {"   ", 3, "end of text"},
      {"{", 1, "end of text"},
      {"[1,2", 4, "end of text"},
      {"[1 2]", 3, "expected ',' or ']'"},
      {R"({"a" 1})", 5, "expected ':'"},
      {R"({"a":1,})", 7, "key in double quotes"},
      {"{a:1}", 1, "key in double quotes"},
      {"[1,]", 3, "unexpected ']'"},
      {"[01]", 1, "leading zero"},
      {"[1.]", 3, "expected a digit"},
      {"-", 1, "end of text"},
      {"tru", 0, "unexpected 't'"},
      {"nul", 0, "unexpected 'n'"},
      {"[1] x", 4, "after the value"},
      {"{} {}", 3, "after the value"},
      {R"("abc)", 0, "string not closed"},
      {R"(["a\q"])", 3, "invalid escape"},
      {R"(["\u12G4"])", 2, "\\u escape"},
      {"[\"a\tb\"]", 3, "control character"},
      {"[\"a\nb\"]", 3, "control character"},
      {"[\"ok\xff\"]", 4, "invalid UTF-8"},
      {"[\"\xc3\"]", 2, "invalid UTF-8"},
      {"[\"\xc0\xaf\"]", 2, "invalid UTF-8"},          // overlong "/"
      {"[\"\xed\xa0\x80\"]", 2, "invalid UTF-8"},      // encoded surrogate
      {"[\"\xf4\x90\x80\x80\"]", 2, "invalid UTF-8"},  // beyond U+10FFFF
      {"[\xff]", 1, "invalid UTF-8"},
      {"\xEF\xBB\xBF[1,", 6, "end of text"},
      {"[NaN]", 1, "unexpected 'N'"},
      {"\n\n  @", 4, "unexpected '@'"},
  };
  // Each bad text must throw ParseError with the expected offset, a reason holding the given
  // phrase, and what() naming the place as "byte N".
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.offset, c.offset) << c.text << " -> " << e.what();
      EXPECT_NE(e.reason.find(c.reason_part), std::string::npos) << c.text << " -> " << e.what();
      EXPECT_NE(std::string(e.what()).find("byte " + std::to_string(c.offset)), std::string::npos)
          << e.what();
    }
  }
}

TEST(JsonText, LineAndColumnCountFromOne) {
  try {
    parse("{\n  \"a\": 1,\n  \"b\": x\n}");
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.line, 3u);
    EXPECT_EQ(e.column, 8u);
    EXPECT_EQ(e.offset, 19u);
  }
}

TEST(JsonText, NestingIsLimited) {
  const auto nested = [](int depth, char open, char close) {
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
  };
  // Exactly kMaxDepth levels parse; one more fails at offset kMaxDepth, the zero-based index of
  // the bracket that goes past the limit.
  EXPECT_NO_THROW(parse(nested(kMaxDepth, '[', ']')));
  try {
    parse(nested(kMaxDepth + 1, '[', ']'));
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.offset, static_cast<std::size_t>(kMaxDepth));
    EXPECT_NE(e.reason.find("nesting"), std::string::npos);
  }
  std::string objects;
  // A hundred thousand open objects, and as many nested arrays, must end in ParseError however
  // deep they go.
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_THROW(parse(objects), ParseError) << "deep and unterminated";
  EXPECT_THROW(parse(nested(100000, '[', ']')), ParseError);
}

// A fixed-seed linear congruential generator overwrites three bytes of the seed text each round,
// so all 2000 rounds are the same on every run.
TEST(JsonText, GarbageNeverCrashes) {
  // A spread of byte patterns; each either parses or throws ParseError.
  std::string seed = R"({"a":[1,2.5,"x\u00e9",{"b":null,"c":true}],"d":"</>"})";
  uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string text = seed;
    for (int k = 0; k < 3; ++k) {
      state = state * 1103515245u + 12345u;
      // Bits from 8 up choose the position and bits from 16 up the new byte, keeping the two draws
      // apart from the generator's weak low bits.
      const std::size_t at = (state >> 8) % text.size();
      state = state * 1103515245u + 12345u;
      text[at] = static_cast<char>(state >> 16);
    }
    try {
      const Value v = parse(text);
      // Whatever parses must round-trip; whatever is refused must name an offset inside the text
      // or at its end.
      EXPECT_EQ(parse(write(v)), v);
    } catch (const ParseError& e) {
      EXPECT_LE(e.offset, text.size());
    }
  }
}

}  // namespace
}  // namespace vandrel::json

namespace vandrel::json {
namespace {

// Names are read on a fast path (plain ASCII) and a full one (escapes, other scripts);
// both must give the same name, so duplicates are found whichever way they are written.
TEST(JsonText, MemberNamesReadAlikeWhicheverWayTheyAreWritten) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {R"({"ab": 1, "a\u0062": 2})", R"({"ab":2})"},
      {R"({"a\u0062": 1, "ab": 2})", R"({"ab":2})"},
      {R"({"\u00e9t\u00e9": 1, "été": 2, "x": 3})", R"({"été":2,"x":3})"},
      {R"({"a\"b": 1, "a\u0022b": 2})", R"({"a\"b":2})"},
      {R"({"": 1, "": 2})", R"({"":2})"},
  };
  for (const Case& c : cases) EXPECT_EQ(write(parse(c.text)), c.written) << c.text;

  const std::string long_name(60, 'n');  // long names are counted copies, not kept ones
  const Value list =
      parse(R"([{"id": 1, ")" + long_name + R"(": "a"}, {"id": 2, ")" + long_name + R"(": "b"}])");
  // Comparing addresses of key.str() checks that both objects from one parse point at one shared
  // copy of each name.
  for (std::size_t i : {0u, 1u})
    EXPECT_EQ(&list[0].members()[i].key.str(), &list[1].members()[i].key.str())
        << "one copy of a name per text: " << list[0].members()[i].key;
}

// A reader that reports having passed some text must never look at it again: scribbling
// over the passed text while it reads changes nothing it returns.
TEST(JsonText, MembersReaderNeverLooksBackAtPassedText) {
  // Four hundred members with bodies of 5000 bytes and more make about 2 MB, enough for at least
  // one report; keys k0 to k9 appear twice because the index wraps at 390.
  std::string text = "\xEF\xBB\xBF{";
  for (int i = 0; i < 400; ++i) {
    if (i) text += ",";
    text += "\"k" + std::to_string(i % 390) + "\": {\"id\": \"" + std::to_string(i) +
            "\", \"body\": \"" + std::string(5000 + i, 'a' + i % 26) + "\", \"n\": [1, 2.5, null]}";
  }
  text += "}";
  const auto expected = parse_members(text);
  ASSERT_TRUE(expected);

  std::string scratch = text;
  std::vector<std::size_t> reports;
  // The callback overwrites every byte it was told was passed with '#'; any second look at that
  // text would change a key or value against the untouched parse.
  const auto got = parse_members(scratch, [&](std::size_t passed) {
    ASSERT_LE(passed, scratch.size());
    // Reports must strictly grow and never pass the end of the text.
    if (!reports.empty()) EXPECT_GT(passed, reports.back());
    reports.push_back(passed);
    std::fill(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(passed), '#');
  });
  ASSERT_TRUE(got);
  EXPECT_GE(reports.size(), 1u);  // the text is about 2 MB
  ASSERT_EQ(got->size(), expected->size());
  for (std::size_t i = 0; i < got->size(); ++i) {
    EXPECT_EQ((*got)[i].key, (*expected)[i].key);
    EXPECT_EQ((*got)[i].value, (*expected)[i].value);
  }
}

}  // namespace
}  // namespace vandrel::json
