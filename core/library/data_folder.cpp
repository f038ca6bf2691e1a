/*
 * Maps a data folder to its pictures, attachments and drawings subfolders and reads and writes the
 * files in them. Every write goes through write_file, which writes a temporary file beside the
 * target and renames it over the name, so store_in_folder, store_picture and save_drawing_files
 * all inherit that behaviour. Targets taken from records ("images/…") and drawing ids are checked
 * before they become paths. Failures surface as FileError, except in read_scene_text and
 * load_scene, which turn them into none.
 */
#include "core/library/data_folder.hpp"

#include "core/base/files.hpp"
#include "core/base/sha256.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <future>
#include <system_error>

#include "core/library/names.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::library {

namespace {

void create_folder(const fs::path& folder) {
  std::error_code ec;
  // create_directories reports no error for a folder that already exists, so this only throws on a
  // real failure.
  fs::create_directories(folder, ec);
  if (ec) throw FileError("Could not create the folder " + folder.string() + ": " + ec.message());
}

}  // namespace

fs::path path_from_utf8(std::string_view text) {
  // Building through u8string makes the bytes count as UTF-8 regardless of the narrow encoding.
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Unlike attachments_folder, this and drawings_folder only compute the path and create nothing.
fs::path pictures_folder(const fs::path& data_folder) { return data_folder / kPicturesFolderName; }

fs::path attachments_folder(const fs::path& data_folder) {
  fs::path folder = data_folder / kAttachmentsFolderName;
  create_folder(folder);
  return folder;
}

fs::path drawings_folder(const fs::path& data_folder) { return data_folder / kDrawingsFolderName; }

std::optional<fs::path> picture_file(const fs::path& data_folder, std::string_view target) {
  if (!is_stored_picture(target)) return std::nullopt;
  // Drops the first seven characters, the length of the "images/" prefix.
  const fs::path rest = path_from_utf8(target.substr(7));
  // "images//etc/x" must not turn into an absolute path when joined.
  if (rest.has_root_path() || rest.empty()) return std::nullopt;
  return pictures_folder(data_folder) / rest;
}

bool is_safe_drawing_id(std::string_view id) {
  // The leading-dot rule excludes ".", ".." and hidden names; with no slash or backslash allowed,
  // the id stays a single name inside the drawings folder.
  if (id.empty() || id.front() == '.') return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

fs::path scene_file(const fs::path& data_folder, std::string_view id) {
  if (!is_safe_drawing_id(id)) {
    throw FileError("\"" + std::string(id) + "\" cannot name a drawing's files");
  }
  return drawings_folder(data_folder) / (std::string(id) + ".excalidraw");
}

// Regular files only, opened without waiting: a path from outside may name a FIFO.
std::string read_file(const fs::path& path) {
  base::ReadResult read = base::read_file(path);
  // Any status other than Ok gives the same error, naming only the path.
  if (read.status != base::ReadStatus::Ok) throw FileError("Could not read " + path.string());
  return std::move(read.text);
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::path temp = path;
  // A random suffix keeps two writes of the same file from sharing a temporary, and staying in the
  // same folder keeps the rename within one file system.
  temp += ".tmp-" + base::random_hex(6);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError("Could not write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check makes buffered write errors show up here rather than in the
    // destructor.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw FileError("Could not write " + path.string());
    }
  }
  std::error_code ec;
  // rename replaces any file already at path.
  fs::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    // The temporary is removed on failure so no stray ".tmp-" file is left beside the target.
    fs::remove(temp, ignored);
    throw FileError("Could not write " + path.string() + ": " + ec.message());
  }
}

// Read a block at a time, so a large video is never held in memory whole; a FIFO or
// device is refused rather than waited on.
std::string content_digest_of_file(const fs::path& path) {
  auto digest = base::file_digest(path);
  if (!digest) throw FileError(digest.error());
  // Keeps the first 16 characters of the digest, the length rename_attachment expects before the
  // dash of a content name.
  return digest->substr(0, 16);
}

std::string store_in_folder(const fs::path& folder, std::string_view bytes, std::string_view name) {
  create_folder(folder);
  std::string stored = content_name(bytes, name);
  write_file(folder / path_from_utf8(stored), bytes);
  return stored;
}

