#pragma once
// The well-formedness check every draw.io document passes before it is read, and the
// reading itself: one strict pass that both checks the text and tells a reader what it
// holds, element by element, so no tree of the whole document is ever built. Entity
// declarations are refused rather than expanded, and a reference to an entity nobody
// declared is an error, not literal text.
#include <cstddef>
#include <span>
#include <string_view>

namespace vandrel::diagrams {

// What a reader hears while the text is checked, in document order. The attributes are
// name/value pairs (attributes[2k] the name, attributes[2k + 1] its value) of those
// written in the text, none a document type adds; names, values and text are valid only
// during the call. Text comes in pieces: one run of character data (CDATA included) may
// arrive as several calls.
class XmlEvents {
 public:
  virtual void start(std::string_view name, std::span<const char* const> attributes) = 0;
  virtual void end() = 0;
  virtual void text(std::string_view piece) = 0;

 protected:
  ~XmlEvents() = default;
};

// True when the text (UTF-8, whatever its declaration says) is one well-formed XML
// document without entity declarations. With `events`, tells them the document as it
// goes; what they heard counts only when the answer is true.
bool well_formed_xml(std::string_view text, XmlEvents* events = nullptr);

// The value of the attribute `name`, or null when it is not there.
const char* attribute(std::span<const char* const> attributes, std::string_view name);

}  // namespace vandrel::diagrams
