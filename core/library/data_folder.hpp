#pragma once
// The data folder's files: where pictures, attachments and drawings live, storing
// bytes under content names, attaching and renaming files, and the files of a
// drawing. Everything works by path; failures throw FileError with a message that
// names the path.
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::library {

namespace fs = std::filesystem;

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Paths in records are UTF-8 text; these convert without going through the narrow
// code page (which is not UTF-8 on Windows).
fs::path path_from_utf8(std::string_view text);
std::string utf8_of(const fs::path& path);

inline constexpr std::string_view kPicturesFolderName = "images";
inline constexpr std::string_view kAttachmentsFolderName = "attachments";
inline constexpr std::string_view kDrawingsFolderName = "diagrams";

fs::path pictures_folder(const fs::path& data_folder);
// Created (with missing parents) when missing.
fs::path attachments_folder(const fs::path& data_folder);
fs::path drawings_folder(const fs::path& data_folder);

// The file a stored picture target ("images/…") names, or none for any other
// target (including one that would leave the pictures folder).
std::optional<fs::path> picture_file(const fs::path& data_folder, std::string_view target);

// True for ids that can name a drawing's files: no separators, no leading dot, only
// letters, digits, "-", "_" and ".".
bool is_safe_drawing_id(std::string_view id);
// "{id}.excalidraw" in the drawings folder. Throws FileError for an unsafe id.
fs::path scene_file(const fs::path& data_folder, std::string_view id);

// Reads a whole file. Throws FileError.
std::string read_file(const fs::path& path);
// Writes a whole file through a temporary file beside it, so that a failed write
// never leaves a half-written file under the name. Throws FileError.
void write_file(const fs::path& path, std::string_view bytes);

// The content digest of a file's bytes (what a file resource's `hash` holds).
std::string content_digest_of_file(const fs::path& path);

// Creates the folder, writes the bytes under their content name and returns that
// name. Equal bytes under an equal name land on the same file.
std::string store_in_folder(const fs::path& folder, std::string_view bytes, std::string_view name);

// Stores a picture in the pictures folder; returns its target "images/{content name}".
std::string store_picture(const fs::path& data_folder, std::string_view bytes,
                          std::string_view name);
std::string store_picture_from_file(const fs::path& data_folder, const fs::path& path,
                                    std::string_view name);

// Renames a stored attachment for a new label: "{digest}-{safe new label}", keeping
// the old extension when the label has none. Files outside the attachments folder or
// not named by content keep their path. The old file is left in place (a copy is
// written). Returns the path to use from now on. Throws FileError.
fs::path rename_attachment(const fs::path& data_folder, const fs::path& path,
                           std::string_view new_label);

// Writes the three files of a drawing: the scene text (compact JSON) as
// "{id}.excalidraw" in the drawings folder and the renderings "{id}.svg" and
// "{id}-dark.svg" in the pictures folder. Returns the target pages use,
// "images/{id}.svg". Throws FileError (also for an unsafe id).
std::string save_drawing_files(const fs::path& data_folder, std::string_view id,
                               std::string_view scene_json, std::string_view light_svg,
                               std::string_view dark_svg);

// The same for a scene value (written compactly).
std::string save_drawing(const fs::path& data_folder, std::string_view id, const json::Value& scene,
                         std::string_view light_svg, std::string_view dark_svg);

// The drawing's stored scene, or none when it is missing, unreadable or not JSON.
std::optional<json::Value> load_scene(const fs::path& data_folder, std::string_view id);

// The text of a drawing's stored scene, or none when it is missing or unreadable.
std::optional<std::string> read_scene_text(const fs::path& data_folder, std::string_view id);

}  // namespace vandrel::library
