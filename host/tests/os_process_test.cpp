#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

TEST_F(HostFixture, OsInfoIsTheMainWindowsOnly) {
  Bridge main(host(), QStringLiteral("main"));
  const CallResult info = call_op(main, "os.info");
  ASSERT_TRUE(info.ok) << info.message.toStdString();
  EXPECT_EQ(info.value.toObject(), QJsonDocument::fromJson(platform_info_json()).object());
  for (const char* key : {"platform", "version", "arch", "family"}) {
    EXPECT_TRUE(info.value[QLatin1String(key)].isString()) << key;
  }
  EXPECT_TRUE(QStringList({"windows", "macos", "linux"}).contains(info.value["platform"].toString()));

  Bridge popout(host(), QStringLiteral("popout-9"));
  EXPECT_EQ(call_op(popout, "os.info").code, "permission");
}

TEST_F(HostFixture, RestartAnswersFirstAndIsRefusedToPopOuts) {
  Bridge popout(host(), QStringLiteral("popout-9"));
  EXPECT_EQ(call_op(popout, "process.restart").code, "permission");
  QCoreApplication::processEvents();
  EXPECT_FALSE(host().restartRequested());

  Bridge main(host(), QStringLiteral("main"));
  const CallResult r = call_op(main, "process.restart");
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(host().restartRequested());  // the answer went out before the loop ends
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(host().restartRequested());
}
