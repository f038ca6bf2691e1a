/*
 * Drives LibraryStore's load and write against files written by hand in a per-test folder. It
 * covers the sample on first start, the older "state" layout rewritten as a "meta" index plus one
 * "project:<id>" entry per project, and files that cannot be read or opened, which block every
 * write. It also covers saves that write only changed projects to the journal until a fold, and
 * how deleted projects, expired archive items and malformed entries are kept or dropped. Checks of
 * the disk go through a second store loaded with write_back off, which replays the journal without
 * folding it. stored() writes a library and reopens it, so later writes start as after a restart.
 */
#include "core/library/store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/library/changes.hpp"
#include "core/library/tests/changes_fixture.hpp"
#include "core/library/tests/store_fixture.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::context;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::parse;
using ::testing::UnorderedElementsAre;

// The tests expect an entry's updatedAt to take the time passed to write.
constexpr const char* kNow = "2025-03-01T10:00:00.000Z";
constexpr const char* kLater = "2025-03-01T10:05:00.000Z";

class StoreTest : public testing::StoreFolder {
 protected:
  using StoreFolder::put;
  // The using declaration keeps the static two-argument put visible, since declaring this
  // one-argument overload would otherwise hide it.
  void put(std::string_view text) const {
    std::ofstream out(file(), std::ios::binary);
    out << text;
  }
  // The store file's bytes alone, without the journal, to prove that a write left the file itself
  // untouched.
  std::string bytes() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The store as any reader finds it: the file with its journal replayed.
  Value on_disk() const {
    LibraryStore reader(file());
    auto loaded = reader.load(kNow, {.write_back = false});
    EXPECT_TRUE(loaded) << loaded.error();
    // Every key the reader holds is copied, including entries no project names, so tests can see
    // entries that were kept but are unused.
    json::ObjectBuilder out;
    for (const std::string& key : reader.keys()) out.add(key, *reader.get(key));
    return std::move(out).build();
  }
  std::vector<std::string> disk_keys() const {
    LibraryStore reader(file());
    EXPECT_TRUE(reader.load(kNow, {.write_back = false}));
    return reader.keys();
  }
  // An absent journal reads as an empty string, because the failed open gives rdbuf nothing to
  // copy.
  std::string journal() const {
    std::ifstream in(folder_ / "vandrel.json.journal", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A store that has loaded `library` from disk (written in the current layout first).
  LibraryStore stored(const Value& library) {
    {
      // The first store goes out of scope before the second opens, so the returned store has
      // loaded from disk the way a restart would.
      LibraryStore first(file());
      EXPECT_TRUE(first.load(kNow));
      EXPECT_TRUE(first.write(library, kNow));
    }
    LibraryStore store(file());
    EXPECT_TRUE(store.load(kNow));
    return store;
  }
};

TEST_F(StoreTest, FirstStartWritesTheSampleLibraryWithItsChecklistOpen) {
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  // A start in an empty folder loads the sample. needs_write is false because it was already
  // written, as the disk checks at the end confirm.
  EXPECT_EQ(loaded->source, LoadSource::Sample);
  EXPECT_FALSE(loaded->needs_write);

  const Value& lib = loaded->library;
  ASSERT_EQ(lib["projects"].size(), 1u);
  const Value& project = lib["projects"][0];
  EXPECT_EQ(project["name"].as_string(), "Sunday Service");
  EXPECT_EQ(lib["activeProjectId"], project["id"]);
  EXPECT_EQ(lib["active"]["kind"].as_string(), "checklist");
  EXPECT_EQ(lib["active"]["id"], project["checklists"][0]["id"]);
  EXPECT_EQ(project["checklists"][0]["sections"].size(), 2u);
  EXPECT_EQ(project["checklists"][0]["sections"][1]["name"].as_string(), "Hospitality");
  EXPECT_EQ(
      project["checklists"][0]["sections"][0]["tasks"][1]["resources"][0]["label"].as_string(),
      "Sound board walkthrough (video)");

  // The doc body line by line: leading spaces kept, one line break after every line.
  const std::string& body = project["docs"][0]["body"].as_string();
  // Splitting on newlines gives 18 lines with indentation kept, and the body ends in exactly one
  // newline, not a blank line.
  std::vector<std::string> lines;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "The booth feeds two zones. Nothing here needs checking off — it's");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[8], "  - Main speakers (left / right)");
  EXPECT_EQ(lines[15], "  the lapel packs.");
  EXPECT_EQ(lines[17], "  amp rack before assuming a dead speaker.");
  EXPECT_EQ(body.back(), '\n');
  EXPECT_NE(body.substr(body.size() - 2), "\n\n");

