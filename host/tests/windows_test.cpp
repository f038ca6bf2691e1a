// Which window may act on which: every window operation, called by the main window and
// by a pop-out, aimed at the caller itself, at the main window and at another pop-out
// (offscreen, real windows).
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <chrono>

#include "host/app/startup.hpp"
#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;
using namespace std::chrono_literals;

namespace {

class WindowRights : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    host().quit().setExitFunction([this](int) { ++exits; });
    host().quit().setFallback(100ms);
  }

  // The main window and two pop-outs, made again when an earlier case closed them.
  void ensureWindows() {
    if (!host().windows().find(QStringLiteral("main"))) host().windows().createMain();
    for (const char* label : {"popout-a", "popout-b"}) {
      const QString l = QString::fromLatin1(label);
      if (!host().windows().find(l))
        host().windows().create(WindowSpec{l, QStringLiteral("index.html?popout=1"), l,
                                           QSize(400, 300), QSize(), false, false});
    }
    for (AppWindow* w : {window("main"), window("popout-a"), window("popout-b")}) {
      w->setWindowTitle(QStringLiteral("untouched"));
      w->interceptClose = false;
    }
  }
  AppWindow* window(const char* label) { return host().windows().find(QString::fromLatin1(label)); }

  int exits = 0;
};

}  // namespace

TEST_F(WindowRights, AWindowActsOnItselfAndTheMainWindowOnItsPopoutsOnly) {
  enum class Effect { Shown, Gone, Title, Intercepts, None };
  const struct {
    const char* op;
    QJsonObject extra;
    Effect effect;     // what an allowed call leaves on its target
    bool selfOnly;     // acts on the caller only, even for the main window
    bool popoutsOnly;  // the main window may not call it at all
  } ops[] = {
      {"windows.focus", {}, Effect::Shown, false, false},
      {"windows.unminimize", {}, Effect::Shown, false, false},
      {"windows.close", {}, Effect::Gone, false, false},
      {"windows.destroy", {}, Effect::Gone, false, false},
      {"windows.setTitle", {{"title", "changed"}}, Effect::Title, true, true},
      {"windows.interceptClose", {{"enabled", true}}, Effect::Intercepts, true, false},
      {"webview.zoom", {{"factor", 1.5}}, Effect::None, true, false},
  };
  const struct {
    const char* caller;
    const char* target;
    bool allowed;
  } pairs[] = {
      {"main", "main", true},      {"main", "popout-a", true},      {"popout-a", "popout-a", true},
      {"popout-a", "main", false}, {"popout-a", "popout-b", false},
  };
  for (const auto& op : ops) {
    for (const auto& pair : pairs) {
      ensureWindows();
      const std::string what = std::string(op.op) + " by " + pair.caller + " on " + pair.target;
      const bool self = QLatin1String(pair.caller) == QLatin1String(pair.target);
      const bool byMain = QLatin1String(pair.caller) == "main";
      const bool allowed = pair.allowed && (self || !op.selfOnly) && !(op.popoutsOnly && byMain);
      QPointer<AppWindow> target = window(pair.target);
      window(pair.target)->hide();
      QJsonObject args = op.extra;
      args[QStringLiteral("label")] = QString::fromLatin1(pair.target);
      const CallResult r =
          call_op(*window(pair.caller)->bridge(), QString::fromLatin1(op.op), args);
      ASSERT_TRUE(r.answered) << what;
      EXPECT_EQ(r.ok, allowed) << what << ": " << r.message.toStdString();
      if (!allowed) {
        EXPECT_EQ(r.code, QStringLiteral("permission")) << what;
        ASSERT_FALSE(target.isNull()) << what << " destroyed the window";
        EXPECT_FALSE(target->isVisible()) << what;
        EXPECT_EQ(target->windowTitle(), QStringLiteral("untouched")) << what;
        EXPECT_FALSE(target->interceptClose) << what;
        continue;
      }
      switch (op.effect) {
        case Effect::Shown:
          EXPECT_TRUE(target && target->isVisible()) << what;
          break;
        case Effect::Gone:
          // Closing the main window is a quit, which asks its page first.
          if (QLatin1String(pair.target) != "main") {
            for (int i = 0; i < 20 && target; ++i) QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(target.isNull() || !target->isVisible()) << what;
          }
          break;
        case Effect::Title:
          EXPECT_EQ(target->windowTitle(), QStringLiteral("changed")) << what;
          break;
        case Effect::Intercepts:
          EXPECT_TRUE(target->interceptClose) << what;
          break;
        case Effect::None:
          break;
      }
    }
  }
}
