// The store's journal: a change beside a very large doc recorded without the doc, and
// the journal when it cannot be trusted or written: a journal that cannot be appended, a
// data folder copied elsewhere, a journal damaged before its end (or whose patch does not
// fit its entry), a store file gone with its backup beside it.
#include <unistd.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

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

// Fixed clock readings passed to load and write. A set-aside journal's name ends in the load's
// reading with its colons, fraction and zone dropped, so kNow and kLater give different suffixes.
constexpr const char* kNow = "2025-03-01T10:00:00.000Z";
constexpr const char* kLater = "2025-03-01T10:05:00.000Z";

// Tests that start a store get a fresh folder, and the journal sits beside the store file under
// its name plus ".journal". Every check of what a start would show goes through a second store.
class StoreJournal : public testing::StoreFolder {
 protected:
  fs::path journal() const { return folder_ / "vandrel.json.journal"; }
  // The library a start in `folder` shows, loaded without writing anything.
  static Value shown(const fs::path& folder) {
    // write_back off keeps this look from folding or moving anything, so a test can still inspect
    // the journal afterwards. On a failed load the empty Value makes the caller's comparison fail
    // as well.
    LibraryStore reader(folder / kStoreFileName);
    auto loaded = reader.load(kLater, {.write_back = false});
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? loaded->library : Value();
  }
  // The library saved as a store file, then `renames` saved one by one to the journal.
  Value with_journal(std::initializer_list<const char*> renames) {
    // The first load is replaced at once by the two-project fixture, and the fold leaves a store
    // file with no journal, so each rename after it adds exactly one journal record.
    LibraryStore store(file());
    Value lib = store.load(kNow)->library;
    EXPECT_TRUE(store.write(lib = testing::two_projects(), kNow));
    EXPECT_TRUE(store.fold());
    for (const char* name : renames) {
      lib = rename_project(lib, "P1", name);
      auto w = store.write(lib, kLater);
      // Every rename must land in the journal rather than fold the whole file, or the replay tests
      // would have nothing to replay.
      EXPECT_TRUE(w && !w->folded);
    }
    EXPECT_TRUE(fs::exists(journal()));
    return lib;  // left unfolded, as a crash leaves it
  }
  std::vector<std::string> names_in_folder() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_))
      out.push_back(e.path().filename().string());
    // Sorted because directory iteration order is unspecified.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(StoreJournal, AJournalThatCannotBeAppendedFallsBackToAWholeWrite) {
  // Each case blocks the journal path in its own way and gives the exact error text the failed
  // write must return.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> block;  // makes the journal path unwritable
    const char* reason;
  } cases[] = {
      {"the journal is a folder", [](const fs::path& j) { fs::create_directory(j); },
       "vandrel.json.journal is a folder"},
      {"the disk is full", [](const fs::path& j) { fs::create_symlink("/dev/full", j); },
       "the disk is full"},
  };
  // A symlink to /dev/full can be opened, but every write to it fails for lack of space, so that
  // case fails on the append itself. A folder at the path cannot be opened as a file at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case, so the journal path blocked by the previous case does
    // not carry over.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    LibraryStore store(file());
    Value l0 = store.load(kNow)->library;
    ASSERT_TRUE(store.write(l0 = testing::two_projects(), kNow));
    ASSERT_TRUE(store.fold());
    c.block(journal());

    // Neither way works: the error is a short reason, and the last good library stays.
    store.set_replace_options(
        {.allow = [](base::ReplaceStep s) { return s != base::ReplaceStep::Rename; }});
    // With the Rename step of a whole-file replace refused, the fallback fails too, so the write
    // has to report the journal's reason and keep l0 as the last library saved.
    Value l1 = rename_project(l0, "P1", "One");
    auto failed = store.write(l1, kLater);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), c.reason);
    EXPECT_TRUE(store.last_saved()->same(l0));
    // The fold writes the accepted library l0, not the rejected l1.
    ASSERT_TRUE(store.fold());
    EXPECT_EQ(shown(folder_), l0) << "a fold after a failed write writes what was accepted";

    // The whole file takes the change (and the one that failed before it).
    store.set_replace_options({});
    // l2 carries both renames. Because the journal still cannot be appended, the write folds the
    // whole file and reports the journal failure alongside its success instead of as an error.
    Value l2 = rename_project(l1, "P2", "Two");
    auto written = store.write(l2, kLater);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written->folded);
    ASSERT_TRUE(written->journal_error);
    EXPECT_EQ(*written->journal_error, c.reason);
    EXPECT_EQ(shown(folder_), l2);
    ASSERT_TRUE(store.fold());
    EXPECT_EQ(shown(folder_), l2);

    // With the journal path free again, saves go back to the journal.
    Value l3 = rename_project(l2, "P1", "Three");
    // The test clears nothing by hand, and after the fold it expects an unfolded journal append
    // again.
    auto next = store.write(l3, kLater);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->folded);
    ASSERT_TRUE(store.fold());
    EXPECT_EQ(shown(folder_), l3);
  }
}

