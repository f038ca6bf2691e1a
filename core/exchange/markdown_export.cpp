/*
 * Turns a doc into a Markdown file with its stored pictures beside it. export_markdown first
 * checks that the target's folder exists and collects the body's distinct stored picture targets
 * in order of appearance. Only when there is at least one does it make the folder that
 * markdown_pictures_folder names and copy each picture into it. It writes the text markdown_text
 * builds only after all copies. Only pictures that were copied enter the map markdown_text
 * receives, so a failed copy is logged and its reference stays as written.
 */
#include "core/exchange/markdown_export.hpp"

#include <iostream>
#include <set>

#include "core/base/files.hpp"
#include "core/base/utf16.hpp"
#include "core/exchange/folder_export.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/links.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::exchange {
namespace fs = std::filesystem;
using json::Value;

std::string markdown_file_name(std::string_view doc_name) {
  std::string out;
  for (char c : utf16::trim(doc_name)) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      // Each run of forbidden characters becomes one "-": "Plan: A/B" gives "Plan- A-B.md". A name
      // made only of such characters gives "-.md", not "doc.md".
      if (out.empty() || out.back() != '-') out += '-';
    } else {
      out += c;
    }
  }
  if (out.empty()) out = "doc";
  return out + ".md";
}

std::string markdown_pictures_folder(const fs::path& file) {
  std::string stem = library::utf8_of(file.filename());
  // Cuts at the last dot only: "notes.v2.md" gives "notes.v2 images". A name with no dot is kept
  // whole.
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  if (stem.empty()) stem = "doc";
  return stem + " images";
}

std::string markdown_picture_target(std::string_view folder, std::string_view file_name) {
  auto encode = [](std::string_view text) {
    std::string out;
    // Parentheses are escaped on top of the URI encoding, as a bare ")" would close the Markdown
    // link target early.
    for (char c : encode_uri_component(text)) {
      if (c == '(') {
        out += "%28";
      } else if (c == ')') {
        out += "%29";
      } else {
        out += c;
      }
    }
    return out;
  };
  return encode(folder) + "/" + encode(file_name);
}

std::string markdown_text(const Value& doc, std::string_view folder,
                          const std::map<std::string, std::string>& pictures) {
  std::string body = doc["body"].as_string();
  // With no copied pictures the body keeps every picture reference as written.
  if (!pictures.empty()) {
    std::map<std::string, std::string> targets;
    for (const auto& [target, name] : pictures)
      targets.emplace(target, markdown_picture_target(folder, name));
    body = library::replace_picture_targets(body, targets);
  }
  body =
      library::rewrite_spans(body, [](const library::LinkSpan& span) -> std::optional<std::string> {
        // Returning nullopt keeps a span as it is. Only non-picture links whose target parses as
        // an internal link are replaced by their words.
        if (span.picture || !library::parse_internal_link(span.target)) return std::nullopt;
        return std::string(span.text);
      });
  const std::string name(utf16::trim(doc["name"].as_string()));
  std::string out = "# " + (name.empty() ? std::string("Untitled doc") : name) + "\n\n";
  out += utf16::trim(body);
  out += '\n';
  return out;
}

std::expected<void, std::string> export_markdown(const Value& doc, const fs::path& file,
                                                 const MarkdownOptions& options) {
  auto log = [&](std::string_view target, std::string_view error) {
    constexpr std::string_view what = "Could not copy a picture for the Markdown export";
    // Without a log callback the message goes to standard error.
    if (options.log) return options.log(what, target, error);
    std::cerr << what << " " << target << ": " << error << "\n";
  };
  // Nothing is made in a folder that is not there (the pictures folder's parents among it).
  std::error_code missing;
  // A bare file name has no parent path, so the current folder is checked instead.
  const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, missing))
    return std::unexpected("Could not write " + library::utf8_of(file) + ": no such folder");
  std::vector<std::string> stored;
  std::set<std::string> seen;
  for (const std::string& target : library::picture_targets(doc["body"].as_string())) {
    // The set drops repeats while the vector keeps first-appearance order, so a picture used twice
    // is copied once.
    if (library::is_stored_picture(target) && seen.insert(target).second) stored.push_back(target);
  }
  const std::string folder = markdown_pictures_folder(file);
  std::map<std::string, std::string> pictures;
  if (!stored.empty()) {
    const fs::path into = parent / library::path_from_utf8(folder);
    std::error_code ec;
    // An existing folder is not an error for create_directory, so a second export into the same
    // place reuses it.
    fs::create_directory(into, ec);
    if (ec) {
      return std::unexpected("Could not create " + library::utf8_of(into) + ": " + ec.message());
    }
    for (const std::string& target : stored) {
      auto from = library::picture_file(options.data_folder, target);
      // A target that does not resolve to a file is logged and skipped, and the export goes on
      // with the rest.
      if (!from) {
        log(target, "not a file of the pictures folder");
        continue;
      }
      const std::string name = library::utf8_of(from->filename());
      auto copied = base::stream_copy(*from, into / from->filename());
      if (!copied) {
        log(target, copied.error());
        continue;
      }
      pictures.emplace(target, name);
    }
  }
  return base::replace_file(file, markdown_text(doc, folder, pictures));
}

}  // namespace vandrel::exchange
