// Deferred objects and members read in outline: what the store builds a start from. An
// outline must accept and refuse exactly what a full parse does, count what it skips,
// and tell whether a text is the writer's own; a deferred object must answer as the
// object it stands for, be made once however many threads ask, and write its text.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::json {
namespace {

const Outline kLists{[](std::string_view key) { return key.starts_with("p:"); }, 2,
                     [](std::string_view key) { return key == "list"; }};

TEST(JsonOutline, CountsTheObjectsOfASkippedListAndBuildsTheRest) {
  const std::string text =
      R"({"meta":{"list":[{"a":1}]},"p:1":{"id":"x","list":[{"a":1},2,{"b":[{}]},null],"more":[1]}})";
  auto members = parse_members(text, {}, kLists);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 2u);
  const SourceMember& meta = (*members)[0];
  EXPECT_FALSE(meta.outlined);
  EXPECT_EQ(meta.value, parse(R"({"list":[{"a":1}]})"));  // not selected: read in full
  const SourceMember& p = (*members)[1];
  EXPECT_TRUE(p.outlined);
  EXPECT_TRUE(p.canonical);
  EXPECT_EQ(outlined_count(p.value["list"]), 2u);
  EXPECT_EQ(p.value["more"], parse("[1]"));
  EXPECT_EQ(p.value["id"].as_string(), "x");
  EXPECT_EQ(parse(p.text), parse(text)["p:1"]);
  // What an outlined list stands as is nothing a text can spell.
  EXPECT_FALSE(outlined_count(parse(R"([{}, 2])")));
}

TEST(JsonOutline, RefusesWhatAFullParseRefusesAtTheSamePlace) {
  const char* bad[] = {
      R"({"p:1":{"list":[{"a":"\x"}]}})",      // a bad escape inside a skipped list
      R"({"p:1":{"list":[{"a":1,}]}})",        // a trailing comma
      R"({"p:1":{"list":[01]}})",              // a leading zero
      "{\"p:1\":{\"list\":[\"\xC3\"]}}",       // broken UTF-8
      "{\"p:1\":{\"list\":[\"tab\there\"]}}",  // a control character
      R"({"p:1":{"list":[{"a":tru}]}})",       // a bad literal
      R"({"p:1":{"list":[{"a":1}})",           // not closed
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::size_t whole = 0, outlined = 1;
    try {
      parse(text);
    } catch (const ParseError& e) {
      whole = e.offset;
    }
    try {
      parse_members(text, {}, kLists);
    } catch (const ParseError& e) {
      outlined = e.offset;
    }
    EXPECT_EQ(whole, outlined);
  }
  std::string deep = R"({"p:1":{"list":)";
  for (int i = 0; i < kMaxDepth; ++i) deep += '[';
  for (int i = 0; i < kMaxDepth; ++i) deep += ']';
  deep += "}}";
  EXPECT_THROW(parse_members(deep, {}, kLists), ParseError);
}

TEST(JsonOutline, TellsWhetherATextIsTheWritersOwn) {
  struct Case {
    const char* value;
    bool canonical;
  };
  const Case cases[] = {
      {R"({"a":"x\"y\\z\n","n":-12,"list":[{"t":true}]})", true},
      {R"({"a": 1})", false},                     // a space
      {R"({"a":"\u00e9"})", false},               // an escape the writer does not use
      {R"({"a":"a\/b"})", false},                 // likewise
      {R"({"a":1.5})", false},                    // a fraction
      {R"({"a":1e3})", false},                    // an exponent
      {R"({"a":-0})", false},                     // written as 0
      {R"({"a":123456789012345678901})", false},  // beyond an integer
      {R"({"list":[ {"a":1}]})", false},          // a space inside a skipped list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = std::string(R"({"p:1":)") + c.value + "}";
    auto members = parse_members(text, {}, kLists);
    ASSERT_TRUE(members);
    EXPECT_EQ((*members)[0].canonical, c.canonical);
    if (c.canonical) EXPECT_EQ(write(parse((*members)[0].text)), (*members)[0].text);
  }
}

