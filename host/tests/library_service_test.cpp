// The library service's saving, on a real main window (offscreen): an answer means the
// change is on disk, and a save that fails says so, to saveNow, to the window and at quit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <vector>

#include "host/app/quit.hpp"
#include "host/app/startup.hpp"
#include "host/bridge/bridge.hpp"
#include "host/services/library_service.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class Library : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    install_window_handling(host());
    host().quit().setExitFunction([this](int code) { exits.push_back(code); });
    host().quit().setFallback(300ms);
    main = host().windows().createMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(wait_for_page(*main->bridge()));
    service = host().findChild<LibraryService*>();
    ASSERT_NE(service, nullptr);
    const CallResult loaded = call("library.load");
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    projectId =
        loaded.value[QStringLiteral("library")][QStringLiteral("activeProjectId")].toString();
    ASSERT_FALSE(projectId.isEmpty());
    // The first load writes the sample; let that write end.
    ASSERT_TRUE(call("library.saveNow").ok);
  }

  // Answers wait for fsync, which a busy disk can hold up for seconds: a generous wait.
  CallResult call(const char* op, const QJsonValue& args = QJsonValue()) {
    return call_op(*main->bridge(), QString::fromLatin1(op), args, 30000);
  }
  QJsonObject rename(const QString& name) {
    return QJsonObject{{"op", "renameProject"}, {"projectId", projectId}, {"name", name}};
  }
  // What the store file and its journal hold now, as text.
  QByteArray onDisk() const {
    QByteArray all;
    for (const char* name : {"vandrel.json", "vandrel.json.journal"}) {
      QFile f(QDir(dataDir()).filePath(QString::fromLatin1(name)));
      if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
  }
  // Makes every write fail: the journal cannot be appended (its path is a folder) and
  // the whole-store fallback cannot replace the file.
  void breakWrites() {
    fs::create_directories(fs::path(dataDir().toStdString()) / "vandrel.json.journal");
    service->store().set_replace_options(
        {.allow = [](vandrel::base::ReplaceStep) { return false; }});
  }
  void repairWrites() {
    fs::remove_all(fs::path(dataDir().toStdString()) / "vandrel.json.journal");
    service->store().set_replace_options({});
  }
  static std::vector<QString> eventNames(const QSignalSpy& spy) {
    std::vector<QString> out;
    for (const auto& args : spy) {
      const QString name = args[0].toString();
      if (name.startsWith(QLatin1String("library:"))) out.push_back(name);
    }
    return out;
  }

  std::vector<int> exits;
  AppWindow* main = nullptr;
  LibraryService* service = nullptr;
  QString projectId;
};

}  // namespace

TEST_F(Library, EachApplyIsAnsweredOnlyOnceItsChangeIsOnDisk) {
  // Five renames sent at once: when each answer leaves the host, the disk holds its name
  // or the name of a later rename (the writes may group them), never an older one.
  Bridge& bridge = *main->bridge();
  const int first = 5000, count = 5;
  auto name = [](int id) { return QStringLiteral("Harvest fair %1").arg(id).toUtf8(); };
  std::map<int, bool> onDiskWhenAnswered;
  QObject::connect(
      &bridge, &Bridge::reply, &bridge,
      [&](int id, bool ok, const QString&) {
        if (id < first || id >= first + count) return;
        const QByteArray disk = onDisk();
        bool found = false;
        for (int later = id; later < first + count; ++later)
          found = found || disk.contains(name(later));
        onDiskWhenAnswered[id] = ok && found;
      },
      Qt::DirectConnection);
  for (int id = first; id < first + count; ++id) {
    bridge.call(id, QStringLiteral("library.apply"),
                QString::fromUtf8(json_text(rename(QString::fromUtf8(name(id))))));
  }
  QTRY_COMPARE_WITH_TIMEOUT(onDiskWhenAnswered.size(), std::size_t(count), 10000);
  for (const auto& [id, found] : onDiskWhenAnswered) EXPECT_TRUE(found) << name(id).toStdString();
}

TEST_F(Library, AFailedWriteFailsSaveNowTellsTheWindowAndIsRetriedOnceTheFaultIsGone) {
  QSignalSpy events(main->bridge(), &Bridge::event);
  breakWrites();

  // The operation is still answered: the page shows what memory holds.
  const CallResult applied = call("library.apply", rename(QStringLiteral("Kept in memory")));
  ASSERT_TRUE(applied.ok) << applied.message.toStdString();
  const CallResult saved = call("library.saveNow");
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.message.isEmpty());
  ASSERT_FALSE(eventNames(events).empty());
  EXPECT_EQ(eventNames(events).front(), QStringLiteral("library:save-failed"));
  QJsonValue payload;
  ASSERT_TRUE(parse_json(events.front()[1].toString(), payload));
  EXPECT_EQ(payload[QStringLiteral("reason")].toString(), saved.message);
  EXPECT_FALSE(onDisk().contains("Kept in memory"));

  // With the fault gone, a focus change (or the retry timer) writes everything, and the
  // window hears it.
  repairWrites();
  events.clear();
  ASSERT_TRUE(call("library.focusChanged").ok);
  QTRY_VERIFY_WITH_TIMEOUT(!eventNames(events).empty(), 5000);
  EXPECT_EQ(eventNames(events).back(), QStringLiteral("library:saved"));
  EXPECT_TRUE(onDisk().contains("Kept in memory"));
  EXPECT_TRUE(call("library.saveNow").ok);
}

TEST_F(Library, TheRetryWritesWithoutAnyoneAsking) {
  QSignalSpy events(main->bridge(), &Bridge::event);
  breakWrites();
  ASSERT_TRUE(call("library.apply", rename(QStringLiteral("Saved by the retry"))).ok);
  QTRY_VERIFY_WITH_TIMEOUT(!eventNames(events).empty(), 5000);
  repairWrites();
  QTRY_VERIFY_WITH_TIMEOUT(eventNames(events).back() == QStringLiteral("library:saved"), 8000);
  EXPECT_TRUE(onDisk().contains("Saved by the retry"));
}

TEST_F(Library, AQuitThatCannotSaveWaitsForTheAnswerAndEndsWithTheUnsavedCode) {
  breakWrites();
  ASSERT_TRUE(call("library.apply", rename(QStringLiteral("Never written"))).ok);
  // The quit request; the interface's saveNow fails, and it asks the user.
  EXPECT_FALSE(main->close());
  EXPECT_FALSE(call("library.saveNow").ok);
  // However long the user takes, the fallback does not end the process meanwhile.
  QTest::qWait(800);
  EXPECT_TRUE(exits.empty());

  // "Quit anyway": the window goes; the host's own last write fails too.
  host().windows().destroy(main);
  QTRY_COMPARE_WITH_TIMEOUT(exits.size(), 1u, 3000);
  EXPECT_EQ(exits[0], kExitUnsaved);
  EXPECT_FALSE(onDisk().contains("Never written"));
}

TEST_F(Library, AQuitWritesWhatMemoryHoldsAndFoldsIt) {
  ASSERT_TRUE(call("library.apply", rename(QStringLiteral("Written at quit"))).ok);
  host().quit().finish(0);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0], 0);
  QFile store(QDir(dataDir()).filePath(QStringLiteral("vandrel.json")));
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  EXPECT_TRUE(store.readAll().contains("Written at quit"));
  EXPECT_FALSE(QFile::exists(QDir(dataDir()).filePath(QStringLiteral("vandrel.json.journal"))));
}
