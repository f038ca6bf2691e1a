#pragma once
// The library store: one JSON object in "vandrel.json" in the data folder, with the
// library's index under "meta" and one entry per project, live or recently deleted,
// under "project:{id}". The older layout kept the whole library under "state"; it is
// read once, rewritten in the current layout and removed.
//
// Only projects whose value changed since the last good save are serialised again:
// project texts are cached by the identity of the project's node, so a tick in one
// project of a large library re-serialises that one project and the small index.
// The file is always replaced atomically, and a file that could not be read is never
// written over.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/files.hpp"
#include "core/json/value.hpp"

namespace vandrel::library {

inline constexpr const char* kStoreFileName = "vandrel.json";

// How the library of a load came to be.
enum class LoadSource {
  Stored,    // "meta" and project entries
  Upgraded,  // the older "state" layout, rewritten in the current one
  Sample,    // first start: nothing usable was stored
};

struct LoadOutcome {
  json::Value library;  // normalised, doc resources moved into text, expired entries purged
  LoadSource source = LoadSource::Stored;
  // The upgrade or the sample must be written in the current layout; when the load did
  // not write it (or writing failed: see write_error), the caller writes it next.
  bool needs_write = false;
  std::optional<std::string> write_error;
};

struct LoadOptions {
  // Write an upgraded or sample library back at once, as a start does. Off for a
  // read-only look at a store.
  bool write_back = true;
};

struct WriteStats {
  bool skipped = false;                 // the library was the one last saved: nothing to do
  std::size_t projects_written = 0;     // entries set by this save
  std::size_t projects_serialised = 0;  // of those, projects whose text was not cached
  std::size_t entries_deleted = 0;
  std::size_t bytes_serialised = 0;  // text produced anew by this save
  std::size_t bytes_written = 0;     // size of the file written
};

// A step applied to every live project right after loading. By default: moving old doc
// resources into the doc bodies.
using ProjectFixup = std::function<json::Value(const json::Value& project)>;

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

  // Reads the file and builds the library. `now` is the current time text, used for
  // the purge of expired entries and for any runs made from older ticks. A file that
  // exists but cannot be read, is not valid JSON or is not a JSON object is an error;
  // the store is then blocked and never writes over it.
  std::expected<LoadOutcome, std::string> load(std::string_view now, LoadOptions options = {});

  // Writes `library` against the last library saved successfully (none at first: then
  // every project is written). On failure the file is untouched and the last good
  // library stays, so the next write covers everything changed since.
  std::expected<WriteStats, std::string> write(const json::Value& library, std::string_view now);

  bool blocked() const { return blocked_.has_value(); }
  const std::optional<std::string>& blocked_reason() const { return blocked_; }
  const std::optional<json::Value>& last_saved() const { return last_saved_; }
  const std::filesystem::path& file() const { return file_; }

  // The stored value of a key as the store holds it in memory (what the file holds
  // after the last successful write or load); nullptr when absent.
  const json::Value* get(std::string_view key) const;
  std::vector<std::string> keys() const;

 private:
  struct Entry {
    std::string key;
    json::Value value;
    std::shared_ptr<const std::string> text;  // serialised value; null until needed
  };
  struct Content {
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> index;
    void set(std::string key, json::Value value, std::shared_ptr<const std::string> text);
    bool remove(std::string_view key);
    const Entry* find(std::string_view key) const;
  };
  struct CachedText {
    json::Value project;  // keeps the node alive, so its address stays its identity
    std::shared_ptr<const std::string> text;
  };

  std::expected<WriteStats, std::string> write_content(const json::Value& library,
                                                       const std::optional<json::Value>& previous,
                                                       std::string_view now);

  std::filesystem::path file_;
  // Projects whose entries the load read. Until the first good save there is no
  // previous library, and these stand in for it when entries are deleted: a project
  // dropped at load (expired in Recently deleted) loses its entry at the first save,
  // while an entry that could not be read is left alone.
  std::vector<std::string> loaded_ids_;
  base::ReplaceOptions replace_;
  ProjectFixup fixup_;
  std::optional<std::string> blocked_;
  bool loaded_ = false;
  bool drop_state_ = false;  // the older "state" key still has to leave the file
  Content content_;
  std::optional<json::Value> last_saved_;
  std::unordered_map<const void*, CachedText> cache_;
};

// The projects a library stores: its live projects followed by the items of its archive
// entries (recently deleted projects).
std::vector<json::Value> stored_projects(const json::Value& library);

// The index stored under "meta".
json::Value library_index(const json::Value& library);

}  // namespace vandrel::library
