// The store with damaged, odd or hostile files: every case is a small store file,
// loaded, saved and loaded again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "core/library/changes.hpp"
#include "core/library/store.hpp"
#include "core/library/tests/changes_fixture.hpp"
#include "core/library/tests/store_fixture.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::context;
using ::testing::HasSubstr;

constexpr const char* kNow = "2025-03-01T10:00:00.000Z";
constexpr const char* kLater = "2025-03-01T10:05:00.000Z";

// Builds the text of one store entry whose project has every list empty. id_json is spliced in as
// raw JSON, so callers pass R"("A")" for a text id or "7" for a number id. name is inserted
// unescaped, so it must hold no quote or backslash.
std::string project_text(std::string_view id_json, std::string_view name) {
  return R"({"project": {"id": )" + std::string(id_json) + R"(, "name": ")" + std::string(name) +
         R"(", "checklists": [], "docs": [], "files": [], "diagrams": [], "runs": [], "archive": []},
             "updatedAt": "x"})";
}

// StoreFolder supplies the folder_, file(), put() and read() that every case here uses.
class StoreFiles : public testing::StoreFolder {
 protected:
  // Loads as a start does, saves, and loads again: both loads must agree.
  LoadOutcome round_trip() {
    LibraryStore store(file());
    auto loaded = store.load(kNow);
    EXPECT_TRUE(loaded) << loaded.error();
    // On a failed load it returns an empty outcome, so the case goes on to its own expectations
    // and fails there instead of dereferencing an error.
    if (!loaded) return {};
    // Saving at kLater and then folding puts the whole library into the store file itself, so the
    // second load reads the file rather than a journal replay.
    EXPECT_TRUE(store.write(loaded->library, kLater));
    EXPECT_TRUE(store.fold());
    LibraryStore again(file());
    auto reloaded = again.load(kLater);
    EXPECT_TRUE(reloaded) << reloaded.error();
    // Only the libraries are compared. The outcome returned is the first load's, so callers can
    // still check its flags such as order_rebuilt and unreadable_projects.
    if (reloaded) EXPECT_EQ(reloaded->library, loaded->library);
    return *loaded;
  }
  // Project names in library order, so a case can check both which projects survived and their
  // order.
  static std::vector<std::string> names(const Value& library) {
    std::vector<std::string> out;
    for (const Value& p : library["projects"].items()) out.push_back(p["name"].as_string());
    return out;
  }
};

TEST_F(StoreFiles, TwoProjectsWithOneIdAreBothKept) {
  // An older store holding two projects with one id: the later gets an id of its own.
  put(file(), R"({"state": {"projects": [)" + std::string(R"({"id": "A", "name": "First"},)") +
                  R"({"id": "A", "name": "Second"}], "activeProjectId": "A"}})");
  // First round trip: the older layout, with the projects listed under a "state" member.
  LoadOutcome loaded = round_trip();
  EXPECT_THAT(names(loaded.library), ::testing::ElementsAre("First", "Second"));
  const Value& projects = loaded.library["projects"];
  EXPECT_EQ(projects[0]["id"].as_string(), "A");
  // Only that the second id differs from "A" and is not empty is asserted; its value is left to
  // the store.
  EXPECT_NE(projects[1]["id"].as_string(), "A");
  EXPECT_FALSE(projects[1]["id"].as_string().empty());

  // In the current layout: an entry whose project claims another entry's id.
  put(file(),
      R"({"meta": {"projectIds": ["A", "B"], "archived": [], "activeProjectId": "A", "active": null},
                   "project:A": )" +
          project_text(R"("A")", "Alpha") + R"(,
                   "project:B": )" +
          project_text(R"("A")", "Beta") + "}");
  // Second round trip: the current layout, with per-project entries named in meta's projectIds.
  // Both names must survive even though the B entry's project says its id is "A".
  loaded = round_trip();
  EXPECT_THAT(names(loaded.library), ::testing::ElementsAre("Alpha", "Beta"));
}

