/*
 * Checks Value itself: accessors and their fallbacks, integer versus double storage, member order
 * and duplicate keys, lookups in large objects, edits that return new values sharing untouched
 * children, identity versus deep equality, and reference counts under copies from several threads.
 * Edits such as with, without, with_item and pushed leave the receiver as it was, and same()
 * compares node identity while == compares content, so most tests check both. The last test builds
 * one shared object and hammers copies of it from four threads, then checks it still writes the
 * same text.
 */
#include "core/json/value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vandrel::json {
namespace {

// Member keys in stored order, used to compare the order of members and how duplicates are folded.
std::vector<std::string> keys_of(const Value& v) {
  std::vector<std::string> keys;
  for (const auto& m : v.members()) keys.push_back(m.key);
  return keys;
}

// Accessors on the wrong type give the passed default or an empty or zero one, and indexing out of
// range, below zero or on a non-container gives null rather than throwing.
TEST(JsonValue, AccessorsFallBackOnTheWrongType) {
  const Value s("text"), n(7), d(2.5), b(true), a = Value::array({1, 2}), nul;
  EXPECT_EQ(s.as_int(42), 42);
  EXPECT_EQ(b.as_double(1.5), 1.5);
  EXPECT_EQ(n.as_string(), "");
  EXPECT_FALSE(s.as_bool());
  EXPECT_TRUE(n.items().empty());
  EXPECT_TRUE(a.members().empty());
  EXPECT_EQ(a.find("x"), nullptr);
  EXPECT_TRUE(a["x"].is_null());
  EXPECT_TRUE(a[5].is_null());
  EXPECT_TRUE(a[-1].is_null());
  EXPECT_EQ(a[1u].as_int(), 2);
  EXPECT_EQ(a[int64_t{1}].as_int(), 2);
  EXPECT_EQ(a[std::size_t{0}].as_int(), 1);
  EXPECT_TRUE(s[0].is_null());
  EXPECT_EQ(nul.size(), 0u);
  // A double of 2.5 reads as the integer 2.
  EXPECT_EQ(d.as_int(), 2);
  EXPECT_EQ(n.as_double(), 7.0);
  // 1e300 is outside int64, so as_int gives the fallback instead of a converted value.
  EXPECT_EQ(Value(1e300).as_int(-1), -1);
}

TEST(JsonValue, IntegersStayIntegersAndHugeUnsignedBecomeDoubles) {
  EXPECT_TRUE(Value(3).is_integer());
  EXPECT_TRUE(Value(int64_t{-9223372036854775807 - 1}).is_integer());
  EXPECT_TRUE(Value(std::size_t{12}).is_integer());
  EXPECT_FALSE(Value(3.0).is_integer());
  // 2^64 - 1 does not fit int64, so the value is held as a double.
  const Value huge(18446744073709551615ull);
  EXPECT_FALSE(huge.is_integer());
  EXPECT_DOUBLE_EQ(huge.as_double(), 18446744073709551615.0);
}

TEST(JsonValue, ObjectKeepsOrderAndLastDuplicateWinsAtFirstPosition) {
  const Value o = Value::object({{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}});
  // The second "b" takes the first "b"'s position with its own value 3, so "b" still comes before
  // "a".
  EXPECT_EQ(keys_of(o), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(o["b"].as_int(), 3);
}

TEST(JsonValue, LargeObjectsFindEveryKeyAndDedupe) {
  // Big enough to take the indexed lookup and the hashed duplicate check.
  std::vector<Member> members;
  // Key "k" + (199 - i) gets value i, so keys arrive in descending order and k150 then comes again
  // with -1.
  for (int i = 0; i < 200; ++i) members.push_back({"k" + std::to_string(199 - i), i});
  members.push_back({"k150", -1});
  const Value o = Value::object(members);
  ASSERT_EQ(o.size(), 200u);
  EXPECT_EQ(o.members()[0].key, "k199");
  for (int i = 0; i < 200; ++i) {
    const Value* v = o.find("k" + std::to_string(i));
    ASSERT_NE(v, nullptr) << i;
    // Only k150 takes the later value; the first member stays k199, since a duplicate keeps the
    // earlier position.
    EXPECT_EQ(v->as_int(), i == 150 ? -1 : 199 - i);
  }
  EXPECT_EQ(o.find("k200"), nullptr);
  // Edits keep the index right.
  const Value changed = o.with("k3", "x").without("k10").with("new", true);
  EXPECT_EQ(changed["k3"].as_string(), "x");
  EXPECT_EQ(changed.find("k10"), nullptr);
  EXPECT_TRUE(changed["new"].as_bool());
  // k11 was added at i = 188; the lookup must still find it after a set, a removal and an append.
  EXPECT_EQ(changed["k11"].as_int(), 188);
}

TEST(JsonValue, EditsShareUntouchedChildrenAndLeaveTheReceiverAlone) {
  const Value child_a = Value::object({{"deep", Value::array({1, 2, 3})}});
  const Value child_b = Value::array({"x"});
  const Value o = Value::object({{"a", child_a}, {"b", child_b}, {"c", 1}});

  const Value set = o.with("c", 2);
  EXPECT_TRUE(set["a"].same(child_a));
  EXPECT_TRUE(set["b"].same(child_b));
  EXPECT_EQ(o["c"].as_int(), 1);
  EXPECT_EQ(keys_of(set), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(set.same(o));

  const Value appended = o.with("d", nullptr);
  EXPECT_EQ(keys_of(appended), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(o.size(), 3u);

  EXPECT_EQ(keys_of(o.without("b")), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(o.without("zzz").same(o));
  EXPECT_TRUE(o.with("c", 1).same(o)) << "setting an equal scalar keeps identity";
  EXPECT_TRUE(o.with("a", child_a).same(o));
  EXPECT_FALSE(o.with("a", Value::object({{"deep", Value::array({1, 2, 3})}})).same(o))
      << "an equal but distinct subtree is a change of identity";

  const Value arr = Value::array({child_a, child_b, 3});
  const Value arr2 = arr.with_item(2, 4);
  EXPECT_TRUE(arr2[0].same(child_a));
  EXPECT_EQ(arr[2].as_int(), 3);
  EXPECT_EQ(arr2[2].as_int(), 4);
  // An index past the end makes with_item and without_item return the receiver itself.
  EXPECT_TRUE(arr.with_item(9, 0).same(arr));
  EXPECT_EQ(arr.pushed(5).size(), 4u);
  EXPECT_EQ(arr.size(), 3u);
  EXPECT_TRUE(arr.without_item(0)[0].same(child_b));
  EXPECT_TRUE(arr.without_item(3).same(arr));
}

TEST(JsonValue, EditsOnNonContainersStartEmpty) {
  // An edit on null, a number or a string starts from an empty object or array, dropping the old
  // value.
  EXPECT_EQ(Value().with("a", 1), Value::object({{"a", 1}}));
  EXPECT_EQ(Value(3).pushed("x"), Value::array({"x"}));
  EXPECT_EQ(Value("s").without("a"), Value::object({}));
}

TEST(JsonValue, SameIsIdentityEqualityIsDeep) {
  const Value a = Value::array({1, Value::object({{"k", "v"}})});
  const Value b = Value::array({1, Value::object({{"k", "v"}})});
  const Value copy = a;
  EXPECT_TRUE(copy.same(a));
  EXPECT_FALSE(b.same(a));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, Value::array({1, Value::object({{"k", "w"}})}));
  // 1 and 1.0 are equal, so integer versus double storage is not part of equality, while null and
  // false differ.
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_NE(Value(), Value(false));
  // same() holds for equal strings built apart, unlike the equal arrays above.
  EXPECT_TRUE(Value("abc").same(Value(std::string("abc"))));
  EXPECT_NE(Value::object({{"a", 1}, {"b", 2}}), Value::object({{"b", 2}, {"a", 1}}))
      << "key order is part of a value";
}

// Values cross threads in the host: copies made and dropped on several threads at once
// must leave the shared nodes' and names' counts exact (a lost count frees a node still
// in use).
TEST(JsonValue, SharedNodesSurviveCopiesOnManyThreads) {
  ObjectBuilder b;
  // Forty members; those whose index is a multiple of ten get long names.
  for (int i = 0; i < 40; ++i)  // every tenth name long enough to be a counted copy
    b.add((i % 10 ? "k" : "a name too long to be kept for good, number k") + std::to_string(i),
          Value::array({Value("text " + std::to_string(i)), i}));
  const Value shared = std::move(b).build();
  const std::string before = write(shared);
  std::vector<std::thread> threads;
  // Each thread copies every member value, edits, adds long names and builds objects, then drops
  // them all at the end of each round, so counts rise and fall on all four threads at once.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared, t] {
      for (int round = 0; round < 2000; ++round) {
        std::vector<Value> held;
        for (const Member& m : shared.members()) held.push_back(m.value);
        Value edited = shared.with("k" + std::to_string(round % 40), Value(t));
        held.push_back(edited["k3"]);
        held.push_back(shared.with(
            "another name too long to be kept, made on thread " + std::to_string(t), round));
        // Names shared with other threads, and names made here that push others out of
        // this thread's cache of recent names.
        const Member copied = shared.members()[static_cast<std::size_t>(round % 40)];
        held.push_back(Value::object({{copied.key, 1}, {"n" + std::to_string(round % 300), t}}));
      }
    });
  for (auto& th : threads) th.join();
  // A lost count would free a node still in use, which would show here as a changed text or a
  // broken first item.
  EXPECT_EQ(write(shared), before);
  for (const Member& m : shared.members())
    EXPECT_EQ(m.value.item_at(0).as_string().substr(0, 5), "text ");
}

}  // namespace
}  // namespace vandrel::json
