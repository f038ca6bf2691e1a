// The updater against a stand-in for the maker's site on 127.0.0.1: every bad feed,
// package, signature or redirect ends in a failure with nothing left behind and the
// portable copy untouched; a good one is unpacked beside the copy, ready for the swap.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>

#include "core/update/tests/test_key.hpp"
#include "host/bridge/bridge.hpp"
#include "host/services/update_service.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;
using vandrel::update::test_keys::b64;
using vandrel::update::test_keys::TestKey;

namespace {

// Builds a whole HTTP/1.1 response; each extra header must end in "\r\n", and "Connection: close"
// plus the computed Content-Length tell the client where the body ends.
QByteArray answer(const QByteArray& status, const QByteArray& body,
                  const QByteArray& headers = {}) {
  return "HTTP/1.1 " + status + "\r\n" + headers +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

// Answers each path with fixed bytes (written as they are, so a header may lie about the
// length); a path it does not know gets 404. It records the paths asked for.
class Site {
 public:
  explicit Site(const QHostAddress& address = QHostAddress::LocalHost) {
    server_.listen(address, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // Each readyRead is treated as one whole request and answered once before disconnecting;
          // the path is the second space-separated token, so "GET /latest.json HTTP/1.1" gives
          // "/latest.json", and a missing token gives an empty path.
          const QByteArray head = socket->readAll();
          const QByteArray path = head.split(' ').value(1);
          // Every path is recorded, unknown ones too, so a test can prove a host was never
          // contacted at all.
          asked.append(QString::fromUtf8(path));
          const auto found = routes.find(path);
          socket->write(found == routes.end() ? answer("404 Not Found", "") : found->second);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString base() const {
    return QStringLiteral("http://%1:%2").arg(server_.serverAddress().toString()).arg(port());
  }
  quint16 port() const { return server_.serverPort(); }

  std::map<QByteArray, QByteArray> routes;
  QStringList asked;

 private:
  QTcpServer server_;
};

// A tar.gz holding one portable copy ("Vandrel/" with bin/vandrel and the marker), or
// the bytes given.
QByteArray portable_package(const QString& work) {
  // Built under "pkg/" in the temporary folder, outside both "copy/" and "data/", so it never
  // shows up in expectNothingLeft. EXPECT is used rather than ASSERT because ASSERT macros only
  // work in functions returning void.
  QDir(work).mkpath(QStringLiteral("pkg/Vandrel/bin"));
  QFile exe(work + QStringLiteral("/pkg/Vandrel/bin/vandrel"));
  EXPECT_TRUE(exe.open(QIODevice::WriteOnly));
  exe.write("#!/bin/sh\n");
  exe.close();
  exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
  QFile marker(work + QStringLiteral("/pkg/Vandrel/portable"));
  EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  QProcess tar;
  tar.start(QStringLiteral("tar"),
            {QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"),
             work + QStringLiteral("/pkg"), QStringLiteral("Vandrel")});
  // tar writes the archive to standard output ("-f -"), which is read only after it has finished.
  EXPECT_TRUE(tar.waitForFinished(30000));
  return tar.readAllStandardOutput();
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy holds only the marker and an empty bin folder, with no bin/vandrel;
    // set_updater_program points the updater at that missing path inside it.
    ASSERT_TRUE(dir_.isValid());
    // The running copy: a portable folder in the temporary folder.
    root_ = dir_.path() + QStringLiteral("/copy/Vandrel");
    QDir().mkpath(root_ + QStringLiteral("/bin"));
    QFile marker(root_ + QStringLiteral("/portable"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    set_updater_program(root_ + QStringLiteral("/bin/vandrel"));
    // Both variables point the updater at the local Site and at the test key; update_public_key
    // honours such a key only for a site on this computer.
    qputenv("VANDREL_SITE_URL", site_.base().toUtf8());
    qputenv("VANDREL_UPDATE_PUBLIC_KEY", QByteArray::fromStdString(key_.public_file()));

    AppConfig config;
    config.productName = QStringLiteral("Vandrel");
    // The version every feed is compared against.
    config.version = QStringLiteral("0.16.2");
    config.dataDir = dir_.path() + QStringLiteral("/data");
    config.siteUrl = QUrl(site_.base());
    host_ = std::make_unique<Host>(config);
    register_services(*host_);
    main_ = std::make_unique<Bridge>(*host_, QStringLiteral("main"));
    package_ = portable_package(dir_.path());
  }
  void TearDown() override {
    // The bridge was made from the host, so it is dropped first; the environment is cleared so
    // later tests see none of it.
    main_.reset();
    host_.reset();
    set_updater_program({});
    qunsetenv("VANDREL_SITE_URL");
    qunsetenv("VANDREL_UPDATE_PUBLIC_KEY");
  }

  // The feed naming `version` and a package at `url` signed with `signature`.
  void feed(const QString& version, const QString& url, const std::string& signature) {
    // The same entry is listed under three system names, so the package is found whichever of
    // these names the machine reports.
    const QJsonObject entry{{QStringLiteral("url"), url},
                            {QStringLiteral("signature"), QString::fromStdString(signature)}};
    const QJsonObject body{
        {QStringLiteral("version"), version},
        {QStringLiteral("platforms"), QJsonObject{{QStringLiteral("linux-x86_64"), entry},
                                                  {QStringLiteral("linux-arm64"), entry},
                                                  {QStringLiteral("linux-aarch64"), entry}}}};
    site_.routes["/latest.json"] =
        answer("200 OK", QJsonDocument(body).toJson(QJsonDocument::Compact));
  }
  // Takes the raw response bytes rather than a body, so a case can send a lying Content-Length or
  // a redirect.
  void package(const QByteArray& raw) { site_.routes["/vandrel.tar.gz"] = raw; }
  // Signs exactly the bytes given and base64-encodes the result, as the feed expects.
  std::string sign(const QByteArray& bytes) const {
    return b64(key_.sign(std::string_view(bytes.constData(), size_t(bytes.size()))));
  }
  CallResult call(const char* op, const QJsonValue& args = QJsonValue()) {
    // 20 s rather than call_op's default of 10 s, leaving room for downloads and unpacking.
    return call_op(*main_, QString::fromLatin1(op), args, 20000);
  }

  // Nothing left: no download, no unpacked folder; the copy as it was.
  void expectNothingLeft() {
    // Hidden entries are counted too, since an unpacked update would sit in a hidden folder.
    const QDir updates(dir_.path() + QStringLiteral("/data/updates"));
    EXPECT_TRUE(updates.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << updates.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               .join(' ')
               .toStdString();
    EXPECT_EQ(QDir(dir_.path() + QStringLiteral("/copy"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Vandrel")});
    EXPECT_EQ(QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("bin"), QStringLiteral("portable")}));
  }

  // The application first: a server made before it would never be told of connections.
  bool app_ = (test_application(), true);
  QTemporaryDir dir_;
  // Members are made in declaration order, so this server comes after app_ has created the
  // application.
  Site site_;
  TestKey key_;
  QString root_;
  QByteArray package_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Bridge> main_;
};

TEST_F(UpdaterTest, AFeedThatIsNotAReleaseFails) {
  const QString url = site_.base() + QStringLiteral("/vandrel.tar.gz");
  // Any base64 text works here: every case fails at the check, before a signature would be looked
  // at.
  const std::string sig = "c2lnbmF0dXJl";
  // The version is spliced in as raw JSON, so a case can give a number or a quoted string.
  auto with_version = [&](const char* version) {
    QJsonObject entry{{QStringLiteral("url"), url},
                      {QStringLiteral("signature"), QString::fromStdString(sig)}};
    return answer("200 OK", "{\"version\":" + QByteArray(version) +
                                ",\"platforms\":{\"linux-x86_64\":" +
                                QJsonDocument(entry).toJson(QJsonDocument::Compact) + "}}");
  };
  Site elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
  struct Case {
    const char* name;
    QByteArray response;
  } cases[] = {
      {"not JSON", answer("200 OK", "<html>maintenance</html>")},
      {"an array", answer("200 OK", "[]")},
      {"no version", answer("200 OK", "{\"platforms\":{}}")},
      {"a number as version", with_version("17")},
      {"a v prefix", with_version("\"v0.17\"")},
      {"two parts", with_version("\"1.0\"")},
      {"a huge number", with_version("\"99999999999999999999\"")},
      {"no package for this system", answer("200 OK", "{\"version\":\"0.17.0\"}")},
      {"a server error", answer("500 Internal Server Error", "{\"version\":\"0.17.0\"}")},
      {"a redirect elsewhere",
       answer("302 Found", "", "Location: " + elsewhere.base().toUtf8() + "/latest.json\r\n")},
  };
  // The other host serves a valid feed, so the redirect case can only fail because the redirect
  // itself is refused.
  elsewhere.routes["/latest.json"] = with_version("\"0.17.0\"");
  for (const Case& c : cases) {
    site_.routes["/latest.json"] = c.response;
    // Each case must get an answer that is a failure with a real reason. The download after it
    // must fail too, and nothing may be left on disk.
    const CallResult r = call("updater.check");
    EXPECT_TRUE(r.answered && !r.ok) << c.name;
    // Refused for what it holds, not for a silence.
    EXPECT_FALSE(r.message.isEmpty() || r.message.contains(QStringLiteral("in time")))
        << c.name << ": " << r.message.toStdString();
    // Nothing to download after a failed check.
    EXPECT_FALSE(call("updater.download").ok) << c.name;
    expectNothingLeft();
  }
  EXPECT_TRUE(elsewhere.asked.isEmpty());
}

TEST_F(UpdaterTest, APackageOutsideTheSiteIsNeverAskedFor) {
  Site elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
  elsewhere.routes["/vandrel.tar.gz"] = answer("200 OK", package_);
  // Each URL differs from the site in exactly one way: another host, another port (site port + 1),
  // https on the same port, a user name, or no scheme or host at all.
  for (const QString& url :
       {elsewhere.base() + QStringLiteral("/vandrel.tar.gz"),
        QStringLiteral("http://127.0.0.1:%1/vandrel.tar.gz").arg(site_.port() + 1),
        QStringLiteral("https://127.0.0.1:%1/vandrel.tar.gz").arg(site_.port()),
        QStringLiteral("http://user@127.0.0.1:%1/vandrel.tar.gz").arg(site_.port()),
        QStringLiteral("/vandrel.tar.gz")}) {
    // The signature is valid, so the refusal can only come from the URL.
    feed(QStringLiteral("0.17.0"), url, sign(package_));
    const CallResult r = call("updater.check");
    EXPECT_FALSE(r.ok) << url.toStdString();
    EXPECT_EQ(r.message,
              QStringLiteral("The update feed names a package outside the maker's site"));
  }
  EXPECT_TRUE(elsewhere.asked.isEmpty());
  expectNothingLeft();
}

TEST_F(UpdaterTest, ABadDownloadFailsAndLeavesNothing) {
  Site elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
  elsewhere.routes["/vandrel.tar.gz"] = answer("200 OK", package_);
  QByteArray flipped = package_;
  // Flips the lowest bit of the middle byte, so the signature over the original bytes no longer
  // matches.
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 1);
  TestKey other;
  const std::string good = sign(package_);
  struct Case {
    const char* name;
    QByteArray response;
    std::string signature;
    // True where the bytes arrive intact and only install can notice the fault; false where the
    // transfer itself must fail.
    bool downloads;  // the download itself succeeds and install must refuse
  } cases[] = {
      {"a flipped byte", answer("200 OK", flipped), good, true},
      {"another key's signature", answer("200 OK", package_),
       b64(other.sign(std::string_view(package_.constData(), size_t(package_.size())))), true},
      {"a garbage signature", answer("200 OK", package_), "bm90IGEgc2lnbmF0dXJl", true},
      {"signed but not a portable copy", answer("200 OK", "hello"), sign("hello"), true},
      {"truncated",
       "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(package_.size()) +
           "\r\nConnection: close\r\n\r\n" + package_.left(package_.size() / 2),
       good, false},
      {"announced larger than any package",
       "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\nConnection: close\r\n\r\n" + package_,
       good, false},
      {"not found", answer("404 Not Found", "gone"), good, false},
      {"redirected elsewhere",
       answer("302 Found", "", "Location: " + elsewhere.base().toUtf8() + "/vandrel.tar.gz\r\n"),
       good, false},
  };
  for (const Case& c : cases) {
    // The feed is valid in every case, so the check must succeed; only the package response
    // differs.
    feed(QStringLiteral("0.17.0"), site_.base() + QStringLiteral("/vandrel.tar.gz"), c.signature);
    package(c.response);
    const CallResult checked = call("updater.check");
    ASSERT_TRUE(checked.ok) << c.name << ": " << checked.message.toStdString();
    EXPECT_EQ(checked.value[QStringLiteral("version")].toString(), QStringLiteral("0.17.0"));
    const CallResult downloaded = call("updater.download");
    EXPECT_EQ(downloaded.ok, c.downloads) << c.name << ": " << downloaded.message.toStdString();
    // Install must refuse in every case, whether the download failed or delivered bad bytes.
    const CallResult installed = call("updater.install");
    EXPECT_FALSE(installed.ok) << c.name;
    expectNothingLeft();
  }
  EXPECT_TRUE(elsewhere.asked.isEmpty());
}

TEST_F(UpdaterTest, AVerifiedPackageIsUnpackedBesideTheCopy) {
  feed(QStringLiteral("0.17.0"), site_.base() + QStringLiteral("/vandrel.tar.gz"), sign(package_));
  package(answer("200 OK", package_));
  ASSERT_TRUE(call("updater.check").ok);
  const CallResult downloaded = call("updater.download");
  ASSERT_TRUE(downloaded.ok) << downloaded.message.toStdString();
  const CallResult installed = call("updater.install");
  ASSERT_TRUE(installed.ok) << installed.message.toStdString();
  // The download is gone; the new copy waits in a hidden folder beside the old one,
  // which is untouched until the restart.
  EXPECT_TRUE(QDir(dir_.path() + QStringLiteral("/data/updates"))
                  .entryList(QDir::Files | QDir::Hidden)
                  .isEmpty());
  const QStringList beside =
      QDir(dir_.path() + QStringLiteral("/copy"))
          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  ASSERT_EQ(beside.size(), 2);
  EXPECT_TRUE(beside[0].startsWith(QStringLiteral(".vandrel-update-")));
  // The owner's execute bit set in portable_package must survive download and unpacking.
  EXPECT_TRUE(QFileInfo(dir_.path() + QStringLiteral("/copy/") + beside[0] +
                        QStringLiteral("/Vandrel/bin/vandrel"))
                  .isExecutable());
  // The old copy still has no bin/vandrel, which shows install did not write into it.
  EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/bin/vandrel")));
}

TEST_F(UpdaterTest, ACopyInstalledAnotherWayAsksNothing) {
  // Not a portable copy (no marker): the installer updates it, and the site is not asked.
  QFile::remove(root_ + QStringLiteral("/portable"));
  feed(QStringLiteral("0.17.0"), site_.base() + QStringLiteral("/vandrel.tar.gz"), sign(package_));
  const CallResult r = call("updater.check");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value.isNull());
  EXPECT_TRUE(site_.asked.isEmpty());
}

TEST_F(UpdaterTest, AnOlderOrSameVersionIsNoUpdate) {
  // The versions are equal, a lower patch, and "0.9.99", whose 9 is below 16 although "0.9" sorts
  // after "0.16" as text, so the parts must be compared as numbers.
  for (const char* version : {"0.16.2", "0.16.1", "0.9.99"}) {
    feed(QString::fromLatin1(version), site_.base() + QStringLiteral("/vandrel.tar.gz"),
         sign(package_));
    const CallResult r = call("updater.check");
    ASSERT_TRUE(r.ok) << version;
    EXPECT_TRUE(r.value.isNull()) << version;
  }
}

TEST(UpdateKey, ATestKeyIsTrustedOnlyForASiteOnThisComputer) {
  qputenv("VANDREL_UPDATE_PUBLIC_KEY", "test-key");
  struct Case {
    const char* site;
    bool overridden;
    bool test_key;
  } cases[] = {
      {"http://127.0.0.1:8080", true, true},    {"http://localhost:8080", true, true},
      {"http://[::1]:8080", true, true},        {"http://127.0.0.1:8080", false, false},
      {"https://vandrel.example", true, false}, {"http://127.0.0.1.example", true, false},
      {"http://10.0.0.1", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(update_public_key(QUrl(QString::fromLatin1(c.site)), c.overridden) ==
                  QStringLiteral("test-key"),
              c.test_key)
        << c.site;
  // Cleared so later tests do not pick up this key.
  qunsetenv("VANDREL_UPDATE_PUBLIC_KEY");
}

}  // namespace
