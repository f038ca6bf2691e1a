/*
 * Makes export copies of checklists, docs and projects in which pictures and files on this
 * computer become data addresses. It also gathers the file counts, sizes and wording that describe
 * attachments before an export. Each `export_copy_*` function goes through `with_embedder`. Texts
 * then pass through `copy_texts` and resource lists through `copy_resources`, and both ask one
 * `Embedder`, which checks each file, logs a failure once and registers the file with `Embeds` for
 * a placeholder. With `options.embeds` supplied, the copy keeps placeholders for the caller to
 * stream; otherwise they are expanded into full base64 before returning.
 */
#include "core/exchange/export_copy.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <unordered_map>

#include "core/base/files.hpp"
#include "core/base/utf16.hpp"
#include "core/exchange/embedded.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::exchange {
namespace fs = std::filesystem;
using json::Value;

namespace {

bool blank(std::string_view s) { return utf16::trim(s).empty(); }

// A link target that names a file on this computer: not an internal link and not a
// place on the same page.
bool is_file_target(std::string_view target) {
  return library::is_local_path(target) && !library::parse_internal_link(target) &&
         !target.starts_with('#');
}

void default_log(std::string_view what, std::string_view path, std::string_view error) {
  std::cerr << what << " " << path << ": " << error << "\n";
}

// Names the files an export carries inside it, once per file: the same picture or file
// used in several places gets one placeholder (see embedded.hpp), and one that cannot be
// opened is logged once and left out. Nothing is read here; the bytes go straight from
// each file into the output when the export is written.
class Embedder {
 public:
  Embedder(const CopyOptions& options, Embeds& embeds) : options_(options), embeds_(embeds) {}

  // The data address of a picture target, or none (logged).
  std::optional<std::string> picture(const std::string& target) {
    // Pictures and files are cached under different prefixes because the same target resolves
    // differently for each. A failure is cached as none, so it is logged only once.
    const std::string key = "p:" + target;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    fs::path path;
    // Stored pictures must resolve to a file of the pictures folder; any other target is treated
    // as a local path.
    if (library::is_stored_picture(target)) {
      auto file = library::picture_file(options_.data_folder, target);
      if (!file) {
        log("Could not embed image", target, "not a file of the pictures folder");
        return cache_[key] = std::nullopt;
      }
      path = *file;
    } else {
      path = local_file(target);
    }
    return cache_[key] = name(path, target, "Could not embed image");
  }

  // The address of a linked or attached file in the copy's mode, or none.
  std::optional<std::string> file(const std::string& target, std::string_view name_) {
    // Leave-out and place modes never register a file for embedding, and place results come from
    // the caller's callback without caching.
    if (options_.mode == AttachmentMode::kLeaveOut) return std::nullopt;
    if (options_.mode == AttachmentMode::kPlace) {
      if (!options_.place) return std::nullopt;
      return options_.place(target, name_);
    }
    const std::string key = "f:" + target;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    return cache_[key] = name(local_file(target), target, "Could not embed file");
  }

  const CopyOptions& options() const { return options_; }

 private:
  // The placeholder address of a file that opens, or none (logged).
  std::optional<std::string> name(const fs::path& path, const std::string& target,
                                  std::string_view what) {
    // The file is opened only to check that it can be read, then closed; its bytes are read when
    // the export is written.
    auto opened = base::open_regular_file(path);
    if (!opened) {
      log(what, target, opened.error());
      return std::nullopt;
    }
    ::close(*opened);
    return embeds_.address(path, library::utf8_of(path.filename()));
  }

  // The path as written, or percent-decoded when only that names a file.
  static fs::path local_file(const std::string& target) {
    fs::path path = library::path_from_utf8(target);
    std::error_code ec;
    // The decoded form is tried only when the target as written does not exist, so a name that
    // really contains a percent sign still resolves.
    if (!fs::exists(path, ec)) {
      const std::string decoded = library::decode_target(target);
      if (decoded != target) path = library::path_from_utf8(decoded);
    }
    return path;
  }

  // A caller's log replaces the default, which writes to standard error.
  void log(std::string_view what, std::string_view path, std::string_view error) const {
    (options_.log ? options_.log : default_log)(what, path, error);
  }

