// Projects a start does not build: the store keeps every project entry deferred until
// something reads it. A project read only after the load must be exactly what a full
// load made of it (normalised, its doc links moved into text, expired entries purged),
// its summary must not build it, and an entry nobody changed must go back to the file as
// it was; damage inside such an entry is still found at the load.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/library/page_view.hpp"
#include "core/library/store.hpp"
#include "core/library/tests/store_fixture.hpp"
#include "core/search/index.hpp"

namespace vandrel::library {
namespace {

using json::Value;

constexpr const char* kNow = "2025-03-01T10:00:00.000Z";

// B is in an older shape in several ways: a title typed as a number, a tick kept on its
// step, a doc with a link list, an expired entry in its Recently deleted, a blank name.
constexpr const char* kStore =
    R"({"meta":{"projectIds":["A","B","C"],"archived":[],)"
    R"("activeProjectId":"A","active":null},)"
    R"("project:A":{"project":{"id":"A","name":"Alpha","checklists":[],)"
    R"("docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]},"updatedAt":"x"},)"
    R"("project:B":{"project":{"id":"B","name":" ","folders":["f"],)"
    R"("checklists":[{"id":"c1","name":"Doors","sections":[{"id":"s","name":"",)"
    R"("tasks":[{"id":"t1","title":42,"details":"","done":true},)"
    R"({"id":"t2","title":"Chairs","details":"sound check"}]}]},7],)"
    R"("docs":[{"id":"d","name":"Plan","body":"Text\n\n","resources":[{"id":"r",)"
    R"("label":"Site","kind":"web","target":"https://example.org"}]}],)"
    R"("files":[],"diagrams":[],"runs":[],"archive":[{"kind":"doc",)"
    R"("deletedAt":"2025-01-01T00:00:00.000Z","item":{"id":"old","name":"Old"}}]},)"
    R"("updatedAt":"x"},)"
    R"("project:C":{"project":{"id":"C","name":"Gamma","checklists":[],)"
    R"("docs":[],"files":[],"diagrams":[],"runs":[],"archive":[]},"updatedAt":"x"}})";

class DeferredStoreTest : public testing::StoreFolder {
 protected:
  LoadOutcome load(LibraryStore& store) {
    auto loaded = store.load(kNow);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : LoadOutcome{};
  }
  // The entry's text as it stands in a store file.
  static std::string entry_text(const std::string& file, std::string_view key) {
    auto members = json::parse_members(file);
    for (const json::SourceMember& m : *members)
      if (m.key == key) return std::string(m.text);
    return {};
  }
};

TEST_F(DeferredStoreTest, AProjectReadAfterTheLoadIsWhatAFullLoadMakesOfIt) {
  put(file(), kStore);
  LibraryStore store(file());
  const LoadOutcome loaded = load(store);
  const Value& b = loaded.library["projects"][1];
  ASSERT_TRUE(b.is_deferred());
  EXPECT_FALSE(b.is_made());

  // The page's view: the shown project in full, B's summary without building B.
  PageView page;
  const Value view = page.open(loaded.library);
  EXPECT_FALSE(b.is_made());
  const Value& summary = view["projects"][1];
  EXPECT_EQ(summary["name"].as_string(), "Untitled project");
  EXPECT_EQ(summary["itemCount"].as_int(), 2);  // one checklist (7 is no record) and a doc
  EXPECT_EQ(summary["folders"], json::parse(R"(["f"])"));

  // Read now: normalised as a load does it.
  const Value& checklist = b["checklists"][0];
  EXPECT_EQ(b["checklists"].size(), 1u);
  EXPECT_EQ(checklist["sections"][0]["tasks"][0]["title"].as_string(), "42");
  EXPECT_FALSE(checklist["sections"][0]["tasks"][0].has("done"));
  ASSERT_EQ(b["runs"].size(), 1u);
  EXPECT_EQ(b["runs"][0]["done"], json::parse(R"(["t1"])"));
  EXPECT_EQ(b["runs"][0]["startedAt"].as_string(), kNow);
  EXPECT_EQ(b["docs"][0]["body"].as_string(),
            "Text\n\n## Links\n\n- [Site](https://example.org)\n");
  EXPECT_EQ(b["archive"].size(), 0u);

  // Its summary made from the whole record is the one made without it.
  PageView full;
  const Value plain = loaded.library.with(
      "projects",
      loaded.library["projects"].with_item(
          1, Value::object(std::vector<json::Member>(b.members().begin(), b.members().end()))));
  EXPECT_EQ(full.open(plain)["projects"][1], summary);
}

// Printing the whole library (store-load) makes each unread project for its turn only,
// and what it prints is what the fully made library writes: the changed project B as
// normalised, A as its own text, C (spelled with spaces) through its values.
TEST_F(DeferredStoreTest, ALibraryWrittenForNowIsTheMadeLibraryAndStaysUnmade) {
  std::string text = kStore;
  const std::string gamma = R"("project:C":{"project":{"id":"C","name":"Gamma",)";
  text.replace(text.find(gamma), gamma.size(),
               R"("project:C":{"project":{ "id" : "C", "name" : "Gamma",)");
  const std::string tick = R"(,"done":true)";  // its run would get a fresh id each time
  text.erase(text.find(tick), tick.size());
  put(file(), text);
  LibraryStore store(file());
  const LoadOutcome loaded = load(store);
  const std::string for_now = json::write(loaded.library, {.make_for_now = true});
  const std::string indented = json::write(loaded.library, {.indent = 2, .make_for_now = true});
  for (const Value& p : loaded.library["projects"].items()) EXPECT_FALSE(p.is_made());

  LibraryStore again(file());
  const LoadOutcome whole = load(again);
  for (const Value& p : whole.library["projects"].items()) EXPECT_FALSE(p["checklists"].is_null());
  EXPECT_EQ(for_now, json::write(whole.library));
  EXPECT_EQ(indented, json::write(whole.library, {.indent = 2}));
  EXPECT_EQ(
      json::parse(for_now)["projects"][1]["checklists"][0]["sections"][0]["tasks"][0]["title"],
      Value("42"));
}

