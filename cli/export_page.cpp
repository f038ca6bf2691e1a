// vandrel-cli export-page: a checklist, doc, project or item with its linked items as the
// self-contained web page the application writes, on standard output.
#include <iostream>
#include <ostream>

#include "cli/command.hpp"
#include "cli/export_library.hpp"
#include "core/exchange/page.hpp"
#include "core/json/value.hpp"
#include "core/library/data_folder.hpp"

namespace vandrel::cli {
namespace {

// Exactly one of the four item options is accepted; run counts them.
constexpr std::string_view kUsageText =
    "Usage: vandrel-cli export-page --checklist ID|--doc ID|--project ID|--linked KIND/ID\n"
    "         [--attachments embed|leave-out] [--kicker TEXT] [--export-id UUID]\n"
    "         LIBRARY_FILE [DATA_FOLDER]\n"
    "\n"
    "Writes the web page that exporting the item writes, to standard output.\n"
    "LIBRARY_FILE is a library in any shape `normalize` reads (or - for standard\n"
    "input); DATA_FOLDER (default: the user's) is where stored pictures are read\n"
    "from. --linked checklist/ID or doc/ID exports the item with every item it\n"
    "links to. --attachments embed carries attached and linked files inside the\n"
    "page (default leave-out); pictures on this computer always travel inside.\n"
    "--kicker sets the kicker line (default: the project's name); --export-id\n"
    "fixes the otherwise random export id, so that outputs can be compared.";

// Prefix for every failure message of this command.
constexpr std::string_view kName = "vandrel-cli export-page: ";

// Fixes the command name so each usage error here needs only the problem.
int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "export-page", kUsageText, problem);
}

int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {},
                           {"--checklist", "--doc", "--project", "--linked", "--attachments",
                            "--kicker", "--export-id"});
  if (!parsed) return usage_error(io, parsed.error());
  using Kind = exchange::PageRequest::Kind;
  exchange::PageRequest request;
  // Counts how many item options were given; each option sets kind and id, so with several the
  // last one tested would win, but the count refuses that case.
  int chosen = 0;
  if (auto v = parsed->value("--checklist"))
    chosen++, request.kind = Kind::kChecklist, request.id = *v;
  if (auto v = parsed->value("--doc")) chosen++, request.kind = Kind::kDoc, request.id = *v;
  if (auto v = parsed->value("--project")) chosen++, request.kind = Kind::kProject, request.id = *v;
  // "doc/abc" gives item kind "doc" and id "abc"; "doc/" (empty id), "page/x" and "abc" (no slash,
  // so kind is empty) are refused here, before the count check.
  if (auto v = parsed->value("--linked")) {
    chosen++;
    request.kind = Kind::kLinked;
    const std::size_t slash = v->find('/');
    const std::string kind = slash == std::string::npos ? "" : v->substr(0, slash);
    if ((kind != "checklist" && kind != "doc") || slash + 1 == v->size()) {
      return usage_error(io, "--linked needs checklist/ID or doc/ID, not \"" + *v + "\"");
    }
    request.item_kind = kind;
    request.id = v->substr(slash + 1);
  }
  // Also catches the case where none was given.
  if (chosen != 1)
    return usage_error(io, "give exactly one of --checklist, --doc, --project and --linked");
  // Catches an empty value such as --doc "".
  if (request.id.empty()) return usage_error(io, "the item's ID is empty");
  // Without --attachments, request.copy.mode keeps the value PageRequest starts with.
  if (auto v = parsed->value("--attachments")) {
    if (*v == "embed") {
      request.copy.mode = exchange::AttachmentMode::kEmbed;
    } else if (*v == "leave-out") {
      request.copy.mode = exchange::AttachmentMode::kLeaveOut;
    } else {
      return usage_error(io, "--attachments needs embed or leave-out, not \"" + *v + "\"");
    }
  }
  // Absent leaves the kicker empty, so the writer picks its own.
  request.kicker = parsed->value("--kicker");
  if (auto v = parsed->value("--export-id")) {
    // "--export-id=" is refused rather than taken as an empty id.
    if (v->empty()) return usage_error(io, "--export-id needs a value");
    request.export_id = *v;
  }
  // With no LIBRARY_FILE only the usage text is shown.
  if (parsed->rest.empty()) return usage_error(io, "");
  if (parsed->rest.size() > 2) return usage_error(io, "too many arguments");
  const std::string& path = parsed->rest[0];
  // DATA_FOLDER is optional; without it the user's data folder is used.
  request.copy.data_folder =
      parsed->rest.size() > 1 ? library::path_from_utf8(parsed->rest[1]) : default_data_folder();
  // Problems met while copying files become "what target: error" lines on the error output.
  request.copy.log = [&io](std::string_view what, std::string_view target, std::string_view error) {
    io.err << what << " " << target << ": " << error << "\n";
  };

  // Decides which list project_for_export searches for the id: "projects" for --project, "docs"
  // for --doc or --linked doc/ID, "checklists" otherwise.
  const bool doc =
      request.kind == Kind::kDoc || (request.kind == Kind::kLinked && request.item_kind == "doc");
  const std::string_view list = request.kind == Kind::kProject ? "projects"
                                : doc                          ? "docs"
                                                               : "checklists";
  const auto project = project_for_export(path, io, kName, list, request.id);
  if (!project) return kFailed;
  // Attachments go straight from their files to the output.
  exchange::StreamSink sink(io.out);
  // The page is written to io.out as it is produced, so a failure here may come after part of it
  // was printed.
  auto page = exchange::write_page(*project, request, sink);
  if (!page) {
    io.err << kName << page.error() << "\n";
    return kFailed;
  }
  // Flushing first lets a failed write, such as a full disk, show in the stream state and end with
  // exit 1.
  io.out.flush();
  if (!io.out) {
    io.err << kName << "could not write the page\n";
    return kFailed;
  }
  return kOk;
}

VANDREL_CLI_COMMAND({"export-page", "write an item or project as a self-contained web page",
                     kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
