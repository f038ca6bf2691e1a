#pragma once
// The store file's layout, read into a library. The file is one JSON object: the
// library's index under "meta" and one entry per project, live or recently deleted,
// under "project:{id}" ({"project": …, "updatedAt": …}). The older layout kept the
// whole library under "state". Any other top-level member is kept as it is and never
// read as a project. Decoding never fails: a damaged index rebuilds the order from the
// entries, unreadable entries are counted and left alone, and a file with nothing usable
// gives the sample library. Project entries the store read in outline become deferred
// projects: only the ones somebody reads are ever built.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::library {

// How the library of a load came to be.
enum class LoadSource {
  Stored,    // "meta" and project entries
  Upgraded,  // the older "state" layout, rewritten in the current one
  Sample,    // first start: nothing usable was stored
};

// The store's top-level members in file order, found by key. A key set twice keeps its
// first place and its last value.
class StoreContent {
 public:
  struct Entry {
    std::string key;
    json::Value value;
  };
  void set(std::string key, json::Value value);
  bool remove(std::string_view key);
  const Entry* find(std::string_view key) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

namespace layout {

inline const std::string kMetaKey = "meta";
inline const std::string kStateKey = "state";
inline constexpr std::string_view kProjectPrefix = "project:";
// The store file's generation (see the journal), first in the file; not an entry.
inline const std::string kGenerationKey = "generation";

std::string project_key(std::string_view id);
// The lists of a project record that a project entry's outline counts instead of reading.
bool is_long_list(std::string_view key);
// The text a number id stands for ("7" for 7); empty for anything else.
std::string id_text(const json::Value& id);

struct Decoded {
  json::Value library;  // normalised as of `now`
  LoadSource source = LoadSource::Stored;
  bool order_rebuilt = false;
  std::size_t unreadable_projects = 0;
  // For a Stored library: the projects as the file held them, by entry key.
  std::unordered_map<std::string, json::Value> projects;
  // For each deferred project, by entry key: set once it has been made and making it
  // changed it (normalised an older shape, moved doc links, purged), so that the next
  // save writes it as a full load's first save would have.
  std::unordered_map<std::string, std::shared_ptr<std::atomic<bool>>> changed_when_made;
};

// What becomes of a project kept deferred once it is made and normalised (the store's
// start-up fixes).
using ProjectFinish = std::function<json::Value(const json::Value& project)>;

// A project entry read in outline (its value a deferred object whose note is the
// outline, see LibraryStore::load) gives a deferred project: made from the entry's text
// on first use, normalised and finished then; its head holds its id and name and its
// note {"stub": the normalised record with its long lists empty, "itemCount": its
// checklists and docs}, all without reading the rest.
Decoded decode(const StoreContent& content, std::string_view now, const ProjectFinish& finish = {});

}  // namespace layout

// The projects a library stores: its live projects followed by the items of its archive
// entries (recently deleted projects).
std::vector<json::Value> stored_projects(const json::Value& library);

// The index stored under "meta".
json::Value library_index(const json::Value& library);

}  // namespace vandrel::library
