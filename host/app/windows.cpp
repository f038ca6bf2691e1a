// The program's windows: each a native window around one web view showing the
// interface, with its bridge, its label and the host's close rules; native file drops
// handed to the page with their paths; and the manager that finds windows by label
// and sends them events.
#include "host/app/windows.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "host/app/host.hpp"
#include "host/bridge/bridge.hpp"
#include "host/bridge/operations.hpp"
#include "host/web/profile.hpp"

namespace vandrel::host {

QUrl interface_url(const QString& address) {
  QString rel = address.startsWith(QLatin1Char('/')) ? address.mid(1) : address;
  return QUrl(QStringLiteral("app://ui/") + rel);
}

QString popout_project(const QString& address) {
  const qsizetype q = address.indexOf(QLatin1Char('?'));
  if (q < 0) return {};
  const QUrlQuery query(address.mid(q + 1));
  if (query.queryItemValue(QStringLiteral("popout")).isEmpty()) return {};
  return query.queryItemValue(QStringLiteral("project"), QUrl::FullyDecoded);
}

namespace {

// Files dropped from the computer reach the page with their real paths: the web view
// would hand the page only names and contents. Drags pass through untouched (the page
// shows its drop zones from them); the drop itself ends the view's drag with a leave
// and goes to the page as the event "files:dropped" {paths, x, y} at the drop point in
// CSS pixels, where the page finds the zone under it.
class FileDropFilter : public QObject {
 public:
  FileDropFilter(Host& host, QString label, QWebEngineView* view)
      : QObject(view), host_(host), label_(std::move(label)), view_(view) {}

  // Installed on the application: the view takes drops through an inner widget that it
  // makes (and may remake) itself, so drops are recognised by where they land.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != view_ && !view_->isAncestorOf(widget))) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    QJsonArray paths;
    if (drop->mimeData()) {
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) paths.append(QDir::toNativeSeparators(url.toLocalFile()));
    }
    if (paths.isEmpty()) return false;  // text and links stay the page's own business
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (auto* target = qobject_cast<QWidget*>(watched)) {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(target, &leave);
    }
    const double zoom = view_->zoomFactor() > 0 ? view_->zoomFactor() : 1.0;
    const QPointF at = drop->position();
    const QJsonObject payload{{QStringLiteral("paths"), paths},
                              {QStringLiteral("x"), at.x() / zoom},
                              {QStringLiteral("y"), at.y() / zoom}};
    host_.windows().emitTo(label_, QStringLiteral("files:dropped"),
                           QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return true;
  }

 private:
  Host& host_;
  QString label_;
  QWebEngineView* view_;
};

}  // namespace

AppWindow::AppWindow(Host& host, const WindowSpec& spec)
    : label_(spec.label),
      project_(is_popout_label(spec.label) ? popout_project(spec.address) : QString()) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(spec.title);
  resize(spec.size);
  if (spec.minSize.isValid()) setMinimumSize(spec.minSize);
  // The window frame takes no drops of its own; the view's drops are handled below.
  setAcceptDrops(spec.fileDrop);

  view_ = new QWebEngineView(this);
  auto* page = new InterfacePage(host, spec.label, view_);
  view_->setPage(page);
  bridge_ = new Bridge(host, spec.label, this);
  channel_ = new QWebChannel(this);
  channel_->registerObject(QStringLiteral("bridge"), bridge_);
  page->setWebChannel(channel_);
  setCentralWidget(view_);
  qApp->installEventFilter(new FileDropFilter(host, spec.label, view_));
  view_->setUrl(interface_url(spec.address));
}

AppWindow::~AppWindow() {
  // The page belongs to the view; delete it before the profile goes (Host keeps
  // the profile alive longer than any window).
  if (view_) {
    QWebEnginePage* page = view_->page();
    view_->setPage(nullptr);
    delete page;
  }
}

void AppWindow::closeEvent(QCloseEvent* event) {
  if (onCloseRequested && !onCloseRequested(this)) {
    event->ignore();
    return;
  }
  event->accept();
  // A closed window is gone for good: its label is free again and its page ends.
  deleteLater();
}

WindowManager::WindowManager(Host& host) : host_(host) {}

WindowManager::~WindowManager() {
  auto all = std::move(windows_);
  windows_.clear();
  for (auto& [label, window] : all) {
    if (!window) continue;
    QObject::disconnect(window, nullptr, this, nullptr);
    delete window.data();
  }
}

AppWindow* WindowManager::create(const WindowSpec& spec, QString* error) {
  if (find(spec.label)) {
    if (error)
      *error = QStringLiteral("a window labelled \u201C%1\u201D already exists").arg(spec.label);
    return nullptr;
  }
  auto* window = new AppWindow(host_, spec);
  windows_[spec.label] = window;
  const QString label = spec.label;
  connect(window, &QObject::destroyed, this, [this, label] {
    windows_.erase(label);
    Q_EMIT windowDestroyed(label);
  });
  Q_EMIT windowCreated(window);
  // Sizes are the web view's: a menu bar adds to the window, as a native frame would.
  if (QWidget* menu = window->menuWidget()) {
    const int extra = menu->sizeHint().height();
    window->resize(spec.size.width(), spec.size.height() + extra);
    if (spec.minSize.isValid())
      window->setMinimumSize(spec.minSize.width(), spec.minSize.height() + extra);
  }
  window->show();
  if (spec.focus) {
    window->raise();
    window->activateWindow();
  }
  return window;
}

AppWindow* WindowManager::createMain() {
  const AppConfig& c = host_.config();
  return create(WindowSpec{QStringLiteral("main"), c.entry, c.productName, c.mainSize,
                           c.mainMinSize, false, true});
}

AppWindow* WindowManager::find(const QString& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.data();
}

QStringList WindowManager::labels() const {
  QStringList out;
  for (const auto& [label, window] : windows_) {
    if (window) out << label;
  }
  return out;
}

void WindowManager::destroy(AppWindow* window) {
  if (!window) return;
  window->hide();
  window->deleteLater();
}

AppWindow* WindowManager::focusedOrMain() const {
  for (const auto& [label, window] : windows_) {
    if (window && window->isActiveWindow()) return window;
  }
  return find(QStringLiteral("main"));
}

bool WindowManager::emitTo(const QString& label, const QString& event, const QByteArray& payload) {
  AppWindow* window = find(label);
  if (!window) return false;
  window->bridge()->sendEvent(event, payload);
  return true;
}

void WindowManager::emitAll(const QString& event, const QByteArray& payload) {
  for (const auto& [label, window] : windows_) {
    if (window) window->bridge()->sendEvent(event, payload);
  }
}

}  // namespace vandrel::host
