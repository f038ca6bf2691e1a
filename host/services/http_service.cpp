// The HTTP client. It reaches the maker's two addresses and nothing else: a request
// outside them fails before any connection is made, and a redirect that leads
// outside them is not followed.
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/http_scope.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

// RFC 9110 token characters: what a method or a header name may hold.
bool is_token(const QString& text) {
  // Besides letters and digits, these are the only characters a token may hold; the method is
  // upper-cased before the check, so "post" is tested as "POST".
  static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
  if (text.isEmpty()) return false;
  for (QChar ch : text) {
    // The range test comes first because isLetterOrNumber also accepts letters beyond ASCII, such
    // as "é"; space and control characters fail both tests, so "X-Id" passes and "X Id" does not.
    if (ch.unicode() > 0x7e || !(ch.isLetterOrNumber() || extra.contains(ch))) return false;
  }
  return true;
}

// A header value may not carry line breaks or NUL, which would add headers of its own.
bool is_header_value(const QString& text) {
  for (QChar ch : text) {
    // Tabs and every other character pass; only CR, LF and NUL are refused.
    if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch.unicode() == 0) return false;
  }
  return true;
}

QString scope_error(const CallContext& c, const QString& url) {
  // The address appears as the caller wrote it, not as QUrl parsed it.
  return permission_message(QStringLiteral("http.fetch"), c.label) +
         QStringLiteral(" for \u201C%1\u201D").arg(url);
}

}  // namespace

void register_http_service(Host& host) {
  // Parented to the host, this one manager serves every fetch for the host's lifetime.
  auto* network = new QNetworkAccessManager(&host);

  host.operations().add(
      QStringLiteral("http.fetch"), Who::Main,
      [network](const CallContext& c, const QJsonValue& args, Reply reply) {
        const QJsonObject a = args.toObject();
        QString error;
        auto text = string_arg(args, QStringLiteral("url"), &error);
        if (!text) return reply.fail(error);
        // In strict mode a malformed address gives an invalid QUrl, which in_http_scope refuses.
        const QUrl url(*text, QUrl::StrictMode);
        const QUrl site = c.host.config().siteUrl;
        // The scope check runs before any other argument is looked at, and its failure carries the
        // "permission" code.
        if (!in_http_scope(site, url)) {
          return reply.fail(scope_error(c, *text), QStringLiteral("permission"));
        }

        // A missing or non-text method becomes "GET", because toString falls back to its default
        // for any value that is not a string.
        const QString method =
            a.value(QStringLiteral("method")).toString(QStringLiteral("GET")).toUpper();
        if (!is_token(method)) {
          return reply.fail(QStringLiteral("\u201C%1\u201D is not an HTTP method").arg(method));
        }
        QNetworkRequest request(url);
        // With this policy each redirect waits until redirectAllowed is emitted, which the handler
        // below does only for targets in scope.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        const QJsonValue headers = a.value(QStringLiteral("headers"));
        // A missing or null value means no headers; toObject gives an empty object for both.
        if (!headers.isUndefined() && !headers.isNull() && !headers.isObject()) {
          return reply.fail(QStringLiteral("The headers must be an object of texts"));
        }
        const QJsonObject headerObject = headers.toObject();
        for (auto it = headerObject.begin(); it != headerObject.end(); ++it) {
          const QString value = it.value().toString();
          // A non-text value is refused here even though toString already made it empty; names are
          // tokens, so toLatin1 below loses nothing.
          if (!it.value().isString() || !is_token(it.key()) || !is_header_value(value)) {
            return reply.fail(
                QStringLiteral("The header \u201C%1\u201D is not valid").arg(it.key()));
          }
          request.setRawHeader(it.key().toLatin1(), value.toUtf8());
        }
        const QJsonValue body = a.value(QStringLiteral("body"));
        // Without a text body the request is sent with no body.
        if (!body.isUndefined() && !body.isNull() && !body.isString()) {
          return reply.fail(QStringLiteral("The body must be a text"));
        }
        const QJsonValue timeout = a.value(QStringLiteral("connectTimeout"));
        // Zero is accepted, and such a timer fires as soon as control returns to the event loop.
        if (!timeout.isUndefined() && !timeout.isNull() &&
            (!timeout.isDouble() || timeout.toDouble() < 0)) {
          return reply.fail(QStringLiteral("The connect timeout must be a number of milliseconds"));
        }

        QNetworkReply* response =
            body.isString()
                ? network->sendCustomRequest(request, method.toLatin1(), body.toString().toUtf8())
                : network->sendCustomRequest(request, method.toLatin1());
        // Why the request was stopped by us, if it was.
        auto stopped = std::make_shared<QString>();

        // The response is the context object, so the connection ends when the response is deleted.
        QObject::connect(response, &QNetworkReply::redirected, response,
                         [response, site, stopped](const QUrl& to) {
                           if (in_http_scope(site, to)) {
                             Q_EMIT response->redirectAllowed();
                             return;
                           }
                           *stopped = QStringLiteral(
                                          "The answer redirected to %1, which is outside the "
                                          "addresses the program may reach")
                                          .arg(to.toString());
                           // Aborting makes finished fire, and that handler then reports the
                           // reason set just above.
                           response->abort();
                         });

        if (timeout.isDouble()) {
          // The value is clamped to the largest int and truncated, so 3e9 becomes 2147483647 ms
          // and 1.9 becomes 1.
          const int ms = int(std::min(timeout.toDouble(), 2147483647.0));
          // Parented to the response, the timer is deleted along with it.
          auto* timer = new QTimer(response);
          timer->setSingleShot(true);
          QObject::connect(timer, &QTimer::timeout, response, [response, stopped, ms, url] {
            *stopped =
                QStringLiteral("Could not connect to %1 within %2 ms").arg(url.toString()).arg(ms);
            response->abort();
          });
          // Once the request is sent or headers arrive, the timer stops, so the limit covers only
          // connecting and sending.
          QObject::connect(response, &QNetworkReply::requestSent, timer, &QTimer::stop);
          QObject::connect(response, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
          timer->start(ms);
        }

        QObject::connect(
            response, &QNetworkReply::finished, response,
            [response, reply, stopped, url]() mutable {
              // Deletion is deferred, so the reads below still work on the response.
              response->deleteLater();
              // Our own reason takes precedence over the abort's generic network error.
              if (!stopped->isEmpty()) return reply.fail(*stopped);
              const QVariant status = response->attribute(QNetworkRequest::HttpStatusCodeAttribute);
              // A missing status means no HTTP answer arrived; error statuses such as 404 still
              // succeed and carry their status.
              if (!status.isValid()) {
                return reply.fail(QStringLiteral("Could not reach %1: %2")
                                      .arg(url.toString(), response->errorString()));
              }
              QJsonObject headers;
              for (const auto& [name, value] : response->rawHeaderPairs()) {
                // Names are lower-cased and repeats are joined with ", ", so two Set-Cookie
                // headers "a=1" and "b=2" become "a=1, b=2".
                const QString key = QString::fromLatin1(name).toLower();
                const QString text = QString::fromUtf8(value);
                headers.insert(key, headers.contains(key) ? headers.value(key).toString() +
                                                                QStringLiteral(", ") + text
                                                          : text);
              }
              reply.ok(QJsonObject{
                  {QStringLiteral("status"), status.toInt()},
                  {QStringLiteral("statusText"),
                   response->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()},
                  {QStringLiteral("headers"), headers},
                  {QStringLiteral("body"), QString::fromUtf8(response->readAll())},
              });
            });
      });
}

}  // namespace vandrel::host
