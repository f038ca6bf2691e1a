#pragma once
#include <QString>
#include <QWebEnginePage>
#include <memory>
#include <string>

#include "host/app/config.hpp"

class QWebEngineProfile;

namespace vandrel::host {

class Host;

// Must run before the QApplication exists: the interface's scheme ("app") and the
// local-file scheme ("asset").
void register_schemes();

// Loads the packed interface (compiled into the program) into Qt's resources.
// False when it is missing or unreadable.
bool register_interface_resources();

// The library as JSON bytes, served once on the interface's own scheme at
// app://…/library-snapshot/{token}, so the main window's page fetches and parses it once
// instead of receiving it escaped inside a bridge message. A new offer replaces an
// unfetched one.
void offer_library_snapshot(const QString& token, std::shared_ptr<const std::string> bytes);

// The one named, disk-based profile every window uses, with the scheme handlers
// and a request filter that keeps pages off the network.
QWebEngineProfile* create_profile(const AppConfig& config, QObject* parent);

// A window's page: knows its label, gets the bootstrap script (bridge, platform
// information, crash log, link interceptor) before any of the page's own scripts,
// and never navigates away from the interface.
class InterfacePage : public QWebEnginePage {
  Q_OBJECT

 public:
  InterfacePage(Host& host, const QString& label, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;
};

// The JSON published to every page as its platform information.
QByteArray platform_info_json();

// MIME type for a file name, by extension ("application/octet-stream" when unknown).
QByteArray mime_type_for(const QString& fileName);

}  // namespace vandrel::host
