// Reading imported values: the kind checks, the budget pass that refuses a file before
// anything is written, and the building pass that gives every record a new id, writes
// the carried pictures, attachments and drawings, and points the item's links at the new
// ids.
#include "core/exchange/import_value.hpp"

#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "core/base/files.hpp"
#include "core/exchange/export_copy.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/ids.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"
#include "core/library/normalize.hpp"
#include "core/library/pictures.hpp"
#include "core/library/records.hpp"

namespace vandrel::exchange {

namespace fs = std::filesystem;
using json::Value;

// The project test runs first, so a value with both a checklists array and a body string counts as
// a project. A value that matches neither test falls to checklist, which validate_checklist later
// checks.
std::string_view imported_kind(const Value& value) {
  const std::string& kind = value["itemKind"].as_string();
  if (kind == "project" || value["checklists"].is_array()) return "project";
  if (kind == "doc" || value["body"].is_string()) return "doc";
  return "checklist";
}

// Any kind other than "project" or "doc" gets the checklist sentence.
std::string holds_message(std::string_view kind) {
  std::string_view what = kind == "project" ? "a whole project — import it from the project menu"
                          : kind == "doc"
                              ? "a doc — import it with the button beside Docs"
                              : "a checklist — import it with the button beside Checklists";
  return "That file holds " + std::string(what) + ".";
}

namespace {

// Shorthand used by the builder for names, labels, kinds and targets.
const std::string& text_of(const Value& v) { return v.as_string(); }

// ---- The budget pass -----------------------------------------------------------------

// The payload of a data address and whether it is base64.
struct Payload {
  std::string_view data;
  bool base64 = false;
};

// The header is everything before the first comma, and the payload is base64 only when that header
// ends in ";base64". Both views point into url, so the caller's string must outlive the result. A
// string without the "data:" prefix or without a comma gives nothing.
std::optional<Payload> payload_of(std::string_view url) {
  if (!url.starts_with("data:")) return std::nullopt;
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  return Payload{url.substr(comma + 1), url.substr(0, comma).ends_with(";base64")};
}

// The bytes a data address decodes to, at most (no decoding needed).
std::uint64_t decoded_size(std::string_view url) {
  auto p = payload_of(url);
  if (!p) return 0;
  // This is an upper bound: each four characters give at most three bytes, and +3 covers a
  // trailing partial group. Padding and whitespace are counted too. Example: a 10-character base64
  // payload gives 10/4*3+3 = 9, although it decodes to at most 7 bytes. A plain payload counts one
  // byte per character, and a non-data string counts 0.
  return p->base64 ? p->data.size() / 4 * 3 + 3 : p->data.size();
}

// Sums an upper bound of the bytes the building pass will write, so that a file over the limit is
// refused before anything touches the disk. Picture addresses are counted once across all texts
// through seen_, matching the builder's pictures cache. Resource data is counted every time, since
// each resource becomes its own attachment file.
class Budget {
 public:
  void text(const Value& v) {
    // Non-string texts carry no pictures and are skipped, as Builder::text also yields "" for
    // them.
    if (!v.is_string()) return;
    for (const std::string& url : library::embedded_pictures(v.as_string()))
      if (seen_.insert(url).second) bytes_ += decoded_size(url);
  }
  void resources(const Value& list) {
    for (const Value& r : list.items()) {
      const std::string& data = r["data"].as_string();
      if (data.starts_with("data:")) bytes_ += decoded_size(data);
    }
  }
  void checklist(const Value& c) {
    text(c["description"]);
    resources(c["resources"]);
    // Both the sections' tasks and the top-level tasks are counted, although the builder reads the
    // top-level tasks only when there are no sections. The sum can only overcount.
    for (const Value& s : c["sections"].items())
      for (const Value& t : s["tasks"].items()) step(t);
    for (const Value& t : c["tasks"].items()) step(t);
  }
  void step(const Value& t) {
    text(t["details"]);
    resources(t["resources"]);
  }
  void doc(const Value& d) {
    text(d["body"]);
    resources(d["resources"]);
  }
  // Used by the caller for drawing renderings, which are not data addresses.
  void add(std::uint64_t n) { bytes_ += n; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::set<std::string> seen_;
  std::uint64_t bytes_ = 0;
};

// ---- Writing files -------------------------------------------------------------------

int base64_digit(unsigned char c) {
  // Accepts both the standard and the URL-safe alphabet, so '+' and '-' both give 62 and '/' and
  // '_' both give 63. Example: 'a' gives 0 + 26 = 26. Returns -1 for anything else, which
  // decode_into rejects.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Writes into the data folder, keeping count of what it created and what failed.
class Writer {
 public:
  // Holds references to the options and to the result, both of which must outlive the writer.
  // total is the budget's upper bound, so progress may finish below it.
  Writer(const ImportOptions& options, std::uint64_t total, Imported& out)
      : options_(options), total_(total), out_(out) {}

  void log(std::string line) { out_.log.push_back(std::move(line)); }

  // Stores picture bytes by content; returns the "images/…" target.
  std::string picture(std::string_view bytes, std::string_view name) {
    const fs::path file =
        library::pictures_folder(options_.data_folder) / library::content_name(bytes, name);
    std::error_code ec;
    // Existence is checked before storing, so a picture with the same content name that was
    // already in the folder is not listed in created and survives discard_created. An error while
    // checking counts as not existing.
    const bool existed = fs::exists(file, ec);
    std::string target = library::store_picture(options_.data_folder, bytes, name);
    if (!existed) out_.created.push_back(file);
    advance(bytes.size());
    return target;
  }

  // Decodes the base64 payload of a data address, a piece at a time, into
  // "{new UUID}-{last segment of old_target}" in the attachments folder; returns the
  // file's path. Throws on a payload that is not base64 or a failed write, leaving no
  // file behind.
  std::string attachment(std::string_view url, std::string_view old_target) {
    auto payload = payload_of(url);
    if (!payload || !payload->base64) throw std::runtime_error("the data is not base64");
    const fs::path folder = library::attachments_folder(options_.data_folder);
    const fs::path file = folder / library::path_from_utf8(library::restored_attachment_name(
                                       library::new_id(), old_target));
    // Decoding goes into a ".part" file that is renamed only after a complete write, so no file
    // with the final name is ever half written.
    fs::path part = file;
    part += ".part";
    std::ofstream stream(part, std::ios::binary | std::ios::trunc);
    if (!stream) throw std::runtime_error("cannot create " + library::utf8_of(part));
    try {
      decode_into(payload->data, stream);
      // Closing flushes the buffered bytes, so a write failure shows up in the stream state only
      // after close.
      stream.close();
      if (!stream) throw std::runtime_error("cannot write " + library::utf8_of(part));
      fs::rename(part, file);
    } catch (...) {
      // Closes before removing, so the handle no longer holds the partial file; then rethrows the
      // original error.
      stream.close();
      std::error_code ec;
      fs::remove(part, ec);
      throw;
    }
    // Recorded only after the rename, so created lists only finished files.
    out_.created.push_back(file);
    return library::utf8_of(file);
  }

  void drawing(std::string_view id, const Value& scene, std::string_view svg,
               std::string_view dark) {
    // If save_drawing throws, none of the three paths are recorded. drawing_id_for picks ids whose
    // scene and light rendering are absent, which is why these files are counted as created.
    library::save_drawing(options_.data_folder, id, scene, svg, dark);
    const fs::path images = library::pictures_folder(options_.data_folder);
    out_.created.push_back(library::scene_file(options_.data_folder, id));
    out_.created.push_back(images / (std::string(id) + ".svg"));
    out_.created.push_back(images / (std::string(id) + "-dark.svg"));
    advance(svg.size() + dark.size());
  }

  void advance(std::uint64_t n) {
    done_ += n;
    // Clamped so that the reported amount never exceeds the total, even if more is written than
    // the budget expected.
    if (options_.progress) options_.progress(std::min(done_, total_), total_);
  }

 private:
  void decode_into(std::string_view data, std::ofstream& stream) {
    // Decoded bytes are flushed every 64 KiB. piece can reach kPiece + 2 bytes before a flush,
    // which the reservation of kPiece + 3 covers.
    constexpr std::size_t kPiece = 1 << 16;
    std::string piece;
    piece.reserve(kPiece + 3);
    std::uint32_t bits = 0;
    int count = 0;
    bool ended = false;  // padding seen
    std::uint64_t written = 0;
    // Each digit adds six bits to bits, and every four digits yield three bytes. Whitespace is
    // skipped. Once '=' has been seen, any later digit rejects the data.
    for (unsigned char c : data) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (c == '=') {
        ended = true;
        continue;
      }
      const int d = base64_digit(c);
      if (d < 0 || ended) throw std::runtime_error("the data is not base64");
      bits = (bits << 6) | static_cast<std::uint32_t>(d);
      if (++count == 4) {
        piece.push_back(static_cast<char>(bits >> 16));
        piece.push_back(static_cast<char>(bits >> 8));
        piece.push_back(static_cast<char>(bits));
        bits = 0;
        count = 0;
        if (piece.size() >= kPiece) {
          stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          written += piece.size();
          advance(piece.size());
          piece.clear();
        }
      }
    }
    // Leftovers: one digit holds only six bits and cannot form a byte. Two digits hold 12 bits, so
    // the byte is bits>>4; for example, digits 16 and 16 give bits 1040 and the byte 65. Three
    // digits hold 18 bits, so the bytes are bits>>10 and bits>>2 (truncated to eight bits).
    if (count == 1) throw std::runtime_error("the data is not base64");
    if (count == 2) piece.push_back(static_cast<char>(bits >> 4));
    if (count == 3) {
      piece.push_back(static_cast<char>(bits >> 10));
      piece.push_back(static_cast<char>(bits >> 2));
    }
    stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    advance(piece.size());
    // A stream's failure state sticks, so this check also catches a failure in any earlier piece.
    if (!stream) throw std::runtime_error("the disk refused the write");
  }

  const ImportOptions& options_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  Imported& out_;
};

// ---- Building the records -------------------------------------------------------------

using IdMap = std::map<std::pair<std::string, std::string>, std::string>;  // (kind, old) → new

// Builds the new records. The caller must fill items, drawings and drawing_by_rendering before any
// text is built, or links and drawing renderings in that text will not follow. The pictures cache
// lives across all texts, so an address repeated in many texts is stored once.
class Builder {
 public:
  Builder(Writer& writer) : writer_(writer) {}