TEST_F(StoreJournal, ACopiedDataFolderKeepsItsJournal) {
  const Value lib = with_journal({"One", "Two"});
  // A faithful copy: new inodes and new modification times.
  const fs::path copy =
      fs::temp_directory_path() / ("vandrel-store-copy-" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::create_directories(copy);
  // Byte copies rather than a file copy, so the copied files get new inodes and their own
  // modification times. The store file's time is then pushed an hour ahead.
  for (const char* name : {"vandrel.json", "vandrel.json.journal"}) {
    put(copy / name, read(folder_ / name));
  }
  fs::last_write_time(copy / kStoreFileName,
                      fs::file_time_type::clock::now() + std::chrono::hours(1));
  // Both a read-only look and a full start must match the journal to the copied store file and
  // replay it, so that match cannot rest on inode or modification time.
  EXPECT_EQ(shown(copy), lib);
  LibraryStore start(copy / kStoreFileName);
  auto loaded = start.load(kLater);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->journal_records, 2u);
  EXPECT_FALSE(loaded->journal_set_aside);
  EXPECT_EQ(loaded->library, lib);
  fs::remove_all(copy);
}

TEST_F(StoreJournal, AJournalOfAnotherStoreIsNeverReplayedNorLost) {
  with_journal({"One"});
  // The journal's bytes are kept to prove later that neither a look nor a start alters them.
  const std::string journal_text = read(journal());
  // Another store file in its place (restored by hand, say), with a generation of its own.
  const fs::path other = folder_ / "other";
  fs::create_directories(other);
  {
    // A store created and folded in its own folder has a generation of its own, so its file does
    // not match the kept journal.
    LibraryStore store(other / kStoreFileName);
    Value lib = store.load(kNow)->library;
    ASSERT_TRUE(store.write(testing::two_projects(), kNow));
    ASSERT_TRUE(store.fold());
  }
  // This overwrites the store file while the first store's journal stays in place.
  fs::copy_file(other / kStoreFileName, file(), fs::copy_options::overwrite_existing);
  fs::remove_all(other);

  // The look shows the other store's first project name rather than the journal's rename, so no
  // record was replayed.
  EXPECT_EQ(shown(folder_)["projects"][0]["name"], testing::two_projects()["projects"][0]["name"]);
  EXPECT_EQ(read(journal()), journal_text) << "a look moves nothing";

  LibraryStore start(file());
  auto loaded = start.load(kLater);
  ASSERT_TRUE(loaded);
  // The start replays nothing and moves the journal aside as stale, with kLater's reading in the
  // name and every byte kept.
  EXPECT_EQ(loaded->journal_records, 0u);
  ASSERT_TRUE(loaded->journal_set_aside);
  EXPECT_EQ(loaded->journal_set_aside->filename(), "vandrel.json.journal.stale-2025-03-01T100500");
  EXPECT_EQ(read(*loaded->journal_set_aside), journal_text);
  // A later write and fold must leave the set-aside file exactly as it was.
  ASSERT_TRUE(start.write(rename_project(loaded->library, "P2", "After"), kLater));
  ASSERT_TRUE(start.fold());
  EXPECT_EQ(read(*loaded->journal_set_aside), journal_text) << "never deleted by a fold";
}