TEST_F(StoreFiles, ANumberIdBecomesTextAndKeepsItsData) {
  put(file(), R"({"meta": {"projectIds": [7], "archived": [], "activeProjectId": 7, "active": null},
                   "project:7": )" +
                  project_text("7", "Seven") + "}");
  LoadOutcome loaded = round_trip();
  ASSERT_EQ(loaded.library["projects"].size(), 1u);
  EXPECT_EQ(loaded.library["projects"][0]["id"], Value("7"));
  EXPECT_EQ(loaded.library["projects"][0]["name"].as_string(), "Seven");
  // The saved file keys the entry by the id as text, "project:7", and never under a bare
  // "project:" key.
  EXPECT_TRUE(json::parse(read(file())).has("project:7"));
  EXPECT_FALSE(json::parse(read(file())).has("project:"));

  // The older layout, where today's file would have filed it under "project:".
  put(file(), R"({"state": {"projects": [{"id": 12, "name": "Twelve"}]}})");
  loaded = round_trip();
  EXPECT_EQ(loaded.library["projects"][0]["id"], Value("12"));
  // Number 12 becomes the text "12", and the entry written for it is "project:12".
  EXPECT_TRUE(json::parse(read(file())).has("project:12"));
}

TEST_F(StoreFiles, ADamagedIndexRebuildsTheOrderFromTheEntries) {
  // The three damaged indexes: projectIds that is a string rather than a list, meta that is a
  // number, and no meta at all.
  for (const char* meta :
       {R"("meta": {"projectIds": "oops", "activeProjectId": "B"},)", R"("meta": 5,)", ""}) {
    SCOPED_TRACE(meta);
    // The entries in file order are B, then X, whose "project" is an array rather than a record,
    // then A.
    const std::string text = std::string("{") + meta + R"(
        "project:B": )" + project_text(R"("B")", "Beta") +
                             R"(,
        "project:X": {"project": [1, 2]},
        "project:A": )" + project_text(R"("A")", "Alpha") +
                             "}";
    put(file(), text);
    LoadOutcome loaded = round_trip();
    // With no usable index, the order comes from the entries as they stand in the file: Beta
    // before Alpha. X is counted as unreadable and left out of the library.
    EXPECT_TRUE(loaded.order_rebuilt);
    EXPECT_EQ(loaded.unreadable_projects, 1u);
    EXPECT_THAT(names(loaded.library), ::testing::ElementsAre("Beta", "Alpha")) << "file order";
    const Value disk = json::parse(read(file()));
    // The unreadable X entry must reach the saved file exactly as it was read.
    EXPECT_EQ(disk["project:X"], json::parse(R"({"project": [1, 2]})")) << "kept untouched";
    EXPECT_TRUE(disk["meta"]["projectIds"].is_array()) << "the index is written again";
  }
}

TEST_F(StoreFiles, ADuplicatedKeyReadsTheSameAtEveryStart) {
  // The last of two members counts, at the entry and inside it.
  put(file(),
      R"({"meta": {"projectIds": ["A"], "archived": [], "activeProjectId": "A", "active": null},
                   "project:A": )" +
          project_text(R"("A")", "Old") + R"(,
                   "project:A": {"project": {"id": "A", "name": "Mid"}, "project": )" +
          project_text(R"("A")", "New").substr(12) + R"(})");
  // Three starts in a row, each saving and folding. The name must read "New" at every start, so
  // each rewrite has to keep the same choice among the duplicated members that the first load
  // made.
  for (int start = 0; start < 3; ++start) {
    LibraryStore store(file());
    auto loaded = store.load(kNow);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->library["projects"][0]["name"].as_string(), "New") << "start " << start;
    // Renaming to the name it already has still goes through a full save and fold, so every start
    // reads a file the store itself wrote.
    ASSERT_TRUE(store.write(rename_project(loaded->library, "A", "New"), kLater));
    ASSERT_TRUE(store.fold());
  }
}