  // The sample is stored in the new layout: meta plus one entry keyed by the project's id.
  EXPECT_THAT(disk_keys(), UnorderedElementsAre("meta", "project:" + project["id"].as_string()));
  EXPECT_EQ(on_disk()["meta"]["projectIds"][0], project["id"]);
}

TEST_F(StoreTest, TheOlderStateLayoutIsRewrittenOnceAndRemoved) {
  Value lib = testing::two_projects();
  // The older layout wraps the whole library under a single "state" key.
  put(R"({"state": )" + json::write(lib) + "}");
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->source, LoadSource::Upgraded);
  EXPECT_EQ(loaded->library["projects"].size(), 2u);
  EXPECT_THAT(disk_keys(), UnorderedElementsAre("meta", "project:P1", "project:P2"));

  // A second start finds the new layout, reports Stored and gives an equal library, so the rewrite
  // happens once.
  LibraryStore again(file());
  auto reloaded = again.load(kNow);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->source, LoadSource::Stored);
  EXPECT_EQ(reloaded->library, loaded->library);
}

TEST_F(StoreTest, AnOlderSingleListLibraryBecomesMyLibraryWithARunForItsTicks) {
  // A library from before projects: one flat checklist whose tasks carry done flags.
  put(R"({"state": {"activeChecklistId": "C",
    "checklists": [{"id": "C", "name": "List", "tasks": [
      {"id": "a", "title": "A", "done": true}, {"id": "b", "title": "B", "done": false},
      {"id": "c", "title": "C", "done": true}]}]}})");
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->source, LoadSource::Upgraded);
  const Value& project = loaded->library["projects"][0];
  EXPECT_EQ(project["name"].as_string(), "My library");
  // The ticks become one run holding the ids of the done tasks (a and c), started at the load's
  // time. The done flags leave the tasks, which now sit in the checklist's first section.
  ASSERT_EQ(project["runs"].size(), 1u);
  EXPECT_EQ(project["runs"][0]["done"], parse(R"(["a", "c"])"));
  EXPECT_EQ(project["runs"][0]["startedAt"].as_string(), kNow);
  EXPECT_FALSE(project["checklists"][0]["sections"][0]["tasks"][0].has("done"));
  EXPECT_EQ(loaded->library["active"], parse(R"({"kind": "checklist", "id": "C"})"));
  EXPECT_THAT(disk_keys(), UnorderedElementsAre("meta", "project:" + project["id"].as_string()));
}

TEST_F(StoreTest, AStateWhoseRewriteFailedLeavesTheFileAtTheNextGoodWrite) {
  put(R"({"state": )" + json::write(testing::two_projects()) + "}");
  LibraryStore store(file());
  store.set_replace_options(
      {.allow = [](base::ReplaceStep s) { return s != base::ReplaceStep::Rename; }});
  // With Rename refused the upgrade's rewrite fails. The load still returns the upgraded library,
  // marks it as needing a write and keeps the error, and the file keeps its single state key.
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->needs_write);
  ASSERT_TRUE(loaded->write_error);
  EXPECT_THAT(disk_keys(), ElementsAre("state"));

  store.set_replace_options({});
  // The next allowed write completes the upgrade.
  ASSERT_TRUE(store.write(loaded->library, kLater));
  EXPECT_THAT(disk_keys(), UnorderedElementsAre("meta", "project:P1", "project:P2"));
}

TEST_F(StoreTest, AnUnreadableStoreIsReportedAndNeverOverwritten) {
  struct Case {
    const char* name;
    std::string content;
    const char* says;
  };
  // Each case pairs the file content with the phrase the error must contain; an empty file counts
  // as invalid JSON.
  const Case cases[] = {
      {"truncated", R"({"meta": {"projectIds": [)", "not valid JSON"},
      {"not JSON at all", "Hello, this is not a library", "not valid JSON"},
      {"malformed UTF-8", "{\"meta\": \"\xff\xfe\"}", "not valid JSON"},
      {"a list", R"([{"meta": {}}])", "does not hold a JSON object"},
      {"a number", "42", "does not hold a JSON object"},
      {"empty file", "", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.content);
    LibraryStore store(file());
    auto loaded = store.load(kNow);
    ASSERT_FALSE(loaded);
    // The error names both the reason and the file's path. The store is then blocked, the write is
    // refused with "not saved", and the bytes stay exactly as they were.
    EXPECT_THAT(loaded.error(), HasSubstr(c.says));
    EXPECT_THAT(loaded.error(), HasSubstr(file().string()));
    EXPECT_TRUE(store.blocked());
    auto written = store.write(testing::two_projects(), kNow);
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error(), HasSubstr("not saved"));
    EXPECT_EQ(bytes(), c.content);
  }
}

