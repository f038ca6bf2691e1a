/*
 * Tests KvStore directly and through the kv operations on a Bridge. Changes stay in memory until
 * save. A fault injected at any one write stage must leave the previous file and no other files.
 * Files that are not a JSON object are refused and left untouched, and store names must be plain
 * file names other than the library's own file. Through a Bridge, a store opened by name gets a
 * numeric id that later calls pass, and pop-out bridges are refused every operation.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "host/bridge/bridge.hpp"
#include "host/services/kv_store.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// A fatal check inside a void helper returns from this helper only, not from the calling test.
void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A file that cannot be opened gives the marker <missing>, so it fails comparisons instead of
// passing as empty.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden entries are listed too, sorted by name, so a temporary file left by a failed save would
// show up.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// A new path opens as an empty store, and remove reports whether the key was there. No file exists
// before save, and a reopen after save sees the values, nested null included.
TEST(KvStore, KeepsChangesInMemoryUntilSaved) {
  QTemporaryDir dir;
  const QString path = dir.filePath("settings.json");
  QString error;
  auto store = KvStore::open(path, &error);
  ASSERT_TRUE(store) << error.toStdString();
  EXPECT_TRUE(store->get("anything").isUndefined());

  store->set("zoom", 1.25);
  store->set("recent", QJsonArray{"a", QJsonObject{{"b", QJsonValue::Null}}});
  store->set("gone", true);
  EXPECT_TRUE(store->remove("gone"));
  EXPECT_FALSE(store->remove("gone"));
  EXPECT_FALSE(QFile::exists(path));

  ASSERT_TRUE(store->save(&error)) << error.toStdString();
  auto reopened = KvStore::open(path, &error);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->get("zoom").toDouble(), 1.25);
  EXPECT_EQ(reopened->get("recent"),
            QJsonValue(QJsonArray{"a", QJsonObject{{"b", QJsonValue::Null}}}));
  EXPECT_TRUE(reopened->get("gone").isUndefined());
}

// For each stage, the hook returns false for that stage alone, so that step fails while the others
// run; with Sync chosen, create and write go ahead and the sync fails.
TEST(KvStore, AFailedSaveLeavesThePreviousFileIntact) {
  for (WriteStage stage :
       {WriteStage::Create, WriteStage::Write, WriteStage::Sync, WriteStage::Rename}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    const QByteArray previous = R"({"kept":"yes"})";
    put(path, previous);
    QString error;
    auto store = KvStore::open(path, &error);
    ASSERT_TRUE(store);
    store->set("kept", "no");
    store->set("big", QString(100000, 'x'));
    store->setWriteFault([stage](WriteStage s) { return s != stage; });
    EXPECT_FALSE(store->save(&error)) << int(stage);
    EXPECT_TRUE(error.startsWith("Could not write " + path)) << error.toStdString();
    EXPECT_EQ(contents(path), previous) << int(stage);
    // A failed save at any stage leaves only the original file, with no partial or temporary file
    // beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{"store.json"}) << int(stage);

    // Once the disk behaves again, the save goes through.
    store->setWriteFault({});
    // With the hook cleared, the same store's unsaved changes are written.
    ASSERT_TRUE(store->save(&error));
    EXPECT_EQ(QJsonDocument::fromJson(contents(path)).object().value("kept").toString(), "no");
    EXPECT_EQ(entries(dir.path()), QStringList{"store.json"});
  }
}

// Cut-short, binary, empty and array contents are each refused with a message naming the path and
// the problem, and the file keeps its exact bytes.
TEST(KvStore, AFileThatIsNotAJsonObjectIsNeverOpened) {
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"cut short", R"({"library": {"projects": [)", "is not valid JSON"},
      {"garbage", "\x00\x01\xff binary", "is not valid JSON"},
      {"empty", "", "is not valid JSON"},
      {"an array", "[1, 2]", "does not hold a JSON object"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    put(path, c.bytes);
    QString error;
    EXPECT_FALSE(KvStore::open(path, &error)) << c.what;
    EXPECT_TRUE(error.contains(c.message)) << c.what << ": " << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << c.what;
    EXPECT_EQ(contents(path), c.bytes) << c.what;
  }
}

// Allowed are single file names, spaces included. Refused are empty and dot names, slashes,
// backslashes, a drive prefix, a trailing dot, a line break, and the library's file name in any
// letter case.
TEST(KvStore, StoreNamesArePlainFileNamesOtherThanTheLibrarys) {
  struct Case {
    QString name;
    bool allowed;
    const char* message;
  } cases[] = {
      {"settings.json", true, ""},
      {"my store", true, ""},
      {"", false, "must be a plain file name"},
      {".", false, "must be a plain file name"},
      {"..", false, "must be a plain file name"},
      {"../vandrel.json", false, "must be a plain file name"},
      {"sub/store.json", false, "must be a plain file name"},
      {"..\\store.json", false, "must be a plain file name"},
      {"C:store.json", false, "must be a plain file name"},
      {"store.json.", false, "must be a plain file name"},
      {"line\nbreak", false, "must be a plain file name"},
      {"vandrel.json", false, "written only by the library service"},
      {"Vandrel.JSON", false, "written only by the library service"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_EQ(check_store_name(c.name, &error), c.allowed) << c.name.toStdString();
    if (!c.allowed)
      EXPECT_TRUE(error.contains(c.message)) << c.name.toStdString() << ": " << error.toStdString();
  }
}

// Opening the same name twice gives the same rid, and a missing key reads as null. Set and delete
// change memory only, and save writes exactly the remaining keys into the data folder.
TEST_F(HostFixture, KvStoreServiceOpensChangesAndSavesByResourceId) {
  Bridge main(host(), QStringLiteral("main"));
  const CallResult opened = call_op(main, "kv.open", QJsonObject{{"name", "ui-state.json"}});
  ASSERT_TRUE(opened.ok) << opened.message.toStdString();
  const QJsonValue rid = opened.value["rid"];
  ASSERT_TRUE(rid.isDouble());
  // The same name is the same store.
  EXPECT_EQ(call_op(main, "kv.open", QJsonObject{{"name", "ui-state.json"}}).value["rid"], rid);

  EXPECT_TRUE(call_op(main, "kv.get", QJsonObject{{"rid", rid}, {"key", "tips"}}).value.isNull());
  EXPECT_TRUE(
      call_op(main, "kv.set",
              QJsonObject{{"rid", rid}, {"key", "tips"}, {"value", QJsonObject{{"seen", 3}}}})
          .ok);
  EXPECT_TRUE(
      call_op(main, "kv.set", QJsonObject{{"rid", rid}, {"key", "temp"}, {"value", "x"}}).ok);
  EXPECT_EQ(call_op(main, "kv.get", QJsonObject{{"rid", rid}, {"key", "tips"}}).value,
            QJsonValue(QJsonObject{{"seen", 3}}));
  EXPECT_EQ(call_op(main, "kv.delete", QJsonObject{{"rid", rid}, {"key", "temp"}}).value,
            QJsonValue(true));
  const QString file = QDir(dataDir()).filePath("ui-state.json");
  EXPECT_FALSE(QFile::exists(file));  // nothing is saved on change
  ASSERT_TRUE(call_op(main, "kv.save", QJsonObject{{"rid", rid}}).ok);
  EXPECT_EQ(QJsonDocument::fromJson(contents(file)).object(),
            (QJsonObject{{"tips", QJsonObject{{"seen", 3}}}}));

  // An unknown rid is reported whether it is a number or a text, and a rid given as text is quoted
  // in the message.
  struct Case {
    const char* op;
    QJsonObject args;
    const char* message;
  } failures[] = {
      {"kv.open", {{"name", "vandrel.json"}}, "written only by the library service"},
      {"kv.open", {{"name", "../escape.json"}}, "must be a plain file name"},
      {"kv.get", {{"rid", 999}, {"key", "a"}}, "No store is open with the id 999"},
      {"kv.save", {{"rid", "1"}}, "No store is open with the id \"1\""},
      {"kv.get", {{"rid", rid}}, "The argument \u201Ckey\u201D must be a text"},
      {"kv.set", {{"rid", rid}, {"key", "a"}}, "kv.set needs a value"},
  };
  // The library service keeps the library's own store file; the key-value store never touches it.
  const QString library = QDir(dataDir()).filePath("vandrel.json");
  const QByteArray libraryBefore = QFile::exists(library) ? contents(library) : QByteArray();
  for (const Case& c : failures) {
    const CallResult r = call_op(main, QString::fromLatin1(c.op), c.args);
    EXPECT_FALSE(r.ok) << c.op;
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message)))
        << c.op << ": " << r.message.toStdString();
  }
  EXPECT_EQ(QFile::exists(library) ? contents(library) : QByteArray(), libraryBefore);
}

// A store file holding cut-short JSON makes kv.open fail, and the file keeps its bytes.
TEST_F(HostFixture, KvStoreServiceRefusesABrokenStoreAndNeverWritesIt) {
  const QString file = QDir(dataDir()).filePath("broken.json");
  put(file, "{\"half\": ");
  Bridge main(host(), QStringLiteral("main"));
  const CallResult r = call_op(main, "kv.open", QJsonObject{{"name", "broken.json"}});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.contains("is not valid JSON")) << r.message.toStdString();
  EXPECT_EQ(contents(file), QByteArray("{\"half\": "));
}

// Even with a valid rid opened through main, popout-2 gets the permission code for every kv
// operation; the key stays unset and no file appears.
TEST_F(HostFixture, PopOutsMayNotUseTheKeyValueStore) {
  Bridge main(host(), QStringLiteral("main"));
  const QJsonValue rid =
      call_op(main, "kv.open", QJsonObject{{"name", "shared.json"}}).value["rid"];
  Bridge popout(host(), QStringLiteral("popout-2"));
  const QJsonObject calls[][2] = {
      {{{"op", "kv.open"}}, {{"name", "other.json"}}},
      {{{"op", "kv.set"}}, {{"rid", rid}, {"key", "k"}, {"value", 1}}},
      {{{"op", "kv.save"}}, {{"rid", rid}}},
      {{{"op", "kv.get"}}, {{"rid", rid}, {"key", "k"}}},
      {{{"op", "kv.delete"}}, {{"rid", rid}, {"key", "k"}}},
  };
  for (const auto& [op, args] : calls) {
    const CallResult r = call_op(popout, op["op"].toString(), args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, "permission") << op["op"].toString().toStdString();
  }
  EXPECT_TRUE(call_op(main, "kv.get", QJsonObject{{"rid", rid}, {"key", "k"}}).value.isNull());
  EXPECT_FALSE(QFile::exists(QDir(dataDir()).filePath("shared.json")));
  EXPECT_FALSE(QFile::exists(QDir(dataDir()).filePath("other.json")));
}
