#pragma once
// The library's records: typed views over the one JSON value that holds them. Each record
// is a json::Value (field `v`, cheap to copy, never changed in place) with accessors named
// after its stored keys. A record built from a value of another shape still answers every
// accessor (empty text, empty list, false), so callers never need to check shapes.
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/ids.hpp"

namespace vandrel::library {

// ---- Constants ----------------------------------------------------------------------

inline constexpr int kRetentionDays = 30;
inline constexpr int64_t kDayMillis = 86'400'000;
inline constexpr std::string_view kEpochTime = "1970-01-01T00:00:00.000Z";
inline constexpr std::string_view kDefaultProjectName = "Untitled project";
inline constexpr std::string_view kOlderLibraryProjectName = "My library";
inline constexpr std::string_view kDefaultDocName = "Untitled doc";
inline constexpr std::string_view kDefaultDiagramName = "Untitled diagram";

// ---- Lists of records ---------------------------------------------------------------

// The elements of a stored list, each seen as record type T. Holds its own reference to
// the array, so it stays valid whatever happens to the record it came from.
template <class T>
class RecordList {
 public:
  RecordList() = default;
  explicit RecordList(json::Value array) : array_(std::move(array)) {}

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;
    iterator() = default;
    explicit iterator(const json::Value* p) : p_(p) {}
    T operator*() const { return T{*p_}; }
    T operator[](difference_type n) const { return T{p_[n]}; }
    iterator& operator++() { return ++p_, *this; }
    iterator operator++(int) { return iterator(p_++); }
    iterator& operator--() { return --p_, *this; }
    iterator operator--(int) { return iterator(p_--); }
    iterator& operator+=(difference_type n) { return p_ += n, *this; }
    iterator& operator-=(difference_type n) { return p_ -= n, *this; }
    friend iterator operator+(iterator i, difference_type n) { return i += n; }
    friend iterator operator+(difference_type n, iterator i) { return i += n; }
    friend iterator operator-(iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(iterator a, iterator b) { return a.p_ - b.p_; }
    friend auto operator<=>(iterator a, iterator b) = default;

   private:
    const json::Value* p_ = nullptr;
  };

  iterator begin() const { return iterator(array_.items().data()); }
  iterator end() const { return iterator(array_.items().data() + array_.items().size()); }
  std::size_t size() const { return array_.size(); }
  bool empty() const { return array_.size() == 0; }
  T operator[](std::size_t i) const { return T{array_[i]}; }
  const json::Value& value() const { return array_; }

 private:
  json::Value array_;
};

// The text elements of a list of texts (other elements skipped). Views, like the const
// references the accessors return, point into the value: keep the record (or any value
// holding the same list) alive while using them.
std::vector<std::string_view> texts_of(const json::Value& list);

// ---- Records ------------------------------------------------------------------------

// kind "checklist", "doc" (or "diagram" where windows name what they show) and an id.
struct ItemRef {
  json::Value v;
  const std::string& kind() const { return v["kind"].as_string(); }
  const std::string& id() const { return v["id"].as_string(); }
  static ItemRef make(std::string_view kind, std::string_view id);
};

struct Resource {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& label() const { return v["label"].as_string(); }
  const std::string& kind() const { return v["kind"].as_string(); }  // web, file, doc, checklist
  const std::string& target() const { return v["target"].as_string(); }
  const std::string& hash() const { return v["hash"].as_string(); }  // "" when absent
  const std::string& data() const { return v["data"].as_string(); }  // "" when absent
};

// An element of a section's `tasks`, kept as stored (unknown keys included).
struct Step {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& title() const { return v["title"].as_string(); }
  const std::string& details() const { return v["details"].as_string(); }
  RecordList<Resource> resources() const { return RecordList<Resource>(v["resources"]); }
};

struct Section {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& name() const { return v["name"].as_string(); }
  bool collapsed() const { return v["collapsed"].as_bool(); }
  RecordList<Step> tasks() const { return RecordList<Step>(v["tasks"]); }
};

struct Checklist {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& name() const { return v["name"].as_string(); }
  const std::string& description() const { return v["description"].as_string(); }
  RecordList<Resource> resources() const { return RecordList<Resource>(v["resources"]); }
  RecordList<Section> sections() const { return RecordList<Section>(v["sections"]); }
  const std::string& group() const { return v["group"].as_string(); }           // "" at top level
  const std::string& updated_at() const { return v["updatedAt"].as_string(); }  // "" unstamped
};

struct Doc {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& name() const { return v["name"].as_string(); }
  const std::string& body() const { return v["body"].as_string(); }
  RecordList<Resource> resources() const { return RecordList<Resource>(v["resources"]); }
  const std::string& group() const { return v["group"].as_string(); }
  const std::string& updated_at() const { return v["updatedAt"].as_string(); }
};

struct Diagram {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& name() const { return v["name"].as_string(); }
  const std::string& group() const { return v["group"].as_string(); }
  const std::string& updated_at() const { return v["updatedAt"].as_string(); }
};

struct Run {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& checklist_id() const { return v["checklistId"].as_string(); }
  std::vector<std::string_view> done() const { return texts_of(v["done"]); }
  const std::string& started_at() const { return v["startedAt"].as_string(); }
};

struct ArchiveEntry {
  json::Value v;
  const std::string& kind() const {
    return v["kind"].as_string();
  }  // project, checklist, doc, file
  const std::string& deleted_at() const { return v["deletedAt"].as_string(); }
  const json::Value& item() const { return v["item"]; }
};

struct Project {
  json::Value v;
  const std::string& id() const { return v["id"].as_string(); }
  const std::string& name() const { return v["name"].as_string(); }
  RecordList<Checklist> checklists() const { return RecordList<Checklist>(v["checklists"]); }
  RecordList<Doc> docs() const { return RecordList<Doc>(v["docs"]); }
  RecordList<Resource> files() const { return RecordList<Resource>(v["files"]); }
  RecordList<Diagram> diagrams() const { return RecordList<Diagram>(v["diagrams"]); }
  RecordList<Run> runs() const { return RecordList<Run>(v["runs"]); }
  RecordList<ArchiveEntry> archive() const { return RecordList<ArchiveEntry>(v["archive"]); }
  std::vector<std::string_view> folders() const { return texts_of(v["folders"]); }
  // Sidebar folders that exist while empty, for kind "checklist", "doc", "diagram", "file".
  std::vector<std::string_view> groups(std::string_view kind) const {
    return texts_of(v["groups"][kind]);
  }
  // The sidebar folder a file (by its target) is filed under; "" when none.
  const std::string& file_group(std::string_view target) const {
    return v["fileGroups"][target].as_string();
  }

