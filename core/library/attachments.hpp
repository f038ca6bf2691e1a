#pragma once
// Files dropped or pasted into the application are copied into the data folder's
// attachments folder under content names and become file resources.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/library/records.hpp"

namespace vandrel::library {

// A file dropped or pasted into the application.
struct IncomingFile {
  std::string name;
  std::string bytes;
};

// Copies the files into the attachments folder under content names and makes a file
// resource for each, in order: {id: new UUID, label: the file's name, kind: "file",
// target: the stored file's full path}. Throws FileError on any failure, making no
// resources (files already written stay; they are named by content, so a retry
// lands on the same files).
std::vector<Resource> attach_files(const std::filesystem::path& data_folder,
                                   std::span<const IncomingFile> files);

// The message shown when attaching fails.
inline constexpr std::string_view kAttachFailedTitle = "Couldn't add those files";
inline constexpr std::string_view kAttachFailedLog = "Could not add dropped files";

}  // namespace vandrel::library