  IdMap items;                                  // checklists and docs
  std::map<std::string, std::string> drawings;  // old drawing id → new
  std::map<std::string, std::string> pictures;  // data address → stored target
  // A drawing placed on a page travels as its light rendering embedded in the text;
  // the rendering's bytes find the drawing brought back from the file's scenes.
  std::map<std::string, std::string> drawing_by_rendering;  // light SVG → drawing id

  // Pictures embedded as data addresses are stored; links follow the id maps.
  Value text(const Value& v) {
    // Data addresses are replaced first, then the links are rewritten. When neither step changes
    // the text, the input value is returned as it was.
    if (!v.is_string()) return Value("");
    std::string out = bring_in(v.as_string());
    out = rewrite_links(out);
    return out == v.as_string() ? v : Value(std::move(out));
  }

  std::string rewrite_links(std::string_view md) const {
    return library::rewrite_spans(
        md, [&](const library::LinkSpan& span) -> std::optional<std::string> {
          std::optional<std::string> target;
          if (!span.picture) {
            if (auto ref = library::parse_internal_link(span.target)) {
              auto it = items.find({ref->kind, ref->id});
              if (it != items.end()) target = library::internal_link_target(ref->kind, it->second);
            }
          } else if (auto id = library::drawing_id_of(library::decode_target(span.target))) {
            auto it = drawings.find(*id);
            if (it != drawings.end() && it->second != *id) target = "images/" + it->second + ".svg";
          }
          if (!target) return std::nullopt;
          return std::string(md.substr(span.begin, span.target_begin - span.begin)) +
                 library::write_target(*target) +
                 std::string(md.substr(span.target_end, span.end - span.target_end));
        });
  }

