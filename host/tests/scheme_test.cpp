#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <QWebEnginePage>
#include <memory>

#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// An address of the local-file scheme, each path segment percent-encoded the way
// the interface's helper does it.
QString local_file_url(const QString& path) {
  QStringList segments;
  for (const QString& s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    segments << QString::fromLatin1(QUrl::toPercentEncoding(s));
  }
  return QStringLiteral("asset://localhost/") + segments.join(QLatin1Char('/'));
}

QVariant run_script(QWebEnginePage& page, const QString& script) {
  QVariant result;
  bool done = false;
  page.runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  // Waits at most 500 × 10 ms = 5 s. If the script has not answered by then, the result is an
  // invalid QVariant, which the callers see as an empty list.
  for (int i = 0; i < 500 && !done; ++i) QTest::qWait(10);
  return result;
}

// Fetches `url` from the page with XMLHttpRequest: [status, type, range, text], or
// ["error"] when the request fails.
QVariantList xhr(QWebEnginePage& page, const QString& url, const QString& range = {}) {
  // json_text turns the URL and range into quoted JavaScript string literals. An absent range
  // becomes '', which is falsy, so no Range header is sent. Passing false to open makes the
  // request synchronous, so the result is returned directly; a failed request throws and yields
  // ['error'].
  const QString script =
      QStringLiteral(R"((function () {
      try {
        var x = new XMLHttpRequest();
        x.open('GET', %1, false);
        if (%2) x.setRequestHeader('Range', %2);
        x.send();
        return [x.status, x.getResponseHeader('Content-Type'), x.getResponseHeader('Content-Range'), x.responseText];
      } catch (e) { return ['error']; }
    })())")
          .arg(QString::fromUtf8(json_text(url)),
               range.isEmpty() ? QStringLiteral("''") : QString::fromUtf8(json_text(range)));
  return run_script(page, script).toList();
}

}  // namespace

TEST_F(HostFixture, LocalFileSchemeServesFilesByPathWithRangesAndTypes) {
  QTemporaryDir dir;
  auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  put("page.html", "<!doctype html><title>t</title>");
  put("clip.mp4", "0123456789abcdef");
  put("Plan #2 v?1 \u00e9t\u00e9.pdf", "%PDF-1.4 hello");
  put("pic.png", "not really a png");
  put("data.xyz", "raw");

  // The page uses the host's profile, so the host's scheme handlers answer its requests.
  auto page = std::make_unique<QWebEnginePage>(host().profile());
  QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
  page->load(QUrl(local_file_url(dir.filePath("page.html"))));
  ASSERT_TRUE(loaded.wait(20000));
  ASSERT_TRUE(loaded[0][0].toBool());

  // A byte range, as a video player asks for it.
  const QVariantList range = xhr(*page, local_file_url(dir.filePath("clip.mp4")), "bytes=2-5");
  ASSERT_EQ(range.size(), 4) << range.value(0).toString().toStdString();
  EXPECT_EQ(range[0].toInt(), 206);
  EXPECT_EQ(range[1].toString(), "video/mp4");
  EXPECT_EQ(range[2].toString(), "bytes 2-5/16");
  EXPECT_EQ(range[3].toString(), "2345");

  // The type follows the extension, not the content: pic.png holds no image yet is image/png, and
  // the unknown .xyz falls back to application/octet-stream.
  struct Case {
    QString name;
    QString type;
    QString text;
  } cases[] = {
      {"clip.mp4", "video/mp4", "0123456789abcdef"},
      {"Plan #2 v?1 \u00e9t\u00e9.pdf", "application/pdf", "%PDF-1.4 hello"},
      {"pic.png", "image/png", "not really a png"},
      {"data.xyz", "application/octet-stream", "raw"},
  };
  for (const Case& c : cases) {
    const QVariantList got = xhr(*page, local_file_url(dir.filePath(c.name)));
    ASSERT_EQ(got.size(), 4) << c.name.toStdString();
    EXPECT_EQ(got[0].toInt(), 200) << c.name.toStdString();
    EXPECT_EQ(got[1].toString(), c.type) << c.name.toStdString();
    EXPECT_EQ(got[3].toString(), c.text) << c.name.toStdString();
  }
  EXPECT_EQ(xhr(*page, local_file_url(dir.filePath("missing.mp4"))), QVariantList{"error"});
  // The page is released here, while the host whose profile it uses is still alive.
  page.reset();
}

TEST_F(HostFixture, TheLibrarySnapshotIsServedOnceAndOnlyToItsToken) {
  auto page = std::make_unique<QWebEnginePage>(host().profile());
  QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
  page->setHtml(QStringLiteral("<!doctype html><title>t</title>"),
                QUrl(QStringLiteral("app://ui/")));
  ASSERT_TRUE(loaded.wait(20000));
  // The JSON text contains an escaped lone surrogate; the body must come back byte for byte.
  const std::string text = R"({"projects":[{"name":"a\ud800 \u00e9"}]})";
  offer_library_snapshot(QStringLiteral("tok-1"), std::make_shared<const std::string>(text));

  // A wrong token is refused and does not use up tok-1, which is then served once; the next
  // request for it fails.
  EXPECT_EQ(xhr(*page, QStringLiteral("app://ui/library-snapshot/tok-2")), QVariantList{"error"});
  const QVariantList got = xhr(*page, QStringLiteral("app://ui/library-snapshot/tok-1"));
  ASSERT_EQ(got.size(), 4) << got.value(0).toString().toStdString();
  EXPECT_EQ(got[0].toInt(), 200);
  EXPECT_EQ(got[1].toString(), "application/json");
  EXPECT_EQ(got[3].toString().toStdString(), text);
  EXPECT_EQ(xhr(*page, QStringLiteral("app://ui/library-snapshot/tok-1")), QVariantList{"error"})
      << "served once";
  page.reset();
}
