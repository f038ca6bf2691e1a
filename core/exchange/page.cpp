/*
 * Builds exported HTML pages from a project. build looks up the requested checklist or doc, or
 * takes the whole project, and makes an export copy with request.copy. It renders that copy with
 * checklist_page, doc_page or project_page and fills in the dialog title and file name. build_page
 * and both write_page overloads first give the request an Embeds of their own through naming_into,
 * so rendering leaves placeholders in the HTML. build_page then expands those placeholders into a
 * string, and write_page streams them to a file or sink, so build must finish before the Embeds is
 * used.
 */
#include "core/exchange/page.hpp"

#include "core/base/files.hpp"
#include "core/base/utf16.hpp"
#include "core/exchange/page_blocks.hpp"
#include "core/exchange/page_document.hpp"
#include "core/exchange/project_page.hpp"
#include "core/library/ids.hpp"
#include "core/library/names.hpp"

namespace vandrel::exchange {
using json::Value;

namespace {

bool blank(std::string_view s) { return utf16::trim(s).empty(); }

}  // namespace

std::string checklist_page(const Value& copy, std::string_view kicker, std::string_view export_id) {
  std::string body = "<div class=\"wrap\">";
  // A null address makes every link to a checklist or doc, in text or resources, become words with
  // the "not included" note.
  body += static_checklist_block(copy, kicker, export_id, nullptr);
  body += made_with_footer();
  body += "</div>\n";
  const std::string& name = copy["name"].as_string();
  // With name "Launch" and kicker "Site plan" the title is "Launch — Site plan". A blank kicker
  // leaves just the name.
  const std::string title = blank(kicker) ? name : name + " — " + std::string(kicker);
  return document(title, PageKind::kSingle, body, copy);
}

std::string doc_page(const Value& copy, std::string_view kicker) {
  std::string body = "<div class=\"wrap\">";
  body += static_doc_block(copy, kicker, nullptr, "");
  body += made_with_footer();
  body += "</div>\n";
  const std::string& name = copy["name"].as_string();
  const std::string title = blank(kicker) ? name : name + " — " + std::string(kicker);
  return document(title, PageKind::kSingle, body, with_kind(copy, "doc"));
}

namespace {

// The page with placeholders for the files `request.copy.embeds` names.
std::expected<BuiltPage, std::string> build(const Value& project, const PageRequest& request) {
  using Kind = PageRequest::Kind;
  const std::string export_id = request.export_id.empty() ? library::new_id() : request.export_id;
  // Only an unset kicker falls back to the project's name. An empty string stays empty and so
  // drops the " — " part of the titles.
  const std::string kicker = request.kicker.value_or(project["name"].as_string());
  // Linear scan of the named list: the first item with a matching id wins, and nullptr comes back
  // when none matches.
  auto find = [&](std::string_view list, const std::string& id) -> const Value* {
    for (const Value& item : project[list].items()) {
      if (item["id"].as_string() == id) return &item;
    }
    return nullptr;
  };
  BuiltPage page;
  switch (request.kind) {
    case Kind::kChecklist: {
      const Value* c = find("checklists", request.id);
      if (!c) return std::unexpected("the project has no checklist with id \"" + request.id + "\"");
      const Value copy =
          fill_blank_labels(export_copy_checklist(*c, request.copy), item_names(project));
      page.html = checklist_page(copy, kicker, export_id);
      page.dialog_title = "Export checklist as HTML";
      // The file name comes from the item in the project, not from its export copy.
      page.file_name = export_name((*c)["name"].as_string()) + ".html";
      return page;
    }
    case Kind::kDoc: {
      const Value* d = find("docs", request.id);
      if (!d) return std::unexpected("the project has no doc with id \"" + request.id + "\"");
      const Value copy = fill_blank_labels(export_copy_doc(*d, request.copy), item_names(project));
      page.html = doc_page(copy, kicker);
      page.dialog_title = "Export doc as HTML";
      page.file_name = export_name((*d)["name"].as_string()) + ".html";
      return page;
    }
    case Kind::kLinked: {
      // The kind is checked first, as it picks which list is searched.
      if (request.item_kind != "checklist" && request.item_kind != "doc") {
        return std::unexpected("a linked export starts from a checklist or a doc, not \"" +
                               request.item_kind + "\"");
      }
      const Value* item = find(request.item_kind == "doc" ? "docs" : "checklists", request.id);
      if (!item)
        return std::unexpected("the project has no " + request.item_kind + " with id \"" +
                               request.id + "\"");
      const Value record = linked_items_record(project, request.item_kind, request.id, kicker);
      const Value copy = export_copy_project(record, request.copy);
      const std::string& name = (*item)["name"].as_string();
      page.html =
          project_page(copy, request.id, blank(kicker) ? name : name + " — " + kicker, export_id);
      page.dialog_title = "Export as a web page";
      page.file_name = export_name(name) + ".html";
      return page;
    }
    case Kind::kProject: {
      const Value copy = export_copy_project(project, request.copy);
      // Both are nullopt here, where the linked case passes the item's id and its title.
      page.html = project_page(copy, std::nullopt, std::nullopt, export_id);
      page.dialog_title = "Export project as HTML";
      page.file_name = export_name(project["name"].as_string()) + ".html";
      return page;
    }
  }
  // Reached only when kind holds a value outside the four enumerators.
  return std::unexpected("unknown page kind");
}

PageRequest naming_into(const PageRequest& request, Embeds& embeds) {
  // Works on a copy, so the caller's request is left untouched. The pointer is valid only while
  // the caller's Embeds lives, which covers the one build call each entry makes.
  PageRequest r = request;
  r.copy.embeds = &embeds;
  return r;
}

}  // namespace

std::expected<BuiltPage, std::string> build_page(const Value& project, const PageRequest& request) {
  Embeds embeds;
  auto page = build(project, naming_into(request, embeds));
  if (!page) return page;
  try {
    // Expanding can throw, and the exception's message becomes the returned error.
    page->html = embeds.expand(page->html);
  } catch (const std::exception& e) {
    return std::unexpected(e.what());
  }
  return page;
}

std::expected<void, std::string> write_page(const Value& project, const PageRequest& request,
                                            const std::filesystem::path& path,
                                            const WriteProgress& progress) {
  Embeds embeds;
  auto page = build(project, naming_into(request, embeds));
  if (!page) return std::unexpected(page.error());
  // The total is measured only when a callback is given. Without one it stays 0 and progress is
  // never called.
  const std::uint64_t total = progress ? embeds.bytes_in(page->html) : 0;
  return write_atomically(path, [&](Sink& sink) {
    embeds.write(page->html, sink, [&](std::uint64_t done) {
      if (progress) progress(done, total);
    });
  });
}

std::expected<void, std::string> write_page(const Value& project, const PageRequest& request,
                                            Sink& sink) {
  Embeds embeds;
  auto page = build(project, naming_into(request, embeds));
  if (!page) return std::unexpected(page.error());
  try {
    embeds.write(page->html, sink);
  } catch (const std::exception& e) {
    return std::unexpected(e.what());
  }
  return {};
}

}  // namespace vandrel::exchange
