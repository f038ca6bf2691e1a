#pragma once
// The library store: one JSON object in "vandrel.json" in the data folder, with the
// library's index under "meta" and one entry per project, live or recently deleted,
// under "project:{id}" (store_layout.hpp). The older layout kept the whole library under
// "state"; it is read once, rewritten in the current layout and removed. Every whole
// write puts a fresh random "generation" first in the file.
//
// A save costs what changed: the entries of the projects whose value changed since the
// last good save (and the index, when it changed) are appended as one record to a
// journal beside the store ("vandrel.json.journal"), flushed to disk (and, for a new
// journal, its folder too) before the save counts as done. The journal names the
// store's generation, so a faithful copy of the data folder keeps it; it is replayed
// over the store at load, and folded back into "vandrel.json" (replaced atomically) when
// it outgrows a quarter of the store, at quit (fold()) and at a start that finds one.
// Readers that know only "vandrel.json" therefore see the store as of the last fold.
//
// A load checks the whole file but builds only what a start needs: the index, and each
// project entry in outline (its long lists counted, not read). Every project is a
// deferred value (json::Value::deferred) made from its entry's text, normalised and
// fixed, the first time anything reads it (the page opening it, a search, a save that
// changed it), so a start costs the project shown, not the library. The file stays
// mapped for that while any such project lives; a fold replaces the file by a rename, so
// the mapped text never changes. An entry nobody changed is written back at a fold as
// the text it was read from. A project that making changed (an older shape normalised)
// is written by the first save after it was made, as a full load's first save would.
// A record torn by a crash at the journal's end is dropped; a journal damaged before
// its end, or naming another store, is never replayed past the damage, never deleted,
// and is set aside under a dated name (store_journal.cpp).
//
// When the journal cannot be appended (a folder in its place, a full disk, a read-only
// folder), the save writes the whole file instead; only when that fails too does it
// fail, with a short reason, and the last good library stays so the next save covers
// everything. fold() writes the library the store last accepted.
//
// A missing store with a readable backup beside it is not a first start: the load fails
// and writes nothing (no sample) until the backup is restored or the store set aside. A
// backup is taken at most once a day of a store that loaded from disk holding projects,
// never of the sample or an empty library; it is a copy of the file as that load left
// it, written beside the backup and renamed over it, so a backup that exists is always
// whole. The load takes it, or hands it back for the caller to take later (a start that
// draws its window first). A start also removes the temporary files of
// interrupted writes beside the store and in the images, attachments and diagrams
// folders.
//
// A symbolic link at "vandrel.json" is written through: the file it points to is
// replaced, atomically, in its own folder. A store that is not a regular file (a FIFO, a
// device) is refused without being opened for a blocking read. A file that could not be
// read is never written over.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/files.hpp"
#include "core/json/value.hpp"
#include "core/library/store_layout.hpp"

