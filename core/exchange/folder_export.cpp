/*
 * Writes a project out as a folder. export_folder builds it in a hidden temporary folder beside
 * the destination and copies each attached file once into its "files" subfolder, through the place
 * callback of a project export copy. It then writes index.html from the project page and renames
 * the temporary folder to a free visible name. Any failure removes the temporary folder, so no
 * half-built export is left under the visible name. The helpers keep file names inside their
 * folder and free of collisions, and percent-encode them for the page's addresses.
 */
#include "core/exchange/folder_export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <iostream>
#include <map>
#include <optional>

#include "core/base/files.hpp"
#include "core/base/utf16.hpp"
#include "core/exchange/embedded.hpp"
#include "core/exchange/export_copy.hpp"
#include "core/exchange/project_page.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/ids.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"

namespace vandrel::exchange {
namespace fs = std::filesystem;
using json::Value;

namespace {

// A plain file name that stays inside its folder and shows in it: leading dots and
// spaces go ("." and ".." name no file of their own, and a leading dot hides one).
std::string contained_name(std::string_view wanted) {
  std::string name = library::plain_file_name(wanted);
  // For example "..notes" becomes "notes"; a name made only of dots and spaces becomes empty.
  const std::size_t start = name.find_first_not_of(". ");
  return start == std::string::npos ? std::string() : name.substr(start);
}

// The extension of a path's last segment, from its last "." ("" when none).
std::string_view extension_of(std::string_view path) {
  const std::string_view segment = library::last_segment(path);
  const std::size_t dot = segment.rfind('.');
  // A dot at position 0 marks a hidden name such as ".profile", which has no extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  return segment.substr(dot);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  if (end.size() > text.size()) return false;
  // Both tails are case-folded, so "Photo.JPG" counts as ending in ".jpg".
  return library::fold_case(text.substr(text.size() - end.size())) == library::fold_case(end);
}

// The path as written, or percent-decoded when only that names a file.
fs::path source_file(std::string_view target) {
  fs::path path = library::path_from_utf8(target);
  std::error_code ec;
  // Decoding is tried only when the path as written does not exist; if decoding changes nothing,
  // the raw path is kept.
  if (!fs::exists(path, ec)) {
    const std::string decoded = library::decode_target(target);
    if (decoded != target) path = library::path_from_utf8(decoded);
  }
  return path;
}

// Copies a regular file to a new file, in the kernel where it can (no digest, no user
// space buffer), reporting the bytes copied. Answers the size or the failure.
std::expected<std::uint64_t, std::string> copy_into(
    const fs::path& from, const fs::path& to, const std::function<void(std::uint64_t)>& progress) {
  auto opened = base::open_regular_file(from);
  if (!opened) return std::unexpected(opened.error());
  const int in = *opened;
  // O_EXCL makes the open fail on an existing file, so a copy never overwrites one.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return std::unexpected("Could not create " + library::utf8_of(to) + ": " +
                           std::strerror(errno));
  }
  std::string failure;
  const auto copied = base::copy_contents(in, out, progress);
  if (!copied)
    failure = "Could not copy " + library::utf8_of(from) + ": " + std::strerror(copied.error());
  ::close(in);
  // On the disk before the folder takes its name.
  if (failure.empty() && ::fsync(out) != 0)
    failure = "Could not write " + library::utf8_of(to) + ": " + std::strerror(errno);
  // The close result is checked even after a successful fsync, since write errors can still
  // surface there.
  if (::close(out) != 0 && failure.empty())
    failure = "Could not write " + library::utf8_of(to) + ": " + std::strerror(errno);
  if (!failure.empty()) {
    std::error_code ec;
    // Any failure removes the partial output, so no truncated file stays in the export.
    fs::remove(to, ec);
    return std::unexpected(failure);
  }
  return *copied;
}

}  // namespace

