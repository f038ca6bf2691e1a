#pragma once
// The search index over every live project of a library: project names; checklists
// (name, description, section names, link labels) and each of their steps (title,
// details, link labels); docs (name, body, link labels; a body hit names the heading
// above it); drawings (name); files (label, name). Items in Recently deleted are not
// indexed, and a project that leaves the library leaves the index with all its words.
//
// The index keeps, for each folded word, the units (a step, a checklist, a doc, …) that
// hold it, and for each unit its record, shared with the library value (no text is
// copied). update() compares the new library with the one indexed, record by record
// (an unchanged record is the same node), and re-indexes only the items that changed.
//
// Queries: words separated by spaces must all match, each as the start of a word, in
// any field of one unit; "a quoted phrase" matches its words in order, side by side.
// Ranking: units where every word is in a title or name first, then those whose words
// stand closest together, then the most recently changed, then by ids. Not safe for
// concurrent use; the host guards it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::search {

struct Result {
  std::string project_id;
  std::string project_name;
  std::string kind;     // project, checklist, doc, diagram, file
  std::string item_id;  // the project's id for kind project
  std::string item_name;
  std::string step_id;     // "" unless a step matched
  std::string section_id;  // the section of a step, or a section whose name matched
  std::string field;       // name, title, details, description, body, label, text
  std::string heading;     // a doc body hit: the heading above it ("" before any)
  std::string snippet;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // UTF-16 [start, end) in snippet
  std::string updated_at;
};

struct QueryOptions {
  std::size_t limit = 50;
};

// The result as the command line prints it (`stepId` only for steps).
json::Value to_json(const Result& r);
// With the names and places the interface needs as well.
json::Value to_full_json(const Result& r);

class Index {
 public:
  Index();
  ~Index();
  Index(Index&&) noexcept;
  Index& operator=(Index&&) noexcept;

  // Indexes the library from scratch.
  void build(const json::Value& library);
  // Brings the index to `library`, re-indexing only the items that are not the same
  // records as those indexed. Returns how many units were re-indexed.
  std::size_t update(const json::Value& library);

  // Best first. An empty (or blank) query answers the most recently changed items.
  std::vector<Result> query(std::string_view text, const QueryOptions& options = {}) const;

  // Bytes the index itself holds (records are shared with the library and not counted).
  std::size_t memory_bytes() const;
  // The folded words the index knows, sorted (for tests: what it still holds).
  std::vector<std::string> words() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace vandrel::search
