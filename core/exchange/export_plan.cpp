/*
 * Builds what the export dialog shows. linked_items walks the item graph from a checklist or doc
 * and names what it reaches. export_files picks the file list for the chosen scope, and measure
 * turns that list into byte and video totals by asking the file system. attachments_warning then
 * turns those totals into the text to show. The functions keep no shared state; the output of
 * measure is the input of attachments_warning.
 */
#include "core/exchange/export_plan.hpp"

#include <filesystem>
#include <set>

#include "core/exchange/item_graph.hpp"
#include "core/exchange/project_page.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/link_opening.hpp"

namespace vandrel::exchange {
using json::Value;

std::optional<LinkedItems> linked_items(const Value& project, const std::string& kind,
                                        const std::string& id) {
  const ItemGraph graph = item_graph(project, {kind, id});
  // An empty graph means the item links to nothing, so the caller gets none rather than an empty
  // list.
  if (graph.items.empty()) return std::nullopt;
  LinkedItems out;
  for (const auto& key : graph.items) out.names.push_back(item_name(project, key));
  out.too_much = too_much_to_bring_along(graph, project);
  if (graph.hub) {
    const std::size_t links = outgoing_links(project, *graph.hub).size();
    // A hub is named only above two outgoing links: with exactly 2 links, hub stays none and
    // hub_links stays 0.
    if (links > 2) {
      out.hub = item_name(project, *graph.hub);
      out.hub_links = links;
    }
  }
  return out;
}

std::vector<FileInUse> export_files(const Value& project, const std::string& kind,
                                    const std::string& id, bool linked) {
  if (kind == "project") return files_in_use_project(project);
  // The item and its linked items are gathered into one project-shaped record, so the project
  // listing covers them all.
  if (linked) return files_in_use_project(linked_items_record(project, kind, id, "x"));
  // The item is looked up by id in "docs" for kind "doc" and in "checklists" otherwise; an id that
  // matches nothing falls through to an empty list.
  for (const Value& item : project[kind == "doc" ? "docs" : "checklists"].items()) {
    if (item["id"].as_string() != id) continue;
    return kind == "doc" ? files_in_use_doc(item) : files_in_use_checklist(item);
  }
  return {};
}

FileSizes measure(const std::vector<FileInUse>& files) {
  FileSizes out;
  std::set<std::string> videos;
  for (const FileInUse& f : files) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(library::path_from_utf8(f.path), ec);
    // A file that cannot be examined adds 0 bytes instead of failing the whole measure.
    const std::uint64_t bytes = ec ? 0 : size;
    out.bytes += bytes;
    // The set counts each video path once, while bytes counts every use: a 10 MB video used twice
    // adds 20 MB to bytes but 10 MB to video_bytes.
    if (library::viewer_kind(f.path) == library::ViewerKind::kVideo &&
        videos.insert(f.path).second) {
      out.videos++;
      out.video_bytes += bytes;
    }
  }
  return out;
}

std::optional<std::string> attachments_warning(const FileSizes& sizes, bool project, bool folder) {
  // The video warning is checked first and replaces the size warning; a folder export skips it,
  // because videos stay as separate files there.
  if (sizes.video_bytes > kLargeVideos && !folder) {
    std::string text = "Includes ";
    text += sizes.videos == 1 ? std::string("a video") : std::to_string(sizes.videos) + " videos";
    text += " (" + size_text(sizes.video_bytes) + ").";
    text += project ? " Export as a Folder keeps them as files beside the page."
                    : " That makes the file slow to open and too big to email; leave attached "
                      "files out to keep it small.";
    return text;
  }
  if (sizes.bytes > kLargeExport) {
    std::string text = "That makes a very large file — slow to open, and too big to email.";
    if (project) text += " Export as a Folder keeps the files as files beside the page.";
    return text;
  }
  return std::nullopt;
}

}  // namespace vandrel::exchange