std::string encode_uri_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are read as unsigned, so the two hex digits stay in 0–15 for UTF-8 bytes too: a space
  // gives "%20" and byte 0xC3 gives "%C3".
  for (unsigned char c : text) {
    const bool keep =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string export_folder_name(std::string_view project_name, const fs::path& parent) {
  std::string name = contained_name(project_name);
  if (name.empty()) name = "Project";
  std::string candidate = name;
  for (int n = 2;; ++n) {
    std::error_code ec;
    // symlink_status also counts a dangling link as taken. With "Trip" taken, the names tried are
    // "Trip 2", then "Trip 3", and so on.
    if (!fs::exists(fs::symlink_status(parent / library::path_from_utf8(candidate), ec)))
      return candidate;
    candidate = name + " " + std::to_string(n);
  }
}

std::string export_file_name(std::string_view label, std::string_view path,
                             const std::vector<std::string>& taken) {
  std::string name = contained_name(label);
  if (!name.empty()) {
    const std::string_view ext = extension_of(path);
    // A label lacking the file's extension gets it added: label "Report" with path "a/b.pdf" gives
    // "Report.pdf", while "Report.PDF" is kept as it is.
    if (!ext.empty() && !ends_with_ignoring_case(name, ext)) name += ext;
  } else {
    name = contained_name(library::last_segment(path));
    if (name.empty()) name = "file";
  }
  return library::unique_name(name, taken);
}

std::expected<fs::path, std::string> export_folder(const Value& project, const fs::path& parent,
                                                   const FolderOptions& options) {
  std::error_code ec;
  if (!fs::is_directory(parent, ec))
    return std::unexpected("Could not export into " + library::utf8_of(parent) + ": not a folder");
  const std::string name = export_folder_name(project["name"].as_string(), parent);
  const fs::path building =
      parent / library::path_from_utf8("." + name + ".export-" + base::random_hex(6));
  auto discard = [&](std::string message) -> std::expected<fs::path, std::string> {
    std::error_code ignored;
    fs::remove_all(building, ignored);
    return std::unexpected(std::move(message));
  };
  if (!fs::create_directory(building, ec) || !fs::create_directory(building / "files", ec)) {
    // Both subfolders go through discard, so a created top folder is removed if the "files" folder
    // fails.
    return discard("Could not create the export folder in " + library::utf8_of(parent) + ": " +
                   ec.message());
  }

  auto log = [&](std::string_view what, std::string_view path, std::string_view error) {
    if (options.log) return options.log(what, path, error);
    std::cerr << what << " " << path << ": " << error << "\n";
  };
  const std::uint64_t total =
      options.progress ? total_size(files_in_use_project(project)) : std::uint64_t{0};
  std::uint64_t copied = 0;
  std::vector<std::string> taken;
  std::map<std::string, std::optional<std::string>, std::less<>> addresses;

  CopyOptions copy;
  copy.mode = AttachmentMode::kPlace;
  copy.data_folder = options.data_folder;
  copy.log = options.log;
  Embeds embeds;
  copy.embeds = &embeds;
  copy.place = [&](std::string_view path, std::string_view label) -> std::optional<std::string> {
    // The cache makes a path used in several places copy once. A failed copy is cached as none, so
    // it is not retried.
    if (auto it = addresses.find(path); it != addresses.end()) return it->second;
    const std::string file = export_file_name(label, path, taken);
    auto result = copy_into(source_file(path), building / "files" / library::path_from_utf8(file),
                            [&](std::uint64_t done) {
                              // Progress is capped at total, because the bytes actually read can
                              // exceed the measured sizes.
                              if (options.progress)
                                options.progress(std::min(total, copied + done), total);
                            });
    std::optional<std::string> address;
    if (result) {
      // Only names of copies that succeeded are reserved for the names that follow.
      taken.push_back(file);
      copied += *result;
      // The address is relative to index.html, with the file name percent-encoded.
      address = "files/" + encode_uri_component(file);
    } else {
      log("Could not copy into the export", path, result.error());
    }
    addresses.emplace(std::string(path), address);
    return address;
  };

  std::string page;
  try {
    const Value copied_project = export_copy_project(project, copy);
    // The caller's export id is used when one is given; otherwise a new id is made.
    page = project_page(copied_project, std::nullopt, std::nullopt,
                        options.export_id.empty() ? library::new_id() : options.export_id);
  } catch (const std::exception& e) {
    return discard(e.what());
  }
  auto written =
      write_atomically(building / "index.html", [&](Sink& sink) { embeds.write(page, sink); });
  if (!written) return discard(written.error());

  // The name may have been taken while the export ran; the next free one is used then.
  const std::string final_name = export_folder_name(name, parent);
  const fs::path destination = parent / library::path_from_utf8(final_name);
  // A failed rename goes through discard, which removes the finished but unplaced folder.
  fs::rename(building, destination, ec);
  if (ec) return discard("Could not create " + library::utf8_of(destination) + ": " + ec.message());
  return destination;
}

}  // namespace vandrel::exchange