  std::optional<Checklist> find_checklist(std::string_view id) const;
  std::optional<Doc> find_doc(std::string_view id) const;
  std::optional<Diagram> find_diagram(std::string_view id) const;
};

struct Library {
  json::Value v;
  RecordList<Project> projects() const { return RecordList<Project>(v["projects"]); }
  const std::string& active_project_id() const { return v["activeProjectId"].as_string(); }
  // The item shown in the main window; none when nothing is selected.
  std::optional<ItemRef> active() const;
  RecordList<ArchiveEntry> archive() const { return RecordList<ArchiveEntry>(v["archive"]); }

  std::optional<Project> find_project(std::string_view id) const;
  std::optional<Project> active_project() const { return find_project(active_project_id()); }
};

// ---- Text helpers -------------------------------------------------------------------

// Whitespace as the interface's script language trims it: ASCII whitespace, no-break
// spaces, the Unicode space separators, line and paragraph separators, the byte order mark.
std::string_view trim_space(std::string_view text);
inline bool is_blank(std::string_view text) { return trim_space(text).empty(); }

// ---- Shared queries -----------------------------------------------------------------

// True when the value can be kept as an ArchiveEntry: an object with text `deletedAt`,
// text `kind` and an object `item`.
bool is_archive_entry(const json::Value& value);

// Whole days an entry deleted at `deleted_at` still waits at `now`: 30 minus the whole
// days elapsed (rounded down); 30 when the time cannot be read.
int64_t days_left(std::string_view deleted_at, Time now);

// The library without archive entries that have no days left, in its own archive and in
// each live project's (a project without an archive is given an empty one). Unchanged
// projects stay the same values.
Library purge_expired(const Library& library, Time now);

// The checklist's latest run: greatest `startedAt` (as text), the first of equals.
std::optional<Run> current_run(const Project& project, std::string_view checklist_id);

// The ids a run has ticked (empty for none).
std::unordered_set<std::string> ticked_set(const std::optional<Run>& run);

// `done` with the ids appended (on, skipping ids already there) or removed (off).
Run set_ticks(const Run& run, std::span<const std::string> step_ids, bool on);

Run new_run(std::string_view checklist_id, std::string_view started_at);

// Every step of every section, in order.
std::vector<Step> all_steps(const Checklist& checklist);

// More than one section, or the only section's name is not blank: section heads show.
bool headed(const RecordList<Section>& sections);
inline bool headed(const Checklist& checklist) { return headed(checklist.sections()); }

}  // namespace vandrel::library
