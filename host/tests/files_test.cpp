// The file service on real folders, and native file drops reaching the page with
// their paths (offscreen).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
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

// Each test gets a fresh temporary folder and a bridge for the main window. The bridge is
// destroyed before HostFixture::TearDown runs.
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
  // ASSERT_TRUE inside this void helper only returns from the helper; the test goes on and fails
  // later on the file's contents.
  static void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // An unopenable file reads as "(missing)", so a comparison with expected bytes fails visibly
  // instead of matching an empty file.
  static QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
  }
  // Lists files only, hidden ones included, sorted by name, so a leftover partial or temporary
  // file beside the real ones would show.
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
  // Without replace, an existing name is refused with "already exists". The old file keeps "old",
  // and no second file appears.
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.message.contains(QStringLiteral("already exists")))
      << refused.message.toStdString();
  EXPECT_EQ(contents(at("plan.pdf")), "old");
  EXPECT_EQ(names(), (QStringList{"plan.pdf", "source.pdf"}));

  // Keep both: the new name is written; Replace: the old file's content changes.
  EXPECT_TRUE(call(QStringLiteral("files.copyInto"),
                   {{"folder", folder}, {"name", "plan 2.pdf"}, {"from", at("source.pdf")}})
                  .ok);
  // Keeping both means the caller chooses a free name; replacing takes replace:true and may supply
  // text instead of a source path.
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
  // An unreadable source and a name containing a path separator are both refused before anything
  // is written.
  EXPECT_FALSE(call(QStringLiteral("files.copyInto"),
                    {{"folder", folder}, {"name", "../escape.pdf"}, {"text", "x"}})
                   .ok);
  // Neither x.pdf, escape.pdf nor any partial file exists afterwards.
  EXPECT_EQ(names(), (QStringList{"plan 2.pdf", "plan.pdf", "source.pdf"}));
}

TEST_F(FilesService, ScanAttachAndPdfWrap) {
  QDir(files_.path()).mkpath(QStringLiteral("linked/sub"));
  put(at("linked/10.txt"), "a");
  put(at("linked/2.txt"), "b");
  put(at("linked/sub/c.txt"), "c");
  // Scanning lists the files under the folder, subfolders included, each with its name and the
  // folders that lead to it.
  const CallResult scan = call(QStringLiteral("files.scanFolder"), {{"path", at("linked")}});
  ASSERT_TRUE(scan.ok) << scan.message.toStdString();
  EXPECT_EQ(scan.value[QStringLiteral("status")].toString(), QStringLiteral("ok"));
  const QJsonArray listed = scan.value[QStringLiteral("files")].toArray();
  ASSERT_EQ(listed.size(), 3);
  // "2.txt" sorts before "10.txt", so names are ordered by their numeric value rather than
  // character by character. The third entry is sub/c.txt, with ["sub"] as its folders.
  EXPECT_EQ(listed[0][QStringLiteral("name")].toString(), QStringLiteral("2.txt"));
  EXPECT_EQ(listed[2][QStringLiteral("folders")].toArray()[0].toString(), QStringLiteral("sub"));
  const CallResult missing = call(QStringLiteral("files.scanFolder"), {{"path", at("nope")}});
  // A missing folder is still a successful call, reporting status "missing" instead of failing.
  EXPECT_EQ(missing.value[QStringLiteral("status")].toString(), QStringLiteral("missing"));

  const CallResult attached =
      call(QStringLiteral("files.attach"), {{"paths", QJsonArray{at("linked/2.txt")}}});
  ASSERT_TRUE(attached.ok) << attached.message.toStdString();
  // Attaching copies the file under the data folder's attachments/ with a name of the form
  // <digest>-2.txt, while the label keeps the original name.
  const QString target = attached.value[0][QStringLiteral("target")].toString();
  EXPECT_TRUE(target.startsWith(QDir(dataDir()).filePath(QStringLiteral("attachments/"))))
      << target.toStdString();
  EXPECT_TRUE(target.endsWith(QStringLiteral("-2.txt"))) << target.toStdString();
  EXPECT_EQ(contents(target), "b");
  EXPECT_EQ(attached.value[0][QStringLiteral("label")].toString(), QStringLiteral("2.txt"));
  EXPECT_FALSE(call(QStringLiteral("files.attach"), {{"paths", QJsonArray{at("nope.txt")}}}).ok);

  // A JPEG's start, frame header (three components) and end.
  const QByteArray jpeg(
      "\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x01\x00\x01\x03"
      "\x01\x11\x00\x02\x11\x00\x03\x11\x00\xFF\xD9",
      23);
  // The MediaBox is the page size times 0.75: 400.5 × 0.75 = 300.375, written as 300.38, and 200 ×
  // 0.75 = 150. The image size does not enter it.
  const CallResult pdf =
      call(QStringLiteral("files.pdfWrap"), {{"jpeg", QString::fromLatin1(jpeg.toBase64())},
                                             {"imageWidth", 1000},
                                             {"imageHeight", 500},
                                             {"pageWidth", 400.5},
                                             {"pageHeight", 200},
                                             {"path", at("out.pdf")}});
  ASSERT_TRUE(pdf.ok) << pdf.message.toStdString();
  EXPECT_TRUE(contents(at("out.pdf")).contains("/MediaBox [0 0 300.38 150]"));
  // Data that does not start like a JPEG is refused with "isn't a JPEG"; this call names no output
  // path.
  const CallResult not_jpeg = call(QStringLiteral("files.pdfWrap"),
                                   {{"jpeg", QString::fromLatin1(QByteArray("GIF89a").toBase64())},
                                    {"imageWidth", 1},
                                    {"imageHeight", 1},
                                    {"pageWidth", 10},
                                    {"pageHeight", 10}});
  EXPECT_FALSE(not_jpeg.ok);
  EXPECT_TRUE(not_jpeg.message.contains(QStringLiteral("isn't a JPEG")))
      << not_jpeg.message.toStdString();
}

