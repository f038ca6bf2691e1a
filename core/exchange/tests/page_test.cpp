/*
 * Tests the HTML export of single checklists, single docs and whole projects. checklist_page,
 * doc_page and project_page wrap a static block from static_checklist_block or static_doc_block in
 * a complete document. That document carries inline fonts and styles, a JSON data element holding
 * the item's record, and scripts taken from page_asset. The tests check the order of the
 * document's pieces, that the data element reads back as the same record, how vdl: links become
 * in-page anchors or not-included notes, the project sidebar and empty-project text, and the
 * escaping of user text. They also check how build_page and write_page find the item, name the
 * file and leave the target as it was when building fails.
 */
#include "core/exchange/page.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/exchange/page_assets.hpp"
#include "core/exchange/page_blocks.hpp"
#include "core/exchange/project_page.hpp"

namespace vandrel::exchange {
namespace {
using json::Value;

// The shared project. c1's description links to doc d1, to a missing doc zz and to checklist c2;
// d1 links back to c1; c3 is linked from nowhere. The project name holds angle brackets, t1's
// details hold a closing script tag, and a run marks t1 done. These let the tests check escaping
// and that run state stays out of pages.
Value project() {
  return json::parse(
      R"J({"id":"p1","name":"Sunday <Service>","folders":["/srv/Media/","C:\\Share\\Props"],
    "checklists":[
      {"id":"c1","name":"Setup","description":"See [wiring](vdl:doc/d1), [gone](vdl:doc/zz) and [teardown](vdl:checklist/c2).",
       "sections":[{"id":"s1","name":"Doors","tasks":[
          {"id":"t1","title":"Unlock","details":"Key. </script><script>alert(1)</script>"},
          {"id":"t2","title":"Lights"}]},
         {"id":"s2","name":"Empty","collapsed":true,"tasks":[]}]},
      {"id":"c2","name":"Teardown","sections":[{"id":"s3","name":"","tasks":[{"id":"t3","title":"Stack"}]}]},
      {"id":"c3","name":"Unrelated","sections":[]}],
    "docs":[{"id":"d1","name":"Wiring","body":"# Stage\n\ntext\n\n# Desk\n\nBack to [setup](vdl:checklist/c1)."}],
    "runs":[{"id":"r","checklistId":"c1","done":["t1"],"startedAt":"2026-01-01T00:00:00.000Z"}],
    "archive":[]})J");
}

// Returns a reference into p. When p is a temporary such as project(), it lives only until the end
// of the full expression that uses the result.
const Value& checklist(const Value& p, std::size_t i = 0) { return p["checklists"][i]; }

// The JSON of the data element.
Value data_element(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"vdl-data\">";
  const std::size_t start = html.find(open);
  EXPECT_NE(start, std::string::npos);
  const std::size_t end = html.find("</script>", start + open.size());
  return json::parse(html.substr(start + open.size(), end - start - open.size()));
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The next search starts one character after the last match, so overlapping occurrences are each
  // counted.
  for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
  return n;
}

TEST(Page, TheDocumentComesInItsOrder) {
  const std::string html = checklist_page(checklist(project()), "Sunday", "e1");
  const std::string head =
      "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
      "name=\"viewport\" "
      "content=\"width=device-width, initial-scale=1\">\n<title>Setup — "
      "Sunday</title>\n<style>\n@font-face";
  EXPECT_TRUE(html.starts_with(head)) << html.substr(0, 400);
  // Each piece is searched from just after the previous match, so the pieces must occur in this
  // order, not merely somewhere in the page.
  const std::vector<std::string> order = {
      "</style>\n</head>\n<body>\n<div class=\"wrap\">",
      "data-vdl=\"checklist\"",
      "<footer class=\"made-with\">Made with <a",
      "</div>\n<script type=\"application/json\" id=\"vdl-data\">",
      "\n<div class=\"vdl-video-viewer\" data-vdl=\"video-viewer\"",
      "\n<script>\n"};
  std::size_t at = 0;
  for (const auto& piece : order) {
    const std::size_t found = html.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + piece.size();
  }
  EXPECT_TRUE(html.ends_with("\n</script>\n</body>\n</html>\n"));
  // The fonts are inlined as five font rules, each carrying its file as a base64 WOFF2 data URL.
  EXPECT_EQ(count(html, "@font-face"), 5u);
  EXPECT_EQ(count(html, "font-display: swap; src: url(data:font/woff2;base64,"), 5u);
  // Every page carries the page script; only project pages the navigation script.
  EXPECT_FALSE(page_asset("page.js").empty());
  EXPECT_NE(html.find(page_asset("page.js")), std::string::npos);
  EXPECT_EQ(html.find(page_asset("nav.js")), std::string::npos);
  EXPECT_EQ(html.find(".shell {"), std::string::npos);  // the project rules: project pages only
}

TEST(Page, TheDataElementReadsBackAsTheSameRecordsAndNeverClosesEarly) {
  const Value p = project();
  const std::string page = checklist_page(checklist(p), "", "e1");
  // The data element parses back to exactly the checklist record, while the closing script tag
  // from t1's details appears with its less-than signs escaped.
  EXPECT_EQ(data_element(page), checklist(p));
  EXPECT_NE(page.find("\\u003c/script>\\u003cscript>alert(1)\\u003c/script>"), std::string::npos);
  // The title without a kicker is the name alone.
  EXPECT_NE(page.find("<title>Setup</title>"), std::string::npos);

  const std::string doc = doc_page(p["docs"][0], "K");
  const Value d = data_element(doc);
  // Doc pages put an itemKind member first and otherwise carry the doc record unchanged.
  EXPECT_EQ(d.members()[0].key, "itemKind");
  EXPECT_EQ(d["itemKind"].as_string(), "doc");
  EXPECT_EQ(d.without("itemKind"), p["docs"][0]);

  // The project page's record also starts with itemKind but leaves out runs and archive, while its
  // checklists stay as they are.
  const Value proj = data_element(project_page(p, std::nullopt, std::nullopt, "e1"));
  EXPECT_EQ(proj.members()[0].key, "itemKind");
  EXPECT_EQ(proj["itemKind"].as_string(), "project");
  EXPECT_FALSE(proj.has("runs"));
  EXPECT_FALSE(proj.has("archive"));
  EXPECT_EQ(proj["checklists"], p["checklists"]);
}

TEST(Page, TheStaticChecklistStartsUntickedWithItsBlocks) {
  const std::string block = static_checklist_block(checklist(project()), "Sunday", "e1", nullptr);
  EXPECT_TRUE(
      block.starts_with("<div class=\"vdl-checklist-page\" data-vdl=\"checklist\" "
                        "data-checklist=\"c1\" data-export=\"e1\">"));
  // The project's run marks t1 done, yet the tally starts at 0 of 2.
  EXPECT_NE(block.find("<span data-vdl=\"tally-done\">0</span> of 2 done"), std::string::npos);
  EXPECT_EQ(count(block, "data-vdl=\"tick\""), 2u);
  EXPECT_EQ(block.find("data-done"), std::string::npos);  // the run's ticks never travel
  EXPECT_NE(
      block.find(
          "data-vdl=\"uncheck-all\" title=\"Clear every checkbox in this checklist\" hidden>"),
      std::string::npos);
  EXPECT_NE(block.find(">Hide details</button>"), std::string::npos);
  // Headed: two sections, the second folded and empty with a disabled check-all box.
  EXPECT_EQ(count(block, "data-vdl=\"section-fold\" open>"), 1u);
  EXPECT_NE(block.find("data-vdl=\"check-all\" disabled"), std::string::npos);
  EXPECT_NE(block.find("data-vdl=\"section-count\">0/0<"), std::string::npos);
  // The step without details has no arrow, no body and is not open.
  EXPECT_EQ(count(block, "data-vdl=\"arrow\""), 1u);
  EXPECT_EQ(count(block, "data-vdl=\"step-body\""), 1u);
  // The step's aria label wraps its title in curly quotes.
  EXPECT_NE(block.find("aria-label=\"Mark “Lights” done\""), std::string::npos);
  // No export id: no data-export attribute.
  EXPECT_EQ(static_checklist_block(checklist(project()), "", "", nullptr).find("data-export"),
            std::string::npos);
}

TEST(Page, MoreThanFortyStepsShowABarInsteadOfTicks) {
  // 40 is the largest count that gets tick boxes. 40 steps give 40 ticks and no bar; 41 give no
  // ticks and one progress bar starting at 0% width.
  for (int steps : {40, 41}) {
    json::ArrayBuilder tasks;
    for (int i = 0; i < steps; ++i)
      tasks.add(json::parse(R"J({"id":"t)J" + std::to_string(i) + R"J(","title":"x"})J"));
    const Value c = json::parse(R"J({"id":"c","name":"n","sections":[{"id":"s","name":""}]})J");
    // with returns a new value rather than changing c, so the section is rebuilt with the tasks
    // and put back as a fresh one-element sections array.
    const Value with = c.with(
        "sections", Value::array({c["sections"][0].with("tasks", std::move(tasks).build())}));
    const std::string block = static_checklist_block(with, "", "", nullptr);
    EXPECT_EQ(count(block, "data-vdl=\"tick\""), steps <= 40 ? 40u : 0u);
    EXPECT_EQ(count(block, "data-vdl=\"bar-fill\" style=\"width: 0%\""), steps <= 40 ? 0u : 1u);
    EXPECT_EQ(block.find("data-vdl=\"section-fold\""),
              std::string::npos);  // one unnamed section: no head
  }
}

TEST(Page, LinksToItemsJumpInsideThePageOrSayTheyAreNotIncluded) {
  const Value p = project();
  const std::string alone = static_checklist_block(checklist(p), "", "", nullptr);
  // On its own, a link to d1 keeps only its text inside an app-link span with a not-included note,
  // and no vdl: address is left anywhere in the block.
  EXPECT_NE(alone.find("<span data-vdl=\"app-link\">wiring<span data-vdl=\"app-link-note\"> (not "
                       "included in this "
                       "export)</span></span>"),
            std::string::npos);
  EXPECT_EQ(alone.find("vdl:"), std::string::npos);

  // In the whole project page, links to items on the page become anchors to their ids, in both
  // directions between c1 and d1. The link to the missing zz still gets the note.
  const std::string whole = project_page(p, std::nullopt, std::nullopt, "e1");
  EXPECT_NE(whole.find("<a href=\"#d1\">wiring</a>"), std::string::npos);
  EXPECT_NE(whole.find("<a href=\"#c2\">teardown</a>"), std::string::npos);
  EXPECT_NE(whole.find("<span data-vdl=\"app-link\">gone<span"), std::string::npos);
  EXPECT_NE(whole.find("<a href=\"#c1\">setup</a>"), std::string::npos);
  EXPECT_EQ(whole.find("href=\"vdl:"), std::string::npos);
}

TEST(Page, TheProjectPageHasItsSidebarItemsAndSharedExportId) {
  // d1 is the item to show first and the string is the page title; the main element records the
  // start in data-start.
  const std::string html =
      project_page(project(), std::string("d1"), std::string("Wiring — K"), "e9");
  EXPECT_NE(html.find("<title>Wiring — K</title>"), std::string::npos);
  // The project name's angle brackets are written as entities.
  EXPECT_NE(html.find("<span class=\"project-name\">Sunday &lt;Service&gt;</span>"),
            std::string::npos);
  // c1's sidebar row carries a progress count, 0/2; c3 has no sections and its row has no count.
  EXPECT_NE(
      html.find(
          "<li class=\"nav-row\" data-for=\"c1\"><a class=\"nav-item\" href=\"#c1\">Setup</a><span "
          "class=\"nav-progress\" data-for=\"c1\">0/2</span></li>"),
      std::string::npos);
  EXPECT_NE(html.find("<li class=\"nav-row\" data-for=\"c3\"><a class=\"nav-item\" "
                      "href=\"#c3\">Unrelated</a></li>"),
            std::string::npos);
  // Each shared folder is named by its last path part, taken from a POSIX path with a trailing
  // slash and from a Windows path with backslashes.
  EXPECT_NE(html.find("More files are in the shared folders “Media”, “Props”."), std::string::npos);
  EXPECT_NE(html.find("title=\"Drag to resize · double-click to reset\""), std::string::npos);
  EXPECT_NE(html.find("<main class=\"main\" data-start=\"d1\">"), std::string::npos);
  EXPECT_EQ(count(html, "data-export=\"e9\""), 3u);
  EXPECT_NE(
      html.find("<article class=\"item\" id=\"d1\"><div class=\"vdl-doc-page\" data-vdl=\"doc\">"),
      std::string::npos);
  // Doc headings are prefixed with the doc's id; its kicker line reads only "Reference doc".
  EXPECT_NE(html.find("id=\"d1-section-2\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#d1-section-1\">Stage</a><a href=\"#d1-section-2\">Desk</a>"),
            std::string::npos);
  EXPECT_NE(html.find("data-vdl=\"kicker\">Reference doc</div>"), std::string::npos);
  EXPECT_NE(html.find(page_asset("nav.js")), std::string::npos);
  // The navigation script comes before the page script, and the project-only rules are present
  // here.
  EXPECT_LT(html.find(page_asset("nav.js")), html.find(page_asset("page.js")));
  EXPECT_NE(html.find(".shell {"), std::string::npos);
}

TEST(Page, AnEmptyProjectSaysSo) {
  // checklists and docs are empty and there is no folders member. The page therefore gets the
  // empty note, a placeholder line in each sidebar list and no shared-folder sentence.
  const Value empty = json::parse(R"J({"id":"p","name":"Nothing","checklists":[],"docs":[]})J");
  const std::string html = project_page(empty, std::nullopt, std::nullopt, "e");
  EXPECT_NE(
      html.find(
          "<div class=\"item\" id=\"empty\"><p class=\"empty-note\">This project has nothing in it "
          "yet.</p></div>"),
      std::string::npos);
  EXPECT_NE(html.find("<li class=\"nav-empty\">No checklists.</li>"), std::string::npos);
  EXPECT_NE(html.find("<li class=\"nav-empty\">No docs.</li>"), std::string::npos);
  EXPECT_EQ(html.find("shared folder"), std::string::npos);
}

TEST(Page, TheDocPageHasKickerContentsFoldSwitchAndPictureSwitch) {
  const Value doc = json::parse(
      R"J({"id":"d","name":"Guide","body":"# One\n\n![x](data:image/png;base64,AA==)\n\n# Two"})J");
  // With a kicker the label line reads the kicker, a middle dot and Reference doc. The two
  // headings give a contents row linking section-1 and section-2, and the embedded picture adds a
  // picture switch to the doc card.
  const std::string block = static_doc_block(doc, "Proj", nullptr, "");
  EXPECT_NE(block.find("data-vdl=\"kicker\">Proj · Reference doc</div>"), std::string::npos);
  EXPECT_NE(
      block.find("<nav class=\"vdl-contents\" data-vdl=\"contents\" aria-label=\"Contents\"><a "
                 "href=\"#section-1\">One</a><a href=\"#section-2\">Two</a><button"),
      std::string::npos);
  EXPECT_NE(block.find(">Fold all</button>"), std::string::npos);
  EXPECT_NE(block.find("<div class=\"vdl-doc-card\" data-vdl=\"doc-card\"><button type=\"button\" "
                       "class=\"vdl-picture-switch\" data-vdl=\"pictures\""),
            std::string::npos);
  // One heading: folds but no contents row; a blank body says so.
  const std::string single =
      static_doc_block(json::parse(R"J({"id":"d","name":"G","body":"# Only"})J"), "", nullptr, "");
  EXPECT_EQ(single.find("data-vdl=\"contents\""), std::string::npos);
  EXPECT_NE(single.find("data-fold=\"1\""), std::string::npos);
  const std::string blank =
      static_doc_block(json::parse(R"J({"id":"d","name":"G","body":"  "})J"), "", nullptr, "");
  // A body of only spaces counts as blank.
  EXPECT_NE(blank.find("<p><em>No content yet.</em></p>"), std::string::npos);
}

TEST(Page, LinkedItemsBringTheGraphInTheProjectsOrder) {
  // The record takes the id export and the start doc's name. From d1 the links reach c1 and then
  // c2, which keep their project order, while c3 is left out. The files, runs and archive members
  // are present as arrays even when nothing fills them.
  const Value record = linked_items_record(project(), "doc", "d1", "  ");
  EXPECT_EQ(record["id"].as_string(), "export");
  EXPECT_EQ(record["name"].as_string(), "Wiring");
  ASSERT_EQ(record["checklists"].size(), 2u);  // d1 → c1 → c2, c3 unreachable
  EXPECT_EQ(record["checklists"][0]["id"].as_string(), "c1");
  EXPECT_EQ(record["checklists"][1]["id"].as_string(), "c2");
  EXPECT_EQ(record["docs"].size(), 1u);
  EXPECT_TRUE(record["files"].is_array() && record["runs"].is_array() &&
              record["archive"].is_array());

  PageRequest request;
  // A linked request for c2 builds a project-style page that starts at c2. The file is named from
  // the checklist's lower-cased name, and the data record's name is the kicker.
  request.kind = PageRequest::Kind::kLinked;
  request.item_kind = "checklist";
  request.id = "c2";
  request.kicker = "Sunday";
  request.export_id = "e";
  auto page = build_page(project(), request);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->file_name, "teardown.html");
  EXPECT_EQ(page->dialog_title, "Export as a web page");
  EXPECT_NE(page->html.find("<title>Teardown — Sunday</title>"), std::string::npos);
  EXPECT_NE(page->html.find("data-start=\"c2\""), std::string::npos);
  EXPECT_EQ(data_element(page->html)["name"].as_string(), "Sunday");
}

TEST(Page, BuildPageNamesTheFileAndRefusesUnknownItems) {
  PageRequest request;
  // Only the id is set, so the default kind is used, and it finds c1 as a checklist.
  request.id = "c1";
  auto page = build_page(project(), request);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->file_name, "setup.html");
  EXPECT_EQ(page->dialog_title, "Export checklist as HTML");
  // The kicker defaults to the project's name; the export id to a fresh UUID.
  EXPECT_NE(page->html.find("<title>Setup — Sunday &lt;Service&gt;</title>"), std::string::npos);
  // Without an export id a new one is made: 36 characters of lower-case hex digits and hyphens.
  EXPECT_TRUE(std::regex_search(page->html, std::regex("data-export=\"[0-9a-f-]{36}\"")));
  request.id = "nope";
  EXPECT_FALSE(build_page(project(), request));
  // Switching the kind to doc with the same unknown id still finds nothing.
  request.kind = PageRequest::Kind::kDoc;
  EXPECT_FALSE(build_page(project(), request));
}

TEST(Page, UserTextIsEscapedWhereverItLands) {
  // The same markup-laden text goes into the checklist's name and id, the section name, the step's
  // title and id, the kicker and the export id. The details carry a javascript link and inline
  // markup; the resources carry a javascript web target and a file whose data is an HTML data URL.
  const std::string evil = "\"><img src=x onerror=alert(1)>'</script>";
  Value c = json::parse(
      R"J({"id":"c","name":"","sections":[{"id":"s","name":"","tasks":[{"id":"t","title":"",
    "details":"[x](javascript:alert(1)) <b onclick=alert(1)>b</b>",
    "resources":[{"id":"r","label":"","kind":"web","target":"javascript:alert(1)"},
                 {"id":"f","label":"","kind":"file","target":"/x","data":"data:text/html;base64,PHNjcmlwdD4="}]}]}]})J");
  c = c.with("name", evil).with("id", evil);
  Value sections = c["sections"];
  Value step = sections[0]["tasks"][0].with("title", evil).with("id", evil);
  sections =
      sections.with_item(0, sections[0].with("name", evil).with("tasks", Value::array({step})));
  c = c.with("sections", sections);
  const std::string html = checklist_page(c, evil, evil);
  const std::size_t body = html.find("<body>");
  // Only the visible part is checked, from the body up to the data element, because the data
  // element holds the raw record as JSON.
  const std::string shown = html.substr(body, html.find("id=\"vdl-data\"") - body);
  EXPECT_EQ(shown.find("<img"), std::string::npos);
  EXPECT_EQ(shown.find("<b "), std::string::npos);
  EXPECT_EQ(shown.find("href=\"javascript:"), std::string::npos);
  EXPECT_EQ(shown.find("data:text/html"), std::string::npos);
  EXPECT_EQ(count(html, "</script>"), 2u);  // the data element's and the page script's
}

TEST(Page, WritePageReplacesTheFileOrLeavesItAsItWas) {
  namespace fs = std::filesystem;
  // The process id keeps this folder apart from other runs of the tests.
  const fs::path dir =
      fs::temp_directory_path() / ("vandrel-write-page-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "setup.html";
  std::ofstream(out) << "old";
  PageRequest request;
  request.id = "c1";
  request.export_id = "e";
  // A fixed export id makes two builds of the same request give identical HTML, so the written
  // file can be compared with a fresh build.
  ASSERT_TRUE(write_page(project(), request, out));
  std::ifstream in(out);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, build_page(project(), request)->html);

  // An item that is not there: the old file stays.
  std::ofstream(out) << "old";
  request.id = "nope";
  EXPECT_FALSE(write_page(project(), request, out));
  std::ifstream again(out);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "old");
  // A folder that does not exist: an error and no file.
  request.id = "c1";
  auto failed = write_page(project(), request, dir / "missing" / "page.html");
  ASSERT_FALSE(failed);
  // The error text includes the missing folder's name.
  EXPECT_NE(failed.error().find("missing"), std::string::npos) << failed.error();
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vandrel::exchange
