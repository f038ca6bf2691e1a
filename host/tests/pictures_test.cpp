/*
 * Checks that pictures are stored in the data folder under images/, named by content, whether the
 * bytes come as base64 text or from a file. Bad base64 or a missing source file fails with a
 * message, and nothing is written. The editor's address, link, picture and pasted-name texts are
 * checked against fixed expected strings.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>

#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {
// An unreadable file gives an empty array, so the comparison fails instead of the test stopping.
QByteArray read_all(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}
}  // namespace

TEST_F(HostFixture, PicturesAreStoredUnderTheirContentName) {
  Bridge bridge(host(), QStringLiteral("main"));
  const QByteArray bytes("\x89PNG not really", 15);
  // The bytes travel as base64 text, because a JSON argument cannot hold raw bytes.
  const CallResult stored = call_op(
      bridge, "pictures.store",
      QJsonObject{{"data", QString::fromLatin1(bytes.toBase64())}, {"name", "pasted image.png"}});
  ASSERT_TRUE(stored.ok) << stored.message.toStdString();
  const QString target = stored.value.toString();
  // The stored name is relative to the data folder: "images/", sixteen lowercase hex digits, a
  // hyphen, then a name ending in ".png".
  EXPECT_TRUE(QRegularExpression("^images/[0-9a-f]{16}-.+\\.png$").match(target).hasMatch())
      << target.toStdString();
  EXPECT_EQ(read_all(QDir(dataDir()).filePath(target)), bytes);

  // The same bytes from a file land on the same name.
  const QString source = QDir(dataDir()).filePath("pasted image.png");
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The same bytes under the same name must map to the same target, however they arrive.
  const CallResult fromFile = call_op(bridge, "pictures.storeFromFile",
                                      QJsonObject{{"path", source}, {"name", "pasted image.png"}});
  ASSERT_TRUE(fromFile.ok) << fromFile.message.toStdString();
  EXPECT_EQ(fromFile.value.toString(), target);
}

TEST_F(HostFixture, PicturesThatCannotBeStoredFailWithAMessageAndWriteNothing) {
  // A pop-out is used, so storing must be open to pop-outs too.
  Bridge bridge(host(), QStringLiteral("popout-1"));
  const CallResult garbage =
      call_op(bridge, "pictures.store", QJsonObject{{"data", "@@not base64@@"}, {"name", "a.png"}});
  EXPECT_FALSE(garbage.ok);
  EXPECT_FALSE(garbage.message.isEmpty());
  // The images folder must hold no files after the bad call, so a failed decode leaves no partial
  // file behind.
  EXPECT_TRUE(QDir(QDir(dataDir()).filePath("images")).entryList(QDir::Files).isEmpty());

  const QString missing = QDir(dataDir()).filePath("nowhere/x.png");
  const CallResult absent =
      call_op(bridge, "pictures.storeFromFile", QJsonObject{{"path", missing}, {"name", "x.png"}});
  EXPECT_FALSE(absent.ok);
  // The message must name the file that could not be read.
  EXPECT_TRUE(absent.message.contains("x.png")) << absent.message.toStdString();
}

TEST_F(HostFixture, TheEditorsLinkAndPictureMarkdownComeFromTheEngine) {
  Bridge bridge(host(), QStringLiteral("main"));
  struct Case {
    const char* op;
    QJsonObject args;
    const char* expected;
  } cases[] = {
      {"markdown.normalizeAddress", {{"text", "  example.org/a "}}, "https://example.org/a"},
      {"markdown.normalizeAddress", {{"text", "mailto:a@b.c"}}, "mailto:a@b.c"},
      {"markdown.internalLinkMarkdown",
       {{"name", "Set [up]"}, {"kind", "checklist"}, {"id", "c1"}},
       "[Set up](vdl:checklist/c1)"},
      {"markdown.fileLinkMarkdown",
       {{"label", "Plan (v2).pdf"}, {"target", "/a b/Plan (v2).pdf"}},
       "[Plan (v2).pdf](</a b/Plan (v2).pdf>)"},
      {"markdown.pictureMarkdown",
       {{"alt", "stage [left]"}, {"target", "images/x.png"}},
       "![stage left](images/x.png)"},
      {"markdown.pastedPictureName",
       {{"name", "image.png"}, {"mime", "image/png"}},
       "pasted image.png"},
      {"markdown.pastedPictureName",
       {{"name", "Clipboard.JPG"}, {"mime", "image/svg+xml"}},
       "pasted image.svg"},
      {"markdown.pastedPictureName", {{"name", "stage.png"}, {"mime", "image/png"}}, "stage.png"},
  };
  for (const Case& c : cases) {
    const CallResult r = call_op(bridge, c.op, c.args);
    ASSERT_TRUE(r.ok) << c.op << ": " << r.message.toStdString();
    EXPECT_EQ(r.value.toString(), QString::fromUtf8(c.expected)) << c.op;
  }
}
