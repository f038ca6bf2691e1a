/*
 * Checks UTF-8 text for well-formedness in one streaming pass of expat and, when a reader is
 * given, forwards start, end and character-data events to it through a Context passed as expat's
 * user data. An entity declaration or a skipped entity reference stops the parser, so the running
 * XML_Parse fails and the answer is false, and parameter entities are never parsed. The text goes
 * to expat in pieces of at most 1 MiB because expat takes an int length. attribute looks a name up
 * in the name/value array the start handler hands on.
 */
#include "core/diagrams/strict_xml.hpp"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace vandrel::diagrams {
namespace {

// Frees the parser through the unique_ptr in well_formed_xml, so every early return releases it.
struct ParserDeleter {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// The handlers need the parser to stop it and the reader to tell. The Context lives on
// well_formed_xml's stack for the whole parse.
struct Context {
  XML_Parser parser;
  XmlEvents* events;
};

// Stopping with XML_FALSE, not resumable, makes the XML_Parse now running return an error, so any
// document with an entity declaration is refused.
void XMLCALL refuse_entity_declaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                       const XML_Char*, const XML_Char*, const XML_Char*,
                                       const XML_Char*) {
  XML_StopParser(static_cast<Context*>(data)->parser, XML_FALSE);
}

// Called for an entity reference expat does not expand; stopping here turns it into a failed parse
// instead of text quietly left out.
void XMLCALL refuse_skipped_entity(void* data, const XML_Char*, int) {
  XML_StopParser(static_cast<Context*>(data)->parser, XML_FALSE);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  const auto* context = static_cast<Context*>(data);
  // Only the attributes written in the text: defaults a document type declares are not
  // part of what the drawing says.
  const int specified = XML_GetSpecifiedAttributeCount(context->parser);
  // expat counts each specified name/value pair as two entries, and those come first in the array,
  // so the span covers just the written attributes. max guards the cast against a negative count.
  context->events->start(name, {attributes, static_cast<std::size_t>(std::max(specified, 0))});
}

void XMLCALL on_end(void* data, const XML_Char*) { static_cast<Context*>(data)->events->end(); }

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
  // Character data is not null-terminated; expat gives its length, so a view over exactly those
  // bytes is passed.
  static_cast<Context*>(data)->events->text({text, static_cast<std::size_t>(length)});
}

}  // namespace

bool well_formed_xml(std::string_view text, XmlEvents* events) {
  // The text is UTF-8 whatever its declaration says: the readers decode it first.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> owner(XML_ParserCreate("UTF-8"));
  if (!owner) return false;
  XML_Parser parser = owner.get();
  Context context{parser, events};
  XML_SetUserData(parser, &context);
  XML_SetEntityDeclHandler(parser, refuse_entity_declaration);
  XML_SetSkippedEntityHandler(parser, refuse_skipped_entity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  if (events) {
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
  }
  // 1 << 20 is 1048576 bytes per call. Only the piece that ends the text is flagged final. An
  // empty text still runs the loop once with n = 0 and final set, which expat rejects for having
  // no element.
  constexpr std::size_t kPiece = 1 << 20;  // the parser takes an int length
  do {
    const std::size_t n = std::min(text.size(), kPiece);
    const bool last = n == text.size();
    if (XML_Parse(parser, text.data(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK)
      return false;
    text.remove_prefix(n);
  } while (!text.empty());
  return true;
}

// Steps over name/value pairs. i + 1 < size stops before a trailing name without a value. The
// first match wins, and the pointer is valid only during the start call.
const char* attribute(std::span<const char* const> attributes, std::string_view name) {
  for (std::size_t i = 0; i + 1 < attributes.size(); i += 2) {
    if (name == attributes[i]) return attributes[i + 1];
  }
  return nullptr;
}

}  // namespace vandrel::diagrams
