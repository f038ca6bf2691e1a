// The application's wiring: the menu bar of every window, the quit protocol and what
// happens when windows go.
#include <sys/socket.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <cstdio>

#include "host/app/host.hpp"
#include "host/app/startup.hpp"
#include "host/bridge/bridge.hpp"

namespace vandrel::host {

namespace {

// The event goes to the focused window, or the main one when nothing has focus. A failed delivery,
// whether no window exists or emitTo reports false, is only logged to stderr.
void sendMenuEvent(Host& host, const QString& event, const QByteArray& payload) {
  AppWindow* target = host.windows().focusedOrMain();
  if (!target || !host.windows().emitTo(target->label(), event, payload)) {
    std::fprintf(stderr, "could not deliver the %s event: %s\n", event.toUtf8().constData(),
                 "no window to receive it");
  }
}

QWebEngineView* focusedView(Host& host) {
  AppWindow* w = host.windows().focusedOrMain();
  return w ? w->view() : nullptr;
}

// The action triggers the page's own editing command in whichever window has focus when it fires,
// not in the window whose menu bar holds it. Qt::WindowShortcut limits the shortcut to the window
// owning the menu bar, so each window's copy handles its own key presses.
void addPageAction(Host& host, QMenu* menu, const QString& text, QKeySequence::StandardKey key,
                   QWebEnginePage::WebAction action) {
  QAction* a = menu->addAction(text);
  a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  // host is captured by reference, so the Host must outlive every menu action.
  QObject::connect(a, &QAction::triggered, [&host, action] {
    if (QWebEngineView* view = focusedView(host)) view->page()->triggerAction(action);
  });
}

// The object name gives the item a stable id apart from its visible text. An empty key sequence
// leaves the item without a shortcut.
QAction* addEventItem(Host& host, QMenu* menu, const QString& text, const char* id,
                      const QKeySequence& key, const QString& event, const QByteArray& payload) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(id));
  if (!key.isEmpty()) a->setShortcut(key);
  QObject::connect(a, &QAction::triggered,
                   [&host, event, payload] { sendMenuEvent(host, event, payload); });
  return a;
}

}  // namespace

// This runs for each new window, so every window gets its own menu bar and actions. Most items act
// on the focused-or-main window rather than necessarily the one whose menu was used.
void build_menu_bar(Host& host, AppWindow* window) {
  QMenuBar* bar = window->menuBar();
  const QString settings = QStringLiteral("settings");

  QMenu* file = bar->addMenu(QStringLiteral("File"));
  // Payloads are JSON text: "null" when there is no argument, and quoted strings for the zoom
  // direction.
  addEventItem(host, file, QStringLiteral("Settings…"), "settings",
               QKeySequence(QStringLiteral("Ctrl+,")), settings, QByteArrayLiteral("null"));
  file->addSeparator();
  QAction* closeWindow = file->addAction(QStringLiteral("Close Window"));
  closeWindow->setShortcut(QKeySequence::Close);
  // Passing window as the context object drops this connection when that window is destroyed.
  QObject::connect(closeWindow, &QAction::triggered, window, [&host] {
    if (AppWindow* w = host.windows().focusedOrMain()) w->close();
  });
  QAction* quit = file->addAction(QStringLiteral("Quit"));
  quit->setObjectName(QStringLiteral("quit"));
  quit->setMenuRole(QAction::QuitRole);
  // Quit makes the same request() that SIGTERM and SIGINT lead to, rather than closing windows
  // directly.
  QObject::connect(quit, &QAction::triggered, [&host] { host.quit().request(); });

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  addPageAction(host, edit, QStringLiteral("Undo"), QKeySequence::Undo, QWebEnginePage::Undo);
  addPageAction(host, edit, QStringLiteral("Redo"), QKeySequence::Redo, QWebEnginePage::Redo);
  edit->addSeparator();
  addPageAction(host, edit, QStringLiteral("Cut"), QKeySequence::Cut, QWebEnginePage::Cut);
  addPageAction(host, edit, QStringLiteral("Copy"), QKeySequence::Copy, QWebEnginePage::Copy);
  addPageAction(host, edit, QStringLiteral("Paste"), QKeySequence::Paste, QWebEnginePage::Paste);
  addPageAction(host, edit, QStringLiteral("Select All"), QKeySequence::SelectAll,
                QWebEnginePage::SelectAll);

  QMenu* view = bar->addMenu(QStringLiteral("View"));
  addEventItem(host, view, QStringLiteral("Find Anything…"), "quick-switcher",
               QKeySequence(QStringLiteral("Ctrl+K")), QStringLiteral("quick-switcher"),
               QByteArrayLiteral("null"));
  view->addSeparator();
  const QString zoom = QStringLiteral("zoom");
  addEventItem(host, view, QStringLiteral("Zoom In"), "zoom-in",
               QKeySequence(QStringLiteral("Ctrl+=")), zoom, QByteArrayLiteral("\"in\""));
  addEventItem(host, view, QStringLiteral("Zoom Out"), "zoom-out",
               QKeySequence(QStringLiteral("Ctrl+-")), zoom, QByteArrayLiteral("\"out\""));
  addEventItem(host, view, QStringLiteral("Actual Size"), "zoom-reset",
               QKeySequence(QStringLiteral("Ctrl+0")), zoom, QByteArrayLiteral("\"reset\""));
  view->addSeparator();
  QAction* fullscreen = view->addAction(QStringLiteral("Toggle Full Screen"));
  fullscreen->setShortcut(QKeySequence::FullScreen);
  QObject::connect(fullscreen, &QAction::triggered, [&host] {
    if (AppWindow* w = host.windows().focusedOrMain()) {
      // XOR flips only the full-screen flag and keeps any maximized or minimized flags.
      w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
    }
  });

  QMenu* windowMenu = bar->addMenu(QStringLiteral("Window"));
  addEventItem(host, windowMenu, QStringLiteral("Open in New Window"), "open-in-window",
               QKeySequence(QStringLiteral("Ctrl+Shift+N")), QStringLiteral("open-in-window"),
               QByteArrayLiteral("null"));
  windowMenu->addSeparator();
  QAction* minimize = windowMenu->addAction(QStringLiteral("Minimize"));
  minimize->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
  QObject::connect(minimize, &QAction::triggered, [&host] {
    if (AppWindow* w = host.windows().focusedOrMain()) w->showMinimized();
  });
  QAction* maximize = windowMenu->addAction(QStringLiteral("Maximize"));
  QObject::connect(maximize, &QAction::triggered, [&host] {
    if (AppWindow* w = host.windows().focusedOrMain()) {
      w->isMaximized() ? w->showNormal() : w->showMaximized();
    }
  });
  QAction* closeWindow2 = windowMenu->addAction(QStringLiteral("Close Window"));
  QObject::connect(closeWindow2, &QAction::triggered, [&host] {
    if (AppWindow* w = host.windows().focusedOrMain()) w->close();
  });

  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  QAction* about = help->addAction(QStringLiteral("About Vandrel"));
  about->setMenuRole(QAction::AboutRole);
  QObject::connect(about, &QAction::triggered, [&host] {
    const AppConfig& c = host.config();
    // The parent may be null when no window is found; the box then has no parent.
    QMessageBox::about(host.windows().focusedOrMain(),
                       QStringLiteral("About %1").arg(c.productName),
                       QStringLiteral("%1 %2\n%3").arg(c.productName, c.version, c.description));
  });
}

