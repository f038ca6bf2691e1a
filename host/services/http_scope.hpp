#pragma once
// The only addresses the program may reach: two fixed paths on the maker's web site.
#include <QString>
#include <QUrl>

namespace vandrel::host {

// True when `url` is exactly the site's "/downloads.json" or "/api/feedback": the
// same scheme, host and port as `site`, that path and nothing else (no user
// information, query or fragment; the path compared in its encoded form).
bool in_http_scope(const QUrl& site, const QUrl& url);

}  // namespace vandrel::host
