#pragma once
// Files dropped or pasted into the application are copied into the data folder's
// attachments folder under content names and become file resources.
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Attaches a file on disk by path, copying it a block at a time (memory stays flat
// whatever its size) and naming the copy by the digest computed on the way; the copy
// is written under a temporary name and renamed when whole. `label` is the
// resource's label and the name's tail. `progress` hears (bytes copied, size) after
// each block. Only regular files are attached. A file that changes while it is read
// (its size, modification time or identity differ after the copy, or fewer bytes were
// read than it held) is copied once more; a second change throws FileError with
// changed_while_copying(label). Throws FileError, leaving nothing behind.
Resource attach_file(const std::filesystem::path& data_folder, const std::filesystem::path& path,
                     std::string_view label,
                     const std::function<void(std::uint64_t, std::uint64_t)>& progress = {});

// "{name} changed while it was being copied — try again".
std::string changed_while_copying(std::string_view name);

// The message shown when attaching fails.
inline constexpr std::string_view kAttachFailedTitle = "Couldn't add those files";
inline constexpr std::string_view kAttachFailedLog = "Could not add dropped files";

}  // namespace vandrel::library