TEST_F(FilesService, CopyIntoAndAttachRefuseAFifoAtOnce) {
  // Opening a FIFO for reading blocks until a writer opens it, so a service that opened this one
  // would never answer.
  const QString fifo = at(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Release {  // frees a reader that waits on the FIFO after all: fail, not hang
    QString fifo;
    ~Release() {
      // A non-blocking open for writing succeeds only if a reader is waiting, and releases it;
      // with no reader it fails and nothing happens.
      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  } release{fifo};
  QDir(files_.path()).mkpath(QStringLiteral("linked"));
  for (bool replace : {false, true}) {
    // Both replace modes must refuse within 3 s with the exact message. answered is false when
    // call_op gave up waiting.
    const CallResult r = call_op(
        *main_, QStringLiteral("files.copyInto"),
        QJsonObject{
            {"folder", at("linked")}, {"name", "copy.bin"}, {"from", fifo}, {"replace", replace}},
        3000);
    ASSERT_TRUE(r.answered) << "waited on the FIFO";
    EXPECT_EQ(r.message, "Cannot read " + fifo + ": it is not a regular file");
  }
  const CallResult attached = call_op(*main_, QStringLiteral("files.attach"),
                                      QJsonObject{{"paths", QJsonArray{fifo}}}, 3000);
  ASSERT_TRUE(attached.answered);
  EXPECT_FALSE(attached.ok);
  // Neither copy nor attach left any entry in the target folder.
  EXPECT_TRUE(QDir(at("linked")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(FilesService, CopyIntoStreamsALargeFileWhole) {
  // Larger than one block, with zeros between, so pieces and their order both count.
  QByteArray big = QByteArray(3 << 20, 'a') + QByteArray(2 << 20, '\0') + QByteArray("end");
  // 3 MiB of 'a', then 2 MiB of zeros, then "end", 5 MiB plus 3 bytes in all. The copy must be
  // byte-identical in both replace modes.
  put(at("big.bin"), big);
  QDir(files_.path()).mkpath(QStringLiteral("linked"));
  for (bool replace : {false, true}) {
    const CallResult r = call(QStringLiteral("files.copyInto"), {{"folder", at("linked")},
                                                                 {"name", "copy.bin"},
                                                                 {"from", at("big.bin")},
                                                                 {"replace", replace}});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(contents(at("linked/copy.bin")) == big);
  }
}

// Installs window handling, creates the main window and waits until its page has loaded, so each
// drop test starts with a live view.
class NativeDrops : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    main = host().windows().createMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(wait_for_page(*main->bridge()));
  }
  AppWindow* main = nullptr;
};

TEST_F(NativeDrops, FilesDroppedOnTheViewReachThePageWithTheirPaths) {
  // Drops land on the widget inside the view that takes them, made once the page loads.
  QWidget* target = nullptr;
  // Polls up to 10 s in 50 ms steps over the view's children; if several accept drops, the last
  // one found is used.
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
  // Of the two URLs, only the local file is reported, as a plain path, and the drop point 40,30 is
  // passed on as x and y.
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(40, 30), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  // Exactly one files:dropped event must be emitted for the drop.
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0][0].toString(), QStringLiteral("files:dropped"));
  const QJsonObject payload = QJsonDocument::fromJson(events[0][1].toString().toUtf8()).object();
  EXPECT_EQ(payload[QStringLiteral("paths")].toArray(),
            (QJsonArray{QStringLiteral("/tmp/a b.pdf")}));
  EXPECT_EQ(payload[QStringLiteral("x")].toDouble(), 40);
  EXPECT_EQ(payload[QStringLiteral("y")].toDouble(), 30);

  // Text and links stay the page's own drag-and-drop.
  QMimeData text;
  // Text carries no URLs, so no event is emitted and the count stays at one.
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &textEnter);
  QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &textDrop);
  EXPECT_EQ(events.size(), 1);
}