TEST_F(StoreTest, AStoreThatCannotBeOpenedIsNotReplaced) {
  fs::create_directories(file());  // a folder where the file should be
  LibraryStore store(file());
  // Opening fails on a folder, and the write must be refused rather than clear the folder to make
  // room.
  ASSERT_FALSE(store.load(kNow));
  EXPECT_FALSE(store.write(testing::two_projects(), kNow));
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(StoreTest, AWriteAndALoadGiveBackTheSameLibrary) {
  Value lib = testing::two_projects();
  // Deleting P2 moves it to the index's archived list while its entry stays.
  lib = delete_project(lib, "P2", context());
  LibraryStore store = stored(lib);
  LibraryStore again(file());
  auto loaded = again.load(kNow);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->library, lib);
  EXPECT_EQ(on_disk()["project:P1"]["updatedAt"].as_string(), kNow);
  EXPECT_EQ(on_disk()["meta"]["archived"][0]["id"].as_string(), "P2");
}

TEST_F(StoreTest, ASaveWritesOnlyWhatChangedAndAStartWritesNothing) {
  // Fifty projects make the file large enough that a single project's entry is far below a
  // twentieth of it.
  Value lib = testing::many_projects(50);
  LibraryStore store = stored(lib);
  auto start = LibraryStore(file());
  Value current = start.load(kNow)->library;
  const std::string file_before = bytes();

  // Nothing changed since the file was written: the first save after a start is free.
  auto first = start.write(current, kLater);
  ASSERT_TRUE(first);
  // skipped means the library equals what was loaded, so neither the file nor the journal is
  // touched and no journal is created.
  EXPECT_TRUE(first->skipped);
  EXPECT_EQ(bytes(), file_before);
  EXPECT_FALSE(fs::exists(folder_ / "vandrel.json.journal"));

  std::string steps[] = {"p3-s1"};
  // Ticking a step of p3's checklist changes only project p3.
  Value ticked = toggle_tasks(current, "p3", "p3-c", steps, true, context(kLater));
  auto second = start.write(ticked, "2025-03-01T11:00:00.000Z");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->projects_written, 1u);
  EXPECT_FALSE(second->folded);
  EXPECT_LT(second->bytes_written, file_before.size() / 20) << "one project's entry, not the store";
  EXPECT_EQ(bytes(), file_before) << "the change went to the journal";
  Value disk = on_disk();
  // updatedAt takes the time passed to write, not the change's context time, and only for the
  // project written; p4 keeps the time of the first write.
  EXPECT_EQ(disk["project:p3"]["updatedAt"].as_string(), "2025-03-01T11:00:00.000Z");
  EXPECT_EQ(disk["project:p4"]["updatedAt"].as_string(), kNow);
  EXPECT_EQ(disk["project:p3"]["project"]["runs"][0]["done"][0].as_string(), "p3-s1");

  // Nothing changed: nothing to write.
  auto third = start.write(ticked, "2025-03-01T12:00:00.000Z");
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->skipped);

  // Folding puts the journal into the file that readers of the format know.
  ASSERT_TRUE(start.fold());
  // The fold removes the journal, and the file then holds the replayed entry.
  EXPECT_FALSE(fs::exists(folder_ / "vandrel.json.journal"));
  EXPECT_EQ(json::parse(bytes())["project:p3"], disk["project:p3"]);
  LibraryStore again(file());
  EXPECT_EQ(again.load(kLater)->library, ticked);
}

