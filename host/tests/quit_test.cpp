// The quit protocol, the menu's events and window rules on real windows (offscreen).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "host/app/startup.hpp"
#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"

using namespace vandrel::host;
using namespace std::chrono_literals;

namespace {

// Each test gets a main window with window handling installed, but no wait for its page, because
// these tests drive menus, closing and bridge calls directly rather than through an interface.
class Windows : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    // Exit codes are recorded instead of ending the process, so a test can check whether the host
    // would have exited and with which code; an empty `exits` means it is still running.
    host().quit().setExitFunction([this](int code) { exits.push_back(code); });
    // A short fallback, so the test whose interface never answers the quit request sees the exit
    // well within its 3000 ms wait.
    host().quit().setFallback(300ms);
    main = host().windows().createMain();
    ASSERT_NE(main, nullptr);
  }

  // Makes a pop-out labelled `label` without waiting for its page; the label doubles as the window
  // title.
  AppWindow* popout(const QString& label) {
    return host().windows().create(WindowSpec{label, QStringLiteral("index.html?popout=1"), label,
                                              QSize(400, 300), QSize(), false, false});
  }

  // Events a window's page would receive: (name, payload).
  static std::vector<std::pair<QString, QString>> events(QSignalSpy& spy) {
    std::vector<std::pair<QString, QString>> out;
    // The first two arguments of each emission become (name, payload); the payload is JSON text,
    // so a string arrives quoted (for example "\"popout-a\"") and an empty payload as "null".
    for (const auto& args : spy) out.emplace_back(args[0].toString(), args[1].toString());
    return out;
  }

  QAction* menuItem(AppWindow* w, const char* id) {
    // Looks the action up by object name anywhere under this window's menu bar; the result is
    // nullptr when no action has that id.
    return w->menuBar()->findChild<QAction*>(QString::fromLatin1(id));
  }

  std::vector<int> exits;
  AppWindow* main = nullptr;
};

}  // namespace

// Quitting only asks the interface: one `app:close-requested` event and no exit. The exit with
// code 0 comes after the main window is destroyed and its pop-outs are gone.
TEST_F(Windows, QuitSendsCloseRequestedAndDestroyingMainTakesThePopoutsAlong) {
  // QPointer becomes null when the window is deleted, so the test can watch the pop-outs go
  // without holding dangling pointers.
  QPointer<AppWindow> a = popout(QStringLiteral("popout-a"));
  QPointer<AppWindow> b = popout(QStringLiteral("popout-b"));
  QSignalSpy mainEvents(main->bridge(), &Bridge::event);

  menuItem(main, "quit")->trigger();
  ASSERT_EQ(events(mainEvents).size(), 1u);
  EXPECT_EQ(events(mainEvents)[0].first, QStringLiteral("app:close-requested"));
  EXPECT_TRUE(exits.empty());

  // The interface saves and destroys the main window; the pop-outs follow.
  host().windows().destroy(main);
  // The pop-outs go away through the event loop, so the test polls instead of checking once.
  QTRY_VERIFY_WITH_TIMEOUT(a.isNull() && b.isNull(), 2000);
  QTRY_COMPARE_WITH_TIMEOUT(exits.size(), 1u, 2000);
  EXPECT_EQ(exits[0], 0);
}

// Closing the main window stands for a quit request. When nothing answers it, the 300 ms fallback
// runs the before-exit hook exactly once and then exits with 0.
TEST_F(Windows, AnInterfaceThatIgnoresQuitIsEndedByTheFallbackAfterSaving) {
  int saves = 0;
  host().quit().onBeforeExit([&] { ++saves; });
  EXPECT_FALSE(main->close()) << "closing the main window is a quit request";
  EXPECT_TRUE(exits.empty());
  QTRY_COMPARE_WITH_TIMEOUT(exits.size(), 1u, 3000);
  EXPECT_EQ(exits[0], 0);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(host().quit().quitting());
  // Once quitting, the main window may close.
  EXPECT_TRUE(main->close());
}

