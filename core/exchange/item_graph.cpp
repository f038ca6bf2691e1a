/*
 * Walks the links among a project's checklists and docs without changing the project. Each public
 * entry point builds an ItemIndex once, so repeated lookups during a walk are map searches and not
 * list scans. outgoing_links gathers an item's texts and resource lists first, then turns them
 * into candidate keys and filters them. item_graph runs a breadth-first queue over those results
 * and tracks the hub as it goes. too_much_to_bring_along only compares counts.
 */
#include "core/exchange/item_graph.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace vandrel::exchange {

using library::LinkSpan;

namespace {

// Shorthand for reading one field of an object as text.
const std::string& str(const json::Value& v, std::string_view key) { return v[key].as_string(); }

}  // namespace

// A linear scan; any kind other than "checklist" is looked for among the docs. Entries that are
// not objects are passed over.
const json::Value* find_item(const json::Value& project, const ItemKey& key) {
  const json::Value& list = project[key.kind == "checklist" ? "checklists" : "docs"];
  for (const auto& item : list.items()) {
    if (item.is_object() && str(item, "id") == key.id) return &item;
  }
  return nullptr;
}

std::string item_name(const json::Value& project, const ItemKey& key) {
  const json::Value* item = find_item(project, key);
  return item ? str(*item, "name") : std::string();
}

namespace {

// The project's checklists and docs by kind and id (the first of equal ids, as
// find_item), so that walking a large graph does not search the lists again and again.
class ItemIndex {
 public:
  // emplace keeps the first entry of equal ids, so lookups agree with find_item. The pointers
  // point into the project, which must outlive the index.
  explicit ItemIndex(const json::Value& project) {
    for (const auto& item : project["checklists"].items()) {
      if (item.is_object()) items_.emplace(std::pair{true, str(item, "id")}, &item);
    }
    for (const auto& item : project["docs"].items()) {
      if (item.is_object()) items_.emplace(std::pair{false, str(item, "id")}, &item);
    }
  }
  const json::Value* find(const ItemKey& key) const {
    // The bool half of the key is true for checklists; every other kind maps to false, as
    // find_item reads it from the docs.
    const auto it = items_.find({key.kind == "checklist", key.id});
    return it == items_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::pair<bool, std::string>, const json::Value*> items_;
};

// Only the tasks inside sections are read, not a checklist's top-level tasks. Texts are collected
// before resources, so the order of the result follows that.
std::vector<ItemKey> outgoing_links(const ItemIndex& index, const ItemKey& key) {
  const json::Value* item = index.find(key);
  if (!item) return {};
  std::vector<const json::Value*> texts;
  std::vector<const json::Value*> resource_lists;
  if (key.kind == "checklist") {
    texts.push_back(&(*item)["description"]);
    resource_lists.push_back(&(*item)["resources"]);
    for (const auto& section : (*item)["sections"].items()) {
      for (const auto& step : section["tasks"].items()) {
        texts.push_back(&step["details"]);
        resource_lists.push_back(&step["resources"]);
      }
    }
  } else {
    texts.push_back(&(*item)["body"]);
    resource_lists.push_back(&(*item)["resources"]);
  }
  std::vector<ItemKey> out;
  // Drops links to the item itself, to keys the index does not hold, and repeats. The repeat check
  // is a linear search of the result so far.
  auto consider = [&](ItemKey candidate) {
    if (candidate == key || !index.find(candidate)) return;
    if (std::find(out.begin(), out.end(), candidate) != out.end()) return;
    out.push_back(std::move(candidate));
  };
  for (const json::Value* text : texts) {
    library::for_each_link(text->as_string(), [&](const LinkSpan& span) {
      if (span.picture) return;
      if (auto ref = library::parse_internal_link(span.target)) consider(std::move(*ref));
    });
  }
  for (const json::Value* list : resource_lists) {
    for (const auto& r : list->items()) {
      const std::string& kind = str(r, "kind");
      if (kind == "doc" || kind == "checklist") consider(ItemKey{kind, str(r, "target")});
    }
  }
  return out;
}

}  // namespace

std::vector<ItemKey> outgoing_links(const json::Value& project, const ItemKey& key) {
  return outgoing_links(ItemIndex(project), key);
}

ItemGraph item_graph(const json::Value& project, const ItemKey& start) {
  const ItemIndex index(project);
  ItemGraph graph;
  // The start is marked visited before the walk, so it never appears in graph.items, even when
  // other items link back to it.
  std::set<std::pair<std::string, std::string>> visited{{start.kind, start.id}};
  std::vector<ItemKey> queue{start};
  std::size_t hub_count = 0;
  bool hub_chosen = false;
  ItemKey hub;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const ItemKey current = queue[head];
    const std::vector<ItemKey> next = outgoing_links(index, current);
    // The start is always the first candidate. After that, only a strictly larger count replaces
    // the hub, so the first item reached among equals keeps it.
    if (!hub_chosen || next.size() > hub_count) {
      hub_chosen = true;
      hub = current;
      hub_count = next.size();
    }
    for (const auto& link : next) {
      if (!visited.insert({link.kind, link.id}).second) continue;
      graph.items.push_back(link);
      queue.push_back(link);
    }
  }
  // An item set where nothing links anywhere has no hub.
  if (hub_chosen && hub_count > 0) graph.hub = hub;
  return graph;
}

bool too_much_to_bring_along(const ItemGraph& graph, const json::Value& project) {
  const std::size_t items = project["checklists"].size() + project["docs"].size();
  const std::size_t n = graph.items.size();
  // Example: in a project of 10 items, a graph of 5 gives 6 > 6.0, which is false; a graph of 6
  // gives 7 > 6.0, which is true. In projects of four items or fewer, only the count rule of more
  // than eight applies.
  return n > 8 || (items > 4 && static_cast<double>(n + 1) > 0.6 * static_cast<double>(items));
}

}  // namespace vandrel::exchange