// A name holding a lone surrogate escape and a number beyond the range of a double, as a browser
// might have stored them.
TEST_F(StoreFiles, WhatABrowserReadsIsReadAndWrittenAsABrowserWould) {
  put(file(),
      R"({"meta": {"projectIds": ["A"], "archived": [], "activeProjectId": "A", "active": null},
                   "project:A": {"project": {"id": "A", "name": "lone \ud800 half", "big": 1e400,
                   "checklists": [], "docs": [], "files": [], "diagrams": [], "runs": [], "archive": []}, "updatedAt": "x"}})");
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  Value renamed = rename_project(loaded->library, "A",
                                 loaded->library["projects"][0]["name"].as_string() + "!");
  ASSERT_TRUE(store.write(renamed, kLater));
  ASSERT_TRUE(store.fold());
  const std::string text = read(file());
  EXPECT_THAT(text, HasSubstr(R"("lone \ud800 half!")"));
  LibraryStore again(file());
  auto reloaded = again.load(kLater);
  ASSERT_TRUE(reloaded) << reloaded.error();
  EXPECT_EQ(reloaded->library["projects"][0]["name"], renamed["projects"][0]["name"]);
}

TEST_F(StoreFiles, ATornJournalTailIsDroppedAndTheRestReplayed) {
  {
    LibraryStore store(file());
    auto lib = store.load(kNow)->library;  // the sample, written whole
    const std::string id = lib["projects"][0]["id"].as_string();
    // Both renames start from the same lib, so the journal's last record names the project "Two"
    // and the one before it "One".
    ASSERT_TRUE(store.write(rename_project(lib, id, "One"), kLater));
    ASSERT_TRUE(store.write(rename_project(lib, id, "Two"), kLater));
  }
  // The journal sits beside the store file, named after it.
  const fs::path journal = folder_ / "vandrel.json.journal";
  const std::string whole = read(journal);
  ASSERT_FALSE(whole.empty());
  // Each case replaces the journal with its text and names the project name the load must then
  // show.
  struct Case {
    const char* what;
    std::string text;
    const char* name;
  } cases[] = {
      {"whole", whole, "Two"},
      {"cut inside the last record", whole.substr(0, whole.size() - 7), "One"},
      {"last record's bytes changed",
       [&] {
         std::string t = whole;
         // Flipping one bit five bytes from the end changes the final record. The expected "One"
         // shows the changed record is not replayed.
         t[t.size() - 5] ^= 1;
         return t;
       }(),
       "One"},
      {"garbage after the records", whole + "12 00000000\ngarbage", "Two"},
      {"header of another file", "VANDREL-JOURNAL 1 1 2 3\n" + whole.substr(whole.find('\n') + 1),
       "Sunday Service"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(journal, c.text);
    LibraryStore reader(file());
    // write_back false makes this a look, not a start. The later folder test shows such a look
    // removes nothing.
    auto loaded = reader.load(kLater, {.write_back = false});
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->library["projects"][0]["name"].as_string(), c.name);
    // A save after a torn tail lands where a reader finds it.
    const std::string id = loaded->library["projects"][0]["id"].as_string();
    // The new save must land after the last good record, past the torn bytes, or a fresh reader
    // would not find "Three".
    ASSERT_TRUE(reader.write(rename_project(loaded->library, id, "Three"), kLater));
    LibraryStore after(file());
    EXPECT_EQ(after.load(kLater, {.write_back = false})->library["projects"][0]["name"].as_string(),
              "Three");
  }
}

