/*
 * Tests write_drawio and its helpers by writing small Excalidraw element lists and checking the
 * draw.io XML text, mostly by plain string search rather than parsing. The helpers find cells by
 * the ids the writer gives them, "el-" plus the element id and "group-" plus the group id. kHead
 * and kTail are the fixed frame that an empty drawing produces. Beyond styles, labels, groups,
 * edges, skipped elements, thinning, numbers and escaping, the tests require the streamed forms
 * (to an ostream, and from element texts parsed a run at a time) to match the whole document byte
 * for byte.
 */
#include "core/diagrams/drawio_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/utf16.hpp"
#include "core/diagrams/strict_xml.hpp"

namespace vandrel::diagrams {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Parses both JSON texts and writes them; the files default to an empty object and the page name
// to empty.
DrawioDocument write(const std::string& elements_json, const std::string& files_json = "{}",
                     std::string_view name = "") {
  return write_drawio(json::parse(elements_json), json::parse(files_json), name);
}

// Counts overlapping hits, since each search starts one past the last hit: "aa" occurs twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The style attribute of the cell with the given id.
std::string style_of(const std::string& xml, const std::string& id) {
  // Takes the first style=" at or after the cell's start; 7 is the length of style=", so the
  // result is the attribute's value up to its closing quote.
  const auto cell = xml.find("<mxCell id=\"" + id + "\"");
  if (cell == std::string::npos) return "<no cell>";
  const auto start = xml.find("style=\"", cell) + 7;
  return xml.substr(start, xml.find('"', start) - start);
}

// The whole cell with the given id.
std::string cell_of(const std::string& xml, const std::string& id) {
  // 9 is the length of "</mxCell>", so the piece ends with the closing tag and includes the
  // geometry inside the cell.
  const auto cell = xml.find("<mxCell id=\"" + id + "\"");
  if (cell == std::string::npos) return "<no cell>";
  return xml.substr(cell, xml.find("</mxCell>", cell) + 9 - cell);
}

// Cell 0 is the root and cell 1, its child, is the parent of every top-level cell, as the
// parent="1" checks below show.
constexpr const char* kHead =
    "<mxfile host=\"Vandrel\" type=\"device\"><diagram id=\"page-1\" name=\"Page-1\">"
    "<mxGraphModel grid=\"1\" gridSize=\"10\" guides=\"1\" tooltips=\"1\" connect=\"1\" "
    "arrows=\"1\" "
    "fold=\"1\" page=\"0\" pageScale=\"1\" math=\"0\" shadow=\"0\"><root><mxCell id=\"0\"/>"
    "<mxCell id=\"1\" parent=\"0\"/>";
constexpr const char* kTail = "</root></mxGraphModel></diagram></mxfile>";

// An empty drawing writes the frame and nothing else, with nothing skipped.
TEST(DrawioWriter, EmptyDrawingHoldsOnlyTheFixedCells) {
  const auto doc = write("[]");
  EXPECT_EQ(doc.xml, std::string(kHead) + kTail);
  EXPECT_EQ(doc.skipped, 0);
  // Deleted elements count as absent, not as skipped.
  EXPECT_EQ(write(R"([{"id":"a","type":"rectangle","isDeleted":true}])").xml, doc.xml);
}

TEST(DrawioWriter, PageNameIsEscaped) {
  EXPECT_THAT(write("[]", "{}", "Site \"A\" & <B>").xml,
              HasSubstr("name=\"Site &quot;A&quot; &amp; &lt;B&gt;\""));
}

// Each case fixes the whole style string, so both which entries appear and their order are
// checked. Defaults show up where the element leaves a value out, as with the diamond's
// strokeColor=none and strokeWidth=1.
TEST(DrawioWriter, StylesFollowTheFixedOrder) {
  struct Case {
    const char* element;
    const char* style;
  };
  // Worked values: the diamond's angle of π/2 gives rotation=90, and the text's angle of π gives
  // rotation=180. Its fontSize 16.5 rounds to 17, and fontFamily 3 becomes Courier New. The
  // freehand stroke's angle of 1 writes no rotation at all.
  const std::vector<Case> cases = {
      {R"({"id":"x","type":"rectangle","roughness":1,"fillStyle":"solid","backgroundColor":"transparent",
           "strokeColor":"#1e1e1e","strokeWidth":2,"strokeStyle":"solid","opacity":100,"angle":0,
           "roundness":{"type":3}})",
       "rounded=1;fillColor=none;strokeColor=#1e1e1e;strokeWidth=2;sketch=1;curveFitting=1;jiggle="
       "2;"
       "whiteSpace=wrap;"},
      {R"({"id":"x","type":"ellipse","roughness":0,"fillStyle":"hachure","backgroundColor":"#a5d8ff",
           "strokeColor":"#1971c2","strokeWidth":1,"strokeStyle":"dotted","opacity":60,"angle":0})",
       "ellipse;fillColor=#a5d8ff;strokeColor=#1971c2;strokeWidth=1;dashed=1;dashPattern=1 4;"
       "opacity=60;whiteSpace=wrap;fontSize=20;fontFamily=Architects Daughter;fontColor=#1971c2;"
       "align=center;verticalAlign=middle;"},
      {R"({"id":"x","type":"arrow","roughness":0,"strokeColor":"#1e1e1e","strokeWidth":2,
           "strokeStyle":"solid","opacity":100,"elbowed":true,"roundness":{"type":2},
           "endArrowhead":"triangle","startArrowhead":null,"points":[[0,0],[10,0]]})",
       "edgeStyle=orthogonalEdgeStyle;endArrow=block;startArrow=none;strokeColor=#1e1e1e;"
       "strokeWidth=2;whiteSpace=wrap;"},
      // Rough with a hachure fill, rotated a quarter turn, dashed, no stroke colour.
      {R"({"id":"x","type":"diamond","roughness":2,"fillStyle":"hachure","backgroundColor":"#ffc9c9",
           "strokeStyle":"dashed","angle":1.5707963267948966})",
       "rhombus;fillColor=#ffc9c9;fillStyle=hachure;strokeColor=none;strokeWidth=1;dashed=1;"
       "rotation=90;sketch=1;curveFitting=1;jiggle=2;whiteSpace=wrap;"},
      // A text of its own: no whiteSpace, rotation and opacity at the end.
      {R"({"id":"x","type":"text","text":"hi","fontSize":16.5,"fontFamily":3,"strokeColor":"#e03131",
           "textAlign":"left","verticalAlign":"top","angle":3.141592653589793,"opacity":50})",
       "text;strokeColor=none;fillColor=none;fontSize=17;fontFamily=Courier New;fontColor=#e03131;"
       "align=left;verticalAlign=top;rotation=180;opacity=50;"},
      // A rounded line and a freehand stroke are curved and have no arrowheads.
      {R"({"id":"x","type":"line","roughness":0,"roundness":{"type":2},"strokeColor":"#000",
           "points":[[0,0],[1,1]]})",
       "curved=1;endArrow=none;startArrow=none;strokeColor=#000;strokeWidth=1;whiteSpace=wrap;"},
      {R"({"id":"x","type":"freedraw","roughness":0,"strokeColor":"#000","angle":1,
           "points":[[0,0],[1,1]]})",
       "curved=1;endArrow=none;startArrow=none;strokeColor=#000;strokeWidth=1;whiteSpace=wrap;"},
      {R"({"id":"x","type":"frame","name":"Stage","x":0,"y":0,"width":10,"height":10})",
       "rounded=0;fillColor=none;strokeColor=#bbbbbb;verticalAlign=top;align=left;container=1;"},
  };
  // Only the ellipse case gets the bound label, which is why only its style ends with the font and
  // alignment entries taken from the text element.
  for (const Case& c : cases) {
    // The ellipse carries a bound label to show the text entries.
    const std::string label =
        R"(,{"id":"t","type":"text","containerId":"x","text":"a","fontSize":20,"fontFamily":5,
             "strokeColor":"#1971c2","textAlign":"center","verticalAlign":"middle"})";
    const std::string elements =
        std::string("[") + c.element +
        (std::string(c.element).find("ellipse") != std::string::npos ? label : "") + "]";
    // The element id "x" is looked up as cell "el-x".
    EXPECT_EQ(style_of(write(elements).xml, "el-x"), c.style) << c.element;
  }
}

