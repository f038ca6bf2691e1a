// The configuration the build fixes (name, version, identifier, the maker's site) and
// the data folder, which is created here; a data folder that cannot be created stops
// the start.
#include "host/app/config.hpp"

#include <QDir>
#include <QStandardPaths>
#include <stdexcept>

#include "host/services/qt_text.hpp"
#include "vandrel/app_info.hpp"

namespace vandrel::host {

QString data_dir_for(const QString& identifier) {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base).absoluteFilePath(identifier);
}

AppConfig build_config() {
  AppConfig c;
  c.productName = qs(app_info::product_name);
  c.version = qs(app_info::version);
  c.identifier = qs(app_info::identifier);
  c.description = qs(app_info::description);
  c.entry = QStringLiteral("index.html");
  c.siteUrl = QUrl(qs(app_info::site_url));
  // Tests serve the maker's site from this computer.
  if (const QUrl site(qEnvironmentVariable("VANDREL_SITE_URL"), QUrl::StrictMode);
      site.isValid() &&
      (site.scheme() == QLatin1String("https") || site.scheme() == QLatin1String("http")))
    c.siteUrl = site;
  c.dataDir = data_dir_for(c.identifier);
  if (!QDir().mkpath(c.dataDir)) {
    throw std::runtime_error("cannot create the data folder " + c.dataDir.toStdString());
  }
  return c;
}

}  // namespace vandrel::host
