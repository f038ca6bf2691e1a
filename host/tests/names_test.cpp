// The names service answers with the engine's rules: names clash ignoring case by full
// case folding, and "keep both" numbers past every taken name.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "core/library/records.hpp"
#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

// Each case holds a name, the names already taken, the expected clash (the taken name it collides
// with, or null) and the expected keep-both name. Example: "Notes.txt" clashes with "notes.TXT",
// and since "NOTES 2.txt" is also taken when case is ignored, keep-both moves on to "Notes 3.txt".
TEST_F(HostFixture, UniqueNamesFoldCaseTheEngineWay) {
  Bridge bridge(host(), QStringLiteral("main"));
  struct Case {
    QString name;
    QStringList taken;
    QJsonValue clash;
    QString keepBoth;
  } cases[] = {
      {"STRASSE.txt", {"stra\u00dfe.txt"}, QString("stra\u00dfe.txt"), "STRASSE 2.txt"},
      {"Notes.txt", {"a.txt", "notes.TXT", "NOTES 2.txt"}, QString("notes.TXT"), "Notes 3.txt"},
      {"\u00dcber.txt", {"\u00fcber.txt"}, QString("\u00fcber.txt"), "\u00dcber 2.txt"},
      {"plan.pdf", {"plan.txt"}, QJsonValue(), "plan.pdf"},
      {"plan.pdf", {}, QJsonValue(), "plan.pdf"},
  };
  for (const Case& c : cases) {
    const CallResult r =
        call_op(bridge, "names.unique",
                QJsonObject{{"name", c.name}, {"taken", QJsonArray::fromStringList(c.taken)}});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.value[QLatin1String("clash")], c.clash) << c.name.toStdString();
    EXPECT_EQ(r.value[QLatin1String("keepBoth")].toString(), c.keepBoth) << c.name.toStdString();
  }

  // The three malformed calls lack a name, lack the taken list, or hold a number in that list;
  // each must come back answered and failed.
  for (const QJsonValue& bad :
       {QJsonValue(QJsonObject{{"taken", QJsonArray{}}}), QJsonValue(QJsonObject{{"name", "a"}}),
        QJsonValue(QJsonObject{{"name", "a"}, {"taken", QJsonArray{1}}})}) {
    const CallResult r = call_op(bridge, "names.unique", bad);
    EXPECT_TRUE(r.answered && !r.ok) << json_text(bad).toStdString();
  }
}

// A pop-out asks here, so the value must be open to pop-outs and must equal the engine's constant.
TEST_F(HostFixture, RetentionDaysAreTheEngines) {
  Bridge bridge(host(), QStringLiteral("popout-1"));
  EXPECT_EQ(call_op(bridge, "library.retentionDays").value.toInt(),
            vandrel::library::kRetentionDays);
}