TEST_F(StoreFiles, AStartFoldsALeftJournalAndRemovesLeftTemporaryFiles) {
  {
    LibraryStore store(file());
    auto lib = store.load(kNow)->library;
    ASSERT_TRUE(
        store.write(rename_project(lib, lib["projects"][0]["id"].as_string(), "Kept"), kLater));
  }  // ends without fold(), as a crash would
  // Two leftovers carry the store file's own name with a .tmp- suffix; the third has another name
  // and must be left alone.
  put(folder_ / "vandrel.json.tmp-abc123", "half a save");
  put(folder_ / "vandrel.json.tmp-backup", "half a backup");
  put(folder_ / "other.tmp-abc123", "not ours");
  LibraryStore start(file());
  auto loaded = start.load(kLater);
  ASSERT_TRUE(loaded);
  // journal_records counts the one rename the start replayed before it folded.
  EXPECT_EQ(loaded->journal_records, 1u);
  EXPECT_EQ(loaded->library["projects"][0]["name"].as_string(), "Kept");
  EXPECT_FALSE(fs::exists(folder_ / "vandrel.json.journal"));
  EXPECT_THAT(read(file()), HasSubstr("\"Kept\""));
  EXPECT_FALSE(fs::exists(folder_ / "vandrel.json.tmp-abc123"));
  EXPECT_FALSE(fs::exists(folder_ / "vandrel.json.tmp-backup"));
  EXPECT_TRUE(fs::exists(folder_ / "other.tmp-abc123"));
}

TEST_F(StoreFiles, AStartRemovesInterruptedWritesInTheDataFoldersAndNothingElse) {
  {
    LibraryStore first(file());
    ASSERT_TRUE(first.load(kNow));
  }
  // leftover marks the names a start must remove. Every other name is near enough to a leftover's
  // pattern, by case of digits, digit count, place of the suffix or a missing character, that it
  // must be spared.
  struct Case {
    const char* folder;
    const char* name;
    bool leftover;
  } cases[] = {
      {"images", "0123456789abcdef.png.tmp-0a1b2c3d4e5f", true},
      {"diagrams", "d1.excalidraw.tmp-00112233aabb", true},
      {"attachments", ".0123456789abcdef-Budget.pdf.Ab3xY9.tmp", true},
      {"attachments", ".incoming-0a1b2c3d-Zx81Qa", true},
      {"attachments", "0123456789abcdef-notes.tmp-abc", false},          // a label, not a suffix
      {"attachments", "0123456789abcdef-plan.tmp-0A1B2C3D4E5F", false},  // not our digits
      {"images", ".tmp-0a1b2c3d4e5f", false},
      {"attachments", "0123456789abcdef-report.tmp", false},
      {"attachments", ".incoming-0a1b2c3d-Zx81Q", false},
      {"diagrams", "d1.excalidraw", false},
  };
  // Left by an earlier run: written an hour ago.
  const fs::file_time_type earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // Each file is back-dated an hour, so it counts as left over from an earlier run.
  for (const Case& c : cases) {
    fs::create_directories(folder_ / c.folder);
    put(folder_ / c.folder / c.name, "x");
    fs::last_write_time(folder_ / c.folder / c.name, earlier);
  }
  // A picture being saved while the store loads: written just now, so it is spared.
  const fs::path in_progress = folder_ / "images" / "fedcba9876543210.png.tmp-0a1b2c3d4e5f";
  LibraryStore look(file());
  ASSERT_TRUE(look.load(kNow, {.write_back = false}));
  for (const Case& c : cases)
    EXPECT_TRUE(fs::exists(folder_ / c.folder / c.name)) << "a look removes nothing";
  LibraryStore start(file());
  // Put after the store is constructed and never back-dated, so its time is later than the store's
  // coming up.
  put(in_progress, "being written");
  ASSERT_TRUE(start.load(kNow));
  for (const Case& c : cases)
    EXPECT_EQ(fs::exists(folder_ / c.folder / c.name), !c.leftover) << c.folder << "/" << c.name;
  EXPECT_TRUE(fs::exists(in_progress)) << "a write begun since the store came up is not a leftover";
}

TEST_F(StoreFiles, AJournalOutgrowingItsShareIsFolded) {
  LibraryStore store(file());
  Value lib = store.load(kNow)->library;
  // A small threshold, so a few renames grow the journal past it and a write folds.
  store.set_fold_threshold(2000);
  const std::string id = lib["projects"][0]["id"].as_string();
  bool folded = false;
  // At most 20 saves, stopping at the first that reports a fold.
  for (int i = 0; i < 20 && !folded; ++i) {
    lib = rename_project(lib, id, "Name " + std::to_string(i));
    auto w = store.write(lib, kLater);
    ASSERT_TRUE(w);
    folded = w->folded;
  }
  EXPECT_TRUE(folded);
  // After a fold the journal file is gone; its records are in the store file.
  EXPECT_FALSE(fs::exists(folder_ / "vandrel.json.journal"));
  LibraryStore again(file());
  EXPECT_EQ(again.load(kLater)->library, lib);
}

