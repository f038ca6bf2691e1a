#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "host/bridge/bridge.hpp"
#include "host/services/opener.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// Records what would have been opened instead of opening it.
class OpenerTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    set_open_handler([this](const QUrl& url) {
      opened.append(url);
      return true;
    });
  }
  void TearDown() override {
    set_open_handler({});
    HostFixture::TearDown();
  }
  QList<QUrl> opened;
};

}  // namespace

TEST_F(OpenerTest, AddressesOfTheFourSchemesOpenAndNothingElseDoes) {
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://example.org/guide?x=1#top", true},
      {"http://example.org", true},
      {"HTTPS://example.org/a", true},
      {"mailto:crew@example.org?subject=Tents", true},
      {"tel:+441234567890", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"vdl:checklist/6f1c", false},
      {"ftp://example.org/file", false},
      {"data:text/html,<b>x</b>", false},
      {"app://ui/index.html", false},
      {"http:///no-host", false},
      {"/relative/path", false},
      {"example.org", false},
  };
  for (const char* label : {"main", "popout-4"}) {
    Bridge bridge(host(), QString::fromLatin1(label));
    for (const Case& c : cases) {
      opened.clear();
      const CallResult r = call_op(bridge, "opener.openUrl", QJsonObject{{"url", c.url}});
      EXPECT_EQ(r.ok, c.opens) << label << " " << c.url << ": " << r.message.toStdString();
      EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << label << " " << c.url;
      if (c.opens) {
        EXPECT_EQ(opened.value(0), QUrl(QString::fromLatin1(c.url))) << c.url;
      } else {
        EXPECT_EQ(r.code, "permission") << c.url;
      }
    }
  }
  Bridge stranger(host(), QStringLiteral("viewer"));
  opened.clear();
  EXPECT_EQ(call_op(stranger, "opener.openUrl", QJsonObject{{"url", "https://example.org"}}).code,
            "permission");
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OpenerTest, PathsOpenAsLocalFilesWhenTheyExist) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Plan v2 #3 \u00e9.pdf");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  Bridge main(host(), QStringLiteral("main"));
  for (const QString& path : {file, dir.path()}) {
    opened.clear();
    ASSERT_TRUE(call_op(main, "opener.openPath", QJsonObject{{"path", path}}).ok)
        << path.toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile(), path);
  }
  opened.clear();
  const QString missing = dir.filePath("gone.pdf");
  EXPECT_EQ(call_op(main, "opener.openPath", QJsonObject{{"path", missing}}).message,
            "No such file or folder: " + missing);
  EXPECT_EQ(call_op(main, "opener.openPath", QJsonObject{{"path", "gone.pdf"}}).message,
            "The path must be absolute: gone.pdf");
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HostFixture, TheOpenerLogStandsInForTheSystemWhenSet) {
  QTemporaryDir dir;
  const QString log = dir.filePath("opened.txt");
  qputenv("VANDREL_OPENER_LOG", QFile::encodeName(log));
  Bridge main(host(), QStringLiteral("main"));
  const CallResult a =
      call_op(main, "opener.openUrl", QJsonObject{{"url", "https://example.org/a b"}});
  const CallResult b = call_op(main, "opener.openPath", QJsonObject{{"path", dir.path()}});
  const CallResult c = call_op(main, "opener.openUrl", QJsonObject{{"url", "ftp://example.org"}});
  qunsetenv("VANDREL_OPENER_LOG");
  EXPECT_TRUE(a.ok && b.ok) << a.message.toStdString() << b.message.toStdString();
  EXPECT_FALSE(c.ok);
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "https://example.org/a%20b\n" + dir.path() + "\n");
}
