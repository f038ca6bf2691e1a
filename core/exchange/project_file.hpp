#pragma once
// The project file (".vdl"): a whole project as one JSON object, written with two-space
// indentation, to open in Vandrel on another computer. Its members, in this order:
//
//   "itemKind"    "project"
//   "id", "name"  the project's id and name
//   "checklists"  the export copies of the checklists (export_copy.hpp): pictures on
//                 this computer as data addresses, file links and file resources carried
//                 ("data:" addresses) or left out by the attachments choice, blank labels
//                 of doc and checklist resources filled in with the items' names
//   "docs"        the export copies of the docs
//   "files"       the project's Files list; file resources carry "data" (a data address
//                 of the file's bytes) when attachments are included
//   "diagrams"    the project's drawing entries, as stored
//   "archive"     the project's Recently deleted entries, as stored
//   "folders", "groups", "fileGroups"   as stored, each only when the project has it
//   "drawingFiles"  (always last) the drawings the project lists in "diagrams" or places
//                 on its pages, listed first in list order, then placed ones in the order
//                 found, each once:
//                   {"id": "<drawing id>",
//                    "scene": <the drawing's .excalidraw JSON, as an object>,
//                    "svg": "<its light rendering, SVG text>",
//                    "darkSvg": "<its dark rendering, SVG text>"}
//                 A drawing whose scene file is missing or is not JSON is left out (and
//                 logged); a missing rendering is "". Readers that do not know the
//                 member ignore it; an importer can bring drawings back editable from it.
//
// The runs (ticks) are not written. Embedded attachments go straight from their files
// into the output (embedded.hpp): a project with a gigabyte of attachments is written
// with memory for its text alone.
#include <expected>
#include <filesystem>
#include <string>

#include "core/exchange/embedded.hpp"
#include "core/exchange/export_copy.hpp"
#include "core/json/value.hpp"

namespace vandrel::exchange {

// The project file's value. With `options.embeds` set, embedded files are placeholders
// to be written through it; otherwise the data addresses are whole. `options.mode` is
// kEmbed or kLeaveOut; `options.data_folder` is where pictures and drawings are read.
json::Value project_file_value(const json::Value& project, const CopyOptions& options);

// The text of the project file, written into the sink with every attachment streamed.
std::expected<void, std::string> write_project_file(const json::Value& project,
                                                    const CopyOptions& options, Sink& sink);

// The same to a file, replaced atomically: a failure leaves nothing half-written.
// `progress` gets the attachment bytes read so far and their total.
std::expected<void, std::string> write_project_file(
    const json::Value& project, const CopyOptions& options, const std::filesystem::path& path,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

// The drawings a project lists or places on its pages, listed first, each once.
std::vector<std::string> project_drawing_ids(const json::Value& project);

}  // namespace vandrel::exchange