  Value resource(const Value& r) {
    // A doc or checklist target follows the new id when the old one is known. An attachment's
    // target becomes the path of the newly written file. If the attachment fails, it is logged and
    // the record keeps the target it had by then. The "data" field is never carried into the new
    // record.
    std::string target = text_of(r["target"]);
    const std::string& kind = text_of(r["kind"]);
    if (kind == "doc" || kind == "checklist") {
      auto it = items.find({kind, target});
      if (it != items.end()) target = it->second;
    }
    const std::string& data = text_of(r["data"]);
    if (data.starts_with("data:")) {
      try {
        target = writer_.attachment(data, target);
      } catch (const std::exception& e) {
        writer_.log("Could not restore attachment: " + text_of(r["label"]) + ": " + e.what());
      }
    }
    return Value::object({{"id", library::new_id()},
                          {"label", text_of(r["label"])},
                          {"kind", kind},
                          {"target", std::move(target)}});
  }

  Value resources(const Value& list) {
    json::ArrayBuilder out;
    // Entries that are not objects are dropped.
    for (const Value& r : list.items())
      if (r.is_object()) out.add(resource(r));
    return std::move(out).build();
  }

  Value step(const Value& t) {
    return Value::object({{"id", library::new_id()},
                          {"title", text_of(t["title"])},
                          {"details", text(t["details"])},
                          {"resources", resources(t["resources"])}});
  }

