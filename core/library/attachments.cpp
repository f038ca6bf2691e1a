#include "core/library/attachments.hpp"

#include <sodium.h>

#include "core/library/data_folder.hpp"

namespace vandrel::library {

std::string random_uuid() {
  if (sodium_init() < 0) throw std::runtime_error("the random source is not available");
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[b[i] >> 4]);
    out.push_back(kDigits[b[i] & 15]);
  }
  return out;
}

std::vector<json::Value> attach_files(const std::filesystem::path& data_folder,
                                      std::span<const IncomingFile> files) {
  const std::filesystem::path folder = attachments_folder(data_folder);
  std::vector<json::Value> resources;
  resources.reserve(files.size());
  for (const auto& file : files) {
    const std::string stored = store_in_folder(folder, file.bytes, file.name);
    const std::u8string path = (folder / std::filesystem::path(std::u8string(stored.begin(), stored.end()))).u8string();
    resources.push_back(json::Value::object({{"id", random_uuid()},
                                             {"label", file.name},
                                             {"kind", "file"},
                                             {"target", std::string(path.begin(), path.end())}}));
  }
  return resources;
}

}  // namespace vandrel::library