TEST_F(StoreJournal, AnEarlierVersionsJournalIsReplayedOverTheFileItNames) {
  const Value lib = with_journal({"One"});
  std::string text = read(journal());
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The version-1 header names the store file by inode, size and modification time in nanoseconds,
  // which is seconds times 1000000000 plus the nanosecond part.
  const std::string v1 =
      "VANDREL-JOURNAL 1 " + std::to_string(info.st_ino) + " " + std::to_string(info.st_size) +
      " " +
      std::to_string(static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                     static_cast<std::uint64_t>(info.st_mtim.tv_nsec));
  // The substring from the first newline keeps the newline that ends the header, so the records
  // follow the new header unchanged.
  put(journal(), v1 + text.substr(text.find('\n')));
  // The stat was taken of this very file, so the old header matches and the one rename replays.
  EXPECT_EQ(shown(folder_), lib);
}

TEST_F(StoreJournal, ADamagedRecordKeepsTheJournalAsideAndTheGoodRecordsBeforeIt) {
  // Three records, so the damaged second one has a good record before it and another after it.
  const Value lib = with_journal({"One", "Two", "Three"});
  std::string text = read(journal());
  // Flip a byte inside the second record's JSON text.
  std::size_t second = text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1;
  // This moves past that line's newline and four bytes into the second record's JSON. Flipping the
  // low bit there breaks its checksum.
  second = text.find('\n', second) + 5;
  text[second] ^= 1;
  put(journal(), text);

  LibraryStore start(file());
  auto loaded = start.load(kNow);
  ASSERT_TRUE(loaded);
  // Replay stops at the damaged record. Only the rename to One applies, and the intact third
  // record is not applied.
  EXPECT_EQ(loaded->journal_records, 1u);
  EXPECT_EQ(loaded->library["projects"][0]["name"].as_string(), "One");
  ASSERT_TRUE(loaded->journal_set_aside);
  EXPECT_EQ(loaded->journal_set_aside->filename(),
            "vandrel.json.journal.damaged-2025-03-01T100000");
  EXPECT_EQ(read(*loaded->journal_set_aside), text);
  // No journal remains and the store file already holds the replayed rename, so the load folded
  // it.
  EXPECT_FALSE(fs::exists(journal()));
  EXPECT_EQ(shown(folder_)["projects"][0]["name"].as_string(), "One")
      << "the good record is folded";

  // Damaged again at the same moment: the first one kept is never written over.
  put(journal(), read(*loaded->journal_set_aside));
  LibraryStore again(file());
  auto second_load = again.load(kNow);
  ASSERT_TRUE(second_load);
  // It now counts as stale rather than damaged and gets a name of its own, so the damaged copy
  // from the same moment stays beside it untouched.
  EXPECT_EQ(second_load->journal_records, 0u) << "the fold gave the store a new generation";
  ASSERT_TRUE(second_load->journal_set_aside);
  EXPECT_EQ(second_load->journal_set_aside->filename(),
            "vandrel.json.journal.stale-2025-03-01T100000");
  EXPECT_TRUE(fs::exists(folder_ / "vandrel.json.journal.damaged-2025-03-01T100000"));

  LibraryStore third(file());
  // The previous start moved the journal aside, so this start has nothing to report.
  auto calm = third.load(kNow);
  ASSERT_TRUE(calm);
  EXPECT_FALSE(calm->journal_set_aside) << "said once";
}