  Value steps(const Value& list) {
    json::ArrayBuilder out;
    for (const Value& t : list.items())
      if (t.is_object()) out.add(step(t));
    return std::move(out).build();
  }

  Value checklist(const Value& c, const std::string& new_id) {
    // In page order: the description and resources, then the steps.
    Value description = text(c["description"]);
    Value own_resources = resources(c["resources"]);
    json::ArrayBuilder sections;
    const Value& stored = c["sections"];
    // A non-empty sections array is used as it is, minus the entries that are not objects, so an
    // array of only non-objects gives no sections. Otherwise, the top-level tasks are wrapped in
    // one unnamed, expanded section.
    if (stored.is_array() && !stored.empty()) {
      for (const Value& s : stored.items()) {
        if (!s.is_object()) continue;
        sections.add(
            Value::object({{"id", library::new_id()},
                           {"name", text_of(s["name"])},
                           {"collapsed", s["collapsed"].is_bool() && s["collapsed"].as_bool()},
                           {"tasks", steps(s["tasks"])}}));
      }
    } else {
      sections.add(Value::object({{"id", library::new_id()},
                                  {"name", ""},
                                  {"collapsed", false},
                                  {"tasks", steps(c["tasks"])}}));
    }
    std::vector<json::Member> m{{"id", new_id},
                                {"name", text_of(c["name"])},
                                {"description", std::move(description)},
                                {"resources", std::move(own_resources)},
                                {"sections", std::move(sections).build()}};
    add_group(m, c);
    return Value::object(std::move(m));
  }

  Value doc(const Value& d, const std::string& new_id) {
    std::vector<json::Member> m{{"id", new_id},
                                {"name", text_of(d["name"])},
                                {"body", text(d["body"])},
                                {"resources", resources(d["resources"])}};
    add_group(m, d);
    return Value::object(std::move(m));
  }

 private:
  // A non-string or blank group is left out, and a kept group is trimmed; for example, "  Home "
  // becomes "Home".
  static void add_group(std::vector<json::Member>& m, const Value& stored) {
    const Value& group = stored["group"];
    if (group.is_string() && !library::is_blank(group.as_string()))
      m.push_back({"group", std::string(library::trim_space(group.as_string()))});
  }