  const CopyOptions& options_;
  Embeds& embeds_;
  std::unordered_map<std::string, std::optional<std::string>> cache_;
};

// Runs a copy with the caller's placeholders, or with placeholders of its own that are
// then filled in, so that the copy holds the whole data addresses.
template <class Copy>
Value with_embedder(const CopyOptions& options, Copy copy) {
  // With the caller's Embeds, placeholders stay in the result for the caller to stream. Otherwise
  // a private Embeds is expanded here, reading each file once.
  if (options.embeds) {
    Embedder embedder(options, *options.embeds);
    return copy(embedder);
  }
  Embeds embeds;
  Embedder embedder(options, embeds);
  Value out = copy(embedder);
  return embeds.expand_strings(out, options.progress);
}

// Pictures of the texts on this computer become data addresses (every mode).
std::map<std::string, std::string> picture_addresses(const std::vector<const std::string*>& texts,
                                                     Embedder& embedder) {
  // One map covers all the texts, so a picture shared by several texts is resolved once. Non-local
  // and failed targets are left out, which leaves their links unchanged.
  std::map<std::string, std::string> out;
  for (const std::string* text : texts) {
    for (const std::string& target : library::picture_targets(*text)) {
      if (out.contains(target) || !library::is_local_path(target)) continue;
      if (auto address = embedder.picture(target)) out.emplace(target, std::move(*address));
    }
  }
  return out;
}

// File links of one text get their address, or turn into their text and the note.
std::string copy_file_links(std::string_view text, Embedder& embedder) {
  // First pass: one address per distinct file target, so a file linked twice is registered once.
  std::map<std::string, std::optional<std::string>, std::less<>> addresses;
  for (const auto& span : library::scan_links(text)) {
    if (span.picture || !is_file_target(span.target)) continue;
    std::string target(span.target);
    if (addresses.contains(target)) continue;
    addresses.emplace(target, embedder.file(target, library::last_segment(target)));
  }
  // With no file links, the text comes back unchanged.
  if (addresses.empty()) return std::string(text);
  return library::rewrite_spans(
      text, [&](const library::LinkSpan& span) -> std::optional<std::string> {
        if (span.picture) return std::nullopt;
        auto it = addresses.find(span.target);
        if (it == addresses.end()) return std::nullopt;
        // A file that is not carried keeps the link's text, followed by the left-out note.
        if (!it->second) return std::string(span.text) + std::string(kFileLeftOut);
        // Otherwise only the target is swapped: everything around "plan.pdf" in "[plan](plan.pdf)"
        // stays, and the address goes in its place.
        std::string out(text.substr(span.begin, span.target_begin - span.begin));
        out += *it->second;
        out += text.substr(span.target_end, span.end - span.target_end);
        return out;
      });
}

// Texts: pictures over all of them together, then the file links of each.
std::vector<std::string> copy_texts(const std::vector<const std::string*>& texts,
                                    Embedder& embedder) {
  const auto pictures = picture_addresses(texts, embedder);
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string* text : texts) {
    // Pictures are replaced before file links are scanned, and the output keeps the order of
    // `texts`, which callers rely on to put each copy back.
    std::string t = pictures.empty() ? *text : library::replace_picture_targets(*text, pictures);
    out.push_back(copy_file_links(t, embedder));
  }
  return out;
}

Value copy_resources(const Value& resources, Embedder& embedder) {
  // Leave-out mode keeps the resources exactly as they are.
  if (!resources.is_array() || embedder.options().mode == AttachmentMode::kLeaveOut)
    return resources;
  Value out = resources;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const Value& r = resources[i];
    const std::string& target = r["target"].as_string();
    // Only local file resources without a "data" member get an address, so one that already
    // carries data is not embedded again.
    if (r["kind"].as_string() != "file" || !library::is_local_path(target) || r.has("data"))
      continue;
    // The name only sets the MIME type: the label, else the target's last segment, else "file".
    std::string name = r["label"].as_string();
    if (name.empty()) name = std::string(library::last_segment(target));
    if (name.empty()) name = "file";
    // The target stays and the address goes into a new "data" member; a file that cannot be
    // carried is left unchanged.
    if (auto address = embedder.file(target, name))
      out = out.with_item(i, r.with("data", std::move(*address)));
  }
  return out;
}

