// Pop-out windows as views onto the host's one library: what a pop-out may change (only
// its page's changes, only on its own project), that a refused change leaves the library
// as it was, and that a change from any window reaches every other window that shows the
// project, through `library:changed` and the patch `library.sync` answers (offscreen,
// real windows; the pop-outs load no interface, so only the test speaks for them).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <chrono>

#include "host/app/startup.hpp"
#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;
using namespace std::chrono_literals;

namespace {

class Popouts : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    host().quit().setExitFunction([](int) {});
    main = host().windows().createMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(wait_for_page(*main->bridge()));
    ASSERT_TRUE(call(main, "library.load").ok);
    // A second project, so that "another project" exists; the first is the active one.
    QJsonObject lib = library();
    first = lib["activeProjectId"].toString();
    ASSERT_TRUE(call(main, "library.apply", QJsonObject{{"op", "addProject"}}).ok);
    ASSERT_TRUE(
        call(main, "library.apply", QJsonObject{{"op", "selectProject"}, {"projectId", first}}).ok);
    lib = library();
    for (const QJsonValue p : lib["projects"].toArray())
      if (p["id"].toString() != first) second = p["id"].toString();
    ASSERT_FALSE(second.isEmpty());
    const QJsonObject project = projectOf(lib, first);
    const QJsonObject checklist = project["checklists"][0].toObject();
    checklistId = checklist["id"].toString();
    stepId = checklist["sections"][0]["tasks"][0]["id"].toString();
    ASSERT_FALSE(stepId.isEmpty());
  }

  // A pop-out for `project` whose page loads nothing, so only the test calls through it.
  AppWindow* popout(const QString& label, const QString& project) {
    AppWindow* w = host().windows().create(
        WindowSpec{label, QStringLiteral("none.html?popout=checklist&project=%1&id=x").arg(project),
                   label, QSize(400, 300), QSize(), false, false});
    EXPECT_NE(w, nullptr);
    if (w) EXPECT_TRUE(wait_for_page(*w->bridge()));
    return w;
  }
  CallResult call(AppWindow* w, const char* op, const QJsonValue& args = QJsonValue()) {
    return call_op(*w->bridge(), QString::fromLatin1(op), args, 30000);
  }
  QJsonObject library() {
    return call(main, "library.load").value[QStringLiteral("library")].toObject();
  }
  static QJsonObject projectOf(const QJsonObject& lib, const QString& id) {
    for (const QJsonValue p : lib["projects"].toArray())
      if (p["id"].toString() == id) return p.toObject();
    return {};
  }
  QJsonObject tick(const QString& project) const {
    return QJsonObject{{"op", "toggleTasks"},
                       {"projectId", project},
                       {"checklistId", checklistId},
                       {"taskIds", QJsonArray{stepId}},
                       {"done", true}};
  }

  AppWindow* main = nullptr;
  QString first, second, checklistId, stepId;
};

int changedEvents(const QSignalSpy& spy) {
  int n = 0;
  for (const auto& e : spy) n += e[0].toString() == QLatin1String("library:changed");
  return n;
}

}  // namespace