std::string store_picture(const fs::path& data_folder, std::string_view bytes,
                          std::string_view name) {
  return "images/" + store_in_folder(pictures_folder(data_folder), bytes, name);
}

std::string store_picture_from_file(const fs::path& data_folder, const fs::path& path,
                                    std::string_view name) {
  return store_picture(data_folder, read_file(path), name);
}

fs::path rename_attachment(const fs::path& data_folder, const fs::path& path,
                           std::string_view new_label) {
  const fs::path folder = attachments_folder(data_folder);
  std::error_code ec;
  // Both sides go through weakly_canonical, so ".." and links are resolved before comparing and
  // only files directly in the attachments folder are renamed; ec is reused by the second call,
  // hence the check after it.
  const fs::path parent = fs::weakly_canonical(path.parent_path(), ec);
  if (ec || parent != fs::weakly_canonical(folder, ec) || ec) return path;

  const std::string name = utf8_of(path.filename());
  auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  // A content name is 16 lowercase hex characters, a dash and at least one character of label.
  if (name.size() < 18 || name[16] != '-' ||
      !std::all_of(name.begin(), name.begin() + 16, is_hex)) {
    return path;
  }

  // An extension: "." and one to eight letters or digits at the very end, with
  // something before the dot.
  auto extension = [](std::string_view text) -> std::string_view {
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    const std::string_view ext = text.substr(dot + 1);
    if (ext.empty() || ext.size() > 8) return {};
    for (char c : ext) {
      if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    }
    return text.substr(dot);
  };
  std::string label(new_label);
  // Example: renaming "…-report.pdf" with the label "notes" gives "notes.pdf", while a label
  // "notes.txt" keeps its own extension.
  if (extension(label).empty()) label += extension(std::string_view(name).substr(17));
  const std::string new_name = name.substr(0, 17) + safe_file_name(label);
  const fs::path new_path = path.parent_path() / path_from_utf8(new_name);
  // An unchanged name copies nothing and returns the same path.
  if (new_path != path) {
    // Streamed: an attachment may be larger than memory.
    auto copied = base::stream_copy(path, new_path);
    if (!copied) throw FileError(copied.error());
  }
  return new_path;
}

std::string save_drawing_files(const fs::path& data_folder, std::string_view id,
                               std::string_view scene_json, std::string_view light_svg,
                               std::string_view dark_svg) {
  const fs::path scene = scene_file(data_folder, id);
  const fs::path pictures = pictures_folder(data_folder);
  create_folder(drawings_folder(data_folder));
  create_folder(pictures);
  const std::string stem(id);
  // The three writes are independent; run them together and wait for all three, so
  // that one failure does not leave the others unwritten.
  auto light =
      std::async(std::launch::async, [&] { write_file(pictures / (stem + ".svg"), light_svg); });
  auto dark = std::async(std::launch::async,
                         [&] { write_file(pictures / (stem + "-dark.svg"), dark_svg); });
  // Only the first failure is kept: the scene's own error wins, then the light rendering's, then
  // the dark one's.
  std::exception_ptr failure;
  try {
    write_file(scene, scene_json);
  } catch (...) {
    failure = std::current_exception();
  }
  // Every task is waited on before rethrowing, so no write still uses the captured references
  // after the function returns.
  for (auto* f : {&light, &dark}) {
    try {
      f->get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  return "images/" + stem + ".svg";
}

std::optional<std::string> read_scene_text(const fs::path& data_folder, std::string_view id) {
  // Checked here so that an unsafe id gives none instead of the FileError that scene_file throws.
  if (!is_safe_drawing_id(id)) return std::nullopt;
  try {
    return read_file(scene_file(data_folder, id));
  } catch (const FileError&) {
    return std::nullopt;
  }
}

std::string save_drawing(const fs::path& data_folder, std::string_view id, const json::Value& scene,
                         std::string_view light_svg, std::string_view dark_svg) {
  return save_drawing_files(data_folder, id, json::write(scene), light_svg, dark_svg);
}

std::optional<json::Value> load_scene(const fs::path& data_folder, std::string_view id) {
  const auto text = read_scene_text(data_folder, id);
  if (!text) return std::nullopt;
  try {
    // Text that is not valid JSON gives none, like a missing file.
    return json::parse(*text);
  } catch (const json::ParseError&) {
    return std::nullopt;
  }
}

}  // namespace vandrel::library