  std::string bring_in(const std::string& md) {
    const std::vector<std::string> urls = library::embedded_pictures(md);
    if (urls.empty()) return md;
    // Pairs picture targets with alt texts by their index. The first alt of a target wins, and it
    // is used to name the stored file.
    std::map<std::string, std::string> alt_of;
    {
      const auto targets = library::picture_targets(md);
      const auto alts = library::alt_texts(md);
      for (std::size_t i = 0; i < targets.size() && i < alts.size(); ++i)
        alt_of.try_emplace(targets[i], library::parse_alt(alts[i]).text);
    }
    std::map<std::string, std::string> map;
    // Counts the distinct addresses in order, including those already known, those found as
    // drawings and those that failed, so each picture's name gets its position in the text.
    std::size_t position = 0;
    for (const std::string& url : urls) {
      if (map.contains(url)) continue;
      auto known = pictures.find(url);
      if (known != pictures.end()) {
        map[url] = known->second;
        ++position;
        continue;
      }
      try {
        auto bytes = library::data_url_bytes(url);
        if (!bytes) throw std::runtime_error("the data address is not well formed");
        // A picture whose bytes are exactly a restored drawing's light rendering points at that
        // drawing's SVG, and no new file is written.
        if (auto drawing = drawing_by_rendering.find(*bytes);
            drawing != drawing_by_rendering.end()) {
          map[url] = pictures[url] = "images/" + drawing->second + ".svg";
          ++position;
          continue;
        }
        std::string target =
            writer_.picture(*bytes, library::embedded_picture_name(url, alt_of[url], position));
        pictures[url] = target;
        map[url] = std::move(target);
      } catch (const std::exception& e) {
        writer_.log("Could not restore an image from the bundle: " + std::string(e.what()));
      }
      ++position;
    }
    return map.empty() ? md : library::replace_picture_targets(md, map);
  }