Value with_text(const Value& record, std::string_view key, std::string text) {
  // A key that was absent stays absent when its copied text is empty.
  if (!record.has(key) && text.empty()) return record;
  return record.with(key, std::move(text));
}

Value copy_checklist(const Value& checklist, Embedder& embedder) {
  // Every text of the checklist: its description, then each step's details in order.
  std::vector<const std::string*> texts{&checklist["description"].as_string()};
  // Texts are gathered as the description first, then each task's details, section by section. The
  // loop below walks `copied` in that same order, so the two must stay in step.
  for (const Value& s : checklist["sections"].items()) {
    for (const Value& t : s["tasks"].items()) texts.push_back(&t["details"].as_string());
  }
  std::vector<std::string> copied = copy_texts(texts, embedder);
  Value out = with_text(checklist, "description", std::move(copied[0]));
  if (checklist.has("resources"))
    out = out.with("resources", copy_resources(checklist["resources"], embedder));
  // k starts at 1 because copied[0] holds the description.
  std::size_t k = 1;
  Value sections = checklist["sections"];
  for (std::size_t si = 0; si < sections.size(); ++si) {
    Value section = sections[si];
    Value tasks = section["tasks"];
    for (std::size_t ti = 0; ti < tasks.size(); ++ti) {
      Value step = with_text(tasks[ti], "details", std::move(copied[k++]));
      if (step.has("resources"))
        step = step.with("resources", copy_resources(step["resources"], embedder));
      tasks = tasks.with_item(ti, std::move(step));
    }
    // Sections without a "tasks" member are left as they were.
    if (section.has("tasks")) sections = sections.with_item(si, section.with("tasks", tasks));
  }
  if (checklist.has("sections")) out = out.with("sections", sections);
  return out;
}

Value copy_doc(const Value& doc, Embedder& embedder) {
  std::vector<std::string> copied = copy_texts({&doc["body"].as_string()}, embedder);
  Value out = with_text(doc, "body", std::move(copied[0]));
  if (doc.has("resources")) out = out.with("resources", copy_resources(doc["resources"], embedder));
  return out;
}

Value fill_list(const Value& resources, const std::map<std::string, std::string>& names) {
  Value out = resources;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const Value& r = resources[i];
    const std::string& kind = r["kind"].as_string();
    // Only doc and checklist resources with a blank label are filled. The target is looked up as
    // an id, and an unknown one reads, for example, "(missing doc)".
    if ((kind != "doc" && kind != "checklist") || !blank(r["label"].as_string())) continue;
    auto it = names.find(r["target"].as_string());
    out = out.with_item(i,
                        r.with("label", it != names.end() ? it->second : "(missing " + kind + ")"));
  }
  return out;
}

void add_file_links(std::vector<FileInUse>& out, std::string_view text) {
  std::set<std::string> seen;
  for (const auto& span : library::scan_links(text)) {
    if (span.picture) continue;
    // Targets are decoded before the check and the de-duplication, so encoded and plain spellings
    // of one file count once per text. `seen` is per call, so a file linked in two texts is listed
    // twice.
    std::string target = library::decode_target(span.target);
    if (!is_file_target(target) || !seen.insert(target).second) continue;
    out.push_back({target, std::string(library::last_segment(target))});
  }
}

void add_file_resources(std::vector<FileInUse>& out, const Value& resources) {
  for (const Value& r : resources.items()) {
    const std::string& target = r["target"].as_string();
    // Each local file resource is listed, even repeats, with a blank label replaced by the
    // target's last segment.
    if (r["kind"].as_string() != "file" || !library::is_local_path(target)) continue;
    std::string label = r["label"].as_string();
    if (blank(label)) label = std::string(library::last_segment(target));
    out.push_back({target, std::move(label)});
  }
}

}  // namespace

void append_base64(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  // The output is sized up front: 10 bytes take (10 + 2) / 3 * 4 = 16 characters, the last group
  // padded.
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* o = out.data() + start;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    // One leftover byte gives two characters and "=="; two give three characters and "=".
    const bool two = i + 1 < bytes.size();
    const std::uint32_t v = (p[i] << 16) | (two ? p[i + 1] << 8 : 0);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = two ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
}

