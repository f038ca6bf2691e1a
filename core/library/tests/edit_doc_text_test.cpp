// A change to a doc's body sent as the part it changed (editDocText), and long texts in
// patches sent as their changed part: offsets count UTF-16 units as the page does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/library/edits.hpp"
#include "core/library/patch.hpp"
#include "core/library/patch_text.hpp"
#include "core/library/tests/changes_fixture.hpp"

namespace vandrel::library {
namespace {

using json::Value;
using testing::context;
using ::testing::HasSubstr;

// D1's body is `body`; everything else as in two_projects().
Value library_with_body(const std::string& body) {
  // Rebuilds from the inside out: with and with_item return new values, so the new doc goes into a
  // new docs list, then a new project, then a new projects list.
  Value lib = testing::two_projects();
  const Value& p = lib["projects"][0];
  Value doc = p["docs"][0].with("body", Value(body));
  return lib.with("projects",
                  lib["projects"].with_item(0, p.with("docs", p["docs"].with_item(0, doc))));
}

// Builds an editDocText message for D1 of P1. from and to are UTF-16 offsets into the current
// body, and length is the body's length in units as the sender saw it; a mismatch is refused as a
// text that changed meanwhile.
Value edit_message(std::size_t from, std::size_t to, const std::string& insert,
                   std::size_t length) {
  return json::Value::object({{"op", Value("editDocText")},
                              {"projectId", Value("P1")},
                              {"docId", Value("D1")},
                              {"from", Value(static_cast<long long>(from))},
                              {"to", Value(static_cast<long long>(to))},
                              {"insert", Value(insert)},
                              {"length", Value(static_cast<long long>(length))}});
}

// "é" is two bytes and one unit, "—" three bytes and one unit, "😀" four bytes and two
// units: offsets after them differ in bytes and in units.
const std::string kBody = "ab é — 😀 cd";  // 12 units

// Each edit must produce exactly the library that an updateDoc carrying the whole new body
// produces. Offsets are units, not bytes: in kBody, unit 4 (just after é) is byte 5, and the emoji
// spans units 7 to 9 but bytes 10 to 14.
TEST(EditDocText, GivesWhatUpdateDocOfTheWholeBodyGives) {
  struct Case {
    const char* what;
    std::size_t from, to;
    std::string insert;
    std::string expected;
  };
  const Case cases[] = {
      {"insert at the start", 0, 0, "> ", "> ab é — 😀 cd"},
      {"insert in the middle, after a two-byte character", 4, 4, "!", "ab é! — 😀 cd"},
      {"insert at the end", 12, 12, "\nmore", "ab é — 😀 cd\nmore"},
      {"delete at the start", 0, 3, "", "é — 😀 cd"},
      {"delete the astral character (two units)", 7, 9, "", "ab é —  cd"},
      {"delete at the end", 10, 12, "", "ab é — 😀 "},
      {"replace in the middle with astral text", 5, 6, "🎉", "ab é 🎉 😀 cd"},
      {"replace the whole text", 0, 12, "new", "new"},
  };
  const Value lib = library_with_body(kBody);
  for (const Case& c : cases) {
    // Every edit gives length 12, kBody's length in units, so none is refused as stale.
    auto edited = apply_operation(lib, edit_message(c.from, c.to, c.insert, 12), context());
    ASSERT_TRUE(edited) << c.what << ": " << edited.error();
    // The doc is D1 before the edit, with only its body swapped, so the updateDoc result can
    // differ from the edit's only through the body.
    const Value& doc = lib["projects"][0]["docs"][0];
    auto whole = apply_operation(lib,
                                 Value::object({{"op", Value("updateDoc")},
                                                {"projectId", Value("P1")},
                                                {"doc", doc.with("body", Value(c.expected))}}),
                                 context());
    ASSERT_TRUE(whole);
    EXPECT_EQ((*edited)["projects"][0]["docs"][0]["body"].as_string(), c.expected) << c.what;
    // Comparing whole libraries, not just bodies, also catches any difference outside the body.
    EXPECT_EQ(*edited, *whole) << c.what;
  }
}

// Lengths 13 and 11 disagree with the body's 12 units. A to or from of 13 lies past the end.
// Offset 8 falls between the emoji's two units, 7 and 8. from 3 with to 2 is reversed.
TEST(EditDocText, ChangesThatDoNotFitAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    std::size_t from, to, length;
    const char* says;
  };
  const Case cases[] = {
      {"made against a longer text", 0, 0, 13, "changed meanwhile (12 characters here, 13"},
      {"made against a shorter text", 0, 0, 11, "changed meanwhile"},
      {"past the end", 11, 13, 12, "outside the text"},
      {"starting past the end", 13, 13, 12, "outside the text"},
      {"inside the astral character", 8, 8, 12, "inside a character"},
      {"ending before it starts", 3, 2, 12, "ends before it starts"},
  };
  const Value lib = library_with_body(kBody);
  for (const Case& c : cases) {
    auto edited = apply_operation(lib, edit_message(c.from, c.to, "x", c.length), context());
    ASSERT_FALSE(edited) << c.what;
    EXPECT_THAT(edited.error(), HasSubstr("editDocText: ")) << c.what;
    EXPECT_THAT(edited.error(), HasSubstr(c.says)) << c.what;
  }
  // A negative from cannot pass through edit_message's size_t parameters, so this message is
  // written out as JSON.
  auto bad = apply_operation(
      lib,
      json::parse(
          R"({"op":"editDocText","projectId":"P1","docId":"D1","from":-1,"to":0,"insert":"","length":12})"),
      context());
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error(), HasSubstr("\"from\" must be a whole number"));
}