// Eleven Excalidraw heads fold into six draw.io names; the same head is set at both ends, and both
// entries are checked.
TEST(DrawioWriter, ArrowheadsMapToDrawioNames) {
  const std::vector<std::pair<const char*, const char*>> heads = {
      {"null", "none"},         {"\"triangle\"", "block"},       {"\"triangle_outline\"", "block"},
      {"\"dot\"", "oval"},      {"\"circle\"", "oval"},          {"\"circle_outline\"", "oval"},
      {"\"bar\"", "dash"},      {"\"diamond\"", "diamond"},      {"\"diamond_outline\"", "diamond"},
      {"\"arrow\"", "classic"}, {"\"crowfoot_many\"", "classic"}};
  for (const auto& [head, name] : heads) {
    const auto xml =
        write(
            std::string(
                R"([{"id":"x","type":"arrow","roughness":0,"points":[[0,0],[5,5]],"endArrowhead":)") +
            head + R"(,"startArrowhead":)" + head + "}]")
            .xml;
    EXPECT_THAT(style_of(xml, "el-x"),
                HasSubstr(std::string("endArrow=") + name + ";startArrow=" + name + ";"))
        << head;
  }
}

// The label's originalText wins over its wrapped text. Its \r\n and \n become &#10; and the tab
// becomes &#9;. A transparent stroke colour becomes fontColor=none.
TEST(DrawioWriter, BoundTextBecomesTheContainersValue) {
  const auto doc = write(R"([
    {"id":"r","type":"rectangle","x":0,"y":0,"width":100,"height":40,"roughness":0},
    {"id":"t","type":"text","containerId":"r","text":"wrapped","originalText":"Main\r\ngate\tA","fontSize":20,
     "fontFamily":1,"strokeColor":"transparent","textAlign":"center","verticalAlign":"middle"},
    {"id":"u","type":"text","containerId":"gone","text":"free <b>","x":5,"y":6,"width":7,"height":8}
  ])");
  EXPECT_THAT(cell_of(doc.xml, "el-r"), HasSubstr("value=\"Main&#10;gate&#9;A\""));
  EXPECT_THAT(style_of(doc.xml, "el-r"), HasSubstr("fontColor=none;"));
  // The bound text gets no cell of its own; it lives only as its container's value.
  EXPECT_EQ(cell_of(doc.xml, "el-t"), "<no cell>");
  // A text whose container is not in the drawing stands on its own.
  EXPECT_THAT(cell_of(doc.xml, "el-u"), HasSubstr("value=\"free &lt;b&gt;\""));
  EXPECT_EQ(doc.skipped, 0);
}

