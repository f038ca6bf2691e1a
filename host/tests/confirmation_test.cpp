// The engine's questions reach the interface's confirm dialog in one shape: title,
// message, kind and the two buttons, with each operation's own fields beside them, and
// names outside ASCII intact.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

const QString kName = QStringLiteral("Bühne – Plan.png");

QJsonObject project() {
  return QJsonObject{
      {"id", "p1"},
      {"name", "Fest"},
      {"diagrams", QJsonArray{QJsonObject{{"id", "diagram-1"}, {"name", "Bühne"}}}},
      {"files", QJsonArray{QJsonObject{
                    {"id", "f1"}, {"kind", "file"}, {"label", kName}, {"target", "x.png"}}}}};
}

TEST_F(HostFixture, EngineQuestionsReachTheInterfaceInOneShape) {
  Bridge bridge(host(), QStringLiteral("main"));
  struct Case {
    const char* op;
    QJsonObject args;
    QString title;
    QString message_part;
    QString ok;
    QStringList extra;  // the operation's own fields
  };
  const Case cases[] = {
      {"diagrams.removeQuestion",
       {{"project", project()}, {"id", "diagram-1"}},
       "Remove diagram",
       QStringLiteral("\u201cBühne\u201d"),
       "Remove",
       {}},
      {"files.diagramFileClash",
       {{"project", project()}, {"name", QStringLiteral("bühne – plan.png")}},
       "A file with that name",
       QStringLiteral("\u201c%1\u201d").arg(kName),
       "Replace",
       {"existing", "keepBoth", "other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    const CallResult r = call_op(bridge, c.op, c.args);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const QJsonObject q = r.value.toObject();
    EXPECT_EQ(q["title"].toString(), c.title);
    EXPECT_TRUE(q["message"].toString().contains(c.message_part))
        << q["message"].toString().toStdString();
    EXPECT_EQ(q["kind"].toString(), "warning");
    EXPECT_EQ(q["ok"].toString(), c.ok);
    EXPECT_EQ(q["cancel"].toString(), "Cancel");
    EXPECT_EQ(q.size(), 5 + c.extra.size());
    for (const QString& key : c.extra) EXPECT_TRUE(q.contains(key)) << key.toStdString();
  }
  // The clash's own fields: the file it clashes with, and the name "Keep both" gives.
  const QJsonObject clash = call_op(bridge, "files.diagramFileClash",
                                    QJsonObject{{"project", project()}, {"name", kName}})
                                .value.toObject();
  EXPECT_EQ(clash["existing"].toObject()["id"].toString(), "f1");
  EXPECT_NE(clash["keepBoth"].toString(), kName);
  EXPECT_FALSE(clash["keepBoth"].toString().isEmpty());
  EXPECT_EQ(clash["other"].toString(), "Keep both");
}

}  // namespace
