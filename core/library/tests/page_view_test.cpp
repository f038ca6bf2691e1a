/*
 * Tests PageView, which turns successive library values into what a page holds. open returns a
 * first full copy, and advance returns a patch against the previous state, which apply_patch
 * applies. The active project is held whole; every other project is held as a summary with emptied
 * lists, a partial flag and an itemCount, and a project stays whole once it has been opened. Page
 * keeps its held copy in step so each test can compare it directly with the library.
 */
#include "core/library/page_view.hpp"

#include <gtest/gtest.h>

#include "core/library/patch.hpp"

using vandrel::json::parse;
using vandrel::json::Value;
using vandrel::json::write;
using namespace vandrel::library;

namespace {

// Builds project JSON with the given number of checklists, one doc and one folder. In the first
// test p0, with two checklists and one doc, is summarised with itemCount 3.
Value project(const std::string& id, int checklists) {
  std::string text = R"({"id":")" + id + R"(","name":"Project )" + id + R"(","checklists":[)";
  for (int i = 0; i < checklists; ++i) {
    if (i) text += ',';
    text += R"({"id":"c)" + std::to_string(i) + R"(","name":"Sound","sections":[]})";
  }
  text +=
      R"(],"docs":[{"id":"d1","name":"Notes","body":"x"}],"files":[],"diagrams":[],"runs":[],"archive":[],)"
      R"("folders":["/srv/event"]})";
  return parse(text);
}

// Three projects with 2, 3 and 1 checklists, the given activeProjectId, and no active item.
Value library_of(const std::string& active) {
  return Value::object(
      {{"projects", Value::array({project("p0", 2), project("p1", 3), project("p2", 1)})},
       {"activeProjectId", Value(active)},
       {"active", Value(nullptr)},
       {"archive", Value::array({})}});
}

// Returns the project whose id matches, or a default Value when none does.
Value project_in(const Value& library, const std::string& id) {
  for (const Value& p : library["projects"].items())
    if (p["id"].as_string() == id) return p;
  return Value();
}

// The page's copy must always be what it would hold if every patch was applied in turn.
struct Page {
  PageView view;
  Value held;
  // open replaces held with a full first copy, as happens when a page loads again.
  void open(const Value& library) { held = view.open(library); }
  // follow applies advance's patch to held, so it relies on open having been called first and on
  // every earlier patch having been applied in order.
  void follow(const Value& library) { held = apply_patch(held, view.advance(library)); }
};

}  // namespace

TEST(PageView, HoldsTheActiveProjectWholeAndSummarisesTheOthers) {
  const Value library = library_of("p1");
  Page page;
  page.open(library);
  EXPECT_EQ(project_in(page.held, "p1"), project_in(library, "p1"));
  const Value p0 = project_in(page.held, "p0");
  EXPECT_EQ(write(p0),
            R"({"id":"p0","name":"Project p0","checklists":[],"docs":[],"files":[],"diagrams":[],)"
            R"("runs":[],"archive":[],"folders":["/srv/event"],"partial":true,"itemCount":3})");
  EXPECT_EQ(page.held["activeProjectId"].as_string(), "p1");
}

TEST(PageView, OpeningAProjectSendsItsContentAndKeepsOthersAsTheyWere) {
  Value library = library_of("p1");
  Page page;
  page.open(library);
  const Value summary_p2 = project_in(page.held, "p2");

  library = library.with("activeProjectId", Value("p0"));
  const Value patch = page.view.advance(library);
  page.held = apply_patch(page.held, patch);
  EXPECT_EQ(project_in(page.held, "p0"), project_in(library, "p0"));
  EXPECT_EQ(project_in(page.held, "p1"), project_in(library, "p1"));  // stays whole once opened
  EXPECT_EQ(write(patch["projects"][2]),
            R"({"$vdl":"at","i":2})");  // the summary is not sent again
  EXPECT_EQ(project_in(page.held, "p2"), summary_p2);

  // Back to p1: nothing new to send for it.
  library = library.with("activeProjectId", Value("p1"));
  // Returning to an already opened project sends a single same marker for the whole projects list.
  EXPECT_EQ(write(page.view.advance(library)["projects"]), R"({"$vdl":"same"})");
}

TEST(PageView, ChangesToUnopenedProjectsReachTheirSummaries) {
  Value library = library_of("p1");
  Page page;
  page.open(library);
  // A checklist moves into p2 and p0 is renamed; p0 is then deleted.
  Value p2 = project_in(library, "p2");
  p2 = p2.with("checklists",
               p2["checklists"].pushed(parse(R"({"id":"c9","name":"Moved","sections":[]})")));
  Value projects = library["projects"].with_item(2, p2).with_item(
      0, project_in(library, "p0").with("name", Value("Renamed")));
  library = library.with("projects", projects);
  page.follow(library);
  // p2 was never opened, so its summary counts the moved checklist (itemCount 3: two checklists
  // plus one doc) but holds no checklists. p0's new name still reaches its summary.
  EXPECT_EQ(project_in(page.held, "p2")["itemCount"].as_int(), 3);
  EXPECT_EQ(project_in(page.held, "p2")["checklists"].size(), 0u);
  EXPECT_EQ(project_in(page.held, "p0")["name"].as_string(), "Renamed");

  library = library.with("projects", library["projects"].without_item(0));
  page.follow(library);
  EXPECT_EQ(page.held["projects"].size(), 2u);

  // Opening the changed project brings its whole current content.
  library = library.with("activeProjectId", Value("p2"));
  page.follow(library);
  // Opening p2 now sends its whole current content, including the moved checklist c9.
  EXPECT_EQ(project_in(page.held, "p2"), p2);
}

TEST(PageView, ALoadingPageStartsOverAndAnUnknownActiveIdOpensTheFirst) {
  Value library = library_of("p0");
  Page page;
  page.open(library);
  library = library.with("activeProjectId", Value("p2"));
  page.follow(library);
  EXPECT_FALSE(project_in(page.held, "p0").has("partial"));

  library = library.with("activeProjectId", Value("gone"));
  page.open(library);  // the page loaded again
  // After reopening with an unknown active id, the first project p0 is whole and the others are
  // summaries again, so open forgets which projects were opened before.
  EXPECT_FALSE(project_in(page.held, "p0").has("partial"));
  EXPECT_TRUE(project_in(page.held, "p1")["partial"].as_bool());
  EXPECT_TRUE(project_in(page.held, "p2")["partial"].as_bool());
}
