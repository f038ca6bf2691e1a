#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <map>

class QWebEngineView;
class QWebChannel;

namespace vandrel::host {

class Host;
class Bridge;

struct WindowSpec {
  QString label;
  QString address;  // relative to the interface's root, e.g. "index.html?popout=…"
  QString title;
  QSize size;
  QSize minSize;
  bool fileDrop = false;  // native file-drop handling; off leaves drops to the page
  bool focus = true;
};

// A native window whose whole content is a web view showing the interface.
class AppWindow : public QMainWindow {
  Q_OBJECT

 public:
  AppWindow(Host& host, const WindowSpec& spec);
  ~AppWindow() override;

  const QString& label() const { return label_; }
  // For a pop-out, the project its address names (`index.html?popout=…&project=…&id=…`):
  // the only project its page may change. Empty for the main window and for a pop-out
  // whose address names none.
  const QString& project() const { return project_; }
  Bridge* bridge() const { return bridge_; }
  QWebEngineView* view() const { return view_; }

  // Runs before a user-initiated close; returning false keeps the window open.
  std::function<bool(AppWindow*)> onCloseRequested;
  // Set by the interface: a close is then handed to the page as the event
  // "window:close-requested", and the page destroys the window unless it cancels.
  bool interceptClose = false;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString label_;
  QString project_;
  QWebEngineView* view_;
  QWebChannel* channel_;
  Bridge* bridge_;
};

class WindowManager : public QObject {
  Q_OBJECT

 public:
  explicit WindowManager(Host& host);
  ~WindowManager() override;

  // Creates and shows a window; fails (returns nullptr, sets error) when the label is taken.
  AppWindow* create(const WindowSpec& spec, QString* error = nullptr);
  AppWindow* createMain();
  AppWindow* find(const QString& label) const;
  QStringList labels() const;
  // Destroys without asking the window's close handling.
  void destroy(AppWindow* window);

  // The first window that has keyboard focus, else the main window (may be null).
  AppWindow* focusedOrMain() const;

  // Sends an event to one window; false when no window has that label.
  bool emitTo(const QString& label, const QString& event, const QByteArray& payload);
  void emitAll(const QString& event, const QByteArray& payload);

 Q_SIGNALS:
  void windowCreated(AppWindow* window);
  void windowDestroyed(const QString& label);

 private:
  Host& host_;
  std::map<QString, QPointer<AppWindow>> windows_;
};

// The project a pop-out's address names, or an empty text.
QString popout_project(const QString& address);

// The address of the interface's entry document (or another path under it).
QUrl interface_url(const QString& address);

}  // namespace vandrel::host
