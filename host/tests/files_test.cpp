// The file service on real folders, and native file drops reaching the page with
// their paths (offscreen).
#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

#include "host/app/startup.hpp"
#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

class FilesService : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ASSERT_TRUE(files_.isValid());
    main_ = std::make_unique<Bridge>(host(), QStringLiteral("main"));
  }
  void TearDown() override {
    main_.reset();
    HostFixture::TearDown();
  }
  QString at(const QString& name) const { return files_.filePath(name); }
  CallResult call(const QString& op, const QJsonObject& args) { return call_op(*main_, op, args); }
  static void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
  }
  QStringList names() const { return QDir(files_.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir files_;
  std::unique_ptr<Bridge> main_;
};

TEST_F(FilesService, CopyIntoNeverReplacesWithoutConsentAndLeavesNoPartFile) {
  put(at("plan.pdf"), "old");
  put(at("source.pdf"), "new");
  const QString folder = files_.path();

  // A taken name fails when not replacing; the old file and the folder stay as they were.
  const CallResult refused =
      call(QStringLiteral("files.copyInto"),
           {{"folder", folder}, {"name", "plan.pdf"}, {"from", at("source.pdf")}});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.message.contains(QStringLiteral("already exists")))
      << refused.message.toStdString();
  EXPECT_EQ(contents(at("plan.pdf")), "old");
  EXPECT_EQ(names(), (QStringList{"plan.pdf", "source.pdf"}));

  // Keep both: the new name is written; Replace: the old file's content changes.
  EXPECT_TRUE(call(QStringLiteral("files.copyInto"),
                   {{"folder", folder}, {"name", "plan 2.pdf"}, {"from", at("source.pdf")}})
                  .ok);
  EXPECT_EQ(contents(at("plan 2.pdf")), "new");
  EXPECT_TRUE(
      call(QStringLiteral("files.copyInto"),
           {{"folder", folder}, {"name", "plan.pdf"}, {"text", "replaced"}, {"replace", true}})
          .ok);
  EXPECT_EQ(contents(at("plan.pdf")), "replaced");

  // A source that cannot be read writes nothing; a name with a separator is refused.
  EXPECT_FALSE(call(QStringLiteral("files.copyInto"),
                    {{"folder", folder}, {"name", "x.pdf"}, {"from", at("gone.pdf")}})
                   .ok);
  EXPECT_FALSE(call(QStringLiteral("files.copyInto"),
                    {{"folder", folder}, {"name", "../escape.pdf"}, {"text", "x"}})
                   .ok);
  EXPECT_EQ(names(), (QStringList{"plan 2.pdf", "plan.pdf", "source.pdf"}));
}

TEST_F(FilesService, ScanAttachAndPdfWrap) {
  QDir(files_.path()).mkpath(QStringLiteral("linked/sub"));
  put(at("linked/10.txt"), "a");
  put(at("linked/2.txt"), "b");
  put(at("linked/sub/c.txt"), "c");
  const CallResult scan = call(QStringLiteral("files.scanFolder"), {{"path", at("linked")}});
  ASSERT_TRUE(scan.ok) << scan.message.toStdString();
  EXPECT_EQ(scan.value[QStringLiteral("status")].toString(), QStringLiteral("ok"));
  const QJsonArray listed = scan.value[QStringLiteral("files")].toArray();
  ASSERT_EQ(listed.size(), 3);
  EXPECT_EQ(listed[0][QStringLiteral("name")].toString(), QStringLiteral("2.txt"));
  EXPECT_EQ(listed[2][QStringLiteral("folders")].toArray()[0].toString(), QStringLiteral("sub"));
  const CallResult missing = call(QStringLiteral("files.scanFolder"), {{"path", at("nope")}});
  EXPECT_EQ(missing.value[QStringLiteral("status")].toString(), QStringLiteral("missing"));

  const CallResult attached =
      call(QStringLiteral("files.attach"), {{"paths", QJsonArray{at("linked/2.txt")}}});
  ASSERT_TRUE(attached.ok) << attached.message.toStdString();
  const QString target = attached.value[0][QStringLiteral("target")].toString();
  EXPECT_TRUE(target.startsWith(QDir(dataDir()).filePath(QStringLiteral("attachments/"))))
      << target.toStdString();
  EXPECT_TRUE(target.endsWith(QStringLiteral("-2.txt"))) << target.toStdString();
  EXPECT_EQ(contents(target), "b");
  EXPECT_EQ(attached.value[0][QStringLiteral("label")].toString(), QStringLiteral("2.txt"));
  EXPECT_FALSE(call(QStringLiteral("files.attach"), {{"paths", QJsonArray{at("nope.txt")}}}).ok);

  const CallResult pdf = call(QStringLiteral("files.pdfWrap"),
                              {{"jpeg", QString::fromLatin1(QByteArray("\xFF\xD8\xFF").toBase64())},
                               {"imageWidth", 1000},
                               {"imageHeight", 500},
                               {"pageWidth", 400.5},
                               {"pageHeight", 200},
                               {"path", at("out.pdf")}});
  ASSERT_TRUE(pdf.ok) << pdf.message.toStdString();
  EXPECT_TRUE(contents(at("out.pdf")).contains("/MediaBox [0 0 300.38 150]"));
}

class NativeDrops : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    main = host().windows().createMain();
    ASSERT_NE(main, nullptr);
  }
  AppWindow* main = nullptr;
};

TEST_F(NativeDrops, FilesDroppedOnTheViewReachThePageWithTheirPaths) {
  // Drops land on the widget inside the view that takes them, made once the page loads.
  QWidget* target = nullptr;
  for (int waited = 0; !target && waited < 10000; waited += 50) {
    for (QWidget* w : main->view()->findChildren<QWidget*>())
      if (w->acceptDrops()) target = w;
    if (!target) QTest::qWait(50);
  }
  ASSERT_NE(target, nullptr);
  QSignalSpy events(main->bridge(), &Bridge::event);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf")),
                 QUrl(QStringLiteral("https://x.test/"))});
  // A drop follows the drag's entering, which makes the widget the drag's target.
  QDragEnterEvent enter(QPoint(40, 30), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(40, 30), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0][0].toString(), QStringLiteral("files:dropped"));
  const QJsonObject payload = QJsonDocument::fromJson(events[0][1].toString().toUtf8()).object();
  EXPECT_EQ(payload[QStringLiteral("paths")].toArray(),
            (QJsonArray{QStringLiteral("/tmp/a b.pdf")}));
  EXPECT_EQ(payload[QStringLiteral("x")].toDouble(), 40);
  EXPECT_EQ(payload[QStringLiteral("y")].toDouble(), 30);

  // Text and links stay the page's own drag-and-drop.
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &textEnter);
  QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &textDrop);
  EXPECT_EQ(events.size(), 1);
}

}  // namespace