// groupIds list the innermost group first, so "outer" is the top group and "inner" sits inside it.
// The box of a group is the union of its members. Outer spans x 100 to 310 and y 50 to 210, giving
// 210 by 160. Inner spans a and c, x 100 to 140 and y 50 to 80, giving 40 by 30.
TEST(DrawioWriter, NestedGroupsAreWrittenOutsideInWithRelativeBoxes) {
  const auto doc = write(R"([
    {"id":"a","type":"rectangle","x":100,"y":50,"width":20,"height":10,"roughness":0,"groupIds":["inner","outer"]},
    {"id":"b","type":"ellipse","x":300,"y":200,"width":10,"height":10,"roughness":0,"groupIds":["outer"]},
    {"id":"c","type":"rectangle","x":110,"y":70,"width":30,"height":10,"roughness":0,"groupIds":["inner","outer"]}
  ])");
  const std::string& x = doc.xml;
  const auto outer = x.find("id=\"group-outer\""), inner = x.find("id=\"group-inner\""),
             a = x.find("id=\"el-a\"");
  ASSERT_NE(outer, std::string::npos);
  EXPECT_LT(outer, inner);
  EXPECT_LT(inner, a);
  EXPECT_THAT(cell_of(x, "group-outer"),
              HasSubstr("style=\"group;\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"100\" y=\"50\" "
                        "width=\"210\" height=\"160\""));
  // Children take positions relative to their parent group. Inner starts where outer does, so it
  // is at 0,0. c is at (110 − 100, 70 − 50) = (10, 20), and b is at (300 − 100, 200 − 50) = (200,
  // 150).
  EXPECT_THAT(
      cell_of(x, "group-inner"),
      HasSubstr("parent=\"group-outer\"><mxGeometry x=\"0\" y=\"0\" width=\"40\" height=\"30\""));
  EXPECT_THAT(cell_of(x, "el-a"), HasSubstr("parent=\"group-inner\"><mxGeometry x=\"0\" y=\"0\""));
  EXPECT_THAT(cell_of(x, "el-c"),
              HasSubstr("parent=\"group-inner\"><mxGeometry x=\"10\" y=\"20\""));
  EXPECT_THAT(cell_of(x, "el-b"),
              HasSubstr("parent=\"group-outer\"><mxGeometry x=\"200\" y=\"150\""));
  EXPECT_EQ(count(x, "id=\"group-"), 2u);
}

