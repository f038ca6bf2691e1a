/*
 * Renders an export copy as one project page and hands it to document(), with the copy as page
 * data. A sidebar names the project, lists the checklists (each with a step counter) and the docs,
 * then the project's files and any shared folders. An article follows for each checklist and doc.
 * Links resolve through an address function that answers "#id" only for ids the copy holds. Each
 * article's id attribute is that same id, so in-page links land on it. linked_items_record builds
 * a project-like record from the items item_graph reaches from one start item.
 */
#include "core/exchange/project_page.hpp"

#include <set>

#include "core/base/html_escape.hpp"
#include "core/base/utf16.hpp"
#include "core/exchange/item_graph.hpp"
#include "core/exchange/page_blocks.hpp"
#include "core/exchange/page_document.hpp"
#include "core/library/names.hpp"

namespace vandrel::exchange {
using json::Value;

namespace {

// Trailing slashes and backslashes are removed first, so a stored "Shared/Event/" is handed on as
// "Shared/Event".
std::string last_segment_of_folder(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return std::string(library::last_segment(path));
}

}  // namespace

std::string project_page(const Value& copy, const std::optional<std::string>& start,
                         const std::optional<std::string>& title, std::string_view export_id) {
  std::set<std::string> held;
  for (const char* list : {"checklists", "docs"}) {
    for (const Value& item : copy[list].items()) held.insert(item["id"].as_string());
  }
  // Only checklists and docs of this copy resolve; any other id gets no address, and the blocks
  // render it as text with a "not included" note.
  ItemAddress address = [&held](const std::string& id) -> std::optional<std::string> {
    if (!held.contains(id)) return std::nullopt;
    return "#" + id;
  };
  std::string body = "<div class=\"shell\"><aside class=\"sidebar\"><div class=\"brand\">";
  body +=
      "<svg class=\"brand-mark\" width=\"18\" height=\"18\" viewBox=\"0 0 16 16\" "
      "aria-hidden=\"true\" fill=\"none\" "
      "stroke=\"currentColor\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\"><path "
      "d=\"M2.5 3l5.5 10 5.5-10\"/></svg>";
  body += "<span class=\"project-name\">";
  html::append_escaped(body, copy["name"].as_string(), html::Quotes::kBoth);
  body += "</span></div><nav class=\"nav\">";
  auto group = [&](const char* label, const char* list, const char* empty, bool checklists) {
    body += "<div class=\"nav-group\"><div class=\"nav-label\">";
    body += label;
    body += "</div><ul class=\"nav-list\">";
    // An empty list shows the given note in place of rows.
    if (copy[list].empty()) {
      body += "<li class=\"nav-empty\">";
      body += empty;
      body += "</li>";
    }
    for (const Value& item : copy[list].items()) {
      const std::string& id = item["id"].as_string();
      body += "<li class=\"nav-row\"";
      html::append_attribute(body, "data-for", id);
      body += "><a class=\"nav-item\"";
      html::append_attribute(body, "href", "#" + id);
      body += '>';
      html::append_escaped(body, item["name"].as_string(), html::Quotes::kBoth);
      body += "</a>";
      // Steps are the task counts summed over all sections, shown as "0/N" only when N > 0:
      // sections of 3 and 2 tasks give "0/5". Docs pass false, so they never get a counter.
      std::size_t steps = 0;
      if (checklists) {
        for (const Value& s : item["sections"].items()) steps += s["tasks"].size();
      }
      if (steps > 0) {
        body += "<span class=\"nav-progress\"";
        html::append_attribute(body, "data-for", id);
        body += ">0/" + std::to_string(steps) + "</span>";
      }
      body += "</li>";
    }
    body += "</ul></div>";
  };
  group("Checklists", "checklists", "No checklists.", true);
  group("Docs", "docs", "No docs.", false);
  // The project's own files (its Files list), carried or named as not included.
  if (!copy["files"].empty()) {
    body +=
        "<div class=\"nav-group nav-files\" data-vdl=\"project-files\"><div "
        "class=\"nav-label\">Files</div>";
    body += resource_list(copy["files"], address);
    body += "</div>";
  }
  const auto folders = copy["folders"].items();
  if (!folders.empty()) {
    std::string names;
    // Folder names are joined with ", " in curly quotes, and the sentence says "folders" for more
    // than one. The whole note is escaped after joining.
    for (std::size_t i = 0; i < folders.size(); ++i) {
      if (i > 0) names += ", ";
      names += "“" + last_segment_of_folder(folders[i].as_string()) + "”";
    }
    body += "<div class=\"nav-empty\">";
    const std::string note = folders.size() == 1
                                 ? "More files are in the shared folder " + names + "."
                                 : "More files are in the shared folders " + names + ".";
    html::append_escaped(body, note, html::Quotes::kBoth);
    body += "</div>";
  }
  body +=
      "</nav></aside><div class=\"resizer\" data-vdl=\"resizer\" role=\"separator\" "
      "aria-orientation=\"vertical\" "
      "title=\"Drag to resize · double-click to reset\"></div><main class=\"main\"";
  // data-start is written only when a start item is given.
  if (start) html::append_attribute(body, "data-start", *start);
  body += '>';
  for (const Value& c : copy["checklists"].items()) {
    body += "<article class=\"item\"";
    html::append_attribute(body, "id", c["id"].as_string());
    body += '>';
    body += static_checklist_block(c, "", export_id, address);
    body += "</article>";
  }
  for (const Value& d : copy["docs"].items()) {
    body += "<article class=\"item\"";
    html::append_attribute(body, "id", d["id"].as_string());
    body += '>';
    // Both block kinds get an empty kicker; each doc passes its id plus "-" as the heading prefix.
    body += static_doc_block(d, "", address, d["id"].as_string() + "-");
    body += "</article>";
  }
  // With neither checklists nor docs, the main area holds a single empty-project note.
  if (copy["checklists"].empty() && copy["docs"].empty()) {
    body +=
        "<div class=\"item\" id=\"empty\"><p class=\"empty-note\">This project has nothing in it "
        "yet.</p></div>";
  }
  body += made_with_footer();
  body += "</main></div>\n";
  // Without a title the project's name is used; with_kind tags the data "project" and drops runs
  // and archive.
  return document(title.value_or(copy["name"].as_string()), PageKind::kProject, body,
                  with_kind(copy, "project"));
}

Value linked_items_record(const Value& project, std::string_view kind, std::string_view id,
                          std::string_view kicker) {
  const library::ItemKey start{std::string(kind), std::string(id)};
  const ItemGraph graph = item_graph(project, start);
  // An item counts as included if it is the start item or any key in graph.items, checked by
  // linear scan. The lists below walk the project, so they keep the project's order, not the
  // graph's.
  auto included = [&](const std::string& k, const std::string& i) {
    if (k == start.kind && i == start.id) return true;
    for (const auto& key : graph.items) {
      if (key.kind == k && key.id == i) return true;
    }
    return false;
  };
  json::ArrayBuilder checklists, docs;
  for (const Value& c : project["checklists"].items()) {
    if (included("checklist", c["id"].as_string())) checklists.add(c);
  }
  for (const Value& d : project["docs"].items()) {
    if (included("doc", d["id"].as_string())) docs.add(d);
  }
  // A kicker that trims to empty falls back to the start item's name.
  std::string name(utf16::trim(kicker));
  if (name.empty()) name = item_name(project, start);
  // Files, diagrams, runs and archive are always empty lists in this record.
  return Value::object({{"id", "export"},
                        {"name", name},
                        {"checklists", std::move(checklists).build()},
                        {"docs", std::move(docs).build()},
                        {"files", Value::array({})},
                        {"diagrams", Value::array({})},
                        {"runs", Value::array({})},
                        {"archive", Value::array({})}});
}

}  // namespace vandrel::exchange
