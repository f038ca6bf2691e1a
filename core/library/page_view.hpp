#pragma once
// What the main window's page holds of the library. A large library would cost the
// page seconds to receive and parse whole at start, so the page holds in full only the
// projects it has opened (at first the active one); every other project is a summary:
// the project record with its lists emptied, "partial": true and its "itemCount"
// (checklists and docs). A project is opened when it becomes the active one, and its
// content then reaches the page in the patch of that operation.
//
// PageView keeps the view the page holds, so each patch is made against exactly that.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/json/value.hpp"

namespace vandrel::library {

class PageView {
 public:
  // Starts over (a page that loads anew): only the active project is held in full.
  // Returns the view the page is given.
  const json::Value& open(const json::Value& library);
  // The patch from the view the page holds to the view of `library` (opening its active
  // project), which becomes the view the page holds.
  json::Value advance(const json::Value& library);
  // Whether open() has been called.
  bool is_open() const { return open_; }

 private:
  json::Value view_of(const json::Value& library);
  const json::Value& summary(const json::Value& project, const std::string& id);

  bool open_ = false;
  json::Value held_;
  std::unordered_set<std::string> opened_;
  struct Summary {
    json::Value project;  // the record the summary was made from (kept alive for same())
    json::Value summary;
  };
  std::unordered_map<std::string, Summary> summaries_;
};

// The id of the project the interface shows: the active one, else the first.
std::string active_project_id(const json::Value& library);

}  // namespace vandrel::library
