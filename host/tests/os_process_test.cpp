/*
 * Checks two main-window-only operations. os.info must equal the host's platform_info_json with
 * four text fields and a known platform, and a pop-out gets "permission". process.restart is
 * refused to a pop-out without setting the restart flag; from the main window it answers at once,
 * then ends the real event loop with Host::kRestartExitCode.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

TEST_F(HostFixture, OsInfoIsTheMainWindowsOnly) {
  Bridge main(host(), QStringLiteral("main"));
  const CallResult info = call_op(main, "os.info");
  ASSERT_TRUE(info.ok) << info.message.toStdString();
  // The answer is compared with the same platform text the host builds, so the service adds and
  // drops nothing.
  EXPECT_EQ(info.value.toObject(), QJsonDocument::fromJson(platform_info_json()).object());
  for (const char* key : {"platform", "version", "arch", "family"}) {
    EXPECT_TRUE(info.value[QLatin1String(key)].isString()) << key;
  }
  EXPECT_TRUE(
      QStringList({"windows", "macos", "linux"}).contains(info.value["platform"].toString()));

  Bridge popout(host(), QStringLiteral("popout-9"));
  EXPECT_EQ(call_op(popout, "os.info").code, "permission");
}

TEST_F(HostFixture, RestartAnswersFirstThenEndsTheLoopAndIsRefusedToPopOuts) {
  Bridge popout(host(), QStringLiteral("popout-9"));
  EXPECT_EQ(call_op(popout, "process.restart").code, "permission");
  // The pending events are run so that a restart queued by the refused call would show in the
  // flag.
  QCoreApplication::processEvents();
  EXPECT_FALSE(host().restartRequested());

  // Run the real event loop, as the program does, and let the restart end it.
  Bridge main(host(), QStringLiteral("main"));
  QSignalSpy replies(&main, &Bridge::reply);
  bool answeredBeforeTheEnd = false;
  // The call runs inside exec(), and the reply is checked right after call() returns: it must
  // already have arrived as a success, while the restart flag is still unset.
  QTimer::singleShot(0, [&] {
    main.call(1, QStringLiteral("process.restart"), QStringLiteral("null"));
    answeredBeforeTheEnd =
        replies.size() == 1 && replies[0][1].toBool() && !host().restartRequested();
  });
  QTimer guard;  // ends the loop in case the restart never does; gone with the test
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  guard.start(5000);
  // exec() returns the code the restart ended the loop with; the guard's -1 would mean it never
  // did.
  EXPECT_EQ(QCoreApplication::exec(), Host::kRestartExitCode);
  EXPECT_TRUE(answeredBeforeTheEnd);
  EXPECT_TRUE(host().restartRequested());
}