// Project P1 of the two-project library with a doc of `bytes` bytes of its own.
Value with_big_doc(std::size_t bytes) {
  // The doc is pushed after P1's docs, and the test below finds it at index 2. Repeating 'x'
  // `bytes` times makes its body size exact.
  Value lib = testing::two_projects();
  Value p1 = lib["projects"][0];
  Value big = Value::object({{"id", Value("BIG")},
                             {"name", Value("Manual")},
                             {"body", Value(std::string(bytes, 'x'))},
                             {"resources", Value::array({})}});
  return lib.with("projects",
                  lib["projects"].with_item(0, p1.with("docs", p1["docs"].pushed(big))));
}

TEST_F(StoreJournal, AChangeBesideAVeryLargeDocIsJournalledWithoutTheDoc) {
  // Writing the doc's body would overshoot the 10,000-byte bound below many times over.
  constexpr std::size_t kBig = 2'000'000;
  LibraryStore store(file());
  Value lib = store.load(kNow)->library;
  ASSERT_TRUE(store.write(lib = with_big_doc(kBig), kNow));
  ASSERT_TRUE(store.fold());

  // Each change of the project that holds the doc, in turn; none of them is the doc.
  std::string s1[] = {"S1"};
  const struct {
    const char* what;
    std::function<Value(const Value&)> change;
  } cases[] = {
      {"a tick", [&](const Value& l) { return toggle_tasks(l, "P1", "C1", s1, true, context()); }},
      {"an untick",
       [&](const Value& l) { return toggle_tasks(l, "P1", "C1", s1, false, context()); }},
      {"a rename of the project", [](const Value& l) { return rename_project(l, "P1", "Fair"); }},
      {"an edit of another doc",
       [](const Value& l) {
         Value d2 = l["projects"][0]["docs"][1];
         return update_doc(l, "P1", d2.with("body", Value("the new map")), context());
       }},
  };
  // Changes accumulate on lib, so each case builds on the one before and each write has only its
  // own difference to record.
  for (const auto& c : cases) {
    lib = c.change(lib);
    auto w = store.write(lib, kLater);
    ASSERT_TRUE(w) << c.what << ": " << w.error();
    EXPECT_FALSE(w->folded) << c.what;
    // Staying under 10,000 bytes shows that the record held a patch of the project, not its whole
    // entry with the doc's body.
    EXPECT_LT(w->bytes_written, 10'000u) << c.what << " wrote the doc";
    EXPECT_EQ(shown(folder_), lib) << c.what << " replays to the library saved";
  }

  // The doc itself changes: then it is written, and still replays.
  Value big = lib["projects"][0]["docs"][2];
  // The doc at index 2 is the big one. A body of as many 'y's forces the record past kBig, because
  // the doc itself must now be written.
  lib = update_doc(lib, "P1", big.with("body", Value(std::string(kBig, 'y'))), context());
  auto w = store.write(lib, kLater);
  ASSERT_TRUE(w) << w.error();
  EXPECT_GT(w->bytes_written, kBig);
  EXPECT_EQ(shown(folder_), lib);
}

TEST_F(StoreJournal, ARecordThatDoesNotFitItsEntryIsDamageAndKeptAside) {
  // Intact records (their checksums hold) whose patches name what the store lacks.
  const std::string misfits[] = {
      R"({"set":{},"patch":{"project:NOPE":{"$vdl":"same"}},"delete":[]})",
      R"({"set":{},"patch":{"project:P1":{"project":{"checklists":[{"$vdl":"at","i":99}]}}},"delete":[]})",
  };
  // Each record points at something the store lacks: a project key with no entry, then a checklist
  // index far past P1's checklists.
  for (const std::string& record : misfits) {
    // Only the files are removed, so each with_journal call starts from an empty store in the same
    // folder.
    for (const auto& e : fs::directory_iterator(folder_)) fs::remove(e.path());
    with_journal({"One"});
    // The record gets a real CRC-32 in unpadded lowercase hex and the journal's size-and-checksum
    // framing, so only its content does not fit.
    const auto sum =
        crc32(0L, reinterpret_cast<const Bytef*>(record.data()), static_cast<uInt>(record.size()));
    std::ostringstream hex;
    hex << std::hex << sum;
    const std::string text =
        read(journal()) + std::to_string(record.size()) + " " + hex.str() + "\n" + record + "\n";
    put(journal(), text);

    LibraryStore start(file());
    auto loaded = start.load(kNow);
    ASSERT_TRUE(loaded) << loaded.error();
    // The rename before it replays, and the misfit is treated as damage. The set-aside file keeps
    // the full text, including the misfit.
    EXPECT_EQ(loaded->journal_records, 1u) << record;
    EXPECT_EQ(loaded->library["projects"][0]["name"].as_string(), "One") << record;
    ASSERT_TRUE(loaded->journal_set_aside) << record;
    EXPECT_THAT(loaded->journal_set_aside->filename().string(), HasSubstr("damaged")) << record;
    EXPECT_EQ(read(*loaded->journal_set_aside), text) << record;
  }
}

TEST_F(StoreJournal, AMissingStoreWithABackupIsBlockedUntilTheUserChooses) {
  {
    LibraryStore store(file());
    store.load(kNow);
    ASSERT_TRUE(store.write(testing::two_projects(), kNow));
    LibraryStore start(file());
    ASSERT_TRUE(start.load(kNow));  // keeps the backup
  }
  // The backup has to be non-empty for the byte comparisons below to show it was left alone.
  const std::string backup = read(folder_ / "vandrel.json.bak");
  ASSERT_FALSE(backup.empty());
  // Only the store file goes; the backup stays beside its path.
  fs::remove(file());

  // Two starts in a row show that the block holds across restarts and is not cleared by the first
  // refusal.
  for (int start = 0; start < 2; ++start) {
    LibraryStore store(file());
    auto loaded = store.load(kNow);
    ASSERT_FALSE(loaded);
    EXPECT_THAT(loaded.error(), HasSubstr("The library file is missing, but a backup from "));
    EXPECT_TRUE(store.blocked());
    EXPECT_FALSE(store.write(testing::two_projects(), kNow));
    // A missing file with a backup is not treated as a first start: no sample is written and the
    // backup's bytes are unchanged.
    EXPECT_FALSE(fs::exists(file())) << "no sample written";
    EXPECT_EQ(read(folder_ / "vandrel.json.bak"), backup);
  }

  LibraryStore store(file());
  ASSERT_FALSE(store.load(kNow));
  // The way out is to set aside (here with nothing to move), restore the backup, then load again.
  ASSERT_TRUE(store.set_aside(kNow)) << "nothing to move aside is no error";
  ASSERT_TRUE(store.restore_backup(kNow));
  auto restored = store.load(kNow);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored->library["projects"].size(), 2u);
}

TEST_F(StoreJournal, ABackupIsTakenOnlyOfALibraryTheUserHad) {
  // A one-project library, used as the backup that must not be lost.
  const std::string good =
      "{\"meta\":{\"projectIds\":[\"A\"]},\"project:A\":{\"project\":{\"id\":\"A\",\"name\":"
      "\"Mine\"}}}";
  put(folder_ / "vandrel.json.bak", good);
  // Backdated two days, so age alone would not keep it from being replaced.
  fs::last_write_time(folder_ / "vandrel.json.bak",
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  // Each store file holds no project: an empty object, an empty project list and an unknown key.
  // Each load succeeds but must leave the backup byte for byte.
  for (const char* store : {"{}", R"({"meta":{"projectIds":[]}})", R"({"unrelated": 1})"}) {
    SCOPED_TRACE(store);
    put(file(), store);
    LibraryStore start(file());
    ASSERT_TRUE(start.load(kNow));
    EXPECT_EQ(read(folder_ / "vandrel.json.bak"), good);
  }
}

}  // namespace
}  // namespace vandrel::library