namespace {

// A socket pair used as a self-pipe: the signal handler writes to end 1, and the event loop reads
// end 0. Both ends are -1 until socketpair succeeds.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  char one = 1;
  // The handler only calls write, which is async-signal-safe; all Qt work waits for the notifier
  // on the event loop. A failed write is ignored.
  [[maybe_unused]] auto n = ::write(signalPipe[1], &one, 1);
}

// SIGTERM and SIGINT are the platform asking the program to end: treated like Quit,
// so the interface saves first.
void installSignalHandling(Host& host) {
  // If socketpair fails, no handlers are installed, so SIGTERM and SIGINT keep their default
  // action.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &host);
  QObject::connect(notifier, &QSocketNotifier::activated, &host, [&host] {
    char buffer[16];
    // One read drains up to 16 pending bytes, so signals that arrive together are handled once.
    [[maybe_unused]] auto n = ::read(signalPipe[0], buffer, sizeof buffer);
    // The first signal asks to quit the same way Quit does. A further signal while already
    // quitting, or one arriving with no main window, ends the program at once with status 0.
    if (host.quit().quitting() || !host.windows().find(QStringLiteral("main"))) {
      host.quit().finish(0);
    } else {
      host.quit().request();
    }
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void install_window_handling(Host& host) {
  WindowManager& windows = host.windows();
  QObject::connect(&windows, &WindowManager::windowCreated, &host, [&host](AppWindow* window) {
    build_menu_bar(host, window);
    // Returning false keeps the window open. Closing the main window is left to the quit protocol.
    // A window with interceptClose stays open, and its page receives window:close-requested so it
    // can decide for itself.
    window->onCloseRequested = [&host](AppWindow* w) {
      if (w->label() == QLatin1String("main")) return host.quit().allowMainWindowClose();
      if (w->interceptClose) {
        host.windows().emitTo(w->label(), QStringLiteral("window:close-requested"),
                              QByteArrayLiteral("null"));
        return false;
      }
      return true;
    };
  });
  QObject::connect(&windows, &WindowManager::windowDestroyed, &host, [&host](const QString& label) {
    WindowManager& windows = host.windows();
    // Losing the main window destroys every popout; windows whose labels are not popout labels are
    // left alone.
    if (label == QLatin1String("main")) {
      for (const QString& other : windows.labels()) {
        if (!is_popout_label(other)) continue;
        if (AppWindow* w = windows.find(other)) {
          windows.destroy(w);
        } else {
          std::fprintf(stderr, "could not close %s: %s\n", other.toUtf8().constData(),
                       "the window is gone");
        }
      }
    } else if (is_popout_label(label)) {
      const QByteArray payload = json_text(QJsonValue(label));
      // A failure is logged only while the main window still exists; while main is being torn
      // down, a failed delivery is expected.
      if (!windows.emitTo(QStringLiteral("main"), QStringLiteral("popout:closed"), payload) &&
          windows.find(QStringLiteral("main"))) {
        std::fprintf(stderr, "could not deliver the popout:closed event: %s\n", "no main window");
      }
    }
    // Once the last window is gone the program finishes with status 0, which is needed because
    // Qt's quit on last window closed is turned off.
    if (windows.labels().isEmpty()) host.quit().finish(0);
  });
}

void install_application(Host& host) {
  // Turning this off means windows going away never end the program outside the quit protocol; the
  // windowDestroyed handler ends it instead.
  QApplication::setQuitOnLastWindowClosed(false);
  install_window_handling(host);
  installSignalHandling(host);
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &host,
                   [&host](QSessionManager& manager) {
                     // When the session asks to save and the app is not already quitting with a
                     // main window open, the logout is cancelled and a normal quit request is
                     // made. Otherwise the session is left to proceed.
                     if (!host.quit().quitting() && host.windows().find(QStringLiteral("main"))) {
                       manager.cancel();
                       host.quit().request();
                     }
                   });
}

}  // namespace vandrel::host