// A pop-out closes for real, and the main window hears `popout:closed` with the label as a JSON
// string; the quit protocol is not started.
TEST_F(Windows, ClosingAPopoutTellsMainAndDoesNotQuit) {
  QPointer<AppWindow> a = popout(QStringLiteral("popout-a"));
  QSignalSpy mainEvents(main->bridge(), &Bridge::event);
  EXPECT_TRUE(a->close());
  QTRY_VERIFY_WITH_TIMEOUT(a.isNull(), 2000);
  ASSERT_EQ(events(mainEvents).size(), 1u);
  EXPECT_EQ(events(mainEvents)[0],
            std::make_pair(QStringLiteral("popout:closed"), QStringLiteral("\"popout-a\"")));
  EXPECT_TRUE(exits.empty());
  EXPECT_FALSE(host().quit().quitting());
}

// With `interceptClose` set, the close is refused and the pop-out's own page gets
// `window:close-requested`. The 50 ms wait gives any deferred deletion a chance to run, so the
// window's survival is meaningful.
TEST_F(Windows, APopoutThatInterceptsCloseHearsItInstead) {
  QPointer<AppWindow> a = popout(QStringLiteral("popout-a"));
  a->interceptClose = true;
  QSignalSpy popoutEvents(a->bridge(), &Bridge::event);
  EXPECT_FALSE(a->close());
  ASSERT_EQ(events(popoutEvents).size(), 1u);
  EXPECT_EQ(events(popoutEvents)[0].first, QStringLiteral("window:close-requested"));
  QTest::qWait(50);
  EXPECT_FALSE(a.isNull());
}