// The document written as it is made is the very text of the whole one, with the same
// count left out, whether the elements come parsed or as their texts to be parsed one at
// a time: groups, labels (also one whose container comes after it, and one replaced by a
// later text), bindings, repeated and escaped ids, a picture, elements that cannot be
// written, and a drawing long enough to be written in many chunks.
TEST(DrawioWriter, StreamedDocumentIsTheWholeDocument) {
  // 3000 rectangles, each with a bound label that needs escaping, in groups of four (g0 to g749),
  // plus one element of an unknown type. The output must exceed 512 KiB, as checked at the end, so
  // it is written in many chunks.
  std::string many = "[";
  for (int i = 0; i < 3000; ++i) {
    const std::string id = std::to_string(i);
    many += R"({"id":"r)" + id + R"(","type":"rectangle","x":)" + id +
            R"(,"y":1,"width":10,"height":5,"groupIds":["g)" + std::to_string(i / 4) + R"("]},)";
    many += R"({"id":"t)" + id + R"(","type":"text","containerId":"r)" + id +
            R"(","text":"Stand )" + id + R"( & <b>"},)";
  }
  many += R"({"id":"z","type":"zigzag"}])";
  // The third drawing writes a container id with a JSON escape that reads "b1". It repeats the id
  // b1 with a deleted and a live copy and gives b1 a second label that replaces the first. It ends
  // with items that are not elements or have no id.
  const std::vector<std::pair<std::string, std::string>> drawings = {
      {"[]", "{}"},
      {R"([
        {"id":"a","type":"rectangle","x":100,"y":50,"width":20,"height":10,"groupIds":["in","out"]},
        {"id":"l","type":"text","containerId":"a","text":"A","originalText":"A\nB"},
        {"id":"p","type":"image","x":1,"y":2,"width":3,"height":4,"fileId":"f"},
        {"id":"q","type":"image","fileId":"missing"},
        {"id":"e","type":"arrow","x":0,"y":0,"points":[[0,0],[5,5],[9,0]],
         "startBinding":{"elementId":"a"},"endBinding":{"elementId":"gone"}}
      ])",
       R"({"f":{"dataURL":"data:image/png;base64,AAAA"}})"},
      {R"([
        {"id":"t1","type":"text","containerId":"b\u0031","text":"first","groupIds":["g2"]},
        {"id":"b1","type":"ellipse","x":1,"y":1,"width":9,"height":9,"groupIds":["g1","g2"]},
        {"id":"b1","type":"diamond","x":5,"y":5,"width":2,"height":2,"isDeleted":true},
        {"id":"b1","type":"diamond","x":5,"y":5,"width":2,"height":2},
        {"id":"t2","type":"text","containerId":"b1","text":"second","fontSize":9},
        {"id":"l","type":"line","x":0,"y":0,"points":[[0,0],[3,4]],"groupIds":[1,"g1"]},
        {"id":"t3","type":"text","containerId":"l","text":"on the line"},
        17, "text", null, {"type":"text","containerId":"b1"}
      ])",
       "{}"},
      {many, "{}"},
  };
  for (const auto& [elements, files] : drawings) {
    // Each drawing is written three ways: whole, streamed from parsed values, and streamed from
    // the element texts. Both the text and the skipped count must agree.
    const DrawioDocument whole = write(elements, files, "Plan");
    std::ostringstream out;
    const int skipped = write_drawio(out, json::parse(elements), json::parse(files), "Plan");
    EXPECT_EQ(out.str(), whole.xml) << elements.substr(0, 40);
    EXPECT_EQ(skipped, whole.skipped);

    const std::string text = R"({"elements":)" + elements + "}";
    // parse_with_items keeps the items of the "elements" array as their texts, which are then
    // passed to the streaming writer in place of parsed values.
    const auto scene = json::parse_with_items(text, "elements");
    ASSERT_TRUE(scene && scene->items);
    std::ostringstream from_texts;
    const int skipped_from_texts =
        write_drawio(from_texts, *scene->items, json::parse(files), "Plan");
    EXPECT_EQ(from_texts.str(), whole.xml) << elements.substr(0, 40);
    EXPECT_EQ(skipped_from_texts, whole.skipped);
  }
  EXPECT_GT(write(many).xml.size(), 512u * 1024);
}

