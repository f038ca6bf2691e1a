#include "core/diagrams/strict_xml.hpp"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace vandrel::diagrams {
namespace {

struct ParserDeleter {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

void XMLCALL refuse_entity_declaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                       const XML_Char*, const XML_Char*, const XML_Char*,
                                       const XML_Char*) {
  XML_StopParser(static_cast<XML_Parser>(data), XML_FALSE);
}

void XMLCALL refuse_skipped_entity(void* data, const XML_Char*, int) {
  XML_StopParser(static_cast<XML_Parser>(data), XML_FALSE);
}

}  // namespace

bool well_formed_xml(std::string_view text) {
  // The text is UTF-8 whatever its declaration says, as the tree reader reads it.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> owner(XML_ParserCreate("UTF-8"));
  if (!owner) return false;
  XML_Parser parser = owner.get();
  XML_SetUserData(parser, parser);
  XML_SetEntityDeclHandler(parser, refuse_entity_declaration);
  XML_SetSkippedEntityHandler(parser, refuse_skipped_entity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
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

}  // namespace vandrel::diagrams