namespace vandrel::library {

inline constexpr const char* kStoreFileName = "vandrel.json";

struct LoadOutcome {
  json::Value library;  // normalised, doc resources moved into text, expired entries purged
  LoadSource source = LoadSource::Stored;
  // The upgrade or the sample must be written in the current layout; when the load did
  // not write it (or writing failed: see write_error), the caller writes it next.
  bool needs_write = false;
  std::optional<std::string> write_error;
  // The index was damaged: the projects were taken from their entries in file order.
  bool order_rebuilt = false;
  // Project entries that could not be read; they stay in the file untouched.
  std::size_t unreadable_projects = 0;
  // Journal records replayed over the store file (changes a crash kept from the fold).
  std::size_t journal_records = 0;
  // A journal that could not be replayed to its end (damaged before its last record) or
  // that continues another store file was moved here, beside the store, and is never
  // deleted: say so once. Only a load with write_back moves it.
  std::optional<std::filesystem::path> journal_set_aside;
  // With LoadOptions::backup_later, the day's backup when one is due: it copies the store
  // file as this load left it (held open, so a later write or replacement of the file
  // does not change what it copies), once, on any thread, at any time after. Empty when
  // no backup is due.
  std::function<void()> backup;
};

struct LoadOptions {
  // A start: write an upgraded or sample library back at once, fold a journal left by
  // an earlier run, remove temporary files of interrupted saves and keep the backup.
  // Off for a read-only look at a store.
  bool write_back = true;
  // The backup is not taken during the load but handed back (LoadOutcome::backup), so a
  // start can take it once its window is drawn.
  bool backup_later = false;
};

struct WriteStats {
  bool skipped = false;                 // the library was the one last saved: nothing to do
  bool folded = false;                  // the store file was rewritten whole
  std::size_t projects_written = 0;     // entries set by this save
  std::size_t projects_serialised = 0;  // projects serialised by this save
  std::size_t entries_deleted = 0;
  std::size_t bytes_serialised = 0;       // text produced anew by this save
  std::size_t bytes_written = 0;          // bytes written to disk (journal record or whole file)
  std::optional<std::string> fold_error;  // the save is safe in the journal; the fold failed
  // The journal could not be appended (why); the whole file was written instead.
  std::optional<std::string> journal_error;
};

struct WriteOptions {
  // Off: the change goes to the journal (or, when there is no journal to continue, the
  // whole file is written) but the journal is not folded in the same call, even past its
  // threshold; the caller folds later (see fold_due()), so a write's answer never waits
  // for a fold.
  bool may_fold = true;
};

// A step applied to every live project right after loading. By default: moving old doc
// resources into the doc bodies.
using ProjectFixup = std::function<json::Value(const json::Value& project)>;

// The backup of the last store that loaded, kept beside it.
struct BackupInfo {
  std::filesystem::path file;
  std::string date;  // when it was taken, "YYYY-MM-DD" (local time of the file)
};

// Not for concurrent use: the host runs one load or write at a time (the save
// scheduler sees to that). The library values it is handed are immutable, so a write may
// run on another thread while the next change is being built.
class LibraryStore {
 public:
  // `file` is the store file itself (normally data folder / kStoreFileName).
  explicit LibraryStore(std::filesystem::path file);

  // For tests: make steps of the file replacement fail.
  void set_replace_options(base::ReplaceOptions options) { replace_ = std::move(options); }
  // Replaces the step applied to every live project at load.
  void set_project_fixup(ProjectFixup fixup) { fixup_ = std::move(fixup); }
  // For tests and benchmarks: the journal size (in bytes) above which a save folds it
  // into the store file; by default a quarter of the store file, at least 256 KiB.
  void set_fold_threshold(std::optional<std::size_t> bytes) { fold_threshold_ = bytes; }

  // Reads the file (and its journal) and builds the library. `now` is the current time
  // text, used for the purge of expired entries and for any runs made from older ticks.
  // A file that exists but cannot be read, is not a regular file, is not valid JSON or
  // is not a JSON object is an error; the store is then blocked and never writes over it.
  std::expected<LoadOutcome, std::string> load(std::string_view now, LoadOptions options = {});

  // Writes what changed in `library` since the last library saved successfully (at first,
  // since the load: an unchanged library writes nothing). On failure the files are
  // untouched and the last good library stays, so the next write covers everything
  // changed since.
  std::expected<WriteStats, std::string> write(const json::Value& library, std::string_view now,
                                               WriteOptions options = {});

  // Folds the journal into the store file (at quit). Nothing to do without a journal.
  std::expected<void, std::string> fold();
  // The journal has outgrown its threshold: a write with may_fold would have folded it.
  bool fold_due() const;

  bool blocked() const { return blocked_.has_value(); }
  const std::optional<std::string>& blocked_reason() const { return blocked_; }
  const std::optional<json::Value>& last_saved() const { return last_saved_; }
  const std::filesystem::path& file() const { return file_; }
  std::filesystem::path journal_file() const;
  std::filesystem::path backup_file() const;

