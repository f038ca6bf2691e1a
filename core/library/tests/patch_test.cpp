/*
 * Tests make_patch and apply_patch on JSON values. A patch describes the new value relative to the
 * old one, naming unchanged parts with $vdl marker objects: same for an unchanged whole, at with
 * an index for an element reused from before, and in with an index and a nested patch for a
 * changed element. apply_patch rebuilds the new value from these markers while reusing the old
 * nodes. The tests check patch size, marker placement, node identity after rebuilding, data that
 * only looks like a marker, and refusal of patches that do not fit.
 */
#include "core/library/patch.hpp"

#include <gtest/gtest.h>

using vandrel::json::parse;
using vandrel::json::Value;
using vandrel::json::write;
using namespace vandrel::library;

namespace {

// Library with the given number of projects p0 to pN-1, each with one checklist and an empty runs
// list.
Value library_of(int projects) {
  std::string text = R"({"activeProjectId":"p0","projects":[)";
  for (int i = 0; i < projects; ++i) {
    if (i) text += ',';
    text +=
        R"({"id":"p)" + std::to_string(i) +
        R"(","name":"Project","checklists":[{"id":"c1","title":"Sound","sections":[]}],"runs":[]})";
  }
  text += "]}";
  return parse(text);
}

}  // namespace

TEST(Patch, NamesUnchangedProjectsAndSendsOnlyTheChange) {
  Value before = library_of(50);
  const Value& p7 = before["projects"][7];
  Value run = parse(
      R"({"id":"r1","checklistId":"c1","startedAt":"2026-01-01T00:00:00.000Z","done":["s1"]})");
  Value changed = p7.with("runs", p7["runs"].pushed(run));
  Value after = before.with("projects", before["projects"].with_item(7, changed));

  Value patch = make_patch(before, after);
  const std::string text = write(patch);
  // Only project 7 changed, so the patch stays small even with 50 projects. The others appear as
  // at markers, and project 7 appears as an in marker whose unchanged checklists collapse to one
  // same marker.
  EXPECT_LT(text.size(), 2000u) << text;
  EXPECT_EQ(write(patch["projects"][3]), R"({"$vdl":"at","i":3})");
  EXPECT_EQ(patch["projects"][7]["$vdl"].as_string(), "in");
  EXPECT_EQ(write(patch["projects"][7]["v"]["checklists"]), R"({"$vdl":"same"})");

  Value rebuilt = apply_patch(before, patch);
  EXPECT_EQ(rebuilt, after);
  // Unchanged projects come back as the very same nodes.
  EXPECT_TRUE(rebuilt["projects"][3].same(before["projects"][3]));
  EXPECT_TRUE(rebuilt["projects"][7]["checklists"].same(before["projects"][7]["checklists"]));
}

TEST(Patch, ReorderedDeletedAndNewElements) {
  Value before = parse(R"({"items":[{"id":"a","n":1},{"id":"b","n":2},{"id":"c","n":3}]})");
  const auto& items = before["items"];
  // The new list puts c first, changes a's n to 10, drops b and appends a new element d.
  Value after = before.with("items", Value::array({items[2], items[0].with("n", Value(10)),
                                                   parse(R"({"id":"d","n":4})")}));
  Value patch = make_patch(before, after);
  // c is reused from index 2, a is patched from index 0, and d has no counterpart in before, so it
  // is sent as plain data.
  EXPECT_EQ(write(patch["items"]),
            R"([{"$vdl":"at","i":2},{"$vdl":"in","i":0,"v":{"id":"a","n":10}},{"id":"d","n":4}])");
  Value rebuilt = apply_patch(before, patch);
  EXPECT_EQ(rebuilt, after);
  EXPECT_TRUE(rebuilt["items"][0].same(items[2]));
}

TEST(Patch, DataThatLooksLikeAMarkerIsSentWhole) {
  Value before = parse(R"({"steps":[]})");
  Value tricky = parse(R"({"id":"s","note":{"$vdl":"same"},"list":[{"$vdl":"at","i":0}]})");
  Value after = before.with("steps", Value::array({tricky}));
  // Objects whose fields merely look like markers must round-trip unchanged, both inside a new
  // element and as the whole new value.
  EXPECT_EQ(apply_patch(before, make_patch(before, after)), after);

  Value root_tricky = parse(R"({"$vdl":"same"})");
  EXPECT_EQ(apply_patch(before, make_patch(before, root_tricky)), root_tricky);
}

TEST(Patch, IdenticalValueIsOneMarkerAndScalarsChangeInPlace) {
  Value v = library_of(3);
  // Equal values give one same marker. A changed scalar field carries its new value, while the
  // untouched projects list collapses to same.
  EXPECT_EQ(write(make_patch(v, v)), R"({"$vdl":"same"})");
  Value after = v.with("activeProjectId", Value("p2"));
  Value patch = make_patch(v, after);
  EXPECT_EQ(patch["activeProjectId"].as_string(), "p2");
  EXPECT_EQ(write(patch["projects"]), R"({"$vdl":"same"})");
}

TEST(Patch, APatchThatDoesNotFitIsRefused) {
  Value before = parse(R"({"a":[1]})");
  // An at index past the end, a negative index, and an at marker outside an array must each throw
  // rather than produce a value.
  for (const char* bad : {R"({"a":[{"$vdl":"at","i":5}]})", R"({"a":[{"$vdl":"at","i":-1}]})",
                          R"({"a":{"$vdl":"at","i":0}})"}) {
    EXPECT_THROW(apply_patch(before, parse(bad)), std::runtime_error) << bad;
  }
}

// The interface hands over an edited copy of a whole checklist: a new value in which
// only one step changed. Everything that is equal is named, so the patch is the size
// of the change and the mirror keeps its objects for the untouched steps.
TEST(Patch, AnEqualCopyIsNamedLikeTheSameValue) {
  std::string steps;
  for (int i = 0; i < 200; ++i) {
    if (i) steps += ',';
    steps += R"({"id":"t)" + std::to_string(i) +
             R"(","title":"Check the thing","details":"Some **words** here","resources":[]})";
  }
  const std::string text =
      R"({"id":"c","name":"Long","sections":[{"id":"s","name":"","tasks":[)" + steps + "]}]}";
  Value before = parse(text);
  std::string edited = text;
  // Appends one character to the first match, which is in step t0, so only task 0 differs from
  // before.
  edited.replace(edited.find("Some **words** here"), 19, "Some **words** here!");
  Value after = parse(edited);  // parsed afresh: no node is shared with `before`

  Value patch = make_patch(before, after);
  // The bound allows roughly 24 bytes per unchanged step for its at marker, plus room for the
  // changed step and the surrounding structure.
  EXPECT_LT(write(patch).size(), 200u * 24 + 500);  // a short marker per unchanged step
  EXPECT_EQ(write(patch["sections"][0]["v"]["tasks"][1]), R"({"$vdl":"at","i":1})");
  EXPECT_EQ(patch["sections"][0]["v"]["tasks"][0]["v"]["details"].as_string(),
            "Some **words** here!");
  Value rebuilt = apply_patch(before, patch);
  EXPECT_EQ(rebuilt, after);
  EXPECT_TRUE(rebuilt["sections"][0]["tasks"][1].same(before["sections"][0]["tasks"][1]));
  // A fresh parse of the unedited text is equal throughout, so the patch is a single same marker
  // even though no nodes are shared.
  EXPECT_EQ(write(make_patch(before, parse(text))), R"({"$vdl":"same"})");
}