// Element texts are parsed a run at a time; a text that is not one JSON value (also one
// that would read as two items of the run) is refused as it would be alone.
TEST(DrawioWriter, AnElementTextThatIsNotOneValueIsRefused) {
  // Each pair holds a good element and a bad text. One text is not JSON. One holds two values that
  // a run would read as two items. "1]" and "[2" would form one array if joined. Each must throw
  // json::ParseError.
  const std::vector<std::vector<std::string_view>> bad = {
      {R"({"id":"a","type":"rectangle"})", "{oops"},
      {R"({"id":"a","type":"rectangle"})", R"({"id":"b"},{"id":"c"})"},
      {"1]", "[2"},
  };
  for (const auto& texts : bad) {
    std::ostringstream out;
    EXPECT_THROW(write_drawio(out, texts, json::Value(), ""), json::ParseError) << texts[1];
  }
}

// The arrow starts at 10,5, so its points become absolute. (20, 0.125) gives (30, 5.125), written
// 5.13, and (40, −0.125) gives (50, 4.875), written 4.88. The end binding names a deleted element,
// so the cell has a source and no target. With roughness 0 there is no sketch entry, and with no
// stroke colour it is none.
TEST(DrawioWriter, EdgesUseAbsolutePointsAndLiveBindings) {
  const auto doc = write(R"([
    {"id":"s","type":"rectangle","x":0,"y":0,"width":10,"height":10,"roughness":0},
    {"id":"d","type":"rectangle","x":50,"y":0,"width":10,"height":10,"isDeleted":true},
    {"id":"w","type":"embeddable","x":0,"y":0,"width":10,"height":10},
    {"id":"a","type":"arrow","x":10,"y":5,"roughness":0,"points":[[0,0],[20,0.125],[40,-0.125]],
     "groupIds":["g"],"startBinding":{"elementId":"s"},"endBinding":{"elementId":"d"}},
    {"id":"b","type":"arrow","x":0,"y":0,"roughness":0,"points":[[0,0],[1,1]],
     "startBinding":{"elementId":"w"},"endBinding":{"elementId":"s"}}
  ])");
  EXPECT_EQ(cell_of(doc.xml, "el-a"),
            "<mxCell id=\"el-a\" value=\"\" style=\"endArrow=none;startArrow=none;strokeColor=none;"
            "strokeWidth=1;whiteSpace=wrap;\" edge=\"1\" parent=\"1\" source=\"el-s\"><mxGeometry "
            "relative=\"1\" as=\"geometry\"><mxPoint x=\"10\" y=\"5\" as=\"sourcePoint\"/><mxPoint "
            "x=\"50\" y=\"4.88\" as=\"targetPoint\"/><Array as=\"points\"><mxPoint x=\"30\" "
            "y=\"5.13\"/></Array></mxGeometry></mxCell>");
  // A binding to an element that has no cell still names its cell.
  EXPECT_THAT(cell_of(doc.xml, "el-b"), HasSubstr("source=\"el-w\" target=\"el-s\">"));
  // The embeddable is the only element left out; the arrows and the rectangle are written.
  EXPECT_EQ(doc.skipped, 1);  // the web element
}

