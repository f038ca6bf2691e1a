// The sidebar's folder operations as the interface sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/edits.hpp"

namespace vandrel::library {
namespace {

using json::Value;
using Paths = std::vector<std::string>;

Value parse(std::string_view text) { return json::parse(text); }

// Lists the folder paths stored for one kind under groups, in stored order.
Paths stored(const Value& project, std::string_view kind) {
  Paths out;
  for (const Value& v : project["groups"][kind].items()) out.push_back(v.as_string());
  return out;
}

// Gives "(top)" for an item with no group and "(missing)" when no item has the id, so the outcomes
// stay distinct in failure output.
std::string group_of(const Value& project, std::string_view list, std::string_view id) {
  for (const Value& item : project[list].items()) {
    if (item["id"].as_string() == id)
      return item.has("group") ? item["group"].as_string() : "(top)";
  }
  return "(missing)";
}

// The folder operations as the interface sends them.
TEST(FolderMessages, EachOperationReachesTheNamedProject) {
  const Value lib = parse(R"({"activeProjectId": "P1", "active": null, "archive": [],
    "projects": [{"id": "P1", "name": "E", "checklists": [{"id": "C", "name": "c", "group": "a/b"}],
                  "docs": [], "files": [], "diagrams": [], "runs": [], "archive": []}]})");
  // A fixed time and an id maker that always returns "id", so results do not vary between runs.
  ChangeContext ctx{"2025-01-01T00:00:00.000Z", [] { return std::string("id"); }};
  struct Case {
    const char* message;
    Paths groups;
    const char* group;
  } cases[] = {
      {R"({"op":"addGroup","projectId":"P1","kind":"checklist","parent":null})",
       {"a", "a/b", "New folder"},
       "a/b"},
      {R"({"op":"renameGroup","projectId":"P1","kind":"checklist","path":"a/b","name":"c/d"})",
       {"a", "a/c-d"},
       "a/c-d"},
      {R"({"op":"moveGroup","projectId":"P1","kind":"checklist","path":"a/b"})", {"a", "b"}, "b"},
      {R"({"op":"deleteGroup","projectId":"P1","kind":"checklist","path":"a"})", {"b"}, "b"},
      {R"({"op":"moveToGroup","projectId":"P1","kind":"checklist","id":"C","group":"z"})", {}, "z"},
  };
  // Every case starts from the same library, where C sits in a/b and no folder is stored. addGroup
  // stores a and a/b, which C implies, before the new folder. The / in "c/d" becomes "-". A move
  // without a parent goes to the top. Deleting a lifts a/b to b.
  for (const auto& c : cases) {
    auto next = apply_operation(lib, parse(c.message), ctx);
    ASSERT_TRUE(next.has_value()) << c.message << ": " << next.error();
    const Value& p = (*next)["projects"][0];
    EXPECT_EQ(stored(p, "checklist"), c.groups) << c.message;
    EXPECT_EQ(group_of(p, "checklists", "C"), c.group) << c.message;
  }
  // Without "path", renameGroup must fail with an error that names the field.
  auto bad = apply_operation(
      lib, parse(R"({"op":"renameGroup","projectId":"P1","kind":"checklist","name":"x"})"), ctx);
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().find("\"path\""), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace vandrel::library
