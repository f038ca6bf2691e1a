// The search and run-history calls on a real main window (offscreen) over the sample
// library: answers follow the changes before them (also the changes made before the
// first query, which builds the index), queries of any shape answer, and a
// checklist's runs come newest first with the engine's counts.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "host/app/host.hpp"
#include "host/app/startup.hpp"
#include "host/app/windows.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// The sample library's active project, its first checklist, and every step of that checklist
// across all sections, in order.
class SearchAndRuns : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    main = host().windows().createMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(wait_for_page(*main->bridge()));
    const CallResult loaded = call("library.load");
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    const QJsonObject lib = loaded.value[QStringLiteral("library")].toObject();
    projectId = lib[QStringLiteral("activeProjectId")].toString();
    for (const QJsonValue p : lib[QStringLiteral("projects")].toArray()) {
      if (p[QStringLiteral("id")].toString() != projectId) continue;
      const QJsonObject checklist = p[QStringLiteral("checklists")][0].toObject();
      checklistId = checklist[QStringLiteral("id")].toString();
      for (const QJsonValue s : checklist[QStringLiteral("sections")].toArray())
        for (const QJsonValue t : s[QStringLiteral("tasks")].toArray()) {
          stepIds.append(t[QStringLiteral("id")].toString());
        }
    }
    ASSERT_FALSE(checklistId.isEmpty());
    // At least two steps are needed, because the runs test ticks two of them.
    ASSERT_GE(stepIds.size(), 2);
  }

  CallResult call(const char* op, const QJsonValue& args = QJsonValue()) {
    return call_op(*main->bridge(), QString::fromLatin1(op), args, 30000);
  }
  // Unlike the other helpers, `apply` adds no project id; each operation names its project itself.
  CallResult apply(QJsonObject op) { return call("library.apply", op); }
  QJsonArray search(const QString& query) {
    const CallResult r = call("search.query", QJsonObject{{"query", query}});
    // A failed call is only noted, and a non-array value gives an empty array, so the test goes
    // on.
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return r.value.toArray();
  }
  QJsonArray runs() {
    const CallResult r =
        call("runs.history", QJsonObject{{"projectId", projectId}, {"checklistId", checklistId}});
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return r.value.toArray();
  }

  AppWindow* main = nullptr;
  QString projectId;
  QString checklistId;
  QStringList stepIds;
};

TEST_F(SearchAndRuns, AQueryFindsWhatTheChangeBeforeItMade) {
  EXPECT_TRUE(search(QStringLiteral("zebracorn")).isEmpty());
  ASSERT_TRUE(apply(QJsonObject{{"op", "renameProject"},
                                {"projectId", projectId},
                                {"name", QStringLiteral("Zebracorn Fair")}})
                  .ok);
  // The lowercase prefix "zebrac" finds the capitalised name. The range [0, 9] spans all nine
  // letters of "Zebracorn", not just the six typed.
  const QJsonArray found = search(QStringLiteral("zebrac"));
  ASSERT_FALSE(found.isEmpty());
  const QJsonObject first = found[0].toObject();
  EXPECT_EQ(first[QStringLiteral("kind")].toString(), QStringLiteral("project"));
  EXPECT_EQ(first[QStringLiteral("projectId")].toString(), projectId);
  // The range covers the whole word the prefix matched.
  EXPECT_EQ(first[QStringLiteral("ranges")], (QJsonArray{QJsonArray{0, 9}}));
}

TEST_F(SearchAndRuns, TheFirstQueryFindsEveryChangeMadeBeforeIt) {
  // No query yet: the index is built by the first one, from the newest library.
  for (const char* name : {"Quagga Gala", "Zebracorn Fair"})
    ASSERT_TRUE(apply(QJsonObject{{"op", "renameProject"},
                                  {"projectId", projectId},
                                  {"name", QString::fromLatin1(name)}})
                    .ok);
  // Only the newest name is indexed: the earlier "Quagga Gala" is not found, even though both
  // renames came before the first query.
  EXPECT_TRUE(search(QStringLiteral("quagga")).isEmpty());
  const QJsonArray found = search(QStringLiteral("zebrac"));
  ASSERT_FALSE(found.isEmpty());
  EXPECT_EQ(found[0][QStringLiteral("projectId")].toString(), projectId);
  // Changes after it still reach the built index before the next query.
  ASSERT_TRUE(apply(QJsonObject{{"op", "renameProject"},
                                {"projectId", projectId},
                                {"name", QStringLiteral("Okapi Night")}})
                  .ok);
  // The rename after the index exists replaces "Zebracorn Fair" before the next query.
  EXPECT_TRUE(search(QStringLiteral("zebrac")).isEmpty());
  EXPECT_FALSE(search(QStringLiteral("okapi")).isEmpty());
}

TEST_F(SearchAndRuns, QueriesOfAnyShapeAnswerAndAMissingQueryFails) {
  // Ten characters repeated 1000 times gives a 10,000-character query full of regex syntax. The
  // other queries are a lone high surrogate, only spaces, and an unclosed quote; each must answer
  // with an array.
  const QString huge = QString(QStringLiteral("(.*[a-z]+\\")).repeated(1000);
  const QString lone = QString(QChar(0xD800)) + QStringLiteral("sound");
  for (const QString& q : {huge, lone, QStringLiteral("     "), QStringLiteral("\"unclosed")}) {
    const CallResult r = call("search.query", QJsonObject{{"query", q}});
    EXPECT_TRUE(r.ok) << q.left(20).toStdString() << ": " << r.message.toStdString();
    EXPECT_TRUE(r.value.isArray());
  }
  // A call without a `query` field fails with this message, even when other fields such as `limit`
  // are given.
  const CallResult missing = call("search.query", QJsonObject{{"limit", 5}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, QStringLiteral("search.query needs a query text"));
}

TEST_F(SearchAndRuns, RunsComeNewestFirstWithTheirTicksOnStepsThatStillExist) {
  ASSERT_TRUE(apply(QJsonObject{{"op", "toggleTasks"},
                                {"projectId", projectId},
                                {"checklistId", checklistId},
                                {"taskIds", QJsonArray{stepIds[0], stepIds[1]}},
                                {"done", true}})
                  .ok);
  // Starting a run after ticking two steps leaves two runs: the new one with 0 done first, then
  // the earlier one with 2 done out of every step in the checklist.
  ASSERT_TRUE(
      apply(QJsonObject{{"op", "startRun"}, {"projectId", projectId}, {"checklistId", checklistId}})
          .ok);
  const QJsonArray list = runs();
  ASSERT_EQ(list.size(), 2);
  const int total = static_cast<int>(stepIds.size());
  EXPECT_EQ(list[0][QStringLiteral("done")].toInt(), 0);
  EXPECT_EQ(list[1][QStringLiteral("done")].toInt(), 2);
  EXPECT_EQ(list[1][QStringLiteral("total")].toInt(), total);
  // Equal start times are allowed, since both runs may start within the same instant.
  EXPECT_GE(list[0][QStringLiteral("startedAt")].toString(),
            list[1][QStringLiteral("startedAt")].toString());

  // An unknown checklist id fails, and so does a call that names no checklist.
  const CallResult unknown =
      call("runs.history", QJsonObject{{"projectId", projectId}, {"checklistId", "nope"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_FALSE(call("runs.history", QJsonObject{{"projectId", projectId}}).ok);
}

}  // namespace
