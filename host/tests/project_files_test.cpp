// A project's files asked for by the project's id, on a real main window (offscreen):
// the list follows the library the host holds as files are added, linked and unlinked,
// and a change that touches no file (a tick, a rename) answers the same list.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "host/app/startup.hpp"
#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

class ProjectFiles : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    main = host().windows().createMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(wait_for_page(*main->bridge()));
    ASSERT_TRUE(call("library.load").ok);
    ASSERT_TRUE(call("library.apply", QJsonObject{{"op", "addDoc"}}).ok);
    const QJsonObject library = call("library.load").value[QStringLiteral("library")].toObject();
    projectId = library[QStringLiteral("activeProjectId")].toString();
    for (const auto& p : library[QStringLiteral("projects")].toArray()) {
      if (p[QStringLiteral("id")].toString() != projectId) continue;
      for (const auto& d : p[QStringLiteral("docs")].toArray()) {
        if (d[QStringLiteral("id")] == library[QStringLiteral("active")][QStringLiteral("id")])
          doc = d.toObject();
      }
      checklist = p[QStringLiteral("checklists")][0].toObject();
    }
    ASSERT_FALSE(doc.isEmpty());
    ASSERT_FALSE(checklist.isEmpty());
  }

  CallResult call(const char* op, const QJsonValue& args = QJsonValue()) {
    return call_op(*main->bridge(), QString::fromLatin1(op), args, 30000);
  }
  void apply(QJsonObject args) {
    args[QStringLiteral("projectId")] = projectId;
    const CallResult r = call("library.apply", args);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
  }
  void writeDoc(const QString& body) {
    QJsonObject d = doc;
    d[QStringLiteral("body")] = body;
    apply({{"op", "updateDoc"}, {"doc", d}});
  }
  // "target @ where" for each listed file.
  QStringList listed() {
    const CallResult r = call("files.projectFiles", QJsonObject{{"projectId", projectId}});
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    QStringList out;
    for (const auto& f : r.value.toArray())
      out << f[QStringLiteral("resource")][QStringLiteral("target")].toString() + " @ " +
                 f[QStringLiteral("where")].toString();
    return out;
  }

  AppWindow* main = nullptr;
  QString projectId;
  QJsonObject doc;
  QJsonObject checklist;
};

}  // namespace

TEST_F(ProjectFiles, TheListFollowsTheLibraryTheHostHolds) {
  const QStringList before = listed();
  ASSERT_FALSE(before.contains(QStringLiteral("/srv/plan.pdf @ Project")));

  apply({{"op", "addFiles"},
         {"files", QJsonArray{QJsonObject{{"id", "f-plan"},
                                          {"label", "Plan.pdf"},
                                          {"kind", "file"},
                                          {"target", "/srv/plan.pdf"}}}}});
  EXPECT_EQ(listed(), QStringList(before) << QStringLiteral("/srv/plan.pdf @ Project"));

  // A file linked from the doc's text is listed under the doc; unlinked, it is gone.
  writeDoc(QStringLiteral("See [the map](/srv/map.png)."));
  const QStringList linked = listed();
  EXPECT_TRUE(
      linked.contains(QStringLiteral("/srv/map.png @ ") + doc[QStringLiteral("name")].toString()))
      << linked.join(QStringLiteral(", ")).toStdString();
  writeDoc(QStringLiteral("No links now."));
  EXPECT_EQ(listed(), QStringList(before) << QStringLiteral("/srv/plan.pdf @ Project"));
  writeDoc(QStringLiteral("See [the map](/srv/map.png)."));

  // Ticking a step and renaming the project touch no file: the same list.
  QJsonArray firstTask;
  firstTask.append(
      checklist[QStringLiteral("sections")][0][QStringLiteral("tasks")][0][QStringLiteral("id")]);
  apply({{"op", "toggleTasks"},
         {"checklistId", checklist[QStringLiteral("id")]},
         {"taskIds", firstTask},
         {"done", true}});
  apply({{"op", "renameProject"}, {"name", "Harvest fair"}});
  EXPECT_EQ(listed(), linked);
}

TEST_F(ProjectFiles, AnUnknownProjectIsRefused) {
  const CallResult unknown = call("files.projectFiles", QJsonObject{{"projectId", "no-such-id"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.message, QStringLiteral("There is no project with that id"));
}
