#pragma once
// The text of a parsed HTML tree (gumbo's, built as a browser builds it): the one walk
// that both the exported page's reader and the draw.io label reader take. Walked without
// recursion, since a page or a label may nest thousands of elements deep.
#include <gumbo.h>

#include <string>

namespace vandrel::html {

// Appends the text of `node` and everything in it (a script's textContent): every text,
// white space and CDATA node in document order, the contents of templates included.
void append_text_content(const GumboNode* node, std::string& out);

}  // namespace vandrel::html