TEST_F(Popouts, APopoutMayMakeOnlyItsPagesChangesAndOnlyToItsOwnProject) {
  AppWindow* mine = popout(QStringLiteral("popout-checklist-a"), first);
  ASSERT_TRUE(call(mine, "library.openPopout").ok);
  const struct {
    const char* what;
    QJsonObject operation;
    bool allowed;
  } cases[] = {
      {"a tick in its project", tick(first), true},
      {"a tick in another project", tick(second), false},
      {"a change without a project", QJsonObject{{"op", "touchDiagram"}, {"id", "d"}}, false},
      {"renaming its project",
       QJsonObject{{"op", "renameProject"}, {"projectId", first}, {"name", "X"}}, false},
      {"deleting its project", QJsonObject{{"op", "deleteProject"}, {"projectId", first}}, false},
      {"selecting an item", QJsonObject{{"op", "select"}, {"item", QJsonValue()}}, false},
      {"switching the project", QJsonObject{{"op", "selectProject"}, {"projectId", second}}, false},
      {"adding a project", QJsonObject{{"op", "addProject"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QJsonObject before = library();
    const CallResult r = call(mine, "library.apply", c.operation);
    ASSERT_TRUE(r.answered);
    EXPECT_EQ(r.ok, c.allowed) << r.message.toStdString();
    if (c.allowed) continue;
    EXPECT_EQ(r.code, QStringLiteral("permission"));
    EXPECT_EQ(library(), before);  // a refused change changes nothing
  }
  // The main window's own calls stay its own.
  for (const char* op : {"library.load", "library.open", "library.saveNow", "library.deletedRows"})
    EXPECT_EQ(call(mine, op).code, QStringLiteral("permission")) << op;
  // The main window has no pop-out view to open.
  EXPECT_EQ(call(main, "library.openPopout").code, QStringLiteral("permission"));
}

TEST_F(Popouts, APopoutOpenedForNoProjectOrWithoutItsViewChangesNothing) {
  AppWindow* bare = host().windows().create(
      WindowSpec{QStringLiteral("popout-bare"), QStringLiteral("none.html?popout=doc"),
                 QStringLiteral("x"), QSize(400, 300), QSize(), false, false});
  ASSERT_NE(bare, nullptr);
  ASSERT_TRUE(wait_for_page(*bare->bridge()));
  EXPECT_FALSE(call(bare, "library.openPopout").ok);
  EXPECT_FALSE(call(bare, "library.apply", tick(first)).ok);
  // Rights follow the address, and a pop-out changes nothing before it has its view.
  AppWindow* early = popout(QStringLiteral("popout-early"), first);
  EXPECT_FALSE(call(early, "library.apply", tick(first)).ok);
  EXPECT_FALSE(call(early, "library.sync").ok);
}

TEST_F(Popouts, AChangeFromAnyWindowReachesEveryOtherWindowShowingTheProject) {
  ASSERT_TRUE(call(main, "library.open").ok);
  AppWindow* a = popout(QStringLiteral("popout-checklist-a"), first);
  AppWindow* b = popout(QStringLiteral("popout-doc-b"), first);
  AppWindow* other = popout(QStringLiteral("popout-doc-c"), second);
  for (AppWindow* w : {a, b, other}) ASSERT_TRUE(call(w, "library.openPopout").ok);
  // The pop-out holds its own project only.
  const QJsonArray held = call(a, "library.openPopout").value["library"]["projects"].toArray();
  ASSERT_EQ(held.size(), 1);
  EXPECT_EQ(held[0]["id"].toString(), first);

  QSignalSpy toMain(main->bridge(), &Bridge::event), toA(a->bridge(), &Bridge::event),
      toB(b->bridge(), &Bridge::event), toOther(other->bridge(), &Bridge::event);
  const CallResult own = call(a, "library.apply", tick(first));
  ASSERT_TRUE(own.ok) << own.message.toStdString();
  EXPECT_TRUE(QString::fromUtf8(json_text(own.value)).contains(stepId));
  EXPECT_EQ(changedEvents(toA), 0);  // its own answer carries the change
  EXPECT_EQ(changedEvents(toMain), 1);
  EXPECT_EQ(changedEvents(toB), 1);
  EXPECT_EQ(changedEvents(toOther), 0);  // another project's window is not disturbed

  // Each window's patch carries the tick once; asked again, nothing more.
  for (AppWindow* w : {main, b}) {
    const CallResult synced = call(w, "library.sync");
    ASSERT_TRUE(synced.ok) << synced.message.toStdString();
    EXPECT_TRUE(QString::fromUtf8(json_text(synced.value)).contains(stepId));
    EXPECT_FALSE(QString::fromUtf8(json_text(call(w, "library.sync").value)).contains(stepId));
  }

  // A change in the main window reaches the pop-outs of that project.
  toA.clear();
  ASSERT_TRUE(call(main, "library.apply",
                   QJsonObject{{"op", "renameProject"}, {"projectId", first}, {"name", "Fair"}})
                  .ok);
  EXPECT_EQ(changedEvents(toA), 1);
  EXPECT_TRUE(QString::fromUtf8(json_text(call(a, "library.sync").value)).contains("\"Fair\""));
}

TEST_F(Popouts, AProjectDeletedUnderAPopoutTakesNoChangesAndComesBackOnRestore) {
  AppWindow* a = popout(QStringLiteral("popout-checklist-a"), first);
  ASSERT_TRUE(call(a, "library.openPopout").ok);
  ASSERT_TRUE(
      call(main, "library.apply", QJsonObject{{"op", "deleteProject"}, {"projectId", first}}).ok);
  const CallResult gone = call(a, "library.sync");
  ASSERT_TRUE(gone.ok);
  EXPECT_EQ(gone.value["patch"]["projects"].toArray().size(), 0);
  const QJsonObject before = library();
  EXPECT_FALSE(call(a, "library.apply", tick(first)).ok);
  EXPECT_EQ(library(), before);

  const QJsonValue entry = before["archive"][0];
  ASSERT_TRUE(call(main, "library.apply", QJsonObject{{"op", "restore"}, {"entry", entry}}).ok);
  const CallResult back = call(a, "library.sync");
  ASSERT_TRUE(back.ok);
  EXPECT_TRUE(QString::fromUtf8(json_text(back.value)).contains(checklistId));
  EXPECT_TRUE(call(a, "library.apply", tick(first)).ok);
}
