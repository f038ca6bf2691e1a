/*
 * Collects the text under a gumbo node using an explicit stack in place of recursion.
 */
#include "core/base/html_text.hpp"

#include <vector>

namespace vandrel::html {

void append_text_content(const GumboNode* node, std::string& out) {
  std::vector<const GumboNode*> stack{node};
  while (!stack.empty()) {
    const GumboNode* n = stack.back();
    stack.pop_back();
    switch (n->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        out += n->v.text.text;
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
      case GUMBO_NODE_DOCUMENT: {
        // A document keeps its children in v.document, while elements and templates keep theirs in
        // v.element.
        const GumboVector& children =
            n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
        // Document order: the first child is taken first.
        for (unsigned i = children.length; i-- > 0;)
          stack.push_back(static_cast<const GumboNode*>(children.data[i]));
        break;
      }
      // Comments and other node kinds add nothing.
      default:
        break;
    }
  }
}

}  // namespace vandrel::html
