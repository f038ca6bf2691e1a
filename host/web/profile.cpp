// The web side every window shares: the "app" scheme serving the interface compiled
// into the program (and the library snapshot, once, to the holder of its token), the
// "asset" scheme serving local files by absolute path, a request filter that keeps
// pages off the network, and the page each window shows: given its label, the data
// folder and the system's description before any script runs, and never navigated
// away from the interface.
#include "host/web/profile.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QResource>
#include <QSysInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <cstdio>
#include <mutex>

#include "host/app/host.hpp"
#include "host/bridge/operations.hpp"

extern "C" const unsigned char vandrel_ui_rcc[];

namespace vandrel::host {

namespace {

const QByteArray kAppScheme = QByteArrayLiteral("app");
const QByteArray kAssetScheme = QByteArrayLiteral("asset");

struct Snapshot {
  std::mutex lock;
  QString token;
  std::shared_ptr<const std::string> bytes;
};

Snapshot& snapshot() {
  static Snapshot s;
  return s;
}

// The served bytes stay owned by the reply; no copy of a large library is made.
class SnapshotBuffer : public QBuffer {
 public:
  SnapshotBuffer(std::shared_ptr<const std::string> bytes, QObject* parent)
      : QBuffer(parent), bytes_(std::move(bytes)) {
    raw_ = QByteArray::fromRawData(bytes_->data(), qsizetype(bytes_->size()));
    setBuffer(&raw_);
    open(QIODevice::ReadOnly);
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  QByteArray raw_;
};

const QString kSnapshotPath = QStringLiteral("/library-snapshot/");

// Serves the interface from the compiled-in resources under :/ui.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    QString path = job->requestUrl().path(QUrl::FullyDecoded);
    if (path.startsWith(kSnapshotPath)) {
      // Once, to the holder of the token the main window was given.
      std::shared_ptr<const std::string> bytes;
      {
        std::lock_guard guard(snapshot().lock);
        if (!snapshot().token.isEmpty() && path.mid(kSnapshotPath.size()) == snapshot().token) {
          bytes = std::move(snapshot().bytes);
          snapshot().token.clear();
        }
      }
      if (!bytes) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
      }
      job->reply(QByteArrayLiteral("application/json"), new SnapshotBuffer(std::move(bytes), job));
      return;
    }
    if (path.isEmpty() || path == QLatin1String("/")) path = QStringLiteral("/index.html");
    if (path.contains(QLatin1String(".."))) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    // The licence notices are written after the program is linked, so they live beside
    // it (share/vandrel/) rather than among the compiled-in files.
    auto* file = new QFile(path == QLatin1String("/third-party-notices.json")
                               ? QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/../share/vandrel/third-party-notices.json")
                               : QStringLiteral(":/ui") + path,
                           job);
    if (!file->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    job->reply(mime_type_for(path), file);
  }
};

// Serves any file by absolute path: asset://localhost/abs/path. A seekable reply
// lets Qt answer byte ranges itself, so videos can seek.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QString path = job->requestUrl().path(QUrl::FullyDecoded);
    QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile()) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    job->reply(mime_type_for(path), file);
  }
};

// Nothing in the program reaches the network from a page: the host's HTTP client is
// the only way out, and it is limited to the maker's two addresses.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    static const QStringList allowed{QStringLiteral("app"), QStringLiteral("asset"),
                                     QStringLiteral("data"), QStringLiteral("blob"),
                                     QStringLiteral("qrc")};
    if (!allowed.contains(scheme)) info.block(true);
  }
};