// A doc or project that does not exist is not an error: the call succeeds and returns the very
// same library value, checked with same rather than equality.
TEST(EditDocText, AMissingDocOrProjectChangesNothing) {
  const Value lib = library_with_body(kBody);
  for (
      const char* message :
      {R"({"op":"editDocText","projectId":"P1","docId":"nope","from":0,"to":0,"insert":"x","length":0})",
       R"({"op":"editDocText","projectId":"nope","docId":"D1","from":0,"to":0,"insert":"x","length":12})"}) {
    auto r = apply_operation(lib, json::parse(message), context());
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->same(lib)) << message;
  }
}

// apply_edit works on one project rather than the library and names the change under "type"; units
// 0 to 2 of kBody are "ab".
TEST(EditDocText, IsAnEditAPopOutMayMakeToItsProject) {
  const Value lib = library_with_body(kBody);
  const Value& project = lib["projects"][0];
  auto r = apply_edit(
      project,
      json::parse(
          R"({"type":"editDocText","projectId":"P1","docId":"D1","from":0,"to":2,"insert":"AB","length":12})"),
      context());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["docs"][0]["body"].as_string(), "AB é — 😀 cd");
}

// Each line is about twenty bytes, so the body runs to several thousand, yet every patch must stay
// under 700 bytes and still rebuild the exact new text.
TEST(PatchOfLongText, SendsOnlyTheChangedPartAndRebuildsTheText) {
  // A long body with characters of every width, changed in one place.
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line é — 😀 " + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    std::string after;
  };
  const std::size_t mid = body.find("😀 100") + 4;  // just after the astral character
  const Case cases[] = {
      {"a key at the start", "x" + body},
      {"a key after an astral character", body.substr(0, mid) + "!" + body.substr(mid)},
      {"a deleted astral character", body.substr(0, mid - 4) + body.substr(mid)},
      {"a key at the end", body + "x"},
      // The same byte around a change to a character sharing its first bytes.
      {"one multi-byte character for another", body.substr(0, mid - 4) + "😁" + body.substr(mid)},
  };
  const Value before = library_with_body(body);
  for (const Case& c : cases) {
    const Value after = library_with_body(c.after);
    const Value patch = make_patch(before, after);
    const std::string text = json::write(patch);
    EXPECT_LT(text.size(), 700u) << c.what << ": " << text;
    EXPECT_THAT(text, HasSubstr(R"("$vdl":"splice")")) << c.what;
    EXPECT_EQ(apply_patch(before, patch), after) << c.what;
  }
  // A long text left as it is, in a record that changed, is named, not sent.
  const Value& p = before["projects"][0];
  // Only the doc's name changes, so the body is expected as the marker {"$vdl":"same"} instead of
  // its text.
  const Value renamed = before.with(
      "projects",
      before["projects"].with_item(
          0, p.with("docs", p["docs"].with_item(0, p["docs"][0].with("name", Value("New"))))));
  const std::string text = json::write(make_patch(before, renamed));
  EXPECT_THAT(text, HasSubstr(R"("body":{"$vdl":"same"})"));
  EXPECT_EQ(apply_patch(before, make_patch(before, renamed)), renamed);
}

// "short é" has 7 units. Refused: to 99 past the end, from 3 after to 1, a splice with no insert,
// and a splice for key n, which before lacks.
TEST(PatchOfLongText, ASpliceThatDoesNotFitIsRefused) {
  const Value before = json::parse(R"({"body":"short é"})");
  for (const char* patch : {R"({"body":{"$vdl":"splice","from":0,"to":99,"insert":""}})",
                            R"({"body":{"$vdl":"splice","from":3,"to":1,"insert":""}})",
                            R"({"body":{"$vdl":"splice","from":0,"to":0}})",
                            R"({"n":{"$vdl":"splice","from":0,"to":0,"insert":"x"}})"}) {
    EXPECT_THROW(apply_patch(before, json::parse(patch)), std::runtime_error) << patch;
  }
}

// Offsets are units of the before text. A byte-wise prefix would stop inside 😀 and 😁, which share
// three leading bytes, or inside é and è, which share one, so the splice covers the whole
// character. Identical texts give an empty splice at the end, 3 to 3; for "aaa" to "aaaa" the
// common prefix is taken first, so the added a lands at 3.
TEST(SpliceBetween, KeepsWholeCharactersAndCountsUnits) {
  struct Case {
    std::string before, after;
    std::size_t from, to;
    std::string insert;
  };
  const Case cases[] = {
      {"a😀b", "a😁b", 1, 3, "😁"},  // shares three of four bytes: the whole character goes
      {"aéb", "aèb", 1, 2, "è"}, {"abc", "abc", 3, 3, ""}, {"aaa", "aaaa", 3, 3, "a"},
      {"", "x", 0, 0, "x"},      {"😀x", "x", 0, 2, ""},
  };
  for (const Case& c : cases) {
    TextSplice s = splice_between(c.before, c.after);
    EXPECT_EQ(s.from, c.from) << c.before << " -> " << c.after;
    EXPECT_EQ(s.to, c.to) << c.before << " -> " << c.after;
    EXPECT_EQ(s.insert, c.insert) << c.before << " -> " << c.after;
    EXPECT_EQ(apply_splice(c.before, s).value(), c.after);
  }
}

}  // namespace
}  // namespace vandrel::library
