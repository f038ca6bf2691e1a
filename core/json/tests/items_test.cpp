// An object read with one array's items left as their texts: what an export that takes
// a large scene's elements one at a time stands on. It must refuse exactly what a full
// parse refuses, at the same place, and otherwise hand texts that parse to the very items
// and members a full parse gives, with the last member of a name counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::json {
namespace {

// What a full parse gives for `key`, item by item, when it is an array.
std::optional<std::vector<Value>> items_parsed_whole(const Value& v, std::string_view key) {
  if (!v[key].is_array()) return std::nullopt;
  return std::vector<Value>(v[key].items().begin(), v[key].items().end());
}

// A scene whose elements nest as deep as a parse allows (the object and the list count).
std::string nested(int levels) {
  std::string text = R"({"elements":[)";
  for (int i = 0; i < levels; ++i) text += '[';
  for (int i = 0; i < levels; ++i) text += ']';
  return text + "]}";
}

TEST(JsonItems, ItemsAndMembersAreWhatAFullParseGives) {
  const std::vector<std::string> texts = {
      R"({"type":"x","elements":[{"id":"a","p":[[0,1]]}, 2 ,"s",[],{},null],"files":{"f":{}}})",
      "\xEF\xBB\xBF {\"elements\":[ {\"id\":\"\\u00e9\\n\"} ]} \n",
      R"({"elements":[]})",
      R"({})",
      R"({"elements":{"a":1}})",
      // The last member of a name counts, as in a parsed object.
      R"({"elements":[1],"files":1,"elements":[2,3],"files":{"f":2}})",
      R"({"elements":[1],"elements":null})",
      R"({"elements":"no","elements":[{"x":1}]})",
      nested(kMaxDepth - 2),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Value whole = parse(text);
    const auto read = parse_with_items(text, "elements");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->others, whole.without("elements"));
    const auto expected = items_parsed_whole(whole, "elements");
    ASSERT_EQ(read->items.has_value(), expected.has_value());
    if (!expected) continue;
    std::vector<Value> items;
    for (std::string_view item : *read->items) items.push_back(parse(item));
    EXPECT_EQ(items, *expected);
  }
  // JSON that is not an object has no members.
  for (const char* text : {"[1,2]", "\"elements\"", " 3 "})
    EXPECT_FALSE(parse_with_items(text, "elements"));
}

TEST(JsonItems, RefusesWhatAFullParseRefusesAtTheSamePlace) {
  const std::vector<std::string> bad = {
      "",
      R"({"elements":[{"id":"a"}]} x)",  // after the list and the object
      R"({"elements":[{"id":"a"}],})",
      R"({"elements":[{"id":"a"},]})",
      R"({"elements":[{"id":"a"} {"id":"b"}]})",
      R"({"elements":[{"id":"a\q"}]})",
      R"({"elements":[{"id":"a"}],"files":{"f":01}})",  // in another member, after the list
      R"({"elements":[{"id":"a"}])",
      R"({"elements":[{"id":"a"})",
      R"({"elements":[{"id":"a"}]],"x":1})",
      "{\"elements\":[\"\xC3\"]}",
      "{\"elements\":[\"tab\there\"]}",
      R"({"elements":[tru]})",
      R"({"elements":[-]})",
      "[1] x",  // not an object, and not JSON either
      R"({elements:[]})",
      nested(kMaxDepth - 1),
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    std::optional<ParseError> whole, items;
    try {
      parse(text);
    } catch (const ParseError& e) {
      whole = e;
    }
    try {
      parse_with_items(text, "elements");
    } catch (const ParseError& e) {
      items = e;
    }
    ASSERT_TRUE(whole);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->offset, whole->offset);
    EXPECT_EQ(items->reason, whole->reason);
  }
}

}  // namespace
}  // namespace vandrel::json