TEST_F(StoreFiles, AWriteThatMayNotFoldLeavesTheFoldToTheCaller) {
  LibraryStore store(file());
  Value lib = store.load(kNow)->library;
  store.set_fold_threshold(2000);
  const std::string id = lib["projects"][0]["id"].as_string();
  const std::string file_before = read(file());
  for (int i = 0; i < 20; ++i) {
    lib = rename_project(lib, id, "Name " + std::to_string(i));
    // may_fold false keeps each save in the journal even past the threshold.
    auto w = store.write(lib, kLater, {.may_fold = false});
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->folded);
  }
  // fold_due reports that the journal has outgrown the threshold, leaving the fold to the caller.
  EXPECT_TRUE(store.fold_due());
  EXPECT_EQ(read(file()), file_before) << "every change went to the journal";
  {
    LibraryStore reader(file());
    // A separate reader gets the latest library by replaying the journal over the unchanged file.
    EXPECT_EQ(reader.load(kLater, {.write_back = false})->library, lib);
  }
  ASSERT_TRUE(store.fold());
  EXPECT_FALSE(store.fold_due());
  EXPECT_FALSE(fs::exists(folder_ / "vandrel.json.journal"));
  LibraryStore again(file());
  EXPECT_EQ(again.load(kLater)->library, lib);
}

TEST_F(StoreFiles, ALinkedStoreIsWrittenThroughTheLink) {
  const fs::path elsewhere = folder_ / "synced";
  fs::create_directories(elsewhere);
  {
    LibraryStore first(elsewhere / "library.json");
    ASSERT_TRUE(first.load(kNow));  // the sample, written there
  }
  // The relative target is resolved from the link's own folder, so file() points at
  // synced/library.json.
  fs::create_symlink("synced/library.json", file());
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  const std::string id = loaded->library["projects"][0]["id"].as_string();
  ASSERT_TRUE(store.write(rename_project(loaded->library, id, "Through"), kLater));
  ASSERT_TRUE(store.fold());
  EXPECT_TRUE(fs::is_symlink(file())) << "the link stays a link";
  EXPECT_THAT(read(elsewhere / "library.json"), HasSubstr("\"Through\""));
  // After the fold, only the target remains in the synced folder.
  for (const auto& e : fs::directory_iterator(elsewhere))
    EXPECT_EQ(e.path().filename(), "library.json") << "no temporary file left beside the target";
}

TEST_F(StoreFiles, AStoreThatIsNotARegularFileIsRefusedWithoutBlocking) {
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file());
    c.make();
    // A read that blocks would hang here; the answer must come without a writer.
    auto result = std::async(std::launch::async, [&] {
      LibraryStore store(file());
      auto loaded = store.load(kNow);
      return std::make_pair(loaded.has_value() ? std::string() : loaded.error(),
                            store.write(testing::two_projects(), kNow).has_value());
    });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto [error, written] = result.get();
    EXPECT_THAT(error, HasSubstr("not a regular file"));
    EXPECT_FALSE(written);
  }
  fs::remove(file());
}

