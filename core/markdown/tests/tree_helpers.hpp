#pragma once
// Small readers over the renderer's element tree, shared by the tests.
#include <string>
#include <vector>

#include "core/markdown/render.hpp"

namespace vandrel::markdown::testing_support {

inline void collect(const Node& n, std::string_view tag, std::vector<const Node*>& out) {
  if (!n.is_text() && n.tag == tag) out.push_back(&n);
  for (const Node& c : n.children) collect(c, tag, out);
}

// Every element with `tag`, in document order.
inline std::vector<const Node*> all(const Node& root, std::string_view tag) {
  std::vector<const Node*> out;
  collect(root, tag, out);
  return out;
}

inline std::string attr_or(const Node& n, std::string_view name, std::string fallback = "<none>") {
  const Attr* a = n.attr(name);
  return a ? a->value : fallback;
}

// The tags of a node list, e.g. "details,details" or "p,#text".
inline std::string tags(const std::vector<Node>& nodes) {
  std::string out;
  for (const Node& n : nodes) {
    if (!out.empty()) out += ',';
    out += n.is_text() ? std::string("#text") : std::string(n.tag);
  }
  return out;
}

}  // namespace vandrel::markdown::testing_support