QString read_resource_text(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

void offer_library_snapshot(const QString& token, std::shared_ptr<const std::string> bytes) {
  std::lock_guard guard(snapshot().lock);
  snapshot().token = token;
  snapshot().bytes = std::move(bytes);
}

void register_schemes() {
  QWebEngineUrlScheme app(kAppScheme);
  app.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  app.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
               QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(app);

  QWebEngineUrlScheme asset(kAssetScheme);
  asset.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  asset.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                 QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(asset);
}

bool register_interface_resources() {
  static bool done = QResource::registerResource(vandrel_ui_rcc);
  return done && QFile::exists(QStringLiteral(":/ui/index.html"));
}

QWebEngineProfile* create_profile(const AppConfig& config, QObject* parent) {
  auto* profile = new QWebEngineProfile(QStringLiteral("vandrel"), parent);
  const QString web = QDir(config.dataDir).absoluteFilePath(QStringLiteral("webengine"));
  profile->setPersistentStoragePath(web + QStringLiteral("/storage"));
  profile->setCachePath(web + QStringLiteral("/cache"));
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setSpellCheckEnabled(false);
  profile->installUrlSchemeHandler(kAppScheme, new AppSchemeHandler(profile));
  profile->installUrlSchemeHandler(kAssetScheme, new AssetSchemeHandler(profile));
  profile->setUrlRequestInterceptor(new OfflineInterceptor(profile));
  QWebEngineSettings* s = profile->settings();
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  s->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
  return profile;
}

QByteArray platform_info_json() {
  QString kernel = QSysInfo::kernelType();
  QString platform = kernel == QLatin1String("winnt")    ? QStringLiteral("windows")
                     : kernel == QLatin1String("darwin") ? QStringLiteral("macos")
                                                         : QStringLiteral("linux");
  QString arch = QSysInfo::currentCpuArchitecture();
  if (arch == QLatin1String("x86_64"))
    arch = QStringLiteral("x86_64");
  else if (arch == QLatin1String("arm64"))
    arch = QStringLiteral("aarch64");
  QJsonObject os{
      {QStringLiteral("platform"), platform},
      {QStringLiteral("version"), QSysInfo::productVersion()},
      {QStringLiteral("arch"), arch},
      {QStringLiteral("family"),
       platform == QLatin1String("windows") ? QStringLiteral("windows") : QStringLiteral("unix")}};
  return json_text(os);
}

InterfacePage::InterfacePage(Host& host, const QString& label, QObject* parent)
    : QWebEnginePage(host.profile(), parent) {
  QJsonObject globals{{QStringLiteral("label"), label},
                      {QStringLiteral("dataDir"), host.config().dataDir}};
  QString source = read_resource_text(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  source += QLatin1Char('\n');
  source +=
      read_resource_text(QStringLiteral(":/host/page_bootstrap.js"))
          .replace(QStringLiteral("__VANDREL_GLOBALS__"), QString::fromUtf8(json_text(globals)))
          .replace(QStringLiteral("__VANDREL_OS__"), QString::fromUtf8(platform_info_json()));
  QWebEngineScript script;
  script.setName(QStringLiteral("vandrel-bootstrap"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(source);
  scripts().insert(script);
}

bool InterfacePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // The window shows the interface and nothing else; outside links are opened with
  // the system by the page's link handling.
  if (!isMainFrame)
    return url.scheme() == QLatin1String("app") || url.scheme() == QLatin1String("asset") ||
           url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("blob") ||
           url.scheme() == QLatin1String("data");
  return url.scheme() == QLatin1String("app");
}

QWebEnginePage* InterfacePage::createWindow(WebWindowType) { return nullptr; }

void InterfacePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                             const QString& message, int line,
                                             const QString& source) {
  // Page warnings and errors reach the error output, where background failures
  // ("Save failed") are looked for.
  if (level == InfoMessageLevel) return;
  std::fprintf(stderr, "[page] %s (%s:%d)\n", message.toUtf8().constData(),
               source.toUtf8().constData(), line);
}

QByteArray mime_type_for(const QString& fileName) {
  static const std::map<QString, QByteArray> types{
      {"html", "text/html"},       {"htm", "text/html"},
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},         {"json", "application/json"},
      {"map", "application/json"}, {"wasm", "application/wasm"},
      {"svg", "image/svg+xml"},    {"png", "image/png"},
      {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},        {"webp", "image/webp"},
      {"bmp", "image/bmp"},        {"ico", "image/x-icon"},
      {"avif", "image/avif"},      {"woff", "font/woff"},
      {"woff2", "font/woff2"},     {"ttf", "font/ttf"},
      {"otf", "font/otf"},         {"pdf", "application/pdf"},
      {"mp4", "video/mp4"},        {"m4v", "video/mp4"},
      {"webm", "video/webm"},      {"ogv", "video/ogg"},
      {"mov", "video/quicktime"},  {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},        {"ogg", "audio/ogg"},
      {"txt", "text/plain"},       {"md", "text/markdown"},
      {"xml", "application/xml"},  {"excalidraw", "application/json"},
  };
  const QString ext = QFileInfo(fileName).suffix().toLower();
  auto it = types.find(ext);
  return it == types.end() ? QByteArrayLiteral("application/octet-stream") : it->second;
}

}  // namespace vandrel::host
