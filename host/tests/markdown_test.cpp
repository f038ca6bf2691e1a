#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// A long text of ordinary Markdown: rendering it takes a good while longer than
// answering a small call.
QString long_text() {
  QString block = QStringLiteral(
      "## Set up the hall\n\nChairs in **rows of ten**, see [the plan](vdl:doc/1).\n\n"
      "- [ ] tables\n- [x] chairs\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
  QString out;
  for (int i = 0; i < 8000; ++i) out += block;
  return out;
}

QJsonObject request(const QString& text, double ticket) {
  return {{"text", text}, {"offsets", false}, {"ticket", ticket}};
}

}  // namespace

TEST_F(HostFixture, RenderingRunsBesideTheLoopAndOtherCallsAnswerFirst) {
  Bridge main(host(), QStringLiteral("main"));
  QSignalSpy replies(&main, &Bridge::reply);
  main.call(1, QStringLiteral("markdown.render"),
            QString::fromUtf8(json_text(QJsonObject{
                {"requests", QJsonArray{request(long_text(), 1), request("*two*", 2)}}})));
  // A render on the loop would have answered inside call(); beside it, the loop is free.
  EXPECT_TRUE(replies.isEmpty());
  main.call(2, QStringLiteral("app.info"), QStringLiteral("null"));
  ASSERT_FALSE(replies.isEmpty());
  EXPECT_EQ(replies[0][0].toInt(), 2);

  // The second request of the batch is no longer wanted: it answers null, unrendered.
  main.call(3, QStringLiteral("markdown.cancel"), QStringLiteral("{\"tickets\":[2]}"));
  while (replies.size() < 3) ASSERT_TRUE(replies.wait(20000));
  QJsonValue answer;
  for (const auto& r : replies)
    if (r[0].toInt() == 1) ASSERT_TRUE(parse_json(r[2].toString(), answer));
  ASSERT_TRUE(answer.isArray());
  EXPECT_TRUE(answer[0].isArray());
  EXPECT_GT(answer[0].toArray().size(), 1000);
  EXPECT_TRUE(answer[1].isNull());

  // A ticket of another window, or one already answered, cancels nothing.
  Bridge other(host(), QStringLiteral("popout-1"));
  call_op(other, "markdown.cancel", QJsonObject{{"tickets", QJsonArray{7}}});
  const CallResult r =
      call_op(main, "markdown.render", QJsonObject{{"requests", QJsonArray{request("# Hi", 7)}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, QJsonValue(QJsonArray{QJsonArray{QJsonArray{"h1", "Hi"}}}));
}