// Three elements cannot be written: an image whose file is missing, an embeddable, and a line with
// a single point. The rectangle is still written.
TEST(DrawioWriter, UnwritableElementsAreCountedAndTheRestWritten) {
  const auto doc = write(R"([
    {"id":"p","type":"image","fileId":"missing","x":0,"y":0,"width":10,"height":10},
    {"id":"e","type":"embeddable","x":0,"y":0,"width":10,"height":10},
    {"id":"q","type":"image","fileId":"f1","x":1,"y":2,"width":3,"height":4,"angle":0},
    {"id":"l","type":"line","x":0,"y":0,"points":[[0,0]]},
    {"id":"r","type":"rectangle","x":0,"y":0,"width":10,"height":10}
  ])",
                         R"({"f1":{"dataURL":"data:image/png;base64,iVBO"}})");
  EXPECT_EQ(doc.skipped, 3);
  // The file's data URL loses its ";base64" part in the image entry: data:image/png;base64,iVBO
  // becomes data:image/png,iVBO.
  EXPECT_EQ(style_of(doc.xml, "el-q"),
            "shape=image;imageAspect=0;aspect=fixed;image=data:image/png,iVBO;");
  EXPECT_NE(cell_of(doc.xml, "el-r"), "<no cell>");
  EXPECT_EQ(cell_of(doc.xml, "el-p"), "<no cell>");
}

// A freehand stroke of 1000 points is cut to 200: the source, the target and 198 points between.
// Kept point k is index round(k · 999 / 199).
TEST(DrawioWriter, LongFreehandStrokeIsThinnedTo200Points) {
  std::string points;
  for (int i = 0; i < 1000; ++i) points += (i ? "," : "") + ("[" + std::to_string(i) + ",0]");
  const auto doc = write(R"([{"id":"f","type":"freedraw","x":0,"y":0,"points":[)" + points + "]}]");
  const std::string cell = cell_of(doc.xml, "el-f");
  EXPECT_EQ(count(cell, "<mxPoint x=\"") - 2, 198u);
  EXPECT_THAT(cell, HasSubstr("<mxPoint x=\"0\" y=\"0\" as=\"sourcePoint\"/>"));
  EXPECT_THAT(cell, HasSubstr("<mxPoint x=\"999\" y=\"0\" as=\"targetPoint\"/>"));
  // Point 1 is index round(999 / 199) = 5, point 2 is round(1998 / 199) = 10.
  EXPECT_THAT(
      cell,
      HasSubstr("<Array as=\"points\"><mxPoint x=\"5\" y=\"0\"/><mxPoint x=\"10\" y=\"0\"/>"));
  // Lines keep every point.
  const auto line = write(R"([{"id":"f","type":"line","x":0,"y":0,"points":[)" + points + "]}]");
  // A line of 1000 points writes them all: a source, a target and 998 in the points array.
  EXPECT_EQ(count(line.xml, "<mxPoint x=\""), 1000u);
}

