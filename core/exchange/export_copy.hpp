#pragma once
// Preparing records to leave the application: the export copy of checklists, docs and
// projects (pictures on this computer carried inside as data addresses, attached files
// embedded, placed by a caller, or left out), blank resource labels filled in, the files
// an export uses with their total size, and the small texts around an export (size text,
// export name, the attachments question).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::exchange {

class Embeds;

enum class AttachmentMode { kLeaveOut, kEmbed, kPlace };

// How an export copy is made.
struct CopyOptions {
  AttachmentMode mode = AttachmentMode::kLeaveOut;
  // Where stored pictures ("images/…") are read from.
  std::filesystem::path data_folder;
  // Mode place: the address of a file (path as used, its file name), or none.
  std::function<std::optional<std::string>(std::string_view path, std::string_view name)> place;
  // Pictures and files that cannot be read are reported here ("Could not embed image",
  // the path, the error); by default to the error output.
  std::function<void(std::string_view what, std::string_view path, std::string_view error)> log;
  // Called with the number of bytes read so far, after every piece of a file.
  std::function<void(std::uint64_t bytes)> progress;
  // When set, embedded files are only named in the copy (their data addresses hold
  // placeholders) and travel when the copy's text is written through `embeds` (see
  // embedded.hpp); otherwise the copy holds the whole data addresses.
  Embeds* embeds = nullptr;
};

inline constexpr std::string_view kFileLeftOut = " (file not included in this export)";

// "data:{MIME type by extension};base64,…" of a file's bytes, read and encoded in
// pieces; none when the file cannot be read (the error in `error`).
std::optional<std::string> file_data_address(const std::filesystem::path& path,
                                             std::string_view name_for_type,
                                             const std::function<void(std::uint64_t)>& progress,
                                             std::string* error = nullptr);

// Base64 of bytes (standard alphabet, padded), appended to `out`.
void append_base64(std::string& out, std::string_view bytes);

// The export copies. Records are JSON values as stored (Part of the library model).
json::Value export_copy_checklist(const json::Value& checklist, const CopyOptions& options);
json::Value export_copy_doc(const json::Value& doc, const CopyOptions& options);
// Every checklist, every doc and the project's files; blank labels filled from the
// copy's own items.
json::Value export_copy_project(const json::Value& project, const CopyOptions& options);

// Item id → name, for every checklist and doc of a project.
std::map<std::string, std::string> item_names(const json::Value& project);
// Every "doc" or "checklist" resource of the item whose label is blank gets the name of
// the item it points to, or "(missing {kind})".
json::Value fill_blank_labels(const json::Value& item,
                              const std::map<std::string, std::string>& names);

// A file an export uses, once per place that uses it.
struct FileInUse {
  std::string path;   // the target as used
  std::string label;  // the resource's label, or the last path segment
};
std::vector<FileInUse> files_in_use_checklist(const json::Value& checklist);
std::vector<FileInUse> files_in_use_doc(const json::Value& doc);
std::vector<FileInUse> files_in_use_project(const json::Value& project);
// The sum of the sizes the file system reports (0 for a file that cannot be examined).
std::uint64_t total_size(const std::vector<FileInUse>& files);

// "512 B", "1.5 KB", "10 KB", "50 MB", "2.3 GB".
std::string size_text(std::uint64_t bytes);
// The default file name stem: runs of anything but ASCII letters and digits become one
// "-", lower case; "checklist" when nothing is left.
std::string export_name(std::string_view name);

// The attachments question.
inline constexpr std::string_view kAttachmentsTitle = "Include attachments?";
inline constexpr std::string_view kAttachmentsInclude = "Include";
inline constexpr std::string_view kAttachmentsSkip = "Skip";
inline constexpr std::uint64_t kLargeExport = 52428800;
std::string attachments_question(std::size_t files, std::uint64_t bytes);

}  // namespace vandrel::exchange