TEST_F(StoreTest, AFailedWriteIsMadeGoodByTheNextOne) {
  Value lib = testing::two_projects();
  LibraryStore store = stored(lib);
  Value current = store.load(kNow)->library;
  ASSERT_TRUE(store.write(current, kNow));
  const std::string before = bytes();
  const std::string journal_before = journal();

  std::string s1[] = {"S1"};
  // a ticks a step in P1 and b adds a rename of P2 on top; only a is offered while Sync is
  // refused.
  Value a = toggle_tasks(current, "P1", "C1", s1, true, context());
  Value b = rename_project(a, "P2", "Renamed");
  store.set_replace_options(
      {.allow = [](base::ReplaceStep s) { return s != base::ReplaceStep::Sync; }});
  // With Sync refused the write fails before anything is replaced, so file, journal and last_saved
  // all stay as they were.
  ASSERT_FALSE(store.write(a, kLater));
  EXPECT_EQ(bytes(), before) << "the old file is untouched";
  EXPECT_EQ(journal(), journal_before) << "and so is the journal";
  EXPECT_TRUE(store.last_saved()->same(current));

  store.set_replace_options({});
  // b has to carry P1's change from the failed write as well as its own change to P2, so both
  // projects are written.
  auto ok = store.write(b, kLater);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->projects_written, 2u) << "P1 changed before the failure, P2 after";
  LibraryStore fresh(file());
  EXPECT_EQ(fresh.load(kLater)->library, b);
}

TEST_F(StoreTest, DeletedProjectsKeepTheirEntryUntilPurged) {
  LibraryStore store = stored(testing::two_projects());
  Value lib = store.load(kNow)->library;
  ASSERT_TRUE(store.write(lib, kNow));

  Value deleted = delete_project(lib, "P2", context("2025-03-02T00:00:00.000Z"));
  // Deletion moves P2 to the archive, but its entry stays on disk.
  ASSERT_TRUE(store.write(deleted, kLater));
  EXPECT_TRUE(on_disk().has("project:P2"));

  // A restart keeps it in Recently deleted with its deletion time.
  LibraryStore restarted(file());
  // After the restart P2 is in the archive with the deletion time taken from the change's context.
  Value back = restarted.load("2025-03-03T00:00:00.000Z")->library;
  ASSERT_EQ(back["archive"].size(), 1u);
  EXPECT_EQ(back["archive"][0]["deletedAt"].as_string(), "2025-03-02T00:00:00.000Z");
  ASSERT_TRUE(restarted.write(back, kLater));

  // Purging the archived item removes its entry, which entries_deleted counts.
  auto gone = restarted.write(purge(back, back["archive"][0]), kLater);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->entries_deleted, 1u);
  EXPECT_FALSE(on_disk().has("project:P2"));
}

TEST_F(StoreTest, AProjectDeletedLongerAgoThanTheRetentionGoesAtTheNextStart) {
  LibraryStore store = stored(testing::two_projects());
  Value lib = store.load(kNow)->library;
  ASSERT_TRUE(store.write(lib, kNow));
  // P2's deletion time lies two months before the restart's load time.
  ASSERT_TRUE(store.write(delete_project(lib, "P2", context("2025-01-01T00:00:00.000Z")), kNow));

  LibraryStore restarted(file());
  auto loaded = restarted.load("2025-03-01T00:00:00.000Z");
  ASSERT_TRUE(loaded);
  // The load drops P2 from the archive as past retention. Its entry stays on disk until the next
  // write removes it, which leaves P1 and an empty archived list.
  EXPECT_EQ(loaded->library["archive"].size(), 0u);
  EXPECT_TRUE(on_disk().has("project:P2")) << "loading alone writes nothing";
  ASSERT_TRUE(restarted.write(loaded->library, kNow));
  EXPECT_FALSE(on_disk().has("project:P2"));
  EXPECT_TRUE(on_disk().has("project:P1"));
  EXPECT_EQ(on_disk()["meta"]["archived"].size(), 0u);
}

TEST_F(StoreTest, MissingOrMalformedEntriesAreSkippedAndKept) {
  put(R"({
    "meta": {"projectIds": ["A", "B", "C", 7], "archived": [{"id": "Z", "deletedAt": "2025-02-27T00:00:00.000Z"}],
             "activeProjectId": "B", "active": null},
    "project:A": {"project": {"id": "A", "name": "Alpha", "checklists": [], "docs": [], "files": [],
                              "diagrams": [], "runs": [], "archive": []}, "updatedAt": "x"},
    "project:B": {"project": "broken", "updatedAt": "x"},
    "unrelated": [1, 2, 3]
  })");
  // The index names A, B, C and the number 7. C has no entry, 7 is not a string, B's project is
  // not an object, Z is archived without an entry, and "unrelated" is not a project key.
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  // Only Alpha loads, and the archive is empty because Z has no entry.
  ASSERT_EQ(loaded->library["projects"].size(), 1u);
  EXPECT_EQ(loaded->library["projects"][0]["name"].as_string(), "Alpha");
  EXPECT_EQ(loaded->library["archive"].size(), 0u);

  ASSERT_TRUE(store.write(loaded->library, kLater));
  Value disk = on_disk();
  // After the write the index names only A, yet B's entry and the unrelated key are both kept.
  EXPECT_TRUE(disk.has("project:B")) << "nothing is deleted for a skipped entry";
  EXPECT_EQ(disk["unrelated"], parse("[1,2,3]"));
  EXPECT_EQ(disk["meta"]["projectIds"], parse(R"(["A"])"));
}