TEST(JsonDeferred, AnswersAsTheObjectItStandsForAndIsMadeOnce) {
  std::atomic<int> made{0};
  const std::string text = R"({"id":"a","name":"N","list":[1,2,3]})";
  const Value v = Value::deferred(
      [&] {
        ++made;
        return parse(text);
      },
      Value::object({{"id", "a"}}), Value::object({{"count", 3}}), text, true);
  EXPECT_TRUE(v.is_object());
  EXPECT_EQ(v.type(), Type::Object);
  EXPECT_EQ(v["id"].as_string(), "a");  // from the head
  EXPECT_EQ(v.deferred_note()["count"].as_int(), 3);
  EXPECT_EQ(write(v), text);  // its text as it stands
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(v.is_made());

  const Value copy = v;
  EXPECT_TRUE(copy.same(v));
  EXPECT_EQ(v["list"].size(), 3u);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(copy.is_made());
  EXPECT_EQ(v, parse(text));
  EXPECT_EQ(parse(text), v);
  EXPECT_FALSE(v.same(parse(text)));
  EXPECT_TRUE(v.deferred_text().empty());  // made: written from its members
  EXPECT_EQ(write(v), text);
  EXPECT_EQ(v["name"].as_string(), "N");
  EXPECT_EQ(made, 1);

  const Value renamed = v.with("name", "M");
  EXPECT_FALSE(renamed.is_deferred());
  EXPECT_EQ(write(renamed), R"({"id":"a","name":"M","list":[1,2,3]})");
  EXPECT_TRUE(v.with("name", v["name"]).same(v));
}

TEST(JsonDeferred, ThreadsAskingAtOnceShareOneMadeObject) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> made{0};
    const Value v = Value::deferred([&] {
      ++made;
      return parse(R"({"list":[{"a":1},{"b":2}]})");
    });
    std::vector<const void*> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] { seen[i] = v["list"].node(); });
    for (auto& t : threads) t.join();
    for (const void* node : seen) EXPECT_EQ(node, seen[0]);
    EXPECT_GE(made, 1);
    EXPECT_EQ(v["list"][1]["b"].as_int(), 2);
  }
}

// A write that makes deferred objects for now writes what a plain write writes, keeps
// nothing it made (the values stay unmade, the made parts are let go) and still copies
// a compact text as it stands; a value already made is written from what it was made as.
TEST(JsonDeferred, AWriteThatMakesForNowKeepsNothingItMade) {
  std::atomic<int> made{0};
  const std::string text = R"({"id":"a","list":[{"b":"x\ny"}]})";
  const auto maker = [&] {
    ++made;
    return parse(text);
  };
  const Value library =
      Value::object({{"projects", Value::array({Value::deferred(maker),
                                                Value::deferred(maker, {}, {}, text, true),
                                                Value::deferred([] { return Value(1); })})}});
  const WriteOptions now{.make_for_now = true};
  const std::string expected = "{\"projects\":[" + text + "," + text + ",{}]}";
  EXPECT_EQ(write(library, now), expected);
  EXPECT_EQ(made, 1);  // the one with a compact text is copied, not made
  for (const Value& p : library["projects"].items()) EXPECT_FALSE(p.is_made());
  // Indented, the text cannot be copied: both are made for now, then for good.
  const std::string for_now = write(library, {.indent = 1, .make_for_now = true});
  EXPECT_EQ(made, 3);
  EXPECT_EQ(for_now, write(library, {.indent = 1}));
  EXPECT_EQ(made, 5);
  const Value& kept = library["projects"][0];
  ASSERT_TRUE(kept.is_made());
  EXPECT_TRUE(kept.made_for_now()["list"].same(kept["list"]));  // what it was made as
  EXPECT_EQ(write(library, now), expected);
  EXPECT_EQ(made, 5);
  EXPECT_TRUE(Value(3).made_for_now().same(Value(3)));
}

// A maker that finds the object it read needs no change hands it back with its text: a
// write for now copies that text instead of writing the object again, while everything
// else (and a maker's kept result) sees the object itself.
TEST(JsonDeferred, AnObjectWithItsTextIsWrittenAsThatText) {
  const Value object = parse(R"({"a":[1,2],"b":"x"})");
  // A text that is not the object's own shows which of the two a write used.
  const std::string marked = R"({"a":[1,2],"b":"copied"})";
  const Value with = Value::with_text(object, marked);
  EXPECT_EQ(with, object);
  EXPECT_EQ(with["a"].node(), object["a"].node());
  EXPECT_EQ(write(with), marked);
  EXPECT_EQ(write(with, {.indent = 2}), write(object, {.indent = 2}));  // only the compact form
  EXPECT_TRUE(Value::with_text(Value(3), marked).same(Value(3)));
  EXPECT_FALSE(Value::with_text(object, "").is_deferred());

  const Value deferred = Value::deferred([&] { return Value::with_text(object, marked); });
  EXPECT_EQ(write(deferred, {.make_for_now = true}), marked);
  EXPECT_FALSE(deferred.is_made());
  EXPECT_EQ(deferred["a"].node(), object["a"].node());  // made and kept: the object itself
  EXPECT_EQ(write(deferred), R"({"a":[1,2],"b":"x"})");
}

TEST(JsonDeferred, AMakerThatGivesNoObjectStandsForAnEmptyOne) {
  const Value v = Value::deferred([] { return Value(7); });
  EXPECT_TRUE(v.is_object());
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(write(v), "{}");
}

}  // namespace
}  // namespace vandrel::json