std::optional<std::string> file_data_address(const fs::path& path, std::string_view name_for_type,
                                             const std::function<void(std::uint64_t)>& progress,
                                             std::string* error) {
  auto fail = [&](std::string message) -> std::optional<std::string> {
    // The message goes to `error` only when the caller passes one.
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return fail("not a readable file");
  const auto size = fs::file_size(path, ec);
  if (ec) return fail(ec.message());
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be opened");
  std::string out = "data:";
  out += library::mime_type(name_for_type);
  out += ";base64,";
  // Reserving the final size avoids regrowing the string while a large file is encoded.
  out.reserve(out.size() + (size + 2) / 3 * 4);
  // Pieces of a multiple of three bytes, so that the pieces' base64 joins up.
  constexpr std::size_t kPiece = 32768 * 3;
  // Each piece is a multiple of three bytes, so only the last piece can produce padding.
  std::string piece(kPiece, '\0');
  std::uint64_t done = 0;
  // Stops on a zero-byte read or when a short read ends the stream; only a bad stream counts as a
  // read failure.
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    append_base64(out, std::string_view(piece.data(), got));
    done += got;
    if (progress) progress(done);
  }
  if (in.bad()) return fail("read failed");
  return out;
}

Value export_copy_checklist(const Value& checklist, const CopyOptions& options) {
  return with_embedder(options, [&](Embedder& e) { return copy_checklist(checklist, e); });
}

Value export_copy_doc(const Value& doc, const CopyOptions& options) {
  return with_embedder(options, [&](Embedder& e) { return copy_doc(doc, e); });
}

std::map<std::string, std::string> item_names(const Value& project) {
  std::map<std::string, std::string> names;
  // Ids map to names across checklists and docs; for a duplicate id, the first entry wins.
  for (const char* list : {"checklists", "docs"}) {
    for (const Value& item : project[list].items())
      names.emplace(item["id"].as_string(), item["name"].as_string());
  }
  return names;
}

Value fill_blank_labels(const Value& item, const std::map<std::string, std::string>& names) {
  Value out = item;
  if (item.has("resources")) out = out.with("resources", fill_list(item["resources"], names));
  // Without sections, only the item's own resources are filled.
  if (!item.has("sections")) return out;
  Value sections = item["sections"];
  for (std::size_t si = 0; si < sections.size(); ++si) {
    Value tasks = sections[si]["tasks"];
    for (std::size_t ti = 0; ti < tasks.size(); ++ti) {
      if (tasks[ti].has("resources")) {
        tasks = tasks.with_item(
            ti, tasks[ti].with("resources", fill_list(tasks[ti]["resources"], names)));
      }
    }
    if (sections[si].has("tasks"))
      sections = sections.with_item(si, sections[si].with("tasks", tasks));
  }
  return out.with("sections", sections);
}

namespace {

Value copy_project(const Value& project, Embedder& embedder) {
  Value out = project;
  // The first letter of the list's name tells checklists from docs.
  for (const char* list : {"checklists", "docs"}) {
    if (!project.has(list)) continue;
    Value items = project[list];
    for (std::size_t i = 0; i < items.size(); ++i) {
      items = items.with_item(
          i, list[0] == 'c' ? copy_checklist(items[i], embedder) : copy_doc(items[i], embedder));
    }
    out = out.with(list, items);
  }
  // One Embedder serves the whole project, so a file used by several items and by the project's
  // file list gets one placeholder.
  if (project.has("files")) out = out.with("files", copy_resources(project["files"], embedder));
  return out;
}

Value fill_project_labels(Value out) {
  // Names are taken from the copied project, after embedding.
  const auto names = item_names(out);
  for (const char* list : {"checklists", "docs"}) {
    if (!out.has(list)) continue;
    Value items = out[list];
    for (std::size_t i = 0; i < items.size(); ++i)
      items = items.with_item(i, fill_blank_labels(items[i], names));
    out = out.with(list, items);
  }
  return out;
}

}  // namespace

