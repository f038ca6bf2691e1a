#pragma once
// Reading diagrams made elsewhere: Excalidraw files, draw.io files (first page only),
// Mermaid text (converted by the interface) and PNG or SVG pictures that carry one of
// them. Every reader takes outside bytes: it fails with ImportError and a message meant
// for the user, never crashes, and bounds what it inflates.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::diagrams {

// The messages the user sees.
namespace message {
inline constexpr std::string_view kNoKind =
    "Pick an Excalidraw, draw.io or Mermaid file, or a PNG or SVG saved from draw.io or "
    "Excalidraw.";
inline constexpr std::string_view kNotJson =
    "That file isn't an Excalidraw drawing — it isn't readable JSON.";
inline constexpr std::string_view kLibrary =
    "That's an Excalidraw library, not a drawing. Open a diagram and add it from the library "
    "panel instead.";
inline constexpr std::string_view kNotExcalidraw = "That file isn't an Excalidraw drawing.";
inline constexpr std::string_view kBadXml =
    "That file isn't a draw.io drawing — its XML couldn't be read.";
inline constexpr std::string_view kNotDrawio = "That file isn't a draw.io drawing.";
inline constexpr std::string_view kEmptyPage = "The first page of that drawing is empty.";
inline constexpr std::string_view kBadPage = "The first page of that drawing couldn't be read.";
inline constexpr std::string_view kNothingOnPage =
    "There's nothing on the first page of that drawing.";
inline constexpr std::string_view kEmptyMermaid = "That Mermaid file is empty.";
inline constexpr std::string_view kNoDrawingInside =
    "That picture has no drawing saved inside it. Only a PNG or SVG saved from draw.io or "
    "Excalidraw with the drawing included can be opened for editing. To show a plain picture, "
    "add it to a doc instead.";
}  // namespace message

struct ImportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Kind { None, Excalidraw, Drawio, Picture, Mermaid };

// The accepted extensions, in the order of the open dialog's filter.
std::span<const std::string_view> accepted_extensions();

// By the text after the last dot of the file name, without regard to case.
Kind kind_of(std::string_view path);

// The drawing's name: the last path component without ".svg"/".png" and then without
// ".excalidraw", ".drawio", ".xml", ".mmd" or ".mermaid", trimmed (plan.excalidraw.png
// gives "plan").
std::string name_from_path(std::string_view path);

// An Excalidraw file as a scene: type, version 2, the live elements, appState with
// viewBackgroundColor, files. Throws ImportError.
json::Value read_excalidraw(std::string_view text);

struct DrawioPage {
  int pages = 0;                          // pages in the file
  std::vector<json::Value> descriptions;  // element skeletons of the first page
};

// draw.io XML (a whole mxfile or a bare mxGraphModel), first page only. Throws
// ImportError.
DrawioPage read_drawio(std::string_view xml);

// The same, handing each description to `each` (with the file's page count) as it is
// made instead of keeping them, so a large drawing is never held whole as values.
// Returns the page count. Throws ImportError; "nothing on the page" only when `each` was
// never called.
int read_drawio(std::string_view xml, const std::function<void(int pages, json::Value&&)>& each);

// True when the text is draw.io XML by its start: optional white space, then "<mxfile"
// or "<mxGraphModel" followed by white space or ">".
bool looks_like_drawio(std::string_view text);

struct PngText {
  std::string keyword;  // Latin-1 turned into UTF-8
  std::string text;     // UTF-8
};

// The text chunks (tEXt, zTXt, iTXt) of a PNG file, up to IEND; chunks that do not
// decode are left out. The whole file shares one budget of kMaxInflated bytes, which
// counts what was inflated even for a chunk that then fails, so many compressed chunks
// cost no more than one; once it is spent the rest is left out. None without the PNG
// signature.
std::vector<PngText> png_text_chunks(std::string_view bytes);

// The result of importing a file, as vandrel-cli import-diagram prints it:
// {"kind":"drawio","pages":P,"skippedPages":S,"descriptions":[…]},
// {"kind":"excalidraw","scene":{…}}, {"kind":"excalidraw-in-picture"} or
// {"kind":"mermaid"}. Throws ImportError.
json::Value import_file(std::string_view path, std::string_view bytes);

// import_file's result written to `out` as json::write_to writes it, a draw.io page one
// description at a time so that a large drawing is never held whole. Throws ImportError
// before anything is written.
void write_import(std::ostream& out, std::string_view path, std::string_view bytes);

// Inflates raw deflate (raw = true) or zlib data; none when it is broken or would grow
// past `limit` bytes.
std::optional<std::string> inflate(std::string_view data, bool raw, std::size_t limit);

// Bytes decoded as UTF-8 the way a browser decodes text: each maximal part that is not
// UTF-8 becomes one U+FFFD, the rest is kept as it is.
std::string decode_utf8(std::string_view bytes);

// The largest file the program reads as a diagram.
inline constexpr std::size_t kMaxImportBytes = std::size_t{256} << 20;

// The most a compressed page or text chunk may inflate to.
inline constexpr std::size_t kMaxInflated = 64u << 20;

}  // namespace vandrel::diagrams