  // The stored value of a key as the store holds it in memory (what the file and its
  // journal hold after the last successful write or load); nullptr when absent.
  const json::Value* get(std::string_view key) const;
  std::vector<std::string> keys() const;

  // The backup, when there is one that reads as a store.
  std::optional<BackupInfo> readable_backup() const;
  // Moves an unreadable store file (and its journal) aside under a name holding `stamp`
  // (never over an existing file); the store then starts empty at the next load.
  std::expected<std::filesystem::path, std::string> set_aside(std::string_view stamp);
  // Sets the store aside (as above) and puts a copy of the backup in its place.
  std::expected<void, std::string> restore_backup(std::string_view stamp);

 private:
  struct BaseId {
    std::uint64_t inode = 0, size = 0, mtime_ns = 0;
    friend bool operator==(const BaseId&, const BaseId&) = default;
  };
  // Why a write could not be done; `plain` when the reason is a short one for people.
  struct Failure {
    std::string reason;
    bool plain = false;
  };
  struct Changes {
    std::vector<std::pair<std::string, json::Value>> set;       // entries to set (and the index)
    std::vector<std::string> removed;                           // entries to delete
    std::vector<std::pair<std::string, json::Value>> projects;  // changed projects by entry key
    std::vector<std::string> forget;  // saved projects the library no longer holds
    json::Value index;
  };
  struct Saved {
    json::Value project;
    std::uint64_t seen = 0;  // the last write whose library holds it
  };

  std::filesystem::path target() const;  // the file a symbolic link at file_ points to
  Changes changes_since_saved(const json::Value& library, std::string_view now, WriteStats& stats);
  void apply(StoreContent& content, const Changes& changes) const;
  void remember_saved(const json::Value& library, const Changes& changes);
  std::expected<void, Failure> write_whole(const StoreContent& content, WriteStats* stats);
  std::expected<void, Failure> append_record(const Changes& changes, WriteStats& stats);
  std::size_t replay_journal();
  std::expected<std::filesystem::path, std::string> set_journal_aside(std::string_view now);
  std::size_t fold_threshold() const;
  void remove_stale_temporary_files() const;
  std::function<void()> due_backup() const;
  void remove_journal();

  // When this store came up: temporary files written since are writes in progress.
  std::filesystem::file_time_type created_ = std::filesystem::file_time_type::clock::now();
  std::filesystem::path file_;
  base::ReplaceOptions replace_;
  ProjectFixup fixup_;
  std::optional<std::size_t> fold_threshold_;
  std::optional<std::string> blocked_;
  bool loaded_ = false;
  bool drop_state_ = false;  // the older "state" key still has to leave the file
  bool base_exists_ = false;
  BaseId base_;
  // The store file's generation: a random id written at the head of the file at every
  // whole write, which names the file a journal continues. Empty for a file without one.
  std::string store_generation_;
  // The journal holds bytes that were not replayed ("damaged": a bad record before its
  // end; "stale": it continues another store file): it is set aside, never written over
  // or removed. Empty when it holds nothing of the kind.
  std::string journal_held_;
  // The store holds changes that neither the file nor the journal have (the good records
  // of a journal set aside): the next write or fold writes the whole file.
  bool whole_due_ = false;
  std::size_t journal_size_ = 0;     // bytes of good records (and header) in the journal
  std::size_t journal_records_ = 0;  // records in the journal
  StoreContent content_;
  // The last library saved, project by project (by entry key), and its index: what a
  // write compares against. After a load, the projects as the file held them.
  std::unordered_map<std::string, Saved> saved_projects_;
  std::uint64_t write_count_ = 0;
  std::unordered_set<std::string> seen_new_;  // scratch of changes_since_saved
  std::optional<json::Value> saved_index_;
  // Deferred projects whose making changed them (layout::Decoded::changed_when_made).
  std::unordered_map<std::string, std::shared_ptr<std::atomic<bool>>> changed_when_made_;
  std::optional<json::Value> last_saved_;
};

}  // namespace vandrel::library
