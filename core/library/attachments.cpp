#include "core/library/attachments.hpp"

#include <sys/stat.h>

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

namespace {

// What a file looked like on disk: a save that truncates, rewrites or replaces it
// changes at least one of these.
struct Look {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::int64_t modified_ns = 0;
  bool operator==(const Look&) const = default;
};

Look look_at(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, st.st_size,
          std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::string changed_while_copying(std::string_view name) {
  return std::string(name) + " changed while it was being copied \u2014 try again";
}

Resource attach_file(const std::filesystem::path& data_folder, const std::filesystem::path& path,
                     std::string_view label,
                     const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  const std::filesystem::path folder = attachments_folder(data_folder);
  const std::string safe = safe_file_name(label);
  const std::string changed = changed_while_copying(label);
  // A file saved while it is read would be stored torn: the copy is kept only when
  // the file looks the same after it as before it and the bytes read are its size.
  // A change earns one more try (the save has usually finished by then).
  for (int attempt = 0;; ++attempt) {
    const Look before = look_at(path);
    base::CopyOptions options;
    options.progress = progress;
    options.verify = [&](const base::CopiedFile& copied) {
      const Look after = look_at(path);
      const bool same = after == before && before.size >= 0 &&
                        copied.size == static_cast<std::uint64_t>(before.size);
      return same ? std::string() : changed;
    };
    std::string stored;
    auto copied = base::stream_copy(
        path, folder,
        [&](const base::CopiedFile& file) {
          // The content name: the digest's first 16 digits, then the safe name.
          stored = file.digest.substr(0, 16) + "-" + safe;
          return stored;
        },
        options);
    if (!copied && copied.error() == changed && attempt == 0) continue;
    if (!copied) throw FileError(copied.error());
    return Resource{json::Value::object({{"id", new_id()},
                                         {"label", std::string(label)},
                                         {"kind", "file"},
                                         {"target", utf8_of(folder / path_from_utf8(stored))}})};
  }
}

}  // namespace vandrel::library
