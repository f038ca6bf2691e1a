/*
 * Builds and writes the project file. project_file_value assembles, in a fixed member order, the
 * export copy's lists, the stored lists as they are and the carried drawings. write_project_file
 * writes that value as two-space JSON in two passes. First the text is made with placeholders for
 * embedded attachments, through the Embeds set in a copy of the options. Then Embeds streams the
 * real bytes, into a sink or into an atomically replaced file. A drawing that cannot be carried is
 * reported through log_to and skipped.
 */
#include "core/exchange/project_file.hpp"

#include <iostream>
#include <set>

#include "core/library/data_folder.hpp"
#include "core/library/links.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::exchange {
namespace fs = std::filesystem;
using json::Value;

namespace {

void log_to(const CopyOptions& options, std::string_view what, std::string_view target,
            std::string_view error) {
  // With no log callback set, the message goes to standard error as "what target: error".
  if (options.log) return options.log(what, target, error);
  std::cerr << what << " " << target << ": " << error << "\n";
}

// The text of a rendering, or "" when it cannot be read.
std::string rendering(const fs::path& data_folder, const std::string& name) {
  try {
    return library::read_file(library::pictures_folder(data_folder) /
                              library::path_from_utf8(name));
  } catch (const std::exception&) {
    // Any read failure, a missing rendering included, gives "", which is stored as the svg or
    // darkSvg text.
    return {};
  }
}

Value drawing_files(const Value& project, const CopyOptions& options) {
  json::ArrayBuilder out;
  for (const std::string& id : project_drawing_ids(project)) {
    // Ids that fail is_safe_drawing_id are logged and skipped before any file is opened, as are
    // scenes that are missing or not JSON objects.
    if (!library::is_safe_drawing_id(id)) {
      log_to(options, "Could not carry a drawing", id, "not a drawing id");
      continue;
    }
    auto scene = library::load_scene(options.data_folder, id);
    if (!scene || !scene->is_object()) {
      log_to(options, "Could not carry a drawing", id, "its scene is missing or unreadable");
      continue;
    }
    out.add(Value::object({{"id", id},
                           {"scene", std::move(*scene)},
                           {"svg", rendering(options.data_folder, id + ".svg")},
                           {"darkSvg", rendering(options.data_folder, id + "-dark.svg")}}));
  }
  return std::move(out).build();
}

}  // namespace

std::vector<std::string> project_drawing_ids(const Value& project) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  // Empty ids are ignored, and the set keeps only the first occurrence, so listed drawings come
  // before placed ones. For example, diagrams [a] with a description placing b and then a give [a,
  // b].
  auto add = [&](std::string id) {
    if (!id.empty() && seen.insert(id).second) out.push_back(std::move(id));
  };
  for (const Value& d : project["diagrams"].items()) add(d["id"].as_string());
  auto placed = [&](const std::string& text) {
    for (const std::string& target : library::picture_targets(text)) {
      if (auto id = library::drawing_id_of(library::decode_target(target))) add(std::move(*id));
    }
  };
  for (const Value& c : project["checklists"].items()) {
    placed(c["description"].as_string());
    for (const Value& s : c["sections"].items()) {
      for (const Value& t : s["tasks"].items()) placed(t["details"].as_string());
    }
  }
  for (const Value& d : project["docs"].items()) placed(d["body"].as_string());
  return out;
}

Value project_file_value(const Value& project, const CopyOptions& options) {
  const Value copy = export_copy_project(project, options);
  std::vector<json::Member> members;
  members.push_back({"itemKind", Value("project")});
  members.push_back({"id", project["id"]});
  members.push_back({"name", project["name"]});
  auto list = [&](const char* key, const Value& from) {
    // A list that is missing or not an array becomes [], so the file always has all five lists.
    members.push_back({key, from[key].is_array() ? from[key] : Value::array({})});
  };
  list("checklists", copy);
  list("docs", copy);
  list("files", copy);
  // The diagrams and archive lists are taken from the stored project, not from the export copy.
  list("diagrams", project);
  list("archive", project);
  for (const char* key : {"folders", "groups", "fileGroups"}) {
    if (project.has(key)) members.push_back({key, project[key]});
  }
  members.push_back({"drawingFiles", drawing_files(project, options)});
  return Value::object(std::move(members));
}

namespace {

// The file's text with placeholders, and the files they name.
std::string skeleton(const Value& project, const CopyOptions& options, Embeds& embeds) {
  // Setting embeds on a copy of the options makes the export copy write placeholders into the text
  // instead of whole data addresses.
  CopyOptions naming = options;
  naming.embeds = &embeds;
  std::string text = json::write(project_file_value(project, naming), {.indent = 2});
  text += '\n';
  return text;
}

}  // namespace

std::expected<void, std::string> write_project_file(const Value& project,
                                                    const CopyOptions& options, Sink& sink) {
  Embeds embeds;
  const std::string text = skeleton(project, options, embeds);
  try {
    embeds.write(text, sink, options.progress);
  } catch (const std::exception& e) {
    // An exception while streaming becomes the error result, carrying its message.
    return std::unexpected(e.what());
  }
  return {};
}

std::expected<void, std::string> write_project_file(
    const Value& project, const CopyOptions& options, const fs::path& path,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  Embeds embeds;
  const std::string text = skeleton(project, options, embeds);
  // The total is counted from the placeholders only when progress is wanted; each update then
  // passes the bytes done with that fixed total.
  const std::uint64_t total = progress ? embeds.bytes_in(text) : 0;
  return write_atomically(path, [&](Sink& sink) {
    embeds.write(text, sink, [&](std::uint64_t done) {
      if (progress) progress(done, total);
    });
  });
}

}  // namespace vandrel::exchange