  Writer& writer_;
};

void validate_checklist(const Value& v) {
  // A checklist needs an object with a string name and either a sections or a tasks array.
  if (!v.is_object() || !v["name"].is_string() ||
      !(v["sections"].is_array() || v["tasks"].is_array()))
    throw ImportError(std::string(kNotAChecklist));
}

void validate_doc(const Value& v) {
  if (!v.is_object() || !v["name"].is_string()) throw ImportError(std::string(kNotADoc));
}

// One entry of a project file's `drawingFiles`: a drawing's scene and renderings.
struct DrawingFile {
  std::string id;
  Value scene;
  std::string svg;
  std::string dark;
};

std::vector<DrawingFile> drawing_files(const Value& project) {
  std::vector<DrawingFile> out;
  for (const Value& d : project["drawingFiles"].items()) {
    // Entries without a string id, an object scene or a string svg are skipped. A missing darkSvg
    // falls back to the light rendering.
    if (!d["id"].is_string() || !d["scene"].is_object() || !d["svg"].is_string()) continue;
    const Value& dark = d["darkSvg"];
    out.push_back({d["id"].as_string(), d["scene"], d["svg"].as_string(),
                   dark.is_string() ? dark.as_string() : d["svg"].as_string()});
  }
  return out;
}

// A drawing keeps its id when that is a drawing id the data folder does not know yet;
// anything else (a name that could land on a stored picture, an id in use) gets a new
// one.
std::string drawing_id_for(const fs::path& data_folder, const std::string& id) {
  // Example: an unused, well-formed "diagram-…" id is kept; an id like "photo", or one whose scene
  // or light SVG already exists, gets "diagram-" plus a new id. An error while checking counts as
  // absent.
  std::error_code ec;
  if (id.starts_with("diagram-") && library::is_safe_drawing_id(id) &&
      !fs::exists(library::scene_file(data_folder, id), ec) &&
      !fs::exists(library::pictures_folder(data_folder) / (id + ".svg"), ec))
    return id;
  return "diagram-" + library::new_id();
}

std::string limit_message(std::uint64_t bytes, std::uint64_t max) {
  // size_text formats both byte counts for the user.
  return "That file carries " + size_text(bytes) + " of pictures and files, more than the " +
         size_text(max) + " an import brings in. Nothing was imported.";
}

Value project_of(const Value& project, const std::vector<DrawingFile>& files,
                 const ImportOptions& options, Writer& writer, Builder& b) {
  // Every checklist and doc gets its new id first, so links between them follow.
  std::vector<std::string> checklist_ids, doc_ids;
  // When old ids repeat, try_emplace keeps the first mapping, so links to a repeated id go to the
  // first of those items, although each item still gets its own new id.
  for (const Value& c : project["checklists"].items()) {
    checklist_ids.push_back(library::new_id());
    b.items.try_emplace({"checklist", c["id"].as_string()}, checklist_ids.back());
  }
  for (const Value& d : project["docs"].items()) {
    doc_ids.push_back(library::new_id());
    b.items.try_emplace({"doc", d["id"].as_string()}, doc_ids.back());
  }
  // Drawings are written before any text is built, so drawing_by_rendering is ready for bring_in.
  // A drawing that fails is logged and left out of drawings, so its links keep the old id.
  for (const DrawingFile& f : files) {
    if (b.drawings.contains(f.id)) continue;
    const std::string id = drawing_id_for(options.data_folder, f.id);
    try {
      writer.drawing(id, f.scene, f.svg, f.dark);
      b.drawings[f.id] = id;
      b.drawing_by_rendering.try_emplace(f.svg, id);
    } catch (const std::exception& e) {
      writer.log("Could not restore a drawing: " + f.id + ": " + e.what());
    }
  }
  json::ArrayBuilder checklists, docs, diagrams;
  std::size_t i = 0;
  // checklist_ids and doc_ids were filled in this same iteration order, so index i matches each
  // item with the id reserved for it.
  for (const Value& c : project["checklists"].items())
    checklists.add(b.checklist(c, checklist_ids[i++]));
  i = 0;
  for (const Value& d : project["docs"].items()) docs.add(b.doc(d, doc_ids[i++]));
  for (const Value& d : project["diagrams"].items()) {
    auto it = b.drawings.find(d["id"].as_string());
    // A diagram entry takes the new id only when its drawing was restored; otherwise it is copied
    // unchanged.
    diagrams.add(it == b.drawings.end() ? d : d.with("id", it->second));
  }
  // The new project starts with no runs and an empty archive. groups is copied as it is, when
  // present.
  std::vector<json::Member> m{{"id", library::new_id()},
                              {"name", text_of(project["name"])},
                              {"checklists", std::move(checklists).build()},
                              {"docs", std::move(docs).build()},
                              {"files", b.resources(project["files"])},
                              {"diagrams", std::move(diagrams).build()},
                              {"runs", Value::array({})},
                              {"archive", Value::array({})}};
  if (project.has("groups")) m.push_back({"groups", project["groups"]});
  return Value::object(std::move(m));
}

}  // namespace

Imported read_imported_value(const Value& value, const ImportOptions& options) {
  // The kind is decided once by imported_kind and passed on.
  return read_imported_value(value, imported_kind(value), options);
}

Imported read_imported_value(const Value& value, std::string_view kind,
                             const ImportOptions& options) {
  Imported out;
  out.kind = std::string(kind);
  Budget budget;
  Value project;
  std::vector<DrawingFile> drawings;
  // Every check that can refuse the file happens in this first stage, before the Writer exists, so
  // a refusal writes nothing. The project is normalized first, but the drawing files are read from
  // the raw value.
  if (out.kind == "project") {
    project = library::normalize_project(value).v;
    budget.resources(project["files"]);
    for (const Value& c : project["checklists"].items()) budget.checklist(c);
    for (const Value& d : project["docs"].items()) budget.doc(d);
    drawings = drawing_files(value);
    for (const DrawingFile& f : drawings) budget.add(f.svg.size() + f.dark.size());
  } else if (out.kind == "checklist") {
    validate_checklist(value);
    budget.checklist(value);
  } else {
    validate_doc(value);
    budget.doc(value);
  }
  if (budget.bytes() > options.max_bytes)
    throw ImportError(limit_message(budget.bytes(), options.max_bytes));

  Writer writer(options, budget.bytes(), out);
  Builder b(writer);
  try {
    if (out.kind == "project") {
      out.item = project_of(project, drawings, options, writer, b);
    } else {
      const std::string id = library::new_id();
      // The item's own old id is mapped too, so its links to itself follow the new id.
      b.items[{out.kind, value["id"].as_string()}] = id;
      out.item = out.kind == "checklist" ? b.checklist(value, id) : b.doc(value, id);
    }
  } catch (...) {
    discard_created(out);
    throw;
  }
  return out;
}

std::uint64_t embedded_bytes(std::string_view markdown) {
  // The same upper bound Budget::text gives, with each distinct address counted once.
  Budget budget;
  budget.text(Value(markdown));
  return budget.bytes();
}

void discard_created(const Imported& imported) {
  // Errors are ignored file by file, so one failed removal does not stop the rest. Files the
  // import found already there are not listed, so they stay.
  for (const fs::path& file : imported.created) {
    std::error_code ec;
    fs::remove(file, ec);
  }
}

}  // namespace vandrel::exchange