// Values round to hundredths with halves going up, so 0.125 gives 0.13 and −0.125 gives −0.12.
// Integral results drop the point, and infinity and NaN give 0.
TEST(DrawioWriter, NumbersRoundToHundredthsHalvesUp) {
  const std::vector<std::pair<double, const char*>> cases = {
      {10, "10"},
      {10.5, "10.5"},
      {-3.25, "-3.25"},
      {0.125, "0.13"},
      {-0.125, "-0.12"},
      {-0.004, "0"},
      {1e6, "1000000"},
      {0.1 + 0.2, "0.3"},
      {2.999, "3"},
      {-7.005001, "-7.01"},
      {std::numeric_limits<double>::infinity(), "0"},
      {std::nan(""), "0"},
      // From 2^53 up: the shortest digits that read back the same, never the double's
      // exact binary value (1e21 once came out as 999999999999999868928).
      {9007199254740992.0, "9007199254740992"},
      {1e20, "100000000000000000000"},
      {123456789012345678901.0, "123456789012345680000"},
      {-1e21, "-1e+21"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(drawio_number(value), text) << value;
    // From 2^53 up, the digits must also read back to the very same double through from_chars.
    if (std::abs(value) >= 0x1p53 && std::isfinite(value)) {
      double back = 0;
      std::from_chars(text, text + std::strlen(text), back);
      EXPECT_EQ(back, value) << text;
    }
  }
}

// Whatever the texts hold, the document is one well-formed XML document in UTF-8, and a
// text reads back as written less what XML cannot carry.
TEST(DrawioWriter, OutputIsAlwaysWellFormedUtf8Xml) {
  // Each text is used as the page name, the element's text and, after "t", its id, so escaping is
  // checked in all three places.
  struct Case {
    std::string text;   // as the scene holds it (raw bytes, as the JSON reader gives them)
    std::string reads;  // what an XML reader gets back
  };
  // The cases cover these changes. Control characters below 0x20 other than tab and newline are
  // dropped, and DEL is kept. A lone surrogate and each broken byte run become U+FFFD. The
  // non-characters U+FFFE and U+FFFF vanish, and a valid four-byte character stays.
  const std::vector<Case> cases = {
      {"a\x01"
       "b\x0B"
       "c\x1F"
       "d\x7F",
       "abcd\x7F"},
      {"lone \xED\xA0\x80 surrogate", "lone \uFFFD surrogate"},
      {"pair \xF0\x9F\x98\x80 kept", "pair \xF0\x9F\x98\x80 kept"},
      {"not utf8 \xFF\xC3(", "not utf8 \uFFFD\uFFFD("},
      {"non-characters \xEF\xBF\xBE\xEF\xBF\xBF gone", "non-characters  gone"},
      {"tab\tline\nquote\"amp&lt<", "tab\tline\nquote\"amp&lt<"},
  };
  for (const auto& c : cases) {
    json::Value text = json::Value::object({{"id", "t" + c.text},
                                            {"type", "text"},
                                            {"x", 0},
                                            {"y", 0},
                                            {"width", 10},
                                            {"height", 10},
                                            {"text", c.text}});
    const auto doc = write_drawio(json::Value::array({text}), json::Value::object({}), c.text);
    // The document must pass this library's own strict XML check and also load in pugixml, from
    // which the values are read back.
    EXPECT_TRUE(utf16::valid(doc.xml)) << c.reads;
    ASSERT_TRUE(well_formed_xml(doc.xml)) << doc.xml;
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(doc.xml.data(), doc.xml.size()));
    EXPECT_EQ(xml.select_node("//diagram").node().attribute("name").value(), c.reads);
    // The text element's cell is the only one marked vertex, since the two fixed cells carry no
    // vertex attribute.
    const auto cell = xml.select_node("//mxCell[@vertex='1']").node();
    EXPECT_EQ(cell.attribute("value").value(), c.reads);
    EXPECT_EQ(cell.attribute("id").value(), "el-t" + c.reads);
  }
}

// Only &, <, > and " are escaped, and \r\n and \n both become &#10; and a tab &#9;. An apostrophe
// and a lone \r pass through unchanged.
TEST(DrawioWriter, EscapesOnlyWhatDrawioNeeds) {
  EXPECT_EQ(drawio_escape("a&b<c>\"d\"\r\ne\nf\tg'h\ri"),
            "a&amp;b&lt;c&gt;&quot;d&quot;&#10;e&#10;f&#9;g'h\ri");
}

}  // namespace
}  // namespace vandrel::diagrams