TEST_F(StoreTest, ALoadMovesDocResourcesIntoTextAndPurgesExpiredEntries) {
  put(R"({
    "meta": {"projectIds": ["A"], "archived": [], "activeProjectId": "A", "active": null},
    "project:A": {"project": {"id": "A", "name": "Alpha", "checklists": [], "files": [],
      "docs": [{"id": "D", "name": "Doc", "body": "Text\n\n", "resources": [
        {"id": "r", "label": "Site", "kind": "web", "target": "https://example.org"}]}],
      "diagrams": [], "runs": [], "archive": [
        {"kind": "doc", "deletedAt": "2025-01-01T00:00:00.000Z", "item": {"id": "old", "name": "Old"}},
        {"kind": "doc", "deletedAt": "2025-02-27T00:00:00.000Z", "item": {"id": "new", "name": "New"}}]},
      "updatedAt": "x"}})");
  // The doc carries a resource list, and the archive holds two docs: one deleted long before load
  // time, one two days before.
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  const Value& project = loaded->library["projects"][0];
  // The resource becomes a Markdown link under a "## Links" heading after the body's existing
  // blank line, and the list is emptied. Only the recent archive item survives.
  EXPECT_EQ(project["docs"][0]["body"].as_string(),
            "Text\n\n## Links\n\n- [Site](https://example.org)\n");
  EXPECT_EQ(project["docs"][0]["resources"].size(), 0u);
  ASSERT_EQ(project["archive"].size(), 1u);
  EXPECT_EQ(project["archive"][0]["item"]["id"].as_string(), "new");

  ASSERT_TRUE(store.write(loaded->library, kLater));
  LibraryStore again(file());
  // The converted library survives a write and reload unchanged.
  EXPECT_EQ(again.load(kLater)->library, loaded->library);
}

TEST_F(StoreTest, AProjectNamedTwiceLoadsOnceAndABadDeletionTimeLosesNothing) {
  put(R"({
    "meta": {"projectIds": ["A", "A", "B"], "archived": [{"id": "B", "deletedAt": "2025-02-27T00:00:00.000Z"},
                                                        {"id": "C", "deletedAt": 5}],
             "activeProjectId": "A", "active": null},
    "project:A": {"project": {"id": "A", "name": "Alpha"}, "updatedAt": "x"},
    "project:B": {"project": {"id": "B", "name": "Beta"}, "updatedAt": "x"},
    "project:C": {"project": {"id": "C", "name": "Gamma"}, "updatedAt": "x"}})");
  // A is listed twice, B is both live and archived, and C's deletion time is a number.
  LibraryStore store(file());
  auto loaded = store.load(kNow);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->library["projects"].size(), 2u);
  // A loads once and B follows it. The archive is empty because B is already live and C's deletion
  // time is not a string.
  EXPECT_EQ(loaded->library["projects"][1]["id"].as_string(), "B");
  EXPECT_EQ(loaded->library["archive"].size(), 0u) << "B is live already";
  ASSERT_TRUE(store.write(loaded->library, kLater));
  EXPECT_TRUE(on_disk().has("project:C")) << "kept, though nothing names it any more";
}

TEST_F(StoreTest, IndexLayout) {
  // library_index builds the meta value: live ids, archived ids with deletion times, and the
  // active project and item as select set them.
  Value lib = delete_project(testing::two_projects(), "P2", context("2025-02-01T00:00:00.000Z"));
  lib = select(lib, item_ref("doc", "D2"));
  EXPECT_EQ(library_index(lib), parse(R"({
    "projectIds": ["P1"],
    "archived": [{"id": "P2", "deletedAt": "2025-02-01T00:00:00.000Z"}],
    "activeProjectId": "P1",
    "active": {"kind": "doc", "id": "D2"}})"));
}

}  // namespace
}  // namespace vandrel::library
