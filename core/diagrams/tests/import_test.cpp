/*
 * Checks the diagram import end to end: the file kind and name taken from a path, Excalidraw
 * scenes cut down to their scene fields, draw.io pages turned into shape descriptions, text chunks
 * read from PNG files, drawings found inside PNG and SVG pictures, Mermaid checks, streamed output
 * and bounded inflation. The helpers at the top build inputs as the diagram tools store them.
 * deflate, base64 and percent_encode pack draw.io pages and PNG text. model wraps cells in a graph
 * model, and png_chunk assembles PNG chunks. expect_failure turns a thrown ImportError into its
 * message so each broken input can be compared with a message constant.
 */
#include "core/diagrams/import.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/diagrams/drawio_writer.hpp"

namespace vandrel::diagrams {
namespace {

using json::Value;

// Compresses at level 9 in a single Z_FINISH call. Window bits -15 give raw deflate with no
// header, which the tests use for draw.io pages. 15 gives a zlib stream with header and checksum,
// which they use for PNG zTXt and iTXt data. deflateBound sizes the buffer so the one call can
// finish.
std::string deflate(std::string_view text, bool raw) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  // zlib's next_in is not const-qualified by default; deflate only reads through it, so casting
  // away const here leaves the text untouched.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // The buffer was sized for the worst case; cutting it to total_out leaves exactly the compressed
  // bytes.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Standard base64 with '=' padding. Each full group of three bytes becomes a 24-bit number, and
// four 6-bit indexes into the alphabet are taken from bit 18 down to bit 0.
std::string base64(std::string_view bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // The condition i + 2 < size stops before a group of fewer than three bytes, which the padding
  // branch below handles.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n =
        (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(n >> s) & 63];
  }
  // One leftover byte gives two characters and "==", two leftover bytes give three and "=". For
  // "M" (0x4D), n is 0x4D0000, the indexes are 19 and 16, and the output is "TQ==".
  if (i < bytes.size()) {
    uint32_t n = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Keeps ASCII letters, digits and - _ . ~ and writes every other byte as '%' and two uppercase hex
// digits. So "<a b>" becomes "%3Ca%20b%3E", and each byte of a UTF-8 sequence such as "é" is
// escaped on its own as "%C3%A9".
std::string percent_encode(std::string_view text) {
  std::string out;
  // Reading each byte as unsigned char keeps bytes above 127 in the range isalnum accepts and
  // prints them as two hex digits rather than a negative number.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      // Four bytes hold '%', the two hex digits and the terminating zero.
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Only ImportError is caught; any other exception still fails the test. When nothing is thrown,
// the "<no failure>" text makes EXPECT_EQ print a readable mismatch instead of passing silently.
std::string expect_failure(std::string_view path, std::string_view bytes) {
  try {
    import_file(path, bytes);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "<no failure>";
}

// Linear search returning the first description whose id matches, or nullptr. The pointer refers
// into the vector and stays valid only while the vector is left unchanged.
const Value* find_id(const std::vector<Value>& list, std::string_view id) {
  for (const Value& v : list) {
    if (v["id"].as_string() == id) return &v;
  }
  return nullptr;
}

// Cells "0" and "1" are the two root cells every graph model starts with; cells meant to be drawn
// hang from "1" or from another cell. model("") alone is expected to give kNothingOnPage.
std::string model(const std::string& cells) {
  return "<mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>" + cells +
         "</root></mxGraphModel>";
}

// One rounded box used across the tests. Its expected description below shows how these styles
// read: rounded=1 gives roundness type 3, fillColor=none gives a transparent background, and
// strokeColor=default gives #1e1e1e.
const std::string kBox =
    R"(<mxCell id="a" value="A" style="rounded=1;fillColor=none;strokeColor=default;" vertex="1" parent="1">)"
    R"(<mxGeometry x="0" y="0" width="100" height="50" as="geometry"/></mxCell>)";

TEST(DiagramFiles, KindAndNameComeFromThePath) {
  struct Case {
    const char* path;
    Kind kind;
    const char* name;
  };
  // Extensions match case-insensitively and either path separator counts. Picture kinds take two
  // suffixes, as in .drawio.svg and .excalidraw.png. The name drops the recognised suffixes and
  // surrounding spaces, so " notes " gives "notes". An unknown extension keeps the whole file
  // name, a folder named like a picture does not count, and "a.png.png" loses only its last
  // suffix.
  const std::vector<Case> cases = {
      {"/home/x/chart.drawio.svg", Kind::Picture, "chart"},
      {"plan.excalidraw.png", Kind::Picture, "plan"},
      {"C:\\Users\\me\\Site Plan.DRAWIO", Kind::Drawio, "Site Plan"},
      {"flow.MMD", Kind::Mermaid, "flow"},
      {"a/ notes .mermaid", Kind::Mermaid, "notes"},
      {"map.xml", Kind::Drawio, "map"},
      {"x.excalidraw", Kind::Excalidraw, "x"},
      {"photo.jpg", Kind::None, "photo.jpg"},
      {"folder.png/README", Kind::None, "README"},
      {"a.png.png", Kind::Picture, "a.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind_of(c.path), c.kind) << c.path;
    EXPECT_EQ(name_from_path(c.path), c.name) << c.path;
  }
  // A path of Kind::None cannot be imported at all, whatever its bytes.
  EXPECT_EQ(expect_failure("photo.jpg", "x"), message::kNoKind);
}

TEST(DiagramFiles, ExcalidrawFileKeepsOnlyTheSceneFields) {
  // Only type, version, elements, appState and files are kept. "source" and appState's "zoom" are
  // dropped, and so is the element marked isDeleted true, while one marked false stays.
  const Value result = import_file("a.excalidraw", R"({"type":"excalidraw","version":2,"source":"x",
      "elements":[{"id":"1"},{"id":"2","isDeleted":true},{"id":"3","isDeleted":false}],
      "appState":{"viewBackgroundColor":"#fff3bf","zoom":2},"files":{"f":{"dataURL":"data:,"}}})");
  EXPECT_EQ(
      json::write(result),
      R"({"kind":"excalidraw","scene":{"type":"excalidraw","version":2,"elements":[{"id":"1"},)"
      R"({"id":"3","isDeleted":false}],"appState":{"viewBackgroundColor":"#fff3bf"},)"
      R"("files":{"f":{"dataURL":"data:,"}}}})");
  // The missing version defaults to 2, the missing appState gets a white background, and "files"
  // given as an array is replaced by an empty object.
  const Value bare =
      import_file("a.excalidraw", R"({"type":"excalidraw","elements":[],"files":[]})");
  EXPECT_EQ(
      json::write(bare["scene"]),
      R"({"type":"excalidraw","version":2,"elements":[],"appState":{"viewBackgroundColor":"#ffffff"},"files":{}})");

  // A truncated or empty text is not JSON. An Excalidraw library is named as such, and elements
  // that are not an array or a top level that is not an object are not a scene. Nesting 100000
  // levels deep is expected to give kNotJson like any other unreadable text.
  const std::vector<std::pair<std::string, std::string_view>> failures = {
      {"{\"type\":", message::kNotJson},
      {"", message::kNotJson},
      {R"({"type":"excalidrawlib","libraryItems":[]})", message::kLibrary},
      {R"({"type":"excalidraw","elements":{}})", message::kNotExcalidraw},
      {R"([1,2])", message::kNotExcalidraw},
      {std::string(100000, '[') + std::string(100000, ']'), message::kNotJson},
  };
  // The message prints only the first 40 characters, since one input is 200000 bytes long.
  for (const auto& [text, msg] : failures)
    EXPECT_EQ(expect_failure("a.excalidraw", text), msg) << text.substr(0, 40);
}

TEST(DrawioRead, OnlyTheFirstOfSeveralPagesIsRead) {
  // The third page holds "zzz", which could not be decoded; the import still succeeds because only
  // the first page is read, while all three are counted.
  const std::string file = "<mxfile><diagram id=\"p1\" name=\"One\">" + model(kBox) +
                           "</diagram><diagram id=\"p2\">" + model("") +
                           "</diagram><diagram id=\"p3\">zzz</diagram></mxfile>";
  const Value result = import_file("three.drawio", file);
  EXPECT_EQ(result["pages"].as_int(), 3);
  EXPECT_EQ(result["skippedPages"].as_int(), 2);
  ASSERT_EQ(result["descriptions"].size(), 1u);
  // Cell ids gain the prefix "drawio-". The box's label carries the default font size 12 and font
  // family 2.
  EXPECT_EQ(json::write(result["descriptions"][0]),
            R"({"type":"rectangle","id":"drawio-a","x":0,"y":0,"width":100,"height":50,)"
            R"("strokeColor":"#1e1e1e","backgroundColor":"transparent","fillStyle":"solid",)"
            R"("strokeWidth":1,"strokeStyle":"solid","roughness":0,"roundness":{"type":3},)"
            R"("label":{"text":"A","fontSize":12,"fontFamily":2,"strokeColor":"#1e1e1e"}})");
}

TEST(DrawioRead, CompressedPageReadsLikeAPlainOne) {
  // The text cell mixes non-ASCII UTF-8 with an entity, so both must survive compression and
  // percent-encoding unchanged.
  const std::string xml = model(
      kBox +
      R"(<mxCell id="t" value="Zürich &amp; más" style="text;" vertex="1" parent="1"><mxGeometry x="5" y="6" as="geometry"/></mxCell>)");
  const std::string plain = "<mxfile><diagram>" + xml + "</diagram></mxfile>";
  // A stored page is raw deflate of the percent-encoded XML, then base64. The newline and spaces
  // around it show that white space around the page text is expected to be ignored.
  const std::string packed = "<mxfile><diagram>\n  " + base64(deflate(percent_encode(xml), true)) +
                             "\n</diagram></mxfile>";
  EXPECT_EQ(json::write(import_file("c.drawio", packed)),
            json::write(import_file("p.drawio", plain)));
  // Not percent-encoded at all is read as it is.
  const std::string raw = "<mxfile><diagram>" + base64(deflate(xml, true)) + "</diagram></mxfile>";
  EXPECT_EQ(json::write(import_file("r.drawio", raw)), json::write(import_file("p.drawio", plain)));
}

TEST(DrawioRead, BrokenFilesGetTheirMessages) {
  // Small once compressed, this text inflates 1024 bytes past kMaxInflated, so inflating it must
  // stop and refuse the page.
  std::string bomb(kMaxInflated + 1024, '<');
  // An unclosed or empty file is not XML, and a different root is not draw.io. A blank page is
  // empty. A page that is not base64, that is not deflate data, or that inflates to something
  // other than a graph model or past the limit is a bad page. A model with only its two root cells
  // has nothing on it.
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"<mxfile><diagram>", message::kBadXml},
      {"", message::kBadXml},
      {"<svg/>", message::kNotDrawio},
      {"<mxfile><diagram>  \n </diagram></mxfile>", message::kEmptyPage},
      {"<mxfile><diagram>!!not base64!!</diagram></mxfile>", message::kBadPage},
      {"<mxfile><diagram>" + base64("not deflate data") + "</diagram></mxfile>", message::kBadPage},
      {"<mxfile><diagram>" + base64(deflate("<root/>", true)) + "</diagram></mxfile>",
       message::kBadPage},
      {"<mxfile><diagram>" + base64(deflate(bomb, true)) + "</diagram></mxfile>",
       message::kBadPage},
      {"<mxfile><diagram>" + model("") + "</diagram></mxfile>", message::kNothingOnPage},
      // Entities are never expanded: a document type declaring some is refused.
      {"<!DOCTYPE m [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><mxGraphModel><root>"
       "<mxCell id=\"t\" value=\"&e;\" style=\"text\" "
       "vertex=\"1\"><mxGeometry/></mxCell></root></mxGraphModel>",
       message::kBadXml},
  };
  // Only the first 60 characters are printed, since the bomb case is over kMaxInflated bytes long.
  for (const auto& [text, msg] : cases)
    EXPECT_EQ(expect_failure("x.drawio", text), msg) << text.substr(0, 60);
}

// XML that is not well-formed is refused, plain or as a compressed page, however lenient
// the tree reader would be; the same cells written properly are read.
TEST(DrawioRead, XmlThatIsNotWellFormedIsRefused) {
  const std::string text_cell =
      R"(<mxCell id="t" value="VALUE" style="text" vertex="1" parent="1"><mxGeometry as="geometry"/></mxCell>)";
  // Puts the value into the first "VALUE" placeholder; 5 is the placeholder's length.
  auto with_value = [&](std::string_view value) {
    std::string cell = text_cell;
    cell.replace(cell.find("VALUE"), 5, value);
    return model(cell);
  };
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"bare ampersand", with_value("a & b")},
      {"< in an attribute", with_value("a < b")},
      {"undefined entity", with_value("&nbsp;")},
      {"control character", with_value("a\x01b")},
      {"control character reference", with_value("a&#1;b")},
      {"duplicate attribute",
       model(
           R"(<mxCell id="t" id="u" value="x" style="text" vertex="1"><mxGeometry as="geometry"/></mxCell>)")},
      {"second root element", with_value("x") + "<mxGraphModel/>"},
      {"unclosed element", model("<mxCell id=\"t\">")},
  };
  // Each case is tried plain, where it must give kBadXml, and as a compressed page, where the same
  // XML must give kBadPage. The message shows where the reading failed.
  for (const auto& [why, xml] : bad) {
    EXPECT_EQ(expect_failure("x.drawio", xml), message::kBadXml) << why;
    EXPECT_EQ(expect_failure("x.drawio", "<mxfile><diagram>" + base64(deflate(xml, true)) +
                                             "</diagram></mxfile>"),
              message::kBadPage)
        << why << " (compressed)";
  }
  // Entities, decimal and hexadecimal character references are decoded, including a code point
  // beyond U+FFFF, which becomes a four-byte UTF-8 sequence.
  const auto good = read_drawio(with_value("a &amp; b &lt; c &#233;&#x1F600;"));
  EXPECT_EQ(good.descriptions[0]["text"].as_string(), "a & b < c \u00E9\U0001F600");
  // A declared encoding other than UTF-8 changes nothing: the text is read as UTF-8.
  EXPECT_EQ(read_drawio("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + with_value("caf\u00E9"))
                .descriptions[0]["text"]
                .as_string(),
            "caf\u00E9");
}

// Bytes that are not UTF-8 become U+FFFD wherever the file is text, the way the page
// decodes text: the rest of the drawing still comes in.
TEST(DiagramFiles, TextIsDecodedAsUtf8WithReplacement) {
  // The expectations take the maximal-subpart approach. A cut sequence such as E2 82 becomes one
  // U+FFFD, while each byte that can never start or continue a valid sequence gets its own U+FFFD.
  // That covers stray continuations, overlong C0 AF, the surrogate ED A0 80 and F4 90 80 80 beyond
  // U+10FFFF. The byte after a cut sequence, here "A" or "!", is kept.
  const std::vector<std::pair<std::string, std::string>> decoding = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"cut \xE2\x82", "cut \uFFFD"},
      {"cut \xE2\x82"
       "A",
       "cut \uFFFD"
       "A"},
      {"four cut \xF0\x9F\x98!", "four cut \uFFFD!"},
      {"stray \x80\xBF", "stray \uFFFD\uFFFD"},
      {"overlong \xC0\xAF", "overlong \uFFFD\uFFFD"},
      {"surrogate \xED\xA0\x80", "surrogate \uFFFD\uFFFD\uFFFD"},
      {"beyond \xF4\x90\x80\x80", "beyond \uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xFF", "\uFFFD"},
  };
  for (const auto& [bytes, text] : decoding) EXPECT_EQ(decode_utf8(bytes), text) << text;

  // E9 on its own is not UTF-8, so the Excalidraw text must come out with U+FFFD in its place
  // rather than failing the import.
  const Value scene =
      import_file("a.excalidraw",
                  "{\"type\":\"excalidraw\",\"elements\":[{\"id\":\"1\",\"text\":\"caf\xE9\"}]}");
  EXPECT_EQ(scene["scene"]["elements"][0]["text"].as_string(), "caf\uFFFD");
  const auto page =
      read_drawio(model("<mxCell id=\"t\" value=\"caf\xE9 \xFF\" style=\"text\" "
                        "vertex=\"1\"><mxGeometry as=\"geometry\"/></mxCell>"));
  EXPECT_EQ(page.descriptions[0]["text"].as_string(), "caf\uFFFD \uFFFD");
}

// Labels are trimmed of every white space the page's trim() removes, and a label that
// is only white space makes no text at all.
TEST(DrawioRead, LabelsAreTrimmedAsThePageTrims) {
  // Non-breaking space, ideographic space, line separator, byte-order mark and tab are all trimmed
  // from the ends. A non-breaking space inside the label stays.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hello&#160;", "Hello"},
      {"&#x3000;wide&#x2028;", "wide"},
      {"&#xFEFF;bom\t", "bom"},
      {"inner&#160;space", "inner\u00A0space"},
  };
  for (const auto& [value, text] : cases) {
    // Each label is tried as plain text and as an html=1 label, and both must trim alike.
    for (const char* style : {"text", "text;html=1"}) {
      const auto page =
          read_drawio(model(R"(<mxCell id="t" value=")" + value + R"(" style=")" + style +
                            R"(" vertex="1"><mxGeometry as="geometry"/></mxCell>)"));
      EXPECT_EQ(page.descriptions[0]["text"].as_string(), text) << value << " " << style;
    }
  }
  // "t" is only a non-breaking space. "h" is only an html space and a line break once its markup
  // is read. "s" is a shape with a size whose label is an em space, so it stays without a label.
  const auto blank = read_drawio(model(
      R"(<mxCell id="t" value="&#160;" style="text" vertex="1"><mxGeometry as="geometry"/></mxCell>)"
      R"(<mxCell id="h" value="&amp;nbsp;&lt;br&gt;" style="text;html=1" vertex="1"><mxGeometry as="geometry"/></mxCell>)"
      R"(<mxCell id="s" value="&#x2003;" vertex="1"><mxGeometry width="9" height="9" as="geometry"/></mxCell>)"));
  ASSERT_EQ(blank.descriptions.size(), 1u) << "the two blank texts are left out";
  EXPECT_EQ(blank.descriptions[0]["id"].as_string(), "drawio-s");
  EXPECT_FALSE(blank.descriptions[0]["label"].is_object()) << "a blank label is no label";
}

// A cell's geometry is its own child, never one found deeper inside it.
TEST(DrawioRead, GeometryIsTheCellsOwnChild) {
  // The inner cell's parent is "1", so its position is its own and not shifted by the cell it is
  // nested in.
  const auto page = read_drawio(model(
      R"(<mxCell id="outer" vertex="1" parent="1">)"
      R"(<mxCell id="inner" vertex="1" parent="1"><mxGeometry x="5" y="6" width="7" height="8" as="geometry"/></mxCell>)"
      R"(</mxCell>)"));
  ASSERT_EQ(page.descriptions.size(), 1u) << "the outer cell has no geometry of its own";
  EXPECT_EQ(page.descriptions[0]["id"].as_string(), "drawio-inner");
  EXPECT_EQ(page.descriptions[0]["x"].as_double(), 5);
}

// What the document type adds is not what the drawing says: a default attribute declared
// for every mxCell makes no cell a vertex. A cell replaced by a later one of the same id
// inside it keeps none of its own geometry, which comes after the replacement.
TEST(DrawioRead, OnlyWhatTheCellsThemselvesSayCounts) {
  // The document type here declares only a default attribute and no entities, so it is accepted.
  // "plain" says nothing of being a vertex and is dropped. The inner "a" replaces the outer one,
  // and the outer one's x of 99 and size of 1 appear in no output.
  const auto page = read_drawio(
      R"(<!DOCTYPE mxGraphModel [<!ATTLIST mxCell vertex CDATA "1">]>)" +
      model(
          R"(<mxCell id="plain" parent="1"><mxGeometry width="9" height="9"/></mxCell>)"
          R"(<mxCell id="a" vertex="1" parent="1">)"
          R"(<mxCell id="a" vertex="1" parent="1"><mxGeometry x="5" width="7" height="8"/></mxCell>)"
          R"(<mxGeometry x="99" width="1" height="1"/></mxCell>)"));
  ASSERT_EQ(page.descriptions.size(), 1u);
  EXPECT_EQ(page.descriptions[0]["id"].as_string(), "drawio-a");
  EXPECT_EQ(page.descriptions[0]["x"].as_double(), 5);
  EXPECT_EQ(page.descriptions[0]["width"].as_double(), 7);
}

// The import written as it is made is the very text of the whole result written at once:
// plain, compressed and several pages, a page long enough to be written in several
// chunks, and the other kinds; a file that fails writes nothing.
TEST(DiagramFiles, WrittenImportIsTheWholeResultsText) {
  // 2000 vertices, each linked to the previous one by an edge, make a result the test below checks
  // is over 256 KiB.
  std::string many;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = std::to_string(i);
    many += "<mxCell id=\"v" + id + "\" value=\"Stand " + id +
            "\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"" + id +
            "\" width=\"10\" height=\"10\"/></mxCell>";
    if (i > 0)
      many += "<mxCell id=\"e" + id + "\" edge=\"1\" parent=\"1\" source=\"v" + id +
              "\" target=\"v" + std::to_string(i - 1) + "\"><mxGeometry relative=\"1\"/></mxCell>";
  }
  const std::string packed = "<mxfile><diagram>" +
                             base64(deflate(percent_encode(model(kBox)), true)) +
                             "</diagram></mxfile>";
  // Covers a bare model, a file of several pages, a compressed page, the long page, an Excalidraw
  // scene and a Mermaid text.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"bare.drawio", model(kBox)},
      {"pages.drawio", "<mxfile><diagram>" + model(kBox) + "</diagram><diagram/></mxfile>"},
      {"packed.drawio", packed},
      {"many.xml", model(many)},
      {"plan.excalidraw", R"({"type":"excalidraw","elements":[]})"},
      {"flow.mmd", "graph TD; A-->B"},
  };
  // Each file is streamed through write_import and compared with the whole result written by
  // json::write in one go.
  for (const auto& [path, bytes] : files) {
    std::ostringstream out;
    write_import(out, path, bytes);
    EXPECT_EQ(out.str(), json::write(import_file(path, bytes))) << path;
  }
  EXPECT_GT(json::write(import_file("many.xml", model(many))).size(), 256u * 1024);
  // An empty model, an unclosed file and a model followed by a second root element all throw. The
  // empty stream shows that the failure is found before anything is written.
  for (const std::string bytes : {model(""), std::string("<mxfile>"), model(kBox) + "<x/>"}) {
    std::ostringstream out;
    EXPECT_THROW(write_import(out, "x.drawio", bytes), ImportError) << bytes;
    EXPECT_EQ(out.str(), "");
  }
}

// Positions that add up past the largest number leave their cell out; nothing comes out
// as a null coordinate.
TEST(DrawioRead, CellsWhosePositionIsNotFiniteAreLeftOut) {
  // The largest double is about 1.797e308. "far" at 1.7e308 is finite and stays. "past" adds far's
  // 1.7e308 to its own, and "wide" adds its width to its x, both giving about 3.4e308. "t" gives
  // 2.7e308. e1's target point is shifted by far, and e2 spans from -1.7e308 to 1.7e308. All of
  // these overflow, so only far, ok and e3 remain.
  const auto page = read_drawio(model(
      R"(<mxCell id="far" vertex="1" parent="1"><mxGeometry x="1.7e308" y="0" width="10" height="10" as="geometry"/></mxCell>)"
      R"(<mxCell id="past" vertex="1" parent="far"><mxGeometry x="1.7e308" y="0" width="10" height="10" as="geometry"/></mxCell>)"
      R"(<mxCell id="wide" vertex="1" parent="1"><mxGeometry x="1.7e308" y="0" width="1.7e308" height="10" as="geometry"/></mxCell>)"
      R"(<mxCell id="t" value="x" style="text" vertex="1" parent="far"><mxGeometry x="1e308" as="geometry"/></mxCell>)"
      R"(<mxCell id="ok" vertex="1" parent="1"><mxGeometry x="1" y="2" width="10" height="10" as="geometry"/></mxCell>)"
      R"(<mxCell id="e1" edge="1" parent="far" source="ok"><mxGeometry relative="1" as="geometry">)"
      R"(<mxPoint x="1.7e308" y="0" as="targetPoint"/></mxGeometry></mxCell>)"
      R"(<mxCell id="e2" edge="1" parent="1"><mxGeometry relative="1" as="geometry">)"
      R"(<mxPoint x="-1.7e308" y="0" as="sourcePoint"/><mxPoint x="1.7e308" y="0" as="targetPoint"/></mxGeometry></mxCell>)"
      R"(<mxCell id="e3" edge="1" parent="1" source="ok"><mxGeometry relative="1" as="geometry">)"
      R"(<mxPoint x="50" y="2" as="targetPoint"/></mxGeometry></mxCell>)"));
  std::vector<std::string> ids;
  for (const Value& d : page.descriptions) ids.push_back(d["id"].as_string());
  EXPECT_EQ(ids, (std::vector<std::string>{"drawio-far", "drawio-ok", "drawio-e3"}));
  // Coordinates are searched as object members and as the first or last number of a point pair, so
  // a null anywhere in them fails the test.
  const std::string written = json::write(Value::array(page.descriptions));
  for (const char* null_number :
       {"\"x\":null", "\"y\":null", "\"width\":null", "\"height\":null", "[null", "null]"})
    EXPECT_EQ(written.find(null_number), std::string::npos) << written;
}

TEST(DrawioRead, ShapesTextsAndGroups) {
  // The group "g" makes no description of its own but moves its children by (100, 200). "t0" is
  // blank, "nog" has no geometry and the cell with no id makes nothing, which leaves e, d and t1.
  const auto page = read_drawio(model(R"(
    <mxCell id="g" value="" style="group" vertex="1" parent="1"><mxGeometry x="100" y="200" width="300" height="300" as="geometry"/></mxCell>
    <mxCell id="e" value="In group" style="ellipse;dashed=1;strokeWidth=0;fillColor=none;fontSize=18;fontColor=#ff0000;container=1" vertex="1" parent="g"><mxGeometry x="10" y="20" width="30" height="40" as="geometry"/></mxCell>
    <UserObject id="d" label="  Wrapped  "><mxCell style="shape=rhombus;strokeWidth=2.5;swimlane;rounded=0" vertex="1" parent="e"><mxGeometry x="1" y="2" width="3" height="4" as="geometry"/></mxCell></UserObject>
    <mxCell id="t0" value="   " style="text;" vertex="1" parent="1"><mxGeometry x="0" y="0" as="geometry"/></mxCell>
    <mxCell id="t1" value="Hello" style="shape=text;fontSize=oops" vertex="1" parent="1"><mxGeometry x="1.5" y="bad" as="geometry"/></mxCell>
    <mxCell id="nog" value="no geometry" style="" vertex="1" parent="1"/>
    <mxCell value="no id" vertex="1" parent="1"><mxGeometry x="0" y="0" width="1" height="1" as="geometry"/></mxCell>
    <mxCell id="e" value="dup" style="rounded=1" vertex="1" parent="g"><mxGeometry x="10" y="20" width="30" height="40" as="geometry"/></mxCell>
  )"));
  // "e" appears twice: the later cell replaces the earlier one in its place.
  ASSERT_EQ(page.descriptions.size(), 3u);
  // The second "e" takes the first one's place, so it comes first and reads as a rounded rectangle
  // labelled "dup" at 10 + 100 and 20 + 200.
  const Value& e = page.descriptions[0];
  EXPECT_EQ(e["id"].as_string(), "drawio-e");
  EXPECT_EQ(e["type"].as_string(), "rectangle");
  EXPECT_EQ(e["label"]["text"].as_string(), "dup");
  EXPECT_EQ(e["x"].as_double(), 110);
  EXPECT_EQ(e["y"].as_double(), 220);
  const Value& d = page.descriptions[1];
  // The UserObject gives the id and a label that is trimmed. Its cell hangs from "e", so it sits
  // at 110 + 1 and 220 + 2. shape=rhombus makes a diamond, rounded=0 gives a null roundness, and
  // the label is aligned to the top.
  EXPECT_EQ(
      json::write(d),
      R"({"type":"diamond","id":"drawio-d","x":111,"y":222,"width":3,"height":4,)"
      R"("strokeColor":"#1e1e1e","backgroundColor":"transparent","fillStyle":"solid",)"
      R"("strokeWidth":2.5,"strokeStyle":"solid","roughness":0,"roundness":null,)"
      R"("label":{"text":"Wrapped","fontSize":12,"fontFamily":2,"strokeColor":"#1e1e1e","verticalAlign":"top"}})");
  // shape=text makes a text. The unreadable fontSize falls back to 12, the unreadable y falls back
  // to 0, and a text has no width or height.
  EXPECT_EQ(
      json::write(page.descriptions[2]),
      R"({"type":"text","id":"drawio-t1","x":1.5,"y":0,"text":"Hello","fontSize":12,"fontFamily":2,"strokeColor":"#1e1e1e"})");

  // The first version of "e", had it stayed, shows the style readings.
  const auto first = read_drawio(model(R"(
    <mxCell id="e" value="x" style="ellipse;dashed=1;strokeWidth=0;fillColor=none;fontSize=18;fontColor=#ff0000;container=1" vertex="1" parent="1"><mxGeometry width="30" height="40" as="geometry"/></mxCell>)"));
  // Read alone, the first "e" is an ellipse: dashed=1 makes a dashed stroke, strokeWidth=0 comes
  // out as 1, fillColor=none gives transparent, and fontColor becomes the label's stroke colour.
  EXPECT_EQ(
      json::write(first.descriptions[0]),
      R"({"type":"ellipse","id":"drawio-e","x":0,"y":0,"width":30,"height":40,)"
      R"("strokeColor":"#1e1e1e","backgroundColor":"transparent","fillStyle":"solid",)"
      R"("strokeWidth":1,"strokeStyle":"dashed","roughness":0,"roundness":null,)"
      R"("label":{"text":"x","fontSize":18,"fontFamily":2,"strokeColor":"#ff0000","verticalAlign":"top"}})");
}

// A style key given twice counts with its last value, a flag as "1"; an empty part is
// nothing.
TEST(DrawioRead, AStyleKeyGivenTwiceCountsWithItsLastValue) {
  // The empty part between ";;" is skipped. The bare "dashed" after dashed=0 counts as 1, and the
  // second strokeColor wins over the first.
  const auto page = read_drawio(model(
      R"(<mxCell id="a" value="" style="strokeColor=#111111;;dashed=0;strokeColor=#222222;dashed;ellipse=0" )"
      R"(vertex="1" parent="1"><mxGeometry width="3" height="4" as="geometry"/></mxCell>)"));
  ASSERT_EQ(page.descriptions.size(), 1u);
  const Value& a = page.descriptions[0];
  EXPECT_EQ(a["strokeColor"].as_string(), "#222222");
  EXPECT_EQ(a["strokeStyle"].as_string(), "dashed");
  EXPECT_EQ(a["type"].as_string(), "ellipse");  // "ellipse" is there, whatever its value
}

TEST(DrawioRead, HtmlLabelsBecomeLines) {
  // br in any case and with or without a slash becomes a line break, block elements start new
  // lines, and a div holding only a br adds no blank line. Markup is decoded once as attribute
  // text and once as HTML, so "&amp;amp;" ends as "&". Closing tags match case-insensitively, and
  // the unknown tag "brx" is dropped without a break.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"One&lt;br&gt;Two", "One\nTwo"},
      {"One&lt;BR /&gt;Two", "One\nTwo"},
      {"&lt;div&gt;One&lt;/div&gt;&lt;div&gt;&lt;br&gt;&lt;/div&gt;&lt;div&gt;Two&lt;/div&gt;",
       "One\nTwo"},
      {"&lt;p&gt;&lt;b&gt;Bold&lt;/b&gt; &amp;amp; "
       "plain&lt;/p&gt;&lt;ul&gt;&lt;li&gt;a&lt;/li&gt;&lt;li&gt;b&lt;/LI&gt;&lt;/ul&gt;",
       "Bold & plain\na\nb"},
      {"&lt;span style=&quot;x&quot;&gt;a &amp;lt; b&lt;/span&gt;&lt;brx&gt;", "a < b"},
  };
  for (const auto& [value, text] : cases) {
    const auto page = read_drawio(model(
        R"(<mxCell id="t" value=")" + value +
        R"(" style="text;html=1;" vertex="1" parent="1"><mxGeometry as="geometry"/></mxCell>)"));
    EXPECT_EQ(page.descriptions[0]["text"].as_string(), text) << value;
  }
  // Without html=1 the markup is the text.
  const auto plain = read_drawio(model(
      R"(<mxCell id="t" value=" a&lt;br&gt;b " style="text" vertex="1" parent="1"><mxGeometry as="geometry"/></mxCell>)"));
  // Without html=1 the entities are decoded once and the markup stays, while the ends are still
  // trimmed.
  EXPECT_EQ(plain.descriptions[0]["text"].as_string(), "a<br>b");
}

TEST(DrawioRead, ArrowsLeaveTheirShapesBoxes) {
  const auto page = read_drawio(model(R"(
    <mxCell id="r" value="" style="" vertex="1" parent="1"><mxGeometry x="0" y="0" width="100" height="50" as="geometry"/></mxCell>
    <mxCell id="o" value="" style="ellipse" vertex="1" parent="1"><mxGeometry x="200" y="0" width="100" height="50" as="geometry"/></mxCell>
    <mxCell id="m" value="" style="rhombus" vertex="1" parent="1"><mxGeometry x="0" y="200" width="100" height="50" as="geometry"/></mxCell>
    <mxCell id="t" value="note" style="text" vertex="1" parent="1"><mxGeometry x="500" y="500" width="40" height="20" as="geometry"/></mxCell>
    <mxCell id="e1" value="a&lt;br&gt;b" style="endArrow=none;html=1" edge="1" parent="1" source="r" target="o"><mxGeometry relative="1" as="geometry"/></mxCell>
    <mxCell id="l1" value="more" style="edgeLabel" vertex="1" parent="e1"><mxGeometry x="-0.5" relative="1" as="geometry"/></mxCell>
    <mxCell id="l2" value="" style="edgeLabel" vertex="1" parent="e1"><mxGeometry relative="1" as="geometry"/></mxCell>
    <mxCell id="e2" style="startArrow=classic" edge="1" parent="1" source="r" target="m"><mxGeometry relative="1" as="geometry"><Array as="points"><mxPoint x="150" y="25"/><mxPoint x="150" y="225"/></Array></mxGeometry></mxCell>
    <mxCell id="e3" edge="1" parent="1" source="t" target="o"><mxGeometry relative="1" as="geometry"><mxPoint x="490" y="510" as="sourcePoint"/></mxGeometry></mxCell>
    <mxCell id="e4" edge="1" parent="1" source="t" target="o"><mxGeometry relative="1" as="geometry"/></mxCell>
    <mxCell id="e5" edge="1" parent="1"><mxGeometry relative="1" as="geometry"><mxPoint x="1" y="2" as="sourcePoint"/><mxPoint x="3" y="4" as="targetPoint"/></mxGeometry></mxCell>
  )"));
  // The shapes are a rectangle at 0..100 by 0..50, an ellipse at 200..300, a rhombus at 0..100 by
  // 200..250 and a text at 500, 500.
  const auto& all = page.descriptions;
  // e1: centre to centre along y = 25; the rectangle's box grown by 4 ends at x = 104,
  // the ellipse's at 250 - 54 = 196.
  const Value* e1 = find_id(all, "drawio-e1");
  ASSERT_TRUE(e1);
  // width 92 is 196 - 104. endArrow=none and an unset start give null arrowheads. The label joins
  // e1's own html value with its edge-label child "more", and the empty second edge label adds
  // nothing.
  EXPECT_EQ(
      json::write(*e1),
      R"({"type":"arrow","id":"drawio-e1","x":104,"y":25,"width":92,"height":0,)"
      R"("points":[[0,0],[92,0]],"strokeColor":"#1e1e1e","strokeWidth":1,"strokeStyle":"solid",)"
      R"("roughness":0,"startArrowhead":null,"endArrowhead":null,"start":{"id":"drawio-r"},)"
      R"("end":{"id":"drawio-o"},"label":{"text":"a\nb\nmore","fontSize":12,"fontFamily":2}})");
  // e2 aims at its waypoints; both ends leave their boxes sideways.
  const Value* e2 = find_id(all, "drawio-e2");
  ASSERT_TRUE(e2);
  // Relative to the start at (104, 25): the first waypoint (150, 25) gives [46, 0] and the second
  // (150, 225) gives [46, 200]. The rhombus is entered from its right side at x = 104, so the last
  // point is [0, 200].
  EXPECT_EQ(json::write((*e2)["points"]), "[[0,0],[46,0],[46,200],[0,200]]");
  EXPECT_EQ((*e2)["x"].as_double(), 104);
  // startArrow=classic reads as "arrow"; no endArrow is given, and the end is expected to get
  // "arrow" too.
  EXPECT_EQ((*e2)["startArrowhead"].as_string(), "arrow");
  EXPECT_EQ((*e2)["endArrowhead"].as_string(), "arrow");
  // e3: attached to a text, so it starts at its source point and is not bound there.
  const Value* e3 = find_id(all, "drawio-e3");
  ASSERT_TRUE(e3);
  EXPECT_EQ((*e3)["x"].as_double(), 490);
  EXPECT_FALSE((*e3).has("start"));
  EXPECT_EQ((*e3)["end"]["id"].as_string(), "drawio-o");
  // A text end with no point of its own gives the arrow no start to draw from, so e4 is dropped.
  EXPECT_EQ(find_id(all, "drawio-e4"), nullptr);  // text end without a source point
  const Value* e5 = find_id(all, "drawio-e5");
  ASSERT_TRUE(e5);
  // Two free points (1, 2) and (3, 4) make a two-point arrow whose second point is 2 right and 2
  // down from the first.
  EXPECT_EQ(json::write((*e5)["points"]), "[[0,0],[2,2]]");
  EXPECT_FALSE((*e5).has("label"));
}

TEST(DrawioRead, EdgesInsideAGroupAreShiftedByIt) {
  // The edge's points are relative to group "g" at (100, 100), so its start (1, 2) lands at (101,
  // 102).
  const auto page = read_drawio(model(R"(
    <mxCell id="g" style="group" vertex="1" parent="1"><mxGeometry x="100" y="100" width="10" height="10" as="geometry"/></mxCell>
    <mxCell id="e" edge="1" parent="g"><mxGeometry relative="1" as="geometry"><mxPoint x="1" y="2" as="sourcePoint"/><mxPoint x="11" y="2" as="targetPoint"/></mxGeometry></mxCell>
  )"));
  ASSERT_EQ(page.descriptions.size(), 1u);
  EXPECT_EQ(page.descriptions[0]["x"].as_double(), 101);
  EXPECT_EQ(page.descriptions[0]["y"].as_double(), 102);
}

TEST(DrawioRead, HostileShapesStayBounded) {
  // Parents that loop, a deep chain of parents, a megabyte style, deep XML nesting.
  std::string cells =
      R"(<mxCell id="p" vertex="1" parent="q"><mxGeometry x="1" width="5" height="5" as="geometry"/></mxCell>)"
      R"(<mxCell id="q" vertex="1" parent="p"><mxGeometry x="2" width="5" height="5" as="geometry"/></mxCell>)";
  // Each chain cell sits 1 to the right of its parent, so c19999 ends up at x 20000 after the
  // 20000 offsets add up. Together with p, q and "big", that makes 20003 descriptions. p and q,
  // whose parents loop, must still come out.
  for (int i = 0; i < 20000; ++i) {
    cells += "<mxCell id=\"c" + std::to_string(i) + "\" vertex=\"1\" parent=\"" +
             (i ? "c" + std::to_string(i - 1) : std::string("1")) +
             "\"><mxGeometry x=\"1\" width=\"1\" height=\"1\" as=\"geometry\"/></mxCell>";
  }
  // A style of one mebibyte of empty parts before "a=b".
  cells += "<mxCell id=\"big\" vertex=\"1\" style=\"" + std::string(1 << 20, ';') +
           "a=b\"><mxGeometry width=\"1\" height=\"1\" as=\"geometry\"/></mxCell>";
  const auto page = read_drawio(model(cells));
  EXPECT_EQ(page.descriptions.size(), 20003u);
  EXPECT_EQ((*find_id(page.descriptions, "drawio-c19999"))["x"].as_double(), 20000);

  // 200000 unclosed nested elements are expected to give kBadXml.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  EXPECT_EQ(expect_failure("d.drawio", "<mxfile><diagram>" + deep + "</diagram></mxfile>"),
            message::kBadXml);
  std::string html;
  // 50000 nested html divs around "x" must still leave just "x" as the label.
  for (int i = 0; i < 50000; ++i) html += "&lt;div&gt;";
  const auto nested = read_drawio(
      model(R"(<mxCell id="t" value=")" + html +
            R"(x" style="text;html=1" vertex="1"><mxGeometry as="geometry"/></mxCell>)"));
  EXPECT_EQ(nested.descriptions[0]["text"].as_string(), "x");
}

// A PNG chunk is a four-byte big-endian length, a four-byte type, the data and a four-byte CRC.
// "CRC!" fills the CRC's place, and the readings below are expected whatever those four bytes are.
// A non-negative length lets a chunk claim more bytes than it carries.
std::string png_chunk(std::string_view type, std::string_view data, int64_t length = -1) {
  const auto n = static_cast<uint32_t>(length < 0 ? data.size() : length);
  std::string out{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  return out + std::string(type) + std::string(data) + "CRC!";
}

// The eight-byte PNG file signature.
const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

TEST(PngText, ReadsEveryKindOfTextChunkUpToTheEnd) {
  using namespace std::string_literals;
  // tEXt and zTXt text is Latin-1, so E9 must come out as the UTF-8 "é". The zTXt data is the
  // keyword, a zero separator and compression method 0, then a zlib stream. The iTXt data is the
  // keyword, a compression flag of 1, method 0, the language "fr" and the translated keyword
  // "Titre", then compressed UTF-8.
  const std::string png =
      kSignature + png_chunk("IHDR", std::string(13, '\0')) + png_chunk("tEXt", "Title\0caf\xE9"s) +
      png_chunk("zTXt", "Comment\0\0"s + deflate("zipped \xE9", false)) +
      png_chunk("iTXt", "mxfile\0\1\0fr\0Titre\0"s + deflate("comprimé", false)) +
      png_chunk("iTXt", "plain\0\0\0\0\0texte"s) + png_chunk("tEXt", "no zero byte") +
      png_chunk("zTXt", "broken\0\0xx"s) + png_chunk("iTXt", "short\0\0"s) + png_chunk("IEND", "") +
      png_chunk("tEXt", "after\0end"s);
  // Expected to be left out: IHDR, a tEXt without its zero separator, a zTXt whose data does not
  // inflate, an iTXt cut before its text and every chunk after IEND.
  const auto chunks = png_text_chunks(png);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& c : chunks) got.emplace_back(c.keyword, c.text);
  const std::vector<std::pair<std::string, std::string>> want = {{"Title", "caf\xC3\xA9"},
                                                                 {"Comment", "zipped \xC3\xA9"},
                                                                 {"mxfile", "comprimé"},
                                                                 {"plain", "texte"}};
  EXPECT_EQ(got, want);

  // Text without the PNG signature gives no chunks.
  EXPECT_TRUE(png_text_chunks("GIF89a").empty());

  // Many small compressed chunks cannot add up past the one limit; once it is spent,
  // nothing more is read.
  const std::string megabyte_chunk =
      png_chunk("zTXt", "k\0\0"s + deflate(std::string(1 << 20, 'z'), false));
  // Eighty chunks each inflating to one mebibyte, then a small uncompressed tEXt.
  std::string many = kSignature;
  for (int i = 0; i < 80; ++i) many += megabyte_chunk;
  many += png_chunk("tEXt", "last\0small"s);
  const auto bounded = png_text_chunks(many);
  // Only as many chunks as whole mebibytes fit in kMaxInflated come back, and the last one is
  // still a "k" chunk, so even the uncompressed "last" chunk is not read once the budget is spent.
  EXPECT_EQ(bounded.size(), kMaxInflated / (1 << 20));
  EXPECT_EQ(bounded.back().keyword, "k");
  // A chunk that fails at the limit pays from the same budget: after one such chunk
  // nothing more is inflated, so forty of them cost what one does.
  const std::string too_big =
      png_chunk("zTXt", "bomb\0\0"s + deflate(std::string(kMaxInflated + 1, 'b'), false));
  std::string bombs = kSignature;
  for (int i = 0; i < 3; ++i) bombs += too_big;
  bombs += png_chunk("zTXt", "mxfile\0\0"s + deflate("late", false));
  // The three bombs use up the budget, so the small "late" chunk after them is not returned. The
  // next check shows that the same chunk alone is read.
  EXPECT_TRUE(png_text_chunks(bombs).empty());
  EXPECT_EQ(png_text_chunks(kSignature + png_chunk("zTXt", "mxfile\0\0"s + deflate("late", false)))
                .size(),
            1u);
  // A chunk whose length runs past the file is cut at the end of the file.
  const auto cut =
      png_text_chunks(kSignature + png_chunk("tEXt", "k\0v"s, 0xFFFFFFF0).substr(0, 11));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].text, "v");
}

TEST(PictureImport, FindsTheDrawingInside) {
  using namespace std::string_literals;
  const std::string file = "<mxfile><diagram>" + model(kBox) + "</diagram><diagram/></mxfile>";
  // The first mxfile chunk does not hold XML and is passed over; the second holds the
  // percent-encoded file, whose two pages are counted.
  const std::string png = kSignature + png_chunk("tEXt", "mxfile\0not xml"s) +
                          png_chunk("tEXt", "mxfile\0"s + percent_encode(file)) +
                          png_chunk("IEND", "");
  const Value from_png = import_file("x.png", png);
  EXPECT_EQ(from_png["kind"].as_string(), "drawio");
  EXPECT_EQ(from_png["pages"].as_int(), 2);
  // A PNG carrying an Excalidraw scene is reported only by its kind, with no scene in the result.
  EXPECT_EQ(json::write(import_file(
                "x.png", kSignature + png_chunk("zTXt", "application/vnd.excalidraw+json\0\0"s +
                                                            deflate("{}", false)))),
            R"({"kind":"excalidraw-in-picture"})");

  // A drawio.svg keeps the model escaped in the root's content attribute. The leading newline and
  // space before it are expected not to matter.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" content=\"\n &lt;mxGraphModel&gt;&lt;root&gt;"
      "&lt;mxCell id=&quot;a&quot; vertex=&quot;1&quot;&gt;&lt;mxGeometry width=&quot;5&quot;/&gt;"
      "&lt;/mxCell&gt;&lt;/root&gt;&lt;/mxGraphModel&gt;\"/>";
  EXPECT_EQ(import_file("chart.drawio.svg", svg)["descriptions"][0]["width"].as_double(), 5);
  // An SVG marked with the Excalidraw payload type in a comment inside its metadata is reported by
  // kind alone; the upper-case extension still counts as a picture.
  EXPECT_EQ(
      json::write(import_file(
          "x.SVG",
          "<svg><metadata><!-- payload-type:application/vnd.excalidraw+json --></metadata></svg>")),
      R"({"kind":"excalidraw-in-picture"})");

  // A PNG without text, bytes that are not a PNG, a content attribute whose root element is only
  // named like mxfile, and an unclosed SVG are each reported as having no drawing inside rather
  // than as bad XML.
  for (const auto& [path, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"shot.png",
            kSignature + png_chunk("IHDR", std::string(13, '\0')) + png_chunk("IEND", "")},
           {"shot.png", "not a png"},
           {"pic.svg", "<svg content=\"&lt;mxfileX&gt;\"/>"},
           {"pic.svg", "<svg"},
       }) {
    EXPECT_EQ(expect_failure(path, bytes), message::kNoDrawingInside) << path;
  }
}

TEST(MermaidImport, BlankTextIsRefused) {
  // White space alone is not a Mermaid diagram.
  EXPECT_EQ(expect_failure("a.mmd", " \n\t"), message::kEmptyMermaid);
  // A valid Mermaid text gives only its kind; the text itself is not part of the result.
  EXPECT_EQ(json::write(import_file("a.mermaid", "flowchart LR\nA-->B")), R"({"kind":"mermaid"})");
}

TEST(DrawioRoundTrip, WrittenShapesReadBackInPlace) {
  // The text is bound to the rectangle through containerId, so it is written as the rectangle's
  // label. Only three cells read back, with the text's size carried into the label.
  const auto doc = write_drawio(json::parse(R"([
    {"id":"r","type":"rectangle","x":10,"y":20,"width":100,"height":50,"roughness":0,"strokeColor":"#1e1e1e","backgroundColor":"#ffec99","roundness":{"type":3},"groupIds":["g"]},
    {"id":"t","type":"text","containerId":"r","text":"Gate","fontSize":20,"fontFamily":5,"strokeColor":"#1e1e1e","textAlign":"center","verticalAlign":"middle"},
    {"id":"o","type":"ellipse","x":300,"y":20,"width":60,"height":60,"roughness":1,"strokeStyle":"dashed","groupIds":["g"]},
    {"id":"a","type":"arrow","x":114,"y":45,"points":[[0,0],[182,0]],"roughness":0,"endArrowhead":"arrow","startBinding":{"elementId":"r"},"endBinding":{"elementId":"o"}}
  ])"),
                                json::parse("{}"), "Plan");
  // Ids read back as "drawio-el-" followed by the element's own id. Positions, colours, stroke
  // style and both arrow bindings are expected to survive the round trip.
  const auto page = read_drawio(doc.xml);
  ASSERT_EQ(page.descriptions.size(), 3u);
  const Value& r = page.descriptions[0];
  EXPECT_EQ(r["id"].as_string(), "drawio-el-r");
  EXPECT_EQ(r["x"].as_double(), 10);
  EXPECT_EQ(r["y"].as_double(), 20);
  EXPECT_EQ(r["width"].as_double(), 100);
  EXPECT_EQ(r["backgroundColor"].as_string(), "#ffec99");
  EXPECT_EQ(r["label"]["text"].as_string(), "Gate");
  EXPECT_EQ(r["label"]["fontSize"].as_double(), 20);
  const Value& o = page.descriptions[1];
  EXPECT_EQ(o["type"].as_string(), "ellipse");
  EXPECT_EQ(o["x"].as_double(), 300);
  EXPECT_EQ(o["strokeStyle"].as_string(), "dashed");
  const Value& a = page.descriptions[2];
  EXPECT_EQ(a["start"]["id"].as_string(), "drawio-el-r");
  EXPECT_EQ(a["end"]["id"].as_string(), "drawio-el-o");
  EXPECT_EQ(a["x"].as_double(), 114);
}

TEST(Inflate, StopsAtTheLimitAndOnCutData) {
  const std::string big(100000, 'x');
  // The limit is the largest output allowed: 100000 bytes pass under 200000 and fail under 99999,
  // one byte short of the text.
  EXPECT_EQ(inflate(deflate(big, false), false, 200000), big);
  EXPECT_EQ(inflate(deflate(big, false), false, 99999), std::nullopt);
  const std::string packed = deflate(big, true);
  // Half of the raw stream cannot finish, so the cut data gives nullopt rather than the part
  // inflated so far.
  EXPECT_EQ(inflate(packed.substr(0, packed.size() / 2), true, 200000), std::nullopt);
  EXPECT_EQ(inflate(packed, false, 200000), std::nullopt);  // no zlib header
}

}  // namespace
}  // namespace vandrel::diagrams
