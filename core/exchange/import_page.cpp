// The exported page's data element, found with gumbo (the HTML5 parsing algorithm, as a
// browser reads the page), walked without recursion since a page may nest deeply.
#include "core/exchange/import_page.hpp"

#include <gumbo.h>

#include <memory>
#include <string>
#include <vector>

#include "core/exchange/import_value.hpp"

namespace vandrel::exchange {

namespace {

bool has_data_id(const GumboElement& element) {
  const GumboAttribute* id = gumbo_get_attribute(&element.attributes, "id");
  return id != nullptr && std::string_view(id->value) == "vdl-data";
}

const GumboNode* find_data_element(const GumboNode* root) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
        node->type != GUMBO_NODE_TEMPLATE)
      continue;
    const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT
                                      ? node->v.document.children
                                      : node->v.element.children;
    if (node->type != GUMBO_NODE_DOCUMENT && has_data_id(node->v.element)) return node;
    // Document order: the first child is visited first.
    for (unsigned i = children.length; i-- > 0;)
      stack.push_back(static_cast<const GumboNode*>(children.data[i]));
  }
  return nullptr;
}

std::string text_of(const GumboNode* root) {
  std::string out;
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        out += node->v.text.text;
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        for (unsigned i = node->v.element.children.length; i-- > 0;)
          stack.push_back(static_cast<const GumboNode*>(node->v.element.children.data[i]));
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace

json::Value read_exported_page(std::string_view html) {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
      gumbo_parse_with_options(&options, html.data(), html.size()),
      [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
  const GumboNode* element = find_data_element(output->document);
  std::string text = element ? text_of(element) : std::string();
  output.reset();
  if (text.find_first_not_of(" \t\r\n\f") == std::string::npos)
    throw ImportError(std::string(kNoPageData));
  try {
    return json::parse(text);
  } catch (const json::ParseError& e) {
    throw ImportError(e.what());
  }
}

}  // namespace vandrel::exchange
