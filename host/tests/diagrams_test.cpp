/*
 * Tests for the diagrams.* operations, called through call_op over a Bridge and using the
 * fixture's dataDir(). They cover new drawing ids, saving a scene with its light and dark SVG
 * images, loading scenes back, refusing ids that would leave the drawing folders, the shape
 * library file, safe file names, and how a project's pages reference drawing images. The read_all
 * and write_all helpers touch the files directly, so each test checks the bytes on disk without
 * going through the operations.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folder first, because diagrams/ may not exist yet. A failed ASSERT here only
// returns from this helper; it does not end the calling test.
void write_all(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST_F(HostFixture, DrawingIdsAreNewEachTime) {
  Bridge bridge(host(), QStringLiteral("main"));
  const QString a = call_op(bridge, "diagrams.newId").value.toString();
  const QString b = call_op(bridge, "diagrams.newId").value.toString();
  // The expected form is "diagram-" followed by a lowercase version-4 UUID: the third group starts
  // with 4 and the fourth with 8, 9, a or b.
  EXPECT_TRUE(QRegularExpression(
                  "^diagram-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(a)
                  .hasMatch())
      << a.toStdString();
  EXPECT_NE(a, b);
}

TEST_F(HostFixture, SavingWritesTheThreeFilesAndLoadingReadsTheScene) {
  // A pop-out label is used, and both save and load are expected to succeed for it.
  Bridge bridge(host(), QStringLiteral("popout-1"));
  const QString id = QStringLiteral("diagram-00000000-0000-4000-8000-00000000000a");
  const QString scene = QStringLiteral(
      R"({"type":"excalidraw","version":2,"elements":[{"id":"r","type":"rectangle"}],"appState":{"viewBackgroundColor":"#ffffff"},"files":{}})");
  // The folders do not exist yet: saving makes them.
  auto saved = call_op(bridge, "diagrams.save",
                       QJsonObject{{"id", id},
                                   {"scene", scene},
                                   {"light", "<svg>light</svg>"},
                                   {"dark", "<svg>dark</svg>"}});
  ASSERT_TRUE(saved.ok) << saved.message.toStdString();
  // The returned path is the light image's path relative to the data folder, the same form the
  // markdown image links below use.
  EXPECT_EQ(saved.value.toString(), "images/" + id + ".svg");
  // The scene text is written as its UTF-8 bytes, unchanged. Its light and dark images go to
  // images/<id>.svg and images/<id>-dark.svg.
  EXPECT_EQ(read_all(dataDir() + "/diagrams/" + id + ".excalidraw"), scene.toUtf8());
  EXPECT_EQ(read_all(dataDir() + "/images/" + id + ".svg"), "<svg>light</svg>");
  EXPECT_EQ(read_all(dataDir() + "/images/" + id + "-dark.svg"), "<svg>dark</svg>");

  // Load returns the scene decoded as JSON, not as text.
  auto loaded = call_op(bridge, "diagrams.load", QJsonObject{{"id", id}});
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.value[QStringLiteral("elements")][0][QStringLiteral("type")].toString(),
            "rectangle");
}

TEST_F(HostFixture, BrokenOrMissingScenesLoadAsNoneAndStayUntouched) {
  Bridge bridge(host(), QStringLiteral("main"));
  // The cases are a missing file, truncated JSON, and binary bytes built with an explicit length
  // of 14 because they contain a NUL. Each must load as null without failing the call.
  struct Case {
    const char* id;
    QByteArray bytes;  // empty: no file
  } cases[] = {
      {"diagram-missing", {}},
      {"diagram-truncated", R"({"type":"excalidraw","elements":[{"ty)"},
      {"diagram-garbage", QByteArray("\x00\xff\xfe not json", 14)},
  };
  for (const Case& c : cases) {
    const QString file = dataDir() + "/diagrams/" + c.id + ".excalidraw";
    if (!c.bytes.isEmpty()) write_all(file, c.bytes);
    auto loaded = call_op(bridge, "diagrams.load", QJsonObject{{"id", c.id}});
    ASSERT_TRUE(loaded.ok) << c.id;
    EXPECT_TRUE(loaded.value.isNull()) << c.id;
    // The bad file is left exactly as it was: loading neither rewrites nor deletes it.
    if (!c.bytes.isEmpty()) EXPECT_EQ(read_all(file), c.bytes) << c.id;
  }
}

TEST_F(HostFixture, DrawingFilesRefuseIdsThatWouldLeaveTheirFolders) {
  Bridge bridge(host(), QStringLiteral("main"));
  // Each of these ids is refused by both load and save: one with "..", one with a slash, one with
  // a leading dot, and an empty one.
  for (const char* id : {"../vandrel", "a/b", ".hidden", ""}) {
    EXPECT_FALSE(call_op(bridge, "diagrams.load", QJsonObject{{"id", id}}).ok) << id;
    auto saved = call_op(bridge, "diagrams.save",
                         QJsonObject{{"id", id}, {"scene", "{}"}, {"light", ""}, {"dark", ""}});
    EXPECT_FALSE(saved.ok) << id;
  }
  // A scene that is not JSON is never written.
  auto saved = call_op(
      bridge, "diagrams.save",
      QJsonObject{{"id", "diagram-x"}, {"scene", "{\"elements\":["}, {"light", ""}, {"dark", ""}});
  EXPECT_FALSE(saved.ok);
  // The file is absent after the failed save, so the scene is checked as JSON before anything is
  // written.
  EXPECT_FALSE(QFile::exists(dataDir() + "/diagrams/diagram-x.excalidraw"));
}

TEST_F(HostFixture, ShapeLibraryAcceptsOnlyAList) {
  Bridge bridge(host(), QStringLiteral("main"));
  // With no library file the result is null, and a file holding an object instead of a list also
  // reads as null.
  EXPECT_TRUE(call_op(bridge, "diagrams.readShapeLibrary").value.isNull());
  write_all(dataDir() + "/diagrams/library.json", R"({"not":"a list"})");
  EXPECT_TRUE(call_op(bridge, "diagrams.readShapeLibrary").value.isNull());
  ASSERT_TRUE(call_op(bridge, "diagrams.writeShapeLibrary",
                      QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "s1"}}}}})
                  .ok);
  auto read = call_op(bridge, "diagrams.readShapeLibrary");
  EXPECT_EQ(read.value[0][QStringLiteral("id")].toString(), "s1");
  // Writing items that are not a list fails.
  EXPECT_FALSE(call_op(bridge, "diagrams.writeShapeLibrary", QJsonObject{{"items", "x"}}).ok);
}

TEST_F(HostFixture, SafeFileNamesForDrawings) {
  Bridge bridge(host(), QStringLiteral("main"));
  struct Case {
    const char* text;
    const char* ext;
    const char* want;
  } cases[] = {
      {"Room layout", "png", "Room layout.png"},
      {"a/b\\c:d*e?f\"g<h>i|j", "svg", "a b c d e f g h i j.svg"},
      {"  many   spaces\there ", "pdf", "many spaces here.pdf"},
      {"/:*?", "excalidraw", "Diagram.excalidraw"},
      {"", "drawio", "Diagram.drawio"},
  };
  for (const Case& c : cases) {
    auto r = call_op(bridge, "diagrams.safeFileName",
                     QJsonObject{{"text", c.text}, {"fallback", "Diagram"}, {"extension", c.ext}});
    EXPECT_EQ(r.value.toString(), QString::fromUtf8(c.want)) << c.text;
  }
  auto longName = call_op(
      bridge, "diagrams.safeFileName",
      QJsonObject{{"text", QString(200, 'x')}, {"fallback", "Diagram"}, {"extension", "png"}});
  // A 200-character text is cut to 80 characters before the extension is added.
  EXPECT_EQ(longName.value.toString(), QString(80, 'x') + ".png");
}

TEST_F(HostFixture, WhereAProjectShowsADrawing) {
  Bridge bridge(host(), QStringLiteral("main"));
  const QString a = QStringLiteral("diagram-aaaaaaaa-0000-4000-8000-000000000000");
  const QString b = QStringLiteral("diagram-bbbbbbbb-0000-4000-8000-000000000000");
  // Drawing a appears in the checklist description with the alt text "Plan|300" and is listed in
  // diagrams as "Stage plan". Drawing b appears only in a task's details and is not listed.
  const QJsonObject project{
      {"id", "p"},
      {"name", "P"},
      {"checklists",
       QJsonArray{QJsonObject{
           {"id", "c1"},
           {"name", "Setup"},
           {"description", "![Plan|300](images/" + a + ".svg)"},
           {"sections", QJsonArray{QJsonObject{
                            {"id", "s"},
                            {"name", "S"},
                            {"tasks", QJsonArray{QJsonObject{
                                          {"id", "t"},
                                          {"title", "Doors"},
                                          {"details", "![diagram](images/" + b + ".svg)"}}}}}}}}}},
      {"docs", QJsonArray{}},
      {"diagrams", QJsonArray{QJsonObject{{"id", a}, {"name", "Stage plan"}}}},
      {"files", QJsonArray{}},
  };
  auto uses = call_op(bridge, "diagrams.uses", QJsonObject{{"project", project}, {"id", a}})
                  .value.toArray();
  ASSERT_EQ(uses.size(), 1);
  // The use takes its name from the alt text before "|", giving "Plan". Its where is the
  // checklist's name, and its page id is c1.
  EXPECT_EQ(uses[0][QStringLiteral("name")].toString(), "Plan");
  EXPECT_EQ(uses[0][QStringLiteral("where")].toString(), "Setup");
  EXPECT_EQ(uses[0][QStringLiteral("page")][QStringLiteral("id")].toString(), "c1");

  auto placeable =
      call_op(bridge, "diagrams.placeable", QJsonObject{{"project", project}}).value.toArray();
  // The listed drawing comes first. The unlisted b is named from its location as "Untitled (Setup
  // › Doors)", that is, checklist › task.
  ASSERT_EQ(placeable.size(), 2);
  EXPECT_EQ(placeable[0][QStringLiteral("name")].toString(), "Stage plan");
  EXPECT_EQ(placeable[1][QStringLiteral("id")].toString(), b);
  EXPECT_EQ(placeable[1][QStringLiteral("name")].toString(),
            QString::fromUtf8("Untitled (Setup \u203a Doors)"));

  // b is not in the project's diagrams list, so its name is empty.
  EXPECT_EQ(call_op(bridge, "diagrams.nameOf", QJsonObject{{"project", project}, {"id", b}})
                .value.toString(),
            "");
  auto q = call_op(bridge, "diagrams.removeQuestion", QJsonObject{{"project", project}, {"id", a}})
               .value;
  // The question names the drawing and the pages that still show it, the same "Setup" found by
  // diagrams.uses above.
  EXPECT_EQ(
      q[QStringLiteral("message")].toString(),
      QString::fromUtf8("Remove \u201cStage plan\u201d from Diagrams?\n\nIt stays on Setup."));
  EXPECT_EQ(q[QStringLiteral("ok")].toString(), "Remove");
}
