/*
 * Tests the http.fetch operation end to end against local TCP servers that record every connection
 * and request. HttpTest points the Host's site address at one server and keeps a second server as
 * an outside target. The tests check which URLs fall within the scope, and that out-of-scope URLs,
 * injected header lines and pop-out callers are refused without connecting. They also check that
 * redirects are followed only inside the scope, and how failed connections and slow answers are
 * reported.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "host/bridge/bridge.hpp"
#include "host/services/http_scope.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// A tiny HTTP/1.1 server on 127.0.0.1 that counts the connections it accepts and
// answers every request with what `respond` returns.
class CountingServer {
 public:
  // Port 0 lets the system pick a free port; port() then reports it, and 0 there means listening
  // failed, which SetUp asserts against.
  CountingServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One newConnection signal may stand for several pending sockets, so all of them are
      // drained.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        // Each connection gets its own buffer, shared with the readyRead lambda, because one
        // request may arrive over several reads.
        auto buffer = std::make_shared<QByteArray>();
        // The lambdas use the socket as their context, so they are dropped when the socket is
        // deleted after it disconnects.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          // A request whose blank line ending the headers has not yet arrived waits for the next
          // readyRead to append more.
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          qsizetype length = 0;
          // The body length comes from a Content-Length header matched in any letter case; mid(15)
          // skips the 15 characters of "content-length:", and trimmed drops the trailing CR. With
          // no such header the body counts as empty.
          for (const QByteArray& line : buffer->left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
              length = line.mid(15).trimmed().toLongLong();
          }
          // The request is complete once the headers, the four separator bytes and the body are
          // all in; headers ending at 80 with Content-Length 16 need 100 bytes.
          if (buffer->size() < end + 4 + length) return;
          // The raw request, headers and body, is kept, and the buffer is cleared so a later
          // request on the same socket starts empty.
          requests.append(*buffer);
          buffer->clear();
          const QByteArray answer = respond(requests.last());
          // The answer goes out answerDelayMs later from the event loop, and the server then
          // closes the connection; with the socket as context, a socket already gone drops the
          // call.
          QTimer::singleShot(answerDelayMs, socket, [socket, answer] {
            socket->write(answer);
            socket->disconnectFromHost();
          });
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
  void close() { server_.close(); }

  // Counts every accepted connection, even one that never sends a full request, so the refusal
  // tests can expect it to stay 0.
  int connections = 0;
  // Lets an answer arrive later than the client's connect timeout.
  int answerDelayMs = 0;
  QList<QByteArray> requests;
  // Builds the reply to each complete request; the default is a 200 JSON answer whose 16-byte body
  // matches its declared Content-Length.
  std::function<QByteArray(const QByteArray&)> respond = [](const QByteArray&) {
    return QByteArray(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n"
        "Connection: close\r\n\r\n{\"version\":\"1\"}\n");
  };

 private:
  QTcpServer server_;
};

// Computes Content-Length from the body and always adds Connection: close; extraHeaders must end
// each of its lines with CRLF.
QByteArray answer(const QByteArray& statusLine, const QByteArray& extraHeaders,
                  const QByteArray& body) {
  return "HTTP/1.1 " + statusLine + "\r\n" + extraHeaders +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

// site is the address the Host is configured with; other is an address outside the scope, used to
// show that nothing ever connects to it.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_application();  // before any socket: they need the application's event loop
    site_ptr_ = std::make_unique<CountingServer>();
    other_ptr_ = std::make_unique<CountingServer>();
    ASSERT_TRUE(site().port() > 0 && other().port() > 0);
    AppConfig config;
    config.productName = QStringLiteral("Vandrel");
    config.dataDir = dir_.path();
    config.siteUrl = QUrl(site().base());
    host_ = std::make_unique<Host>(config);
    register_services(*host_);
    main_ = std::make_unique<Bridge>(*host_, QStringLiteral("main"));
  }
  // The Bridge was built on a reference to the Host, so it is released first.
  void TearDown() override {
    main_.reset();
    host_.reset();
  }
  CallResult fetch(const QJsonObject& args, Bridge* bridge = nullptr) {
    return call_op(bridge ? *bridge : *main_, QStringLiteral("http.fetch"), args);
  }

  // Declared first so it is destroyed last, after the Host that uses it as its data folder.
  QTemporaryDir dir_;
  std::unique_ptr<CountingServer> site_ptr_, other_ptr_;
  CountingServer& site() { return *site_ptr_; }
  CountingServer& other() { return *other_ptr_; }
  std::unique_ptr<Host> host_;
  std::unique_ptr<Bridge> main_;
};

}  // namespace

// Calls in_http_scope directly. Across the cases, only the site's /downloads.json and
// /api/feedback are allowed, placed under the site's path when that path ends in a slash. The
// scheme and port must match, the host matches in any letter case, and user info, a query, a
// fragment, a trailing slash or an encoded slash make the URL refused.
TEST(HttpScope, OnlyTheTwoAddressesOfTheSite) {
  struct Case {
    const char* site;
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://vandrel.example", "https://vandrel.example/downloads.json", true},
      {"https://vandrel.example", "https://vandrel.example/api/feedback", true},
      {"https://vandrel.example", "https://VANDREL.example:443/downloads.json", true},
      {"https://vandrel.example/", "https://vandrel.example/api/feedback", true},
      {"https://vandrel.example/site/", "https://vandrel.example/site/downloads.json", true},
      {"https://vandrel.example/site", "https://vandrel.example/downloads.json", false},
      {"https://vandrel.example", "https://vandrel.example/latest.json", false},
      {"https://vandrel.example", "https://vandrel.example/downloads.json/", false},
      {"https://vandrel.example", "https://vandrel.example/api/feedback/../../admin", false},
      {"https://vandrel.example", "https://vandrel.example/api/%66eedback", true},  // the same path
      {"https://vandrel.example", "https://vandrel.example/api%2Ffeedback", false},
      {"https://vandrel.example", "https://vandrel.example/downloads.json?x=1", false},
      {"https://vandrel.example", "https://vandrel.example/downloads.json?", false},
      {"https://vandrel.example", "https://vandrel.example/downloads.json#top", false},
      {"https://vandrel.example", "https://user:pw@vandrel.example/downloads.json", false},
      {"https://vandrel.example", "https://@vandrel.example/downloads.json", false},
      {"https://vandrel.example", "https://vandrel.example.evil.test/downloads.json", false},
      {"https://vandrel.example", "https://evil.test/vandrel.example/downloads.json", false},
      {"https://vandrel.example", "https://vandrel.example:8443/downloads.json", false},
      {"https://vandrel.example", "http://vandrel.example/downloads.json", false},
      {"https://vandrel.example", "ftp://vandrel.example/downloads.json", false},
      {"https://vandrel.example", "/downloads.json", false},
      {"https://vandrel.example", "", false},
  };
  for (const Case& c : cases) {
    // StrictMode keeps a malformed URL invalid rather than letting tolerant parsing repair it; the
    // streamed site and url name the failing case.
    EXPECT_EQ(in_http_scope(QUrl(c.site), QUrl(QString::fromLatin1(c.url), QUrl::StrictMode)),
              c.allowed)
        << c.site << " " << c.url;
  }
}

// A permitted fetch returns the status, the status text, header names in lower case and the body
// as text, and the server sees exactly the request that was sent.
TEST_F(HttpTest, InScopeRequestsGetTheAnswerAsItCame) {
  const CallResult got = fetch({{"url", site().base() + "/downloads.json"}});
  ASSERT_TRUE(got.ok) << got.message.toStdString();
  EXPECT_EQ(got.value["status"].toInt(), 200);
  EXPECT_EQ(got.value["statusText"].toString(), "OK");
  EXPECT_EQ(got.value["headers"]["content-type"].toString(), "application/json");
  EXPECT_EQ(got.value["body"].toString(), "{\"version\":\"1\"}\n");
  ASSERT_EQ(site().requests.size(), 1);
  EXPECT_TRUE(site().requests[0].startsWith("GET /downloads.json HTTP/1.1\r\n"));

  // The body ends in a multi-byte UTF-8 character, which must come back as that same character.
  site().respond = [](const QByteArray&) {
    return answer("201 Created", "X-Thanks: yes\r\n", "thanks \xe2\x9c\x93");
  };
  // The lower-case method is sent as POST, the given header is passed on, and the body's non-ASCII
  // letters go out as UTF-8, as the request checks below show.
  const CallResult posted = fetch({{"url", site().base() + "/api/feedback"},
                                   {"method", "post"},
                                   {"headers", QJsonObject{{"Content-Type", "application/json"}}},
                                   {"body", "{\"text\":\"gr\u00fc\u00df\"}"},
                                   {"connectTimeout", 5000}});
  ASSERT_TRUE(posted.ok) << posted.message.toStdString();
  EXPECT_EQ(posted.value["status"].toInt(), 201);
  EXPECT_EQ(posted.value["statusText"].toString(), "Created");
  EXPECT_EQ(posted.value["headers"]["x-thanks"].toString(), "yes");
  EXPECT_EQ(posted.value["body"].toString(), "thanks \u2713");
  ASSERT_EQ(site().requests.size(), 2);
  EXPECT_TRUE(site().requests[1].startsWith("POST /api/feedback HTTP/1.1\r\n"));
  EXPECT_TRUE(site().requests[1].toLower().contains("content-type: application/json\r\n"));
  EXPECT_TRUE(site().requests[1].endsWith(QString("{\"text\":\"gr\u00fc\u00df\"}").toUtf8()));

  // An error status is an answer, not a failure.
  site().respond = [](const QByteArray&) { return answer("503 Service Unavailable", "", "later"); };
  const CallResult busy =
      fetch({{"url", site().base() + "/api/feedback"}, {"method", "POST"}, {"body", "x"}});
  ASSERT_TRUE(busy.ok) << busy.message.toStdString();
  EXPECT_EQ(busy.value["status"].toInt(), 503);
  EXPECT_EQ(busy.value["body"].toString(), "later");
}

// Each URL misses the scope in one way: another path, a query, a fragment, a trailing slash, user
// info, another host name, another port, another scheme, or no URL at all. Each must be refused
// with the permission code.
TEST_F(HttpTest, RequestsOutsideTheScopeMakeNoConnection) {
  const QString base = site().base();
  const QString port = QString::number(site().port());
  const QString cases[] = {
      base + "/latest.json",
      base + "/downloads.json?version=2",
      base + "/api/feedback#x",
      base + "/api/feedback/",
      "http://u:p@127.0.0.1:" + port + "/downloads.json",
      "http://localhost:" + port + "/downloads.json",
      other().base() + "/downloads.json",
      "https://127.0.0.1:" + port + "/downloads.json",
      "not an address",
  };
  for (const QString& url : cases) {
    const CallResult r = fetch({{"url", url}});
    EXPECT_FALSE(r.ok) << url.toStdString();
    EXPECT_EQ(r.code, "permission") << url.toStdString();
    EXPECT_TRUE(r.message.startsWith("Permission denied")) << r.message.toStdString();
  }
  // Give a stray connection the chance to arrive before counting.
  QTest::qWait(100);
  EXPECT_EQ(site().connections, 0);
  EXPECT_EQ(other().connections, 0);

  // Headers that would smuggle in lines of their own are refused before connecting too.
  const CallResult smuggled = fetch({{"url", base + "/downloads.json"},
                                     {"headers", QJsonObject{{"X-A", "1\r\nHost: evil.test"}}}});
  EXPECT_FALSE(smuggled.ok);
  EXPECT_EQ(smuggled.message, "The header \u201CX-A\u201D is not valid");
  EXPECT_EQ(site().connections, 0);
}

// A redirect to the other server must fail with a message about the scope and must not connect
// there. A relative redirect to /api/feedback stays inside the scope, so it is followed and its
// body returned.
TEST_F(HttpTest, RedirectsAreFollowedOnlyWithinTheScope) {
  const QByteArray outside = (other().base() + "/downloads.json").toLatin1();
  site().respond = [&](const QByteArray& request) {
    if (request.startsWith("GET /downloads.json"))
      return answer("302 Found", "Location: " + outside + "\r\n", "");
    return answer("200 OK", "", "feedback page");
  };
  const CallResult away = fetch({{"url", site().base() + "/downloads.json"}});
  EXPECT_FALSE(away.ok);
  EXPECT_TRUE(away.message.contains("outside the addresses")) << away.message.toStdString();
  QTest::qWait(100);
  EXPECT_EQ(other().connections, 0);

  site().respond = [&](const QByteArray& request) {
    if (request.startsWith("GET /downloads.json"))
      return answer("307 Temporary Redirect", "Location: /api/feedback\r\n", "");
    return answer("200 OK", "", "moved here");
  };
  const CallResult within = fetch({{"url", site().base() + "/downloads.json"}});
  ASSERT_TRUE(within.ok) << within.message.toStdString();
  EXPECT_EQ(within.value["body"].toString(), "moved here");
}

// With the listening server closed, the connection cannot be made, so the call fails with a
// message naming the URL instead of returning a status.
TEST_F(HttpTest, AFailedConnectionIsAFailure) {
  const QString url = site().base() + "/downloads.json";
  site().close();
  const CallResult r = fetch({{"url", url}, {"connectTimeout", 3000}});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.startsWith("Could not reach " + url)) << r.message.toStdString();
}

// The answer comes 400 ms after the request while the connect timeout is 100 ms, so success shows
// that the timeout bounds only making the connection.
TEST_F(HttpTest, TheConnectTimeoutDoesNotCutAnAnswerThatIsSlowToCome) {
  site().answerDelayMs = 400;
  const CallResult r = fetch({{"url", site().base() + "/downloads.json"}, {"connectTimeout", 100}});
  EXPECT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.value["status"].toInt(), 200);
}

// A bridge named popout-3 gets the permission code even for an in-scope URL, and the site sees no
// connection.
TEST_F(HttpTest, PopOutsMayNotUseTheHttpClient) {
  Bridge popout(*host_, QStringLiteral("popout-3"));
  const CallResult r = fetch({{"url", site().base() + "/downloads.json"}}, &popout);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code, "permission");
  QTest::qWait(100);
  EXPECT_EQ(site().connections, 0);
}
