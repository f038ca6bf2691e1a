/*
 * Tests for the bridge between a page and the host: which window labels may call which operations,
 * refusals that stop a handler from running, failure replies for unknown operations and
 * undecodable arguments, one answer per call, dropping answers meant for a page that has since
 * reloaded, argument size limits, and the JSON helpers. Each bridge test builds a Bridge over the
 * fixture's host under a window label and records its reply signal with QSignalSpy. Each recorded
 * reply holds the call id, an ok flag and the payload as JSON text, in that order.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSignalSpy>
#include <vector>

#include "host/bridge/bridge.hpp"
#include "host/bridge/operations.hpp"
#include "host/tests/host_fixture.hpp"

using namespace vandrel::host;

// Both admits "main" and labels starting "popout-", and refuses anything else. Main admits only
// the exact label "main", so "mainx" fails. Popouts refuses the bare "popout" without a hyphen.
TEST(Permissions, GroupsFollowTheLabel) {
  struct Case {
    Who who;
    const char* label;
    bool allowed;
  } cases[] = {
      {Who::Both, "main", true},          {Who::Both, "popout-1", true},
      {Who::Both, "other", false},        {Who::Main, "main", true},
      {Who::Main, "popout-1", false},     {Who::Main, "mainx", false},
      {Who::Popouts, "popout-abc", true}, {Who::Popouts, "main", false},
      {Who::Popouts, "popout", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_call(c.who, QString::fromUtf8(c.label)), c.allowed) << c.label;
  }
}

// The refusal is answered under the caller's own id, 7, with the message and a "permission" code
// in the payload, and the counter shows the handler never ran.
TEST_F(HostFixture, RefusedCallDoesNothingAndFailsWithThePermissionError) {
  int runs = 0;
  host().operations().add(QStringLiteral("test.mainOnly"), Who::Main,
                          [&](const CallContext&, const QJsonValue&, Reply reply) {
                            ++runs;
                            reply.ok(true);
                          });
  Bridge popout(host(), QStringLiteral("popout-1"));
  QSignalSpy replies(&popout, &Bridge::reply);
  // The argument is JSON text; "null" decodes to a null value.
  popout.call(7, QStringLiteral("test.mainOnly"), QStringLiteral("null"));
  ASSERT_EQ(replies.size(), 1);
  EXPECT_EQ(replies[0][0].toInt(), 7);
  EXPECT_FALSE(replies[0][1].toBool());
  EXPECT_TRUE(replies[0][2].toString().contains(QStringLiteral("Permission denied")));
  EXPECT_TRUE(replies[0][2].toString().contains(QStringLiteral("\"code\":\"permission\"")));
  EXPECT_EQ(runs, 0);

  Bridge main(host(), QStringLiteral("main"));
  QSignalSpy mainReplies(&main, &Bridge::reply);
  main.call(8, QStringLiteral("test.mainOnly"), QStringLiteral("null"));
  ASSERT_EQ(mainReplies.size(), 1);
  EXPECT_TRUE(mainReplies[0][1].toBool());
  // A success payload is the handler's value encoded as JSON, so true arrives as the text "true".
  EXPECT_EQ(mainReplies[0][2].toString(), QStringLiteral("true"));
  EXPECT_EQ(runs, 1);
}

// Neither bad call is dropped silently: each gets its own failure reply, in the order the calls
// were made.
TEST_F(HostFixture, BadCallsFailWithAMessage) {
  Bridge main(host(), QStringLiteral("main"));
  QSignalSpy replies(&main, &Bridge::reply);
  main.call(1, QStringLiteral("no.such.op"), QStringLiteral("null"));
  main.call(2, QStringLiteral("app.info"), QStringLiteral("{not json"));
  ASSERT_EQ(replies.size(), 2);
  EXPECT_FALSE(replies[0][1].toBool());
  EXPECT_TRUE(replies[0][2].toString().contains(QStringLiteral("Unknown operation")));
  EXPECT_FALSE(replies[1][1].toBool());
  EXPECT_TRUE(replies[1][2].toString().contains(QStringLiteral("not JSON")));
}

// Only the first answer is sent; the later fail() call produces no second reply.
TEST_F(HostFixture, AnswerIsSentOnceEvenWhenAHandlerAnswersTwice) {
  host().operations().add(QStringLiteral("test.twice"), Who::Both,
                          [](const CallContext&, const QJsonValue&, Reply reply) {
                            reply.ok(1);
                            reply.fail(QStringLiteral("late"));
                          });
  Bridge main(host(), QStringLiteral("main"));
  QSignalSpy replies(&main, &Bridge::reply);
  main.call(3, QStringLiteral("test.twice"), QStringLiteral("{}"));
  ASSERT_EQ(replies.size(), 1);
  EXPECT_TRUE(replies[0][1].toBool());
}

// Both calls use id 1, so the id alone cannot tell the old page's answer from the new one's. Only
// answers for the current page get through.
TEST_F(HostFixture, AnswersForThePageBeforeAReloadAreDropped) {
  // An operation that answers later, as file work and rendering do.
  std::vector<Reply> held;
  host().operations().add(
      QStringLiteral("test.later"), Who::Both,
      [&held](const CallContext&, const QJsonValue&, Reply reply) { held.push_back(reply); });
  Bridge main(host(), QStringLiteral("main"));
  QSignalSpy replies(&main, &Bridge::reply);
  main.newPage();
  main.call(1, QStringLiteral("test.later"), QStringLiteral("{}"));
  main.newPage();  // reloaded: the new page counts its ids from 1 again
  main.call(1, QStringLiteral("test.later"), QStringLiteral("{}"));
  ASSERT_EQ(held.size(), 2u);
  held[0].ok(QStringLiteral("for the old page"));
  // A second answer on a reply that is already stale is dropped as well.
  held[0].fail(QStringLiteral("late"));
  EXPECT_TRUE(replies.isEmpty());
  held[1].ok(QStringLiteral("for the new page"));
  ASSERT_EQ(replies.size(), 1);
  EXPECT_EQ(replies[0][0].toInt(), 1);
  EXPECT_EQ(replies[0][2].toString(), QStringLiteral("\"for the new page\""));
}

// A huge argument is refused by its size alone, before it is decoded, and the operation
// never runs; a limit raised for one operation lets its larger calls through.
TEST_F(HostFixture, ArgumentsAboveTheLimitAreRefusedBeforeDecoding) {
  int runs = 0;
  auto count = [&](const CallContext&, const QJsonValue&, Reply reply) {
    ++runs;
    reply.ok();
  };
  host().operations().add(QStringLiteral("test.any"), Who::Both, count);
  host().operations().add(QStringLiteral("test.small"), Who::Both, count);
  // This gives test.small a limit of 1 << 20 = 1,048,576 characters, well below the default
  // kMaxArgumentChars that test.any keeps.
  host().operations().setArgumentLimit(QStringLiteral("test.small"), 1 << 20);
  Bridge main(host(), QStringLiteral("main"));
  QSignalSpy replies(&main, &Bridge::reply);
  // The result is a quote, chars - 2 x's and a closing quote, so its length is exactly chars;
  // chars must be at least 2.
  auto text = [](qsizetype chars) {  // a JSON string of exactly `chars` characters
    return QLatin1Char('"') + QString(chars - 2, QLatin1Char('x')) + QLatin1Char('"');
  };
  // Sizes above the limit are shown rounded up to a tenth: (1<<20)+1 characters shows as 1.1 MB,
  // not 1.0. Exactly 1<<20 characters passes, so the limit itself is allowed.
  const struct {
    const char* op;
    qsizetype chars;
    const char* refusal;  // null: the call runs
  } cases[] = {
      {"test.any", kMaxArgumentChars + 1, "The request is too large (64.1 MB); the limit is 64 MB"},
      {"test.any", kMaxArgumentChars * 2,
       "The request is too large (128.0 MB); the limit is 64 MB"},
      {"test.any", (1 << 20) + 1, nullptr},
      {"test.small", (1 << 20) + 1, "The request is too large (1.1 MB); the limit is 1 MB"},
      {"test.small", 1 << 20, nullptr},
  };
  // Every call is answered at once and exactly once, so after each call the number of replies
  // equals its id.
  int id = 0;
  for (const auto& c : cases) {
    const int before = runs;
    main.call(++id, QString::fromLatin1(c.op), text(c.chars));
    ASSERT_EQ(replies.size(), id);
    const QString payload = replies.last()[2].toString();
    EXPECT_EQ(replies.last()[1].toBool(), c.refusal == nullptr) << c.op << " " << c.chars;
    // On a refusal the counter does not move, which shows the size check comes before the handler
    // runs.
    EXPECT_EQ(runs - before, c.refusal ? 0 : 1) << c.op << " " << c.chars;
    if (c.refusal)
      EXPECT_TRUE(payload.contains(QString::fromLatin1(c.refusal))) << payload.toStdString();
  }
}

// json_text encodes any value compactly, including a bare null or string. parse_json accepts a
// bare string as the whole document but refuses trailing content such as "1 2".
TEST(JsonText, AnyValue) {
  EXPECT_EQ(json_text(QJsonValue()), QByteArray("null"));
  EXPECT_EQ(json_text(QJsonValue(QStringLiteral("popout-1"))), QByteArray("\"popout-1\""));
  EXPECT_EQ(json_text(QJsonObject{{QStringLiteral("a"), 1}}), QByteArray("{\"a\":1}"));
  QJsonValue v;
  EXPECT_TRUE(parse_json(QStringLiteral("\"x\""), v));
  EXPECT_EQ(v.toString(), QStringLiteral("x"));
  EXPECT_FALSE(parse_json(QStringLiteral("1 2"), v));
}
