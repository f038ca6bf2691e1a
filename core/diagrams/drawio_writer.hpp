#pragma once
// Writes a drawing (Excalidraw elements and their binary files) as one uncompressed
// draw.io document with a single page, and counts the elements draw.io cannot hold.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::diagrams {

struct DrawioDocument {
  std::string xml;  // no line breaks or indentation
  int skipped = 0;  // elements left out (unknown kinds, pictures without data, …)
};

// `elements` in stacking order (an array; deleted ones are ignored), `files` the binary
// files by file id (an object of {dataURL: …}). An empty page name becomes "Page-1".
DrawioDocument write_drawio(const json::Value& elements, const json::Value& files,
                            std::string_view page_name);

// The same document written to `out` a chunk at a time as it is made, so a large drawing
// is never held whole as text; returns the elements left out.
int write_drawio(std::ostream& out, const json::Value& elements, const json::Value& files,
                 std::string_view page_name);

// The same, from the elements' texts (each one element's JSON, as json::parse_with_items
// hands a scene's "elements"): they are parsed a run at a time when the writer needs them
// (twice in all: for its indexes, then to write) and only ids, boxes and places are kept
// between, so a large scene is never held parsed whole. Throws json::ParseError for a
// text that is not one JSON value.
int write_drawio(std::ostream& out, std::span<const std::string_view> elements,
                 const json::Value& files, std::string_view page_name);

// A coordinate as draw.io gets it: rounded to hundredths (halves up) in its shortest
// decimal form, so 10, 10.5, -3.25; from 2^53 up the shortest digits that read back the
// same, as a script writes them (1e20 as 100000000000000000000, 1e21 as 1e+21).
// Non-finite values are written as 0.
std::string drawio_number(double value);

// An attribute value escaped the way draw.io writes it (line breaks as "&#10;"), holding
// only what an XML document may: control characters other than tab and line breaks,
// U+FFFE and U+FFFF are dropped, and bytes that are not UTF-8 (a lone surrogate among
// them) become U+FFFD, so the document is always well-formed UTF-8.
std::string drawio_escape(std::string_view text);

}  // namespace vandrel::diagrams