// A large attachment is streamed on a worker: the window goes on answering meanwhile,
// hears how far the copy has come, and gets the file under its content name.
TEST_F(NativeDrops, ALargeAttachmentReportsProgressAndTheWindowKeepsAnswering) {
  // The file is 384 MiB, large enough to be streamed with progress; the first bytes are "head" and
  // the rest is a hole.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("film.mp4"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("head");
    ASSERT_TRUE(f.resize(qint64(384) << 20));  // sparse: costs no disk, only reading
  }
  Bridge* bridge = main->bridge();
  // Answers to calls made before the page connects are dropped when it does.
  for (int waited = 0; bridge->generation() == 0 && waited < 20000; waited += 50) QTest::qWait(50);
  // The generation becomes non-zero once the page has connected; the wait allows up to 20 s.
  ASSERT_GT(bridge->generation(), 0u);
  QSignalSpy replies(bridge, &Bridge::reply);
  QSignalSpy events(bridge, &Bridge::event);
  bridge->call(1, QStringLiteral("files.attach"),
               QString::fromUtf8(json_text(QJsonObject{{"paths", QJsonArray{path}}})));
  bridge->call(2, QStringLiteral("app.info"), QStringLiteral("null"));
  // Waits up to 120 s for both replies. The reply to app.info (id 2) must come first even though
  // it was asked second, which shows the copy does not hold up other calls.
  for (int waited = 0; replies.size() < 2 && waited < 120000; waited += 50) replies.wait(50);
  ASSERT_EQ(replies.size(), 2);
  EXPECT_EQ(replies[0][0].toInt(), 2) << "the window answered while the file was copied";
  // In a reply, the second argument is the ok flag and the third the JSON payload.
  ASSERT_TRUE(replies[1][1].toBool()) << replies[1][2].toString().toStdString();

  const QJsonArray resources = QJsonDocument::fromJson(replies[1][2].toString().toUtf8()).array();
  const QString target = resources[0][QStringLiteral("target")].toString();
  QFile head(path);
  ASSERT_TRUE(head.open(QIODevice::ReadOnly));
  QCryptographicHash digest(QCryptographicHash::Sha256);
  ASSERT_TRUE(digest.addData(&head));
  // The stored name is the first 16 hex digits of SHA-256 over the whole file, then "-film.mp4";
  // the full 384 MiB must be copied.
  EXPECT_EQ(QFileInfo(target).fileName(),
            QString::fromLatin1(digest.result().toHex().left(16)) + QStringLiteral("-film.mp4"));
  EXPECT_EQ(QFileInfo(target).size(), qint64(384) << 20);

  QList<QJsonObject> progress;
  for (const auto& e : events) {
    if (e[0].toString() == QStringLiteral("files:attach-progress"))
      progress.append(QJsonDocument::fromJson(e[1].toString().toUtf8()).object());
  }
  ASSERT_FALSE(progress.isEmpty()) << "no progress for a large file";
  // Every progress event names this path and the full total, and each done value must be larger
  // than the one before, starting above zero.
  double before = 0;
  for (const QJsonObject& p : progress) {
    EXPECT_EQ(p[QStringLiteral("path")].toString(), path);
    EXPECT_EQ(p[QStringLiteral("total")].toDouble(), double(qint64(384) << 20));
    EXPECT_GT(p[QStringLiteral("done")].toDouble(), before);
    before = p[QStringLiteral("done")].toDouble();
  }
}

}  // namespace