TEST_F(Windows, MenuEventsGoToTheFocusedWindowElseMain) {
  AppWindow* a = popout(QStringLiteral("popout-a"));
  QSignalSpy mainEvents(main->bridge(), &Bridge::event);
  QSignalSpy popoutEvents(a->bridge(), &Bridge::event);

  // Activation is asynchronous even offscreen, hence the polling. From here on, an item on the
  // main window's own menu still goes to the active pop-out.
  QApplication::setActiveWindow(a);
  QTRY_VERIFY_WITH_TIMEOUT(a->isActiveWindow(), 2000);
  menuItem(main, "zoom-in")->trigger();
  ASSERT_EQ(events(popoutEvents).size(), 1u);
  EXPECT_EQ(events(popoutEvents)[0],
            std::make_pair(QStringLiteral("zoom"), QStringLiteral("\"in\"")));
  EXPECT_TRUE(events(mainEvents).empty());

  QApplication::setActiveWindow(nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(!a->isActiveWindow(), 2000);
  struct Case {
    const char* id;
    const char* event;
    const char* payload;
  } cases[] = {{"zoom-in", "zoom", "\"in\""},
               {"zoom-out", "zoom", "\"out\""},
               {"zoom-reset", "zoom", "\"reset\""},
               {"settings", "settings", "null"},
               {"open-in-window", "open-in-window", "null"}};
  for (const auto& c : cases) {
    mainEvents.clear();
    // With no window active, each item on the pop-out's own menu reaches the main window, with the
    // payloads listed above.
    menuItem(a, c.id)->trigger();
    ASSERT_EQ(events(mainEvents).size(), 1u) << c.id;
    EXPECT_EQ(events(mainEvents)[0],
              std::make_pair(QString::fromLatin1(c.event), QString::fromLatin1(c.payload)))
        << c.id;
  }
}

// Each item's object name, text and shortcut. An empty `keys` means no shortcut, since an empty
// QKeySequence prints as an empty string.
TEST_F(Windows, MenuItemsAndAccelerators) {
  struct Case {
    const char* id;
    const char* text;
    const char* keys;
  } cases[] = {{"settings", "Settings…", "Ctrl+,"},
               {"quit", "Quit", ""},
               {"zoom-in", "Zoom In", "Ctrl+="},
               {"zoom-out", "Zoom Out", "Ctrl+-"},
               {"zoom-reset", "Actual Size", "Ctrl+0"},
               {"open-in-window", "Open in New Window", "Ctrl+Shift+N"}};
  for (const auto& c : cases) {
    QAction* a = menuItem(main, c.id);
    ASSERT_NE(a, nullptr) << c.id;
    EXPECT_EQ(a->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(c.keys)) << c.id;
  }
  QStringList menus;
  for (QAction* a : main->menuBar()->actions()) menus << a->text();
  // The top-level menus, checked in this order.
  EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Window", "Help"}));
}

// A restart ends the host at once with the restart code; no `app:close-requested` event goes to
// the interface first.
TEST_F(Windows, RestartIsNotInterceptedByTheQuitProtocol) {
  QSignalSpy mainEvents(main->bridge(), &Bridge::event);
  host().requestRestart();
  EXPECT_TRUE(host().restartRequested());
  EXPECT_TRUE(events(mainEvents).empty());
  EXPECT_EQ(exits, std::vector<int>{Host::kRestartExitCode});
}

TEST_F(Windows, PopoutsMayNotCreateWindowsAndMainMayNotSetItsTitle) {
  AppWindow* a = popout(QStringLiteral("popout-a"));
  QSignalSpy popoutReplies(a->bridge(), &Bridge::reply);
  // The bridge call is (request id, operation, JSON arguments). Replies are checked right after
  // the call, so this test relies on the answer arriving synchronously, with reply arguments [id,
  // ok, message].
  a->bridge()->call(
      1, QStringLiteral("windows.create"),
      QStringLiteral(
          R"({"label":"popout-x","url":"index.html","title":"x","width":300,"height":200})"));
  ASSERT_EQ(popoutReplies.size(), 1);
  EXPECT_FALSE(popoutReplies[0][1].toBool());
  EXPECT_TRUE(popoutReplies[0][2].toString().contains(QStringLiteral("Permission denied")));
  EXPECT_EQ(host().windows().find(QStringLiteral("popout-x")), nullptr);

  QSignalSpy mainReplies(main->bridge(), &Bridge::reply);
  main->bridge()->call(2, QStringLiteral("windows.setTitle"),
                       QStringLiteral(R"({"title":"Hijacked"})"));
  ASSERT_EQ(mainReplies.size(), 1);
  EXPECT_FALSE(mainReplies[0][1].toBool());
  // The refused call leaves the main window's title as it was.
  EXPECT_EQ(main->windowTitle(), QStringLiteral("Vandrel"));

  a->bridge()->call(3, QStringLiteral("windows.setTitle"),
                    QStringLiteral(R"({"title":"Sound check"})"));
  // This is the second reply on the same spy, the one for request 3.
  EXPECT_TRUE(popoutReplies[1][1].toBool());
  EXPECT_EQ(a->windowTitle(), QStringLiteral("Sound check"));
}

// The first `popout-1` is created. The second is refused as a duplicate, and the label `main` is
// refused too, so only the two windows remain.
TEST_F(Windows, CreateRefusesTakenLabelsAndNonPopoutLabels) {
  QSignalSpy replies(main->bridge(), &Bridge::reply);
  const QString make = QStringLiteral(
      R"({"label":"%1","url":"index.html?popout=1","title":"t","width":300,"height":200})");
  main->bridge()->call(1, QStringLiteral("windows.create"), make.arg(QStringLiteral("popout-1")));
  main->bridge()->call(2, QStringLiteral("windows.create"), make.arg(QStringLiteral("popout-1")));
  main->bridge()->call(3, QStringLiteral("windows.create"), make.arg(QStringLiteral("main")));
  ASSERT_EQ(replies.size(), 3);
  EXPECT_TRUE(replies[0][1].toBool());
  EXPECT_FALSE(replies[1][1].toBool());
  EXPECT_TRUE(replies[1][2].toString().contains(QStringLiteral("already exists")));
  EXPECT_FALSE(replies[2][1].toBool());
  EXPECT_EQ(host().windows().labels(), (QStringList{"main", "popout-1"}));
}
