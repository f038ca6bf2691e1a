// The address check the HTTP client makes before every request and redirect: the
// maker's site with its scheme's default port filled in, and exactly two paths on it.
#include "host/services/http_scope.hpp"

namespace vandrel::host {

namespace {

int default_port(const QString& scheme) {
  if (scheme == QLatin1String("https")) return 443;
  if (scheme == QLatin1String("http")) return 80;
  return -1;
}

}  // namespace

bool in_http_scope(const QUrl& site, const QUrl& url) {
  if (!site.isValid() || !url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != site.scheme().toLower() || default_port(scheme) < 0) return false;
  if (url.host().isEmpty() || url.host().compare(site.host(), Qt::CaseInsensitive) != 0)
    return false;
  const int port = default_port(scheme);
  if (url.port(port) != site.port(port)) return false;
  // "user@host" and "@host" both carry user information, even when empty.
  if (url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'))) return false;
  if (url.hasQuery() || url.hasFragment()) return false;

  QString base = site.path(QUrl::FullyEncoded);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QString path = url.path(QUrl::FullyEncoded);
  return path == base + QStringLiteral("/downloads.json") ||
         path == base + QStringLiteral("/api/feedback");
}

}  // namespace vandrel::host
