#pragma once
// The item graph: what a checklist or doc brings along when it is exported with the
// items it links to. An item links to another through an internal link in one of its
// texts (pictures are not links) or through a doc or checklist resource; links to
// itself and to items the project does not hold are not edges. The walk is breadth
// first from the start and lists each item once, in the order it was first reached;
// the hub is the item with the most outgoing links (the first of equals).
//
// Everything here reads the project's JSON value and never changes it; odd shapes
// (missing lists, entries that are not objects) are skipped, never fatal.
#include <optional>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/links.hpp"

namespace vandrel::exchange {

using library::ItemKey;

// The checklist or doc a key names (the first of equal ids), or null.
const json::Value* find_item(const json::Value& project, const ItemKey& key);
// The item's name ("" when it does not exist).
std::string item_name(const json::Value& project, const ItemKey& key);

// Existing items the item links to (texts first, then resources), without itself and
// without repeats.
std::vector<ItemKey> outgoing_links(const json::Value& project, const ItemKey& item);

struct ItemGraph {
  std::vector<ItemKey> items;  // reachable items, without the start, in the order found
  std::optional<ItemKey> hub;  // the item with the most outgoing links, when it has any
  friend bool operator==(const ItemGraph&, const ItemGraph&) = default;
};
ItemGraph item_graph(const json::Value& project, const ItemKey& start);

// True when bringing the graph along would bring most of the project (or a lot): more
// than eight items, or, in a project of more than four, more than 60% of its items
// counting the start.
bool too_much_to_bring_along(const ItemGraph& graph, const json::Value& project);

}  // namespace vandrel::exchange
