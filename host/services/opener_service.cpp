// Opening addresses and files with the system. Addresses are limited to the schemes
// mailto, tel, http and https; anything else is refused and nothing opens.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/opener.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

OpenHandler& handler() {
  static OpenHandler h;
  return h;
}

}  // namespace

bool may_open_url(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
    return !url.host().isEmpty();
  return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

void set_open_handler(OpenHandler h) { handler() = std::move(h); }

bool open_with_system(const QUrl& url) {
  if (handler()) return handler()(url);
  const QByteArray log = qgetenv("VANDREL_OPENER_LOG");
  if (!log.isEmpty()) {
    QFile file(QString::fromLocal8Bit(log));
    if (!file.open(QIODevice::Append | QIODevice::Text)) return false;
    const QString line = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                           : url.toString(QUrl::FullyEncoded);
    return file.write(line.toUtf8() + '\n') > 0;
  }
  return QDesktopServices::openUrl(url);
}

void register_opener_service(Host& host) {
  Operations& ops = host.operations();
  ops.add(QStringLiteral("opener.openUrl"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            QString error;
            auto text = string_arg(args, QStringLiteral("url"), &error);
            if (!text) return reply.fail(error);
            // Tolerant: a link written by hand ("https://example.org/my plan") still opens.
            const QUrl url(*text, QUrl::TolerantMode);
            if (!may_open_url(url)) {
              return reply.fail(permission_message(QStringLiteral("opener.openUrl"), c.label) +
                                    QStringLiteral(" for \u201C%1\u201D").arg(*text),
                                QStringLiteral("permission"));
            }
            if (!open_with_system(url)) {
              return reply.fail(QStringLiteral("Could not open %1").arg(*text));
            }
            reply.ok();
          });

  ops.add(QStringLiteral("opener.openPath"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto path = path_arg(args, QStringLiteral("path"), &error);
            if (!path) return reply.fail(error);
            const QString shown = QDir::toNativeSeparators(*path);
            if (!QFileInfo::exists(*path)) {
              return reply.fail(QStringLiteral("No such file or folder: %1").arg(shown));
            }
            if (!open_with_system(QUrl::fromLocalFile(*path))) {
              return reply.fail(QStringLiteral("Could not open %1").arg(shown));
            }
            reply.ok();
          });
}

}  // namespace vandrel::host
