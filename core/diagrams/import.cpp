/*
 * Recognizes a file by its path's extension and turns its bytes into a JSON result describing what
 * it holds: an Excalidraw scene without its deleted elements, a draw.io document's page count and
 * descriptions, a Mermaid marker, or a drawing found inside an SVG or PNG picture. SVG is searched
 * through its root's content attribute and PNG through its text chunks, which are inflated under
 * one shared byte budget. Every refusal throws ImportError carrying one of the message constants.
 * write_import gives the same JSON as import_file but streams draw.io descriptions in 64 KiB
 * pieces instead of building one Value.
 */
#include "core/diagrams/import.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <pugixml.hpp>

#include "core/base/utf16.hpp"
#include "core/json/utf8.hpp"
#include "core/library/links.hpp"

namespace vandrel::diagrams {
namespace {

using json::ObjectBuilder;
using json::Value;

// kind_of maps these same seven extensions, so the two lists have to be kept in step.
constexpr std::array<std::string_view, 7> kExtensions = {"excalidraw", "drawio", "xml",    "svg",
                                                         "png",        "mmd",    "mermaid"};

// Only ASCII letters change; bytes from 0x80 up pass through, so UTF-8 names stay intact.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Either slash counts as a separator, so "C:\a\b.png" and "a/b.png" both give "b.png"; a path
// without one is returned whole.
std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Removes one trailing ".ext" for the first extension that matches, without regard to case.
std::string_view without_extension(std::string_view name,
                                   std::initializer_list<std::string_view> extensions) {
  // The lowered copy is only for matching; the cut is made in the original, so "Plan.DRAWIO" gives
  // "Plan" with its case kept.
  const std::string low = lowered(name);
  for (std::string_view ext : extensions) {
    const std::string suffix = "." + std::string(ext);
    if (low.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

// Each byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The caller must ensure four bytes exist from `at`.
std::uint32_t big_endian(std::string_view b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// Inflates zlib or raw deflate data; every byte produced is taken from `budget`, also
// when the data turns out broken or too large, so a failure is paid for once.
std::optional<std::string> inflate_within(std::string_view data, bool raw, std::size_t& budget) {
  z_stream z{};
  // Negative window bits select raw deflate with no header; positive ones expect the zlib header
  // and checksum.
  if (inflateInit2(&z, raw ? -MAX_WBITS : MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
  std::string out;
  std::array<char, 64 * 1024> buffer;
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    status = ::inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const std::size_t produced = buffer.size() - z.avail_out;
    // The budget is emptied rather than reduced, so any later inflate sharing it stops at once.
    if (produced > budget) {
      budget = 0;
      status = Z_MEM_ERROR;
      break;
    }
    budget -= produced;
    out.append(buffer.data(), produced);
    // Input used up without the end of the stream: the data is cut short.
    if (status == Z_OK && z.avail_in == 0 && produced == 0) status = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  // Only a stream read to its end counts; partial output from cut or broken data is discarded.
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<PngText> decode_chunk(std::string_view type, std::string_view data,
                                    std::size_t& budget) {
  // The keyword ends at the first NUL; a chunk without one is not a text chunk.
  const std::size_t zero = data.find('\0');
  if (zero == std::string_view::npos) return std::nullopt;
  PngText out{latin1_to_utf8(data.substr(0, zero)), {}};
  if (type == "tEXt") {
    out.text = latin1_to_utf8(data.substr(zero + 1));
  } else if (type == "zTXt") {
    // In zTXt the byte after the NUL is the compression method, so compressed data starts two
    // bytes after it.
    if (zero + 2 > data.size()) return std::nullopt;
    auto text = inflate_within(data.substr(zero + 2), false, budget);
    if (!text) return std::nullopt;
    out.text = latin1_to_utf8(*text);
  } else {  // iTXt
    // iTXt holds, after the keyword's NUL, a compression flag, a method byte, a language tag
    // ending in NUL, a translated keyword ending in NUL, then the text.
    if (zero + 3 > data.size()) return std::nullopt;
    const bool compressed = data[zero + 1] == 1;
    const std::size_t language_end = data.find('\0', zero + 3);
    if (language_end == std::string_view::npos) return std::nullopt;
    const std::size_t translated_end = data.find('\0', language_end + 1);
    if (translated_end == std::string_view::npos) return std::nullopt;
    const std::string_view rest = data.substr(translated_end + 1);
    if (compressed) {
      auto text = inflate_within(rest, false, budget);
      if (!text) return std::nullopt;
      // iTXt text is UTF-8, so bad bytes are replaced instead of being read as Latin-1.
      out.text = decode_utf8(*text);
    } else {
      out.text = decode_utf8(rest);
    }
  }
  return out;
}

[[noreturn]] void fail(std::string_view message) { throw ImportError(std::string(message)); }

// Three pages give skippedPages 2.
Value drawio_result(int pages, Value descriptions) {
  ObjectBuilder out;
  out.add("kind", "drawio")
      .add("pages", pages)
      .add("skippedPages", pages - 1)
      .add("descriptions", std::move(descriptions));
  return std::move(out).build();
}

Value drawio_result(DrawioPage&& page) {
  return drawio_result(page.pages, Value::array(std::move(page.descriptions)));
}

Value in_picture() { return Value::object({{"kind", "excalidraw-in-picture"}}); }

constexpr std::string_view kSceneType = "application/vnd.excalidraw+json";

Value look_inside_svg(std::string_view text) {
  // A plain text search finds the Excalidraw payload marker before any XML parse is tried.
  if (text.find("payload-type:application/vnd.excalidraw+json") != std::string_view::npos) {
    return in_picture();
  }
  pugi::xml_document doc;
  // DOCTYPE parsing is switched off; a document that does not load, or whose content is not
  // draw.io, falls through to the failure.
  if (doc.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype,
                      pugi::encoding_utf8)) {
    const std::string_view content = doc.document_element().attribute("content").value();
    if (looks_like_drawio(content)) return drawio_result(read_drawio(content));
  }
  fail(message::kNoDrawingInside);
}

Value look_inside_png(std::string_view bytes) {
  // Chunks are tried in file order and the first scene keyword or draw.io chunk decides; text that
  // does not percent-decode is used as it stands.
  for (const PngText& chunk : png_text_chunks(bytes)) {
    if (chunk.keyword == kSceneType) return in_picture();
    if (chunk.keyword == "mxfile" || chunk.keyword == "mxGraphModel") {
      const std::string xml = library::percent_decode(chunk.text).value_or(chunk.text);
      if (looks_like_drawio(xml)) return drawio_result(read_drawio(xml));
    }
  }
  fail(message::kNoDrawingInside);
}

}  // namespace

std::span<const std::string_view> accepted_extensions() { return kExtensions; }

// Only the last dot counts, without regard to case: "a.drawio.png" is a Picture, "notes" and
// "a.tar" are None.
Kind kind_of(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return Kind::None;
  const std::string ext = lowered(name.substr(dot + 1));
  if (ext == "excalidraw") return Kind::Excalidraw;
  if (ext == "drawio" || ext == "xml") return Kind::Drawio;
  if (ext == "svg" || ext == "png") return Kind::Picture;
  if (ext == "mmd" || ext == "mermaid") return Kind::Mermaid;
  return Kind::None;
}

std::string name_from_path(std::string_view path) {
  std::string_view name = last_component(path);
  // The picture extension is stripped first, then one drawing extension, so "Plan.drawio.png"
  // gives "Plan", and the result is trimmed.
  name = without_extension(name, {"svg", "png"});
  name = without_extension(name, {"excalidraw", "drawio", "xml", "mmd", "mermaid"});
  return std::string(utf16::trim(name));
}

std::optional<std::string> inflate(std::string_view data, bool raw, std::size_t limit) {
  // `limit` is a copy, so no budget of the caller's is spent.
  return inflate_within(data, raw, limit);
}

std::string decode_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t n = json::utf8_sequence_length(bytes.substr(i)); n != 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    // Not UTF-8 here: the lead byte and the continuation bytes that could still have
    // belonged to it make one replacement character (the browser's "maximal part").
    const unsigned char lead = at(i);
    std::size_t more = 0;
    // The first continuation byte's range narrows after E0 (A0..BF) and F0 (90..BF) to refuse
    // overlong forms, after ED (80..9F) to refuse surrogates and after F4 (80..8F) to stay within
    // U+10FFFF; C0, C1, F5..FF and stray continuation bytes keep more at 0 and are replaced alone.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t j = i + 1;
    // E2 82 41 gives one U+FFFD for E2 82, then "A"; ED A0 80 gives three U+FFFD, since A0 is
    // outside ED's range.
    if (more > 0 && j < bytes.size() && at(j) >= low && at(j) <= high) {
      ++j;
      while (j < bytes.size() && j - i <= more && (at(j) & 0xC0) == 0x80) ++j;
    }
    out += "\xEF\xBF\xBD";
    i = j;
  }
  return out;
}

std::vector<PngText> png_text_chunks(std::string_view bytes) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  std::vector<PngText> out;
  // Anything not starting with the PNG signature yields no texts.
  if (!bytes.starts_with(kSignature)) return out;
  std::size_t at = 8;
  std::size_t budget = kMaxInflated;
  // Each chunk is length (4 bytes), type (4), data, then a CRC (4) that is not checked; fewer than
  // 8 bytes left means no further header.
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = big_endian(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IEND") break;
    // substr clamps at the end of the input, so a cut last chunk gives shortened data.
    const std::string_view data = bytes.substr(at + 8, length);  // cut at the end of the file
    if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
      // All texts together stay within one budget, so a file of many compressed chunks
      // (each failing just at the limit or not) costs no more than one.
      if (budget == 0) break;
      if (auto chunk = decode_chunk(type, data, budget)) {
        if (type == "tEXt") {
          // tEXt is not inflated, so its decoded text is charged to the budget here; one larger
          // than what is left ends the walk.
          if (chunk->text.size() > budget) break;
          budget -= chunk->text.size();
        }
        out.push_back(std::move(*chunk));
      }
    }
    // The sum is taken in 64 bits so a length near 2^32 cannot wrap; a chunk running past the end
    // is still read, then the walk stops.
    if (std::uint64_t{length} + 12 > bytes.size() - at) break;
    at += std::size_t{length} + 12;
  }
  return out;
}

Value read_excalidraw(std::string_view text) {
  Value file;
  try {
    // Text is UTF-8 with replacement, as the page reads a file: one stray byte in a
    // name must not refuse the whole drawing.
    file = utf16::valid(text) ? json::parse(text) : json::parse(decode_utf8(text));
  } catch (const json::ParseError&) {
    fail(message::kNotJson);
  }
  const Value& type = file["type"];
  // A library file gets its own message before the general type check.
  if (type.is_string() && type.as_string() == "excalidrawlib") fail(message::kLibrary);
  if (!type.is_string() || type.as_string() != "excalidraw" || !file["elements"].is_array()) {
    fail(message::kNotExcalidraw);
  }
  json::ArrayBuilder elements;
  // Elements whose isDeleted reads as true are dropped; the others are kept in order.
  for (const Value& el : file["elements"].items()) {
    if (!el["isDeleted"].as_bool()) elements.add(el);
  }
  const Value& background = file["appState"]["viewBackgroundColor"];
  const Value& files = file["files"];
  ObjectBuilder scene;
  // The scene is rebuilt with version 2, only the background kept from appState (white when not a
  // string) and an empty files object when files is not an object.
  scene.add("type", "excalidraw")
      .add("version", 2)
      .add("elements", std::move(elements).build())
      .add("appState", Value::object({{"viewBackgroundColor",
                                       background.is_string() ? background : Value("#ffffff")}}))
      .add("files", files.is_object() ? files : Value::object({}));
  return std::move(scene).build();
}

void write_import(std::ostream& out, std::string_view path, std::string_view bytes) {
  // Kinds other than draw.io are built whole and written in one go.
  if (kind_of(path) != Kind::Drawio) {
    json::write_to(out, import_file(path, bytes));
    return;
  }
  constexpr std::size_t kChunk = 64 * 1024;
  std::string buffer;
  bool started = false;
  read_drawio(bytes, [&](int pages, Value&& description) {
    if (!started) {
      // The result up to its list of descriptions, as the JSON writer writes the whole.
      const std::string head = json::write(drawio_result(pages, Value::array({})));
      buffer.reserve(kChunk * 2);
      // Cutting "]}" from the written head, ending in "descriptions":[]}, leaves it open at
      // "descriptions":[; this needs descriptions to be the result's last key and the writer to
      // put no space there.
      buffer.append(head, 0, head.size() - std::string_view("]}").size());
      started = true;
    } else {
      buffer += ',';
    }
    json::write_to(buffer, description);
    // Written out once 64 KiB gather, so at most one piece plus one description is held.
    if (buffer.size() >= kChunk) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  });
  buffer += "]}";
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

Value import_file(std::string_view path, std::string_view bytes) {
  switch (kind_of(path)) {
    case Kind::Excalidraw:
      return Value::object({{"kind", "excalidraw"}, {"scene", read_excalidraw(bytes)}});
    case Kind::Drawio:
      return drawio_result(read_drawio(bytes));
    case Kind::Mermaid:
      // Mermaid text is not parsed here; it is refused only when blank.
      if (utf16::trim(bytes).empty()) fail(message::kEmptyMermaid);
      return Value::object({{"kind", "mermaid"}});
    case Kind::Picture:
      // Both picture extensions map to Picture, so the name's ending picks the search.
      if (lowered(last_component(path)).ends_with(".svg")) return look_inside_svg(bytes);
      return look_inside_png(bytes);
    case Kind::None:
      break;
  }
  fail(message::kNoKind);
}

}  // namespace vandrel::diagrams
