#pragma once
#include <QSize>
#include <QString>
#include <QUrl>

namespace vandrel::host {

// Fixed at build time; the data folder is the only value that depends on the machine.
struct AppConfig {
  QString productName;
  QString version;
  QString identifier;
  QString description;
  QString entry;    // the interface's entry document
  QString dataDir;  // absolute; created if missing
  QUrl siteUrl;     // the maker's web site
  QSize mainSize{1040, 760};
  QSize mainMinSize{720, 520};
};

// Builds the configuration and makes sure the data folder exists. Throws
// std::runtime_error when the data folder cannot be created.
AppConfig build_config();

// The data folder named after the identifier inside the user's data location
// ($XDG_DATA_HOME or ~/.local/share on Linux).
QString data_dir_for(const QString& identifier);

}  // namespace vandrel::host