Value export_copy_project(const Value& project, const CopyOptions& options) {
  // Labels are filled only after the copy, so the labels it adds are never scanned for files.
  return fill_project_labels(
      with_embedder(options, [&](Embedder& e) { return copy_project(project, e); }));
}

std::vector<FileInUse> files_in_use_checklist(const Value& checklist) {
  std::vector<FileInUse> out;
  // Resources come before links, and the two are not de-duplicated against each other.
  add_file_resources(out, checklist["resources"]);
  for (const Value& s : checklist["sections"].items()) {
    for (const Value& t : s["tasks"].items()) add_file_resources(out, t["resources"]);
  }
  add_file_links(out, checklist["description"].as_string());
  for (const Value& s : checklist["sections"].items()) {
    for (const Value& t : s["tasks"].items()) add_file_links(out, t["details"].as_string());
  }
  return out;
}

std::vector<FileInUse> files_in_use_doc(const Value& doc) {
  std::vector<FileInUse> out;
  add_file_resources(out, doc["resources"]);
  add_file_links(out, doc["body"].as_string());
  return out;
}

std::vector<FileInUse> files_in_use_project(const Value& project) {
  std::vector<FileInUse> out;
  // Each part's list is appended as it is, so a file used in several places appears once per use.
  add_file_resources(out, project["files"]);
  for (const Value& c : project["checklists"].items()) {
    for (auto& f : files_in_use_checklist(c)) out.push_back(std::move(f));
  }
  for (const Value& d : project["docs"].items()) {
    for (auto& f : files_in_use_doc(d)) out.push_back(std::move(f));
  }
  return out;
}

std::uint64_t total_size(const std::vector<FileInUse>& files) {
  std::uint64_t total = 0;
  for (const auto& f : files) {
    std::error_code ec;
    // Files that cannot be sized add nothing, and a file listed twice is counted twice.
    const auto size = fs::file_size(library::path_from_utf8(f.path), ec);
    if (!ec) total += size;
  }
  return total;
}

std::string size_text(std::uint64_t bytes) {
  // Below 1 KiB the exact byte count is shown; above that, the value is divided by 1024 up to GB
  // at most. So 1536 bytes gives "1.5 KB" and 5 TiB gives "5120 GB".
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KB", "MB", "GB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 2) {
    value /= 1024;
    ++unit;
  }
  char text[64];
  // One decimal below 10; none from 10 on (a value that rounds up to 10 reads "10").
  if (value < 10 && std::snprintf(text, sizeof text, "%.1f", value) > 0 &&
      std::string_view(text) != "10.0") {
    return std::string(text) + " " + kUnits[unit];
  }
  // Reached from 10 on, or when one decimal rounds to "10.0" (9.97 KB reads "10 KB").
  std::snprintf(text, sizeof text, "%.0f", value);
  return std::string(text) + " " + kUnits[unit];
}

std::string export_name(std::string_view name) {
  std::string out;
  bool any = false;
  // Keeps trimmed ASCII letters and digits in lower case and collapses each run of other bytes
  // into one '-'. For example, "Load-in Day" becomes "load-in-day".
  for (char c : utf16::trim(name)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      any = true;
    } else if (out.empty() || out.back() != '-') {
      out += '-';
    }
  }
  // A name with no letters or digits falls back to "checklist".
  return any ? out : "checklist";
}

std::string attachments_question(std::size_t files, std::uint64_t bytes) {
  // A count of 1 reads "file attachment"; any other count reads "file attachments".
  std::string text =
      "This has " + std::to_string(files) + " file attachment" + (files == 1 ? "" : "s") +
      " totaling " + size_text(bytes) +
      ".\n\nInclude them in the export? They'll travel with the file so it works on any "
      "computer, but the file will be larger. Choose “Skip” to keep the file small "
      "(attachments stay as references only).";
  // Above kLargeExport bytes, the text adds the advice to export the project as a folder.
  if (bytes > kLargeExport) {
    text +=
        "\n\nThat much makes a very large file — slow to open, and too big to email. For a project "
        "this size, Export this project… as a Folder keeps the files as files beside the page.";
  }
  return text;
}

}  // namespace vandrel::exchange
