#include "core/library/attachments.hpp"

#include "core/base/files.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/names.hpp"

namespace vandrel::library {

std::vector<Resource> attach_files(const std::filesystem::path& data_folder,
                                   std::span<const IncomingFile> files) {
  const std::filesystem::path folder = attachments_folder(data_folder);
  std::vector<Resource> resources;
  resources.reserve(files.size());
  for (const auto& file : files) {
    const std::string stored = store_in_folder(folder, file.bytes, file.name);
    const std::string path = utf8_of(folder / path_from_utf8(stored));
    resources.push_back(Resource{json::Value::object(
        {{"id", new_id()}, {"label", file.name}, {"kind", "file"}, {"target", path}})});
  }
  return resources;
}

Resource attach_file(const std::filesystem::path& data_folder, const std::filesystem::path& path,
                     std::string_view label,
                     const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  const std::filesystem::path folder = attachments_folder(data_folder);
  const std::string safe = safe_file_name(label);
  base::CopyOptions options;
  options.progress = progress;
  std::string stored;
  auto copied = base::stream_copy(
      path, folder,
      [&](const base::CopiedFile& file) {
        // The content name: the digest's first 16 digits, then the safe name.
        stored = file.digest.substr(0, 16) + "-" + safe;
        return stored;
      },
      options);
  if (!copied) throw FileError(copied.error());
  return Resource{json::Value::object({{"id", new_id()},
                                       {"label", std::string(label)},
                                       {"kind", "file"},
                                       {"target", utf8_of(folder / path_from_utf8(stored))}})};
}

}  // namespace vandrel::library
