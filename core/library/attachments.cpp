#include "core/library/attachments.hpp"

#include "core/library/data_folder.hpp"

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

}  // namespace vandrel::library
