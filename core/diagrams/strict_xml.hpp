#pragma once
// The well-formedness check every draw.io document passes before it is read: the tree
// reader used for the cells is lenient (a bare "&", "<" in an attribute, a repeated
// attribute or a second root element go through), so a strict parser looks at the text
// first. Entity declarations are refused rather than expanded, and a reference to an
// entity nobody declared is an error, not literal text.
#include <string_view>

namespace vandrel::diagrams {

// True when the text (UTF-8, whatever its declaration says) is one well-formed XML
// document without entity declarations.
bool well_formed_xml(std::string_view text);

}  // namespace vandrel::diagrams
