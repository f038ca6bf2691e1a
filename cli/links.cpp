// vandrel-cli links: what a project's pages point at — the drawings placed on them, the
// files the project uses, and which items an item would bring along when exported.
#include <ostream>

#include "cli/command.hpp"
#include "core/exchange/item_graph.hpp"
#include "core/json/value.hpp"
#include "core/library/links.hpp"
#include "core/library/normalize.hpp"
#include "core/library/project_files.hpp"
#include "core/library/records.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli links [--item KIND/ID] FILE|-\n"
    "\n"
    "Reads a project as JSON (FILE, or standard input for -; a whole library\n"
    "gives its open project), loads it as the application does, and prints\n"
    "tab-separated lines under '#' headings: every place a drawing is shown,\n"
    "and every file the project uses (attached, then linked from its texts).\n"
    "--item checklist/ID or doc/ID adds the items it links to, directly or\n"
    "through others (as an export would bring them along), the hub among\n"
    "them and whether that is too much to bring along.";

// Says what is wrong (when there is something to say) and shows the usage.
int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "links", kUsageText, problem);
}

// Prefix for every failure message of this command.
constexpr std::string_view kName = "vandrel-cli links: ";

// {kind "doc", id "abc"} prints as "doc/abc", the same form --item takes.
std::string key_text(const library::ItemKey& key) { return key.kind + "/" + key.id; }

int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {}, {"--item"});
  if (!parsed) return usage_error(io, parsed.error());
  // Too many files is checked before none, so each case gets its own message.
  if (parsed->rest.size() > 1) return usage_error(io, "only one FILE can be read");
  if (parsed->rest.empty()) return usage_error(io, "");
  const std::optional<std::string> path = parsed->rest[0];
  const std::optional<std::string> item = parsed->value("--item");

  std::optional<library::ItemKey> start;
  if (item) {
    // "doc/abc" starts from doc abc; an empty id ("doc/"), no slash or a kind other than checklist
    // and doc is refused.
    const std::size_t slash = item->find('/');
    if (slash == std::string::npos || slash + 1 == item->size() ||
        (item->substr(0, slash) != "checklist" && item->substr(0, slash) != "doc")) {
      return usage_error(io, "--item needs checklist/ID or doc/ID, not \"" + *item + "\"");
    }
    start = library::ItemKey{item->substr(0, slash), item->substr(slash + 1)};
  }

  const std::string where = *path == "-" ? "standard input" : *path;
  // read_json_input writes its own message on failure.
  const auto read = read_json_input(*path, io, kName);
  if (!read) return kFailed;
  json::Value stored = *read;
  // A whole library: its open project (or the first).
  if (stored["projects"].is_array()) {
    // The first entry is taken, then replaced by any project whose id equals activeProjectId; with
    // projects A and B and activeProjectId "B" the result is B, with an unknown id it stays A.
    const json::Value* chosen = nullptr;
    for (const auto& p : stored["projects"].items()) {
      if (!chosen ||
          (p.is_object() && p["id"].as_string() == stored["activeProjectId"].as_string())) {
        chosen = &p;
      }
    }
    if (!chosen) {
      io.err << kName << where << ": the library holds no project\n";
      return kFailed;
    }
    stored = *chosen;
  }
  // Also catches a chosen entry that is not an object.
  if (!stored.is_object()) {
    io.err << kName << where << ": not a project (expected a JSON object)\n";
    return kFailed;
  }
  // As the application sees it after loading.
  const library::Project project = library::move_doc_resources_into_text(
      library::normalize_project(stored, library::kEpochTime));

  // Each section opens with a "#" heading that names its tab-separated columns.
  io.out << "# drawing uses: drawing id, name, place, page\n";
  for (const auto& use : library::drawing_uses(project.v)) {
    io.out << use.drawing_id << "\t" << use.name << "\t" << use.place << "\t" << key_text(use.page)
           << "\n";
  }
  io.out << "# project files: target, label, place\n";
  for (const auto& file : library::project_files(project.v)) {
    io.out << file.resource["target"].as_string() << "\t" << file.resource["label"].as_string()
           << "\t" << file.place << "\n";
  }
  if (start) {
    // An unknown start item fails with exit 1, after the drawing and file sections are already
    // printed.
    if (!exchange::find_item(project.v, *start)) {
      io.err << kName << "the project has no " << start->kind << " with id \"" << start->id
             << "\"\n";
      return kFailed;
    }
    // Holds the items reached from the start and, when there is one, the hub among them.
    const exchange::ItemGraph graph = exchange::item_graph(project.v, *start);
    io.out << "# item graph of " << key_text(*start) << " ("
           << exchange::item_name(project.v, *start) << "): item, name\n";
    for (const auto& key : graph.items) {
      io.out << key_text(key) << "\t" << exchange::item_name(project.v, key) << "\n";
    }
    io.out << "# hub: ";
    if (graph.hub) {
      // The hub's line ends with how many outgoing links it has.
      io.out << key_text(*graph.hub) << "\t" << exchange::item_name(project.v, *graph.hub) << "\t"
             << exchange::outgoing_links(project.v, *graph.hub).size() << " links\n";
    } else {
      io.out << "none\n";
    }
    // Printed as yes or no.
    io.out << "# too much to bring along: "
           << (exchange::too_much_to_bring_along(graph, project.v) ? "yes" : "no") << "\n";
  }
  return kOk;
}

VANDREL_CLI_COMMAND({"links", "list a project's drawing uses, files and an item's linked items",
                     kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