TEST_F(DeferredStoreTest, AnUntouchedEntryGoesBackAsItWasAndAChangedOneIsWritten) {
  put(file(), kStore);
  const std::string c_before = entry_text(kStore, "project:C");
  Value library;
  {
    LibraryStore store(file());
    library = load(store).library;
    // B is edited without being read first: the edit builds it.
    const Value& b = library["projects"][1];
    Value renamed = b.with("name", "Beta");
    library = library.with("projects", library["projects"].with_item(1, renamed));
    auto written = store.write(library, kNow);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->projects_written, 1u);
    ASSERT_TRUE(store.fold());
    EXPECT_FALSE(library["projects"][2].is_made());
  }
  const std::string after = read(file());
  EXPECT_EQ(entry_text(after, "project:C"), c_before);
  LibraryStore again(file());
  const Value reloaded = load(again).library;
  EXPECT_EQ(reloaded["projects"][1]["name"].as_string(), "Beta");
  EXPECT_EQ(reloaded, library);
}

TEST_F(DeferredStoreTest, AProjectThatMakingChangedIsWrittenByTheNextSave) {
  put(file(), kStore);
  LibraryStore store(file());
  const Value library = load(store).library;
  // Nobody has read B: nothing to write.
  EXPECT_TRUE(store.write(library.with("activeProjectId", "C"), kNow)->projects_written == 0);
  // Read now, B turns out to be in an older shape (C does not): B alone is written, once.
  EXPECT_EQ(library["projects"][1]["runs"].size(), 1u);
  EXPECT_EQ(library["projects"][2]["name"].as_string(), "Gamma");
  EXPECT_EQ(store.write(library, kNow)->projects_written, 1u);
  EXPECT_EQ(store.write(library.with("activeProjectId", "B"), kNow)->projects_written, 0u);
  LibraryStore again(file());
  EXPECT_EQ(load(again).library["projects"][1], library["projects"][1]);
}

TEST_F(DeferredStoreTest, AnEntryNotInTheWritersFormIsWrittenThroughAParse) {
  std::string text = kStore;
  const std::string from = R"("project:C":{"project":{"id":"C","name":"Gamma",)";
  text.replace(text.find(from), from.size(),
               R"("project:C": {"project": {"id":"C", "name":"G\u0061mma", "size": 2.50,)");
  put(file(), text);
  {
    LibraryStore store(file());
    const Value library = load(store).library;
    Value changed = library.with(
        "projects", library["projects"].with_item(0, library["projects"][0].with("name", "A2")));
    ASSERT_TRUE(store.write(changed, kNow));
    ASSERT_TRUE(store.fold());
  }
  const std::string c = entry_text(read(file()), "project:C");
  EXPECT_EQ(c, json::write(json::parse(c)));
  EXPECT_EQ(json::parse(c)["project"]["name"].as_string(), "Gamma");
  EXPECT_EQ(json::parse(c)["project"]["size"].as_double(), 2.5);
}

TEST_F(DeferredStoreTest, DamageInAnUnopenedEntryIsFoundAtTheLoad) {
  // Not JSON inside a project nobody opens: the whole store is refused, as before.
  std::string broken = kStore;
  broken.replace(broken.find(R"("sound check")"), 13, R"("sound \check")");
  put(file(), broken);
  {
    LibraryStore store(file());
    auto loaded = store.load(kNow);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find("not valid JSON"), std::string::npos);
    EXPECT_FALSE(store.write(json::parse(R"({"projects":[]})"), kNow));
  }
  EXPECT_EQ(read(file()), broken);

  // JSON, but no project record: counted, kept as it is through a fold.
  std::string odd = kStore;
  const std::string bad_entry = R"("project:C":{"project":"gone","updatedAt":"x"})";
  odd.replace(odd.find(R"("project:C")"), std::string::npos, bad_entry + "}");
  put(file(), odd);
  LibraryStore store(file());
  const LoadOutcome loaded = load(store);
  EXPECT_EQ(loaded.unreadable_projects, 1u);
  EXPECT_EQ(loaded.library["projects"].size(), 2u);
  Value changed = loaded.library.with(
      "projects",
      loaded.library["projects"].with_item(0, loaded.library["projects"][0].with("name", "A2")));
  ASSERT_TRUE(store.write(changed, kNow));
  ASSERT_TRUE(store.fold());
  EXPECT_EQ(entry_text(read(file()), "project:C"), R"({"project":"gone","updatedAt":"x"})");
}

TEST_F(DeferredStoreTest, TwoSearchesBuildingAtOnceFindTheSameInUnopenedProjects) {
  put(file(), kStore);
  LibraryStore store(file());
  const Value library = load(store).library;
  std::vector<std::vector<search::Result>> found(2);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < found.size(); ++i)
    threads.emplace_back([&, i] {
      search::Index index;
      index.build(library);
      found[i] = index.query("sound");
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(found[0].size(), 1u);
  EXPECT_EQ(found[0][0].step_id, "t2");
  ASSERT_EQ(found[1].size(), 1u);
  EXPECT_EQ(found[1][0].step_id, "t2");
  EXPECT_TRUE(library["projects"][1].is_made());
}

}  // namespace
}  // namespace vandrel::library
