/*
 * Tests for the link graph between a project's checklists and docs. outgoing_links lists the items
 * that one item points at through text links and resources. item_graph walks those links outward
 * from a start item and returns the items it reaches plus one chosen item. item_name finds an
 * item's name by kind and id, and too_much_to_bring_along weighs a graph against its project.
 * Every test but the size table reads the same parsed project, and the last test checks that badly
 * shaped input gives an empty graph.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exchange/item_graph.hpp"
#include "core/json/value.hpp"

namespace vandrel::exchange {
namespace {

// A (checklist) → d1 by text, → d2 by resource; d1 → d3, A; d2 → d1, d3, A;
// d3 → itself, a missing doc, and a picture of d1 (pictures are not links).
const json::Value& web() {
  // Parsed once on the first call and kept for the whole run, so every test sees the same value
  // and the returned reference stays valid.
  static const json::Value project = json::parse(R"json({
    "checklists": [{"id": "A", "name": "Start", "description": "[One](vdl:doc/d1)",
      "resources": [{"kind": "doc", "target": "d2"}, {"kind": "doc", "target": "d1"}],
      "sections": [{"tasks": [{"details": "[again](vdl:doc/d1)", "resources": []}]}]}],
    "docs": [
      {"id": "d1", "name": "One", "body": "[Three](vdl:doc/d3) [Start](vdl:checklist/A)"},
      {"id": "d2", "name": "Two", "body": "[x](vdl:doc/d1) [y](vdl:doc/d3)",
       "resources": [{"kind": "checklist", "target": "A"}, {"kind": "checklist", "target": "d1"}]},
      {"id": "d3", "name": "Three", "body": "[me](vdl:doc/d3) [gone](vdl:doc/zz) ![p](vdl:doc/d1)"},
      {"id": "d4", "name": "Alone", "body": ""}]})json");
  return project;
}

TEST(ItemGraph, WalksBreadthFirstAndPicksTheHub) {
  const ItemKey a{"checklist", "A"}, d1{"doc", "d1"}, d2{"doc", "d2"}, d3{"doc", "d3"};
  // A's description names d1, its resources name d2 and then d1 again, and a task repeats d1. The
  // result is d1, d2, so repeats are dropped and the order follows first appearance.
  EXPECT_EQ(outgoing_links(web(), a), (std::vector<ItemKey>{d1, d2}));
  // d2's body gives d1 and d3, and its resources give checklist A. The resource naming checklist
  // d1 is dropped because no checklist has that id.
  EXPECT_EQ(outgoing_links(web(), d2), (std::vector<ItemKey>{d1, d3, a}));
  // d3 links only to itself, to a doc that does not exist and through a picture, and none of these
  // count.
  EXPECT_TRUE(outgoing_links(web(), d3).empty());
  EXPECT_TRUE(outgoing_links(web(), ItemKey{"doc", "missing"}).empty());

  // From A, the walk reaches d1 and d2, then d1 adds d3; A itself is never listed. In both walks
  // the chosen item is d2, which has three outgoing links while each other item has at most two.
  EXPECT_EQ(item_graph(web(), a), (ItemGraph{{d1, d2, d3}, d2}));
  // From d1 the first level is d3 then A, in d1's body order, and d2 is reached only through A, so
  // it comes last.
  EXPECT_EQ(item_graph(web(), d1), (ItemGraph{{d3, a, d2}, d2}));
  // A start with no outgoing links gives a default-built graph: no items and an empty chosen item.
  EXPECT_EQ(item_graph(web(), d3), ItemGraph{});
  EXPECT_EQ(item_graph(web(), ItemKey{"doc", "d4"}), ItemGraph{});
  EXPECT_EQ(item_name(web(), d2), "Two");
  // The kind must match as well as the id: d2 exists only as a doc, so looking it up as a
  // checklist gives an empty name.
  EXPECT_EQ(item_name(web(), ItemKey{"checklist", "d2"}), "");
}

TEST(ItemGraph, TooMuchToBringAlong) {
  auto project_of = [](int items) {
    json::ArrayBuilder docs;
    for (int i = 0; i < items; ++i) docs.add(json::Value::object({{"id", std::to_string(i)}}));
    return json::Value::object(
        {{"checklists", json::Value::array({})}, {"docs", std::move(docs).build()}});
  };
  auto graph_of = [](int n) {
    ItemGraph g;
    for (int i = 0; i < n; ++i) g.items.push_back({"doc", std::to_string(i)});
    return g;
  };
  struct Case {
    int project_items, graph_items;
    bool too_much;
  };
  // Each row gives the project size, the graph size and the expected verdict. The cutoff is not a
  // single fraction: 9 of 20 is too much while 5 of 10 is not, and 3 of 5 is too much while 3 of 4
  // is not.
  const std::vector<Case> cases = {
      {10, 6, true}, {10, 5, false}, {5, 2, false}, {5, 3, true},
      {4, 3, false}, {4, 0, false},  {20, 9, true}, {20, 8, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(too_much_to_bring_along(graph_of(c.graph_items), project_of(c.project_items)),
              c.too_much)
        << c.graph_items << " of " << c.project_items;
  }
}

TEST(ItemGraph, SurvivesOddShapes) {
  // Missing lists, non-object entries and non-string texts are skipped, not fatal.
  const json::Value odd = json::parse(R"json({"checklists": [3, {"sections": "x"}, {"id": "c",
      "description": 5, "sections": [{"tasks": [null, {"details": ["no"]}]}]}],
      "docs": {"not": "a list"}, "files": [null, "x", {"kind": "file"}]})json");
  // Checklist c has an id but no readable text or resources, and the docs member is not a list, so
  // nothing is reached.
  EXPECT_EQ(item_graph(odd, ItemKey{"checklist", "c"}), ItemGraph{});
}

}  // namespace
}  // namespace vandrel::exchange