TEST_F(StoreFiles, AnUnreadableStoreCanBeSetAsideOrRestoredFromTheBackup) {
  {
    LibraryStore store(file());
    ASSERT_TRUE(store.load(kNow));  // the sample
    LibraryStore start(file());
    // The second load is the start that keeps a backup, as vandrel.json.bak.
    ASSERT_TRUE(start.load(kNow));  // a start that loads keeps a backup
  }
  ASSERT_TRUE(fs::exists(folder_ / "vandrel.json.bak"));
  const std::string good = read(file());
  put(file(), "{ broken");

  LibraryStore store(file());
  ASSERT_FALSE(store.load(kNow));
  auto backup = store.readable_backup();
  ASSERT_TRUE(backup);
  // Only the date's length is checked: ten characters.
  EXPECT_EQ(backup->date.size(), 10u);
  EXPECT_EQ(read(folder_ / "vandrel.json.bak"), good) << "a failed load never touches the backup";

  // Set aside twice: the second never overwrites the first.
  auto aside = store.set_aside("2026-12-15T08:30:00.000Z");
  ASSERT_TRUE(aside) << aside.error();
  // The time stamps the name: "2026-12-15T08:30:00.000Z" gives "-2026-12-15T083000", with colons
  // and milliseconds dropped.
  EXPECT_EQ(aside->filename(), "vandrel.json.unreadable-2026-12-15T083000");
  EXPECT_EQ(read(*aside), "{ broken");
  put(file(), "{ broken again");
  // Restoring first sets the current broken file aside. That name is taken, so the copy gets "-2",
  // and then the backup's content becomes the store file.
  ASSERT_TRUE(store.restore_backup("2026-12-15T08:30:00.000Z"));
  EXPECT_EQ(read(*aside), "{ broken");
  EXPECT_EQ(read(folder_ / "vandrel.json.unreadable-2026-12-15T083000-2"), "{ broken again");
  EXPECT_EQ(read(file()), good);
  EXPECT_TRUE(store.load(kNow));
}

// A start may take the day's backup after its window is drawn: what it copies then is
// the file as the load left it, whatever was saved over it since, and only one backup a
// day is taken whoever asks.
TEST_F(StoreFiles, ABackupTakenAfterTheLoadIsOfTheFileAsItLoaded) {
  {
    LibraryStore sample(file());
    // backup_later makes the load hand back a callable, instead of copying the file itself.
    auto first = sample.load(kNow, {.backup_later = true});
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->backup) << "the sample is never backed up";
    ASSERT_TRUE(sample.write(testing::two_projects(), kNow));
    ASSERT_TRUE(sample.fold());
  }
  const fs::path backup = folder_ / "vandrel.json.bak";
  const std::string as_loaded = read(file());
  LibraryStore start(file());
  auto loaded = start.load(kNow, {.backup_later = true});
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(loaded->backup);
  EXPECT_FALSE(fs::exists(backup)) << "the load left it to its caller";

  // A save replaces the file before the backup is taken.
  const Value lib = loaded->library;
  const Value p0 = lib["projects"][0];
  ASSERT_TRUE(start.write(
      lib.with("projects", lib["projects"].with_item(0, p0.with("name", Value("Renamed")))),
      kLater));
  ASSERT_TRUE(start.fold());
  ASSERT_NE(read(file()), as_loaded);

  // The backup may run on another thread; what it copies is still the file as it loaded, not the
  // renamed one saved since.
  std::thread([backup = loaded->backup] { backup(); }).join();
  EXPECT_EQ(read(backup), as_loaded);
  // No temporary file of the backup is left, and the backup keeps the store file's permissions.
  EXPECT_FALSE(fs::exists(file().string() + ".tmp-backup"));
  EXPECT_EQ(fs::status(backup).permissions(), fs::status(file()).permissions());

  // Taken today: no second one, neither from the next start nor from the same hand.
  LibraryStore next(file());
  auto again = next.load(kLater, {.backup_later = true});
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->backup);
  // The same callable, called a second time on the same day, leaves the first backup as it was.
  loaded->backup();
  EXPECT_EQ(read(backup), as_loaded);

  // A day later the next start hands one back again.
  fs::last_write_time(backup, fs::file_time_type::clock::now() - std::chrono::hours(25));
  LibraryStore tomorrow(file());
  auto later = tomorrow.load(kLater, {.backup_later = true});
  ASSERT_TRUE(later);
  ASSERT_TRUE(later->backup);
  later->backup();
  EXPECT_EQ(read(backup), read(file()));
}

}  // namespace
}  // namespace vandrel::library
