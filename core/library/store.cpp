#include "core/library/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <unordered_set>
#include <utility>

#include "core/base/mapped_file.hpp"
#include "core/library/links.hpp"
#include "core/library/sample.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;
using json::Value;

Value built(json::ObjectBuilder& b) { return std::move(b).build(); }

const std::string kMetaKey = "meta";
const std::string kStateKey = "state";
constexpr std::string_view kProjectPrefix = "project:";
constexpr std::string_view kJournalMagic = "VANDREL-JOURNAL 1";
constexpr std::size_t kMinFoldThreshold = 256 * 1024;
constexpr auto kBackupAge = std::chrono::hours(24);

std::string project_key(std::string_view id) { return std::string(kProjectPrefix) + std::string(id); }

// The id under which a stored project is filed; empty when it has none.
const std::string& project_id(const Value& project) { return project["id"].as_string(); }

std::string errno_text() { return std::strerror(errno); }

std::uint32_t checksum(std::string_view text) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!text.empty()) {
    const auto n = static_cast<uInt>(std::min<std::size_t>(text.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), n);
    text.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

// Reads a store file without ever blocking on it: a FIFO or a device is refused before
// a read, and a folder is named as one.
base::ReadResult read_regular(const fs::path& path) {
  base::ReadResult result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return result;  // Missing
    result.status = base::ReadStatus::Failed;
    result.error = "could not read " + path.string() + ": " + errno_text();
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    result.status = base::ReadStatus::Failed;
    result.error = "could not read " + path.string() +
                   (folder ? ": it is a folder" : ": it is not a regular file");
    return result;
  }
  ::close(fd);
  return base::read_file(path);
}

// The text a number id stands for ("7" for 7); empty for anything else.
std::string id_text(const Value& id) {
  if (id.is_string()) return id.as_string();
  if (id.is_number()) return json::write(id);
  return {};
}

// Every stored project gets an id of its own, as text: a number id becomes its text, and
// a project whose id is missing or was taken by an earlier one gets a fresh id, so two
// projects never share one entry.
Value with_own_ids(const Value& raw, std::unordered_set<std::string>& seen) {
  auto fix = [&](const Value& project) {
    std::string id = id_text(project["id"]);
    if (id.empty() || seen.contains(id)) id = seams::fresh_id();
    seen.insert(id);
    const Value* old = project.find("id");
    if (old && old->is_string() && old->as_string() == id) return project;
    return project.with("id", Value(id));
  };
  Value out = raw;
  Value projects = raw["projects"];
  for (std::size_t i = 0; i < projects.size(); ++i)
    if (projects[i].is_object()) projects = projects.with_item(i, fix(projects[i]));
  if (raw["projects"].is_array()) out = out.with("projects", projects);
  Value archive = raw["archive"];
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const Value& item = archive[i]["item"];
    if (archive[i]["kind"].as_string() == "project" && item.is_object())
      archive = archive.with_item(i, archive[i].with("item", fix(item)));
  }
  if (raw["archive"].is_array()) out = out.with("archive", archive);
  return out;
}

// Local calendar date of a time point, "YYYY-MM-DD".
std::string local_date(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// A file name part from a time text: "2026-12-15T08:30:00.000Z" → "2026-12-15T083000".
std::string stamp_part(std::string_view stamp) {
  std::string out;
  for (char c : stamp.substr(0, 19))
    if (c != ':') out += c;
  return out.empty() ? "unknown" : out;
}

}  // namespace

std::vector<Value> stored_projects(const Value& library) {
  std::vector<Value> out;
  for (const Value& p : library["projects"].items()) out.push_back(p);
  for (const Value& entry : library["archive"].items()) {
    const Value& item = entry["item"];
    if (item.is_object()) out.push_back(item);
  }
  return out;
}

Value library_index(const Value& library) {
  json::ArrayBuilder ids;
  for (const Value& p : library["projects"].items()) ids.add(p["id"]);
  json::ArrayBuilder archived;
  for (const Value& entry : library["archive"].items()) {
    archived.add(built(json::ObjectBuilder(2)
                           .add("id", entry["item"]["id"])
                           .add("deletedAt", entry["deletedAt"])));
  }
  const Value* active = library.find("active");
  return built(json::ObjectBuilder(4)
                   .add("projectIds", std::move(ids).build())
                   .add("archived", std::move(archived).build())
                   .add("activeProjectId", library["activeProjectId"])
                   .add("active", active ? *active : Value(nullptr)));
}

void LibraryStore::Content::set(std::string key, Value value) {
  auto it = index.find(key);
  if (it != index.end()) {
    entries[it->second].value = std::move(value);
    return;
  }
  index.emplace(key, entries.size());
  entries.push_back(Entry{std::move(key), std::move(value)});
}

bool LibraryStore::Content::remove(std::string_view key) {
  auto it = index.find(std::string(key));
  if (it == index.end()) return false;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  index.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].key, i);
  return true;
}

const LibraryStore::Entry* LibraryStore::Content::find(std::string_view key) const {
  auto it = index.find(std::string(key));
  return it == index.end() ? nullptr : &entries[it->second];
}

LibraryStore::LibraryStore(fs::path file)
    : file_(std::move(file)),
      fixup_([](const Value& project) { return move_doc_resources_into_text(project); }) {}

fs::path LibraryStore::journal_file() const { return fs::path(file_.string() + ".journal"); }
fs::path LibraryStore::backup_file() const { return fs::path(file_.string() + ".bak"); }

fs::path LibraryStore::target() const {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(file_, ec))) return file_;
  // Follow the chain of links; a relative link is relative to the folder holding it.
  fs::path at = file_;
  for (int hops = 0; hops < 40; ++hops) {
    fs::path next = fs::read_symlink(at, ec);
    if (ec) return at;
    at = next.is_absolute() ? next : at.parent_path() / next;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) return at.lexically_normal();
  }
  return at;
}

const Value* LibraryStore::get(std::string_view key) const {
  const Entry* e = content_.find(key);
  return e ? &e->value : nullptr;
}

std::vector<std::string> LibraryStore::keys() const {
  std::vector<std::string> out;
  for (const Entry& e : content_.entries) out.push_back(e.key);
  return out;
}

std::expected<LoadOutcome, std::string> LibraryStore::load(std::string_view now,
                                                           LoadOptions options) {
  blocked_.reset();
  content_ = Content{};
  last_saved_.reset();
  saved_projects_.clear();
  saved_index_.reset();
  drop_state_ = false;
  loaded_ = false;
  base_exists_ = false;
  journal_size_ = 0;
  journal_records_ = 0;

  if (options.write_back) remove_stale_temporary_files();

  const fs::path source = target();
  // Mapped rather than copied, and handed back page by page as the reader passes it:
  // a large store then costs its values and little more.
  base::MappedRead read = base::map_file(file_);
  if (read.status == base::ReadStatus::Failed) {
    blocked_ = read.error + "; the store is left as it is";
    return std::unexpected(*blocked_);
  }
  if (read.status == base::ReadStatus::Ok) {
    std::optional<std::vector<json::SourceMember>> members;
    try {
      members = json::parse_members(read.file.text(),
                                    [&](std::size_t passed) { read.file.release_before(passed); });
    } catch (const json::ParseError& e) {
      blocked_ = file_.string() + " is not valid JSON (line " + std::to_string(e.line) +
                 ", column " + std::to_string(e.column) + ": " + e.reason +
                 "); the store is left as it is";
      return std::unexpected(*blocked_);
    }
    if (!members) {
      blocked_ = file_.string() + " does not hold a JSON object; the store is left as it is";
      return std::unexpected(*blocked_);
    }
    // A key given twice counts with its last value, at its first place, as everywhere.
    for (json::SourceMember& m : *members) content_.set(std::move(m.key), std::move(m.value));
    members.reset();
    struct stat info {};
    if (::stat(source.c_str(), &info) == 0) {
      base_exists_ = true;
      base_ = BaseId{static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                         static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
    }
    if (options.write_back) keep_backup();
  }
  read = {};
  loaded_ = true;
  LoadOutcome outcome;
  outcome.journal_records = replay_journal();

  // Entries are read once each, whichever way they are named.
  std::unordered_set<std::string> taken_keys;
  std::unordered_map<std::string, Value> loaded_projects;  // entry key -> project as stored
  auto stored = [&](const std::string& key) -> const Value* {
    const Value* entry = get(key);
    if (!entry || !entry->is_object()) return nullptr;
    const Value* project = entry->find("project");
    if (!project || !project->is_object() || id_text((*project)["id"]).empty()) return nullptr;
    if (!taken_keys.insert(key).second) return nullptr;
    loaded_projects.emplace(key, *project);
    return project;
  };
  auto stored_by_id = [&](const Value& id) -> const Value* {
    const std::string text = id_text(id);
    return text.empty() ? nullptr : stored(project_key(text));
  };

  const Value* meta = get(kMetaKey);
  const Value* state = get(kStateKey);
  bool has_entries = false;
  for (const Entry& e : content_.entries) has_entries = has_entries || e.key.starts_with(kProjectPrefix);
  const bool meta_usable = meta && meta->is_object() && (*meta)["projectIds"].is_array();
  const bool state_usable = state && state->is_object() &&
                            ((*state)["projects"].is_array() || (*state)["checklists"].is_array());
  if (meta_usable || (!state_usable && has_entries)) {
    const Value index = meta && meta->is_object() ? *meta : Value::object({});
    json::ArrayBuilder archive;
    // Without a deletion time an entry cannot wait in Recently deleted; its project entry
    // is left in the store untouched rather than counted as loaded.
    std::unordered_set<std::string> archived_keys;
    for (const Value& a : index["archived"].items())
      if (a["deletedAt"].is_string()) archived_keys.insert(project_key(id_text(a["id"])));
    json::ArrayBuilder projects;
    if (meta_usable) {
      for (const Value& id : index["projectIds"].items())
        if (const Value* p = stored_by_id(id)) projects.add(*p);
    } else {
      outcome.order_rebuilt = true;
      for (const Entry& e : content_.entries)
        if (e.key.starts_with(kProjectPrefix) && !archived_keys.contains(e.key))
          if (const Value* p = stored(e.key)) projects.add(*p);
    }
    for (const Value& a : index["archived"].items()) {
      if (!a["deletedAt"].is_string()) continue;
      if (const Value* p = stored_by_id(a["id"])) {
        archive.add(built(json::ObjectBuilder(3)
                              .add("kind", "project")
                              .add("deletedAt", a["deletedAt"])
                              .add("item", *p)));
      }
    }
    json::ObjectBuilder raw(4);
    raw.add("projects", std::move(projects).build());
    if (const Value* v = index.find("activeProjectId")) raw.add("activeProjectId", *v);
    if (const Value* v = index.find("active")) raw.add("active", *v);
    raw.add("archive", std::move(archive).build());
    std::unordered_set<std::string> seen;
    outcome.library = seams::normalize_loaded(with_own_ids(std::move(raw).build(), seen), now);
    outcome.source = LoadSource::Stored;
    for (auto& [key, project] : loaded_projects) saved_projects_.emplace(key, Saved{project, 0});
    if (meta) saved_index_ = *meta;
  } else if (state_usable) {
    std::unordered_set<std::string> seen;
    outcome.library = seams::normalize_loaded(with_own_ids(*state, seen), now);
    outcome.source = LoadSource::Upgraded;
    drop_state_ = true;
  } else {
    outcome.library = sample_library();
    outcome.source = LoadSource::Sample;
  }
  for (const Entry& e : content_.entries) {
    if (!e.key.starts_with(kProjectPrefix) || taken_keys.contains(e.key)) continue;
    const Value& project = e.value["project"];
    if (!e.value.is_object() || !project.is_object() || id_text(project["id"]).empty())
      ++outcome.unreadable_projects;
  }

  if (outcome.source != LoadSource::Stored) {
    outcome.needs_write = true;
    if (options.write_back) {
      // Written as loaded, before the start-up fixes below; those are ordinary changes
      // that the first save after the start writes.
      auto written = write(outcome.library, now);
      if (written) {
        outcome.needs_write = false;
      } else {
        outcome.write_error = written.error();
      }
    }
  } else if (options.write_back && journal_records_ > 0) {
    // A journal left by a run that ended without folding it: fold it now, so the file
    // that other readers see is current again.
    if (auto folded = fold(); !folded) outcome.write_error = folded.error();
  }

  if (fixup_) {
    Value projects = outcome.library["projects"];
    Value fixed = projects;
    for (std::size_t i = 0; i < projects.size(); ++i) {
      fixed = fixed.with_item(i, fixup_(projects[i]));
    }
    outcome.library = outcome.library.with("projects", fixed);
  }
  outcome.library = seams::purge_expired_entries(outcome.library, now);
  return outcome;
}

std::size_t LibraryStore::replay_journal() {
  base::ReadResult read = read_regular(journal_file());
  if (read.status != base::ReadStatus::Ok) return 0;
  std::string_view text = read.text;
  // The header names the store file this journal continues; any other file (the store
  // was replaced by a fold the journal outlived, or by hand) makes it stale.
  const std::size_t header_end = text.find('\n');
  if (header_end == std::string_view::npos) return 0;
  {
    std::string_view header = text.substr(0, header_end);
    if (!header.starts_with(kJournalMagic)) return 0;
    header.remove_prefix(kJournalMagic.size());
    BaseId id;
    std::uint64_t* fields[] = {&id.inode, &id.size, &id.mtime_ns};
    for (std::uint64_t* f : fields) {
      if (header.empty() || header[0] != ' ') return 0;
      header.remove_prefix(1);
      auto r = std::from_chars(header.data(), header.data() + header.size(), *f);
      if (r.ec != std::errc()) return 0;
      header.remove_prefix(static_cast<std::size_t>(r.ptr - header.data()));
    }
    if (!header.empty() || !base_exists_ || !(id == base_)) return 0;
  }
  std::size_t at = header_end + 1;
  journal_size_ = at;
  std::size_t records = 0;
  // Records: "<length> <crc32 in hex>\n<JSON text>\n". The first one that does not check
  // out is where a crash tore the tail; it and everything after it are dropped.
  for (;;) {
    const std::size_t line_end = text.find('\n', at);
    if (line_end == std::string_view::npos) break;
    std::string_view line = text.substr(at, line_end - at);
    std::size_t length = 0;
    std::uint32_t sum = 0;
    auto r1 = std::from_chars(line.data(), line.data() + line.size(), length);
    if (r1.ec != std::errc() || r1.ptr == line.data() + line.size() || *r1.ptr != ' ') break;
    auto r2 = std::from_chars(r1.ptr + 1, line.data() + line.size(), sum, 16);
    if (r2.ec != std::errc() || r2.ptr != line.data() + line.size()) break;
    const std::size_t body = line_end + 1;
    if (length > text.size() - body || text.size() - body - length < 1 || text[body + length] != '\n')
      break;
    const std::string_view record = text.substr(body, length);
    if (checksum(record) != sum) break;
    Value parsed;
    try {
      parsed = json::parse(record);
    } catch (const json::ParseError&) {
      break;
    }
    Changes changes;
    for (const json::Member& m : parsed["set"].members()) changes.set.emplace_back(m.key, m.value);
    for (const Value& k : parsed["delete"].items()) changes.removed.push_back(k.as_string());
    apply(content_, changes);
    if (parsed["dropState"].as_bool()) content_.remove(kStateKey);
    ++records;
    at = body + length + 1;
    journal_size_ = at;
  }
  journal_records_ = records;
  return records;
}

LibraryStore::Changes LibraryStore::changes_since_saved(const Value& library, std::string_view now,
                                                        WriteStats& stats) {
  // A save after one tick costs the same whatever the library's size: each project is
  // looked up without building anything, and only changed ones are touched.
  Changes changes;
  const Value stamp(now);
  const std::uint64_t generation = ++generation_;
  std::string key(kProjectPrefix);
  auto visit = [&](const Value& project) {
    key.resize(kProjectPrefix.size());
    key += project_id(project);
    auto was = saved_projects_.find(key);
    if (was != saved_projects_.end()) {
      if (was->second.seen == generation) return;  // a second project with one id: never two entries
      was->second.seen = generation;
      if (was->second.project.same(project)) return;
    }
    changes.projects.emplace_back(key, project);
    changes.set.emplace_back(key, built(json::ObjectBuilder(2).add("project", project).add("updatedAt", stamp)));
    ++stats.projects_written;
    ++stats.projects_serialised;
  };
  for (const Value& project : library["projects"].items()) visit(project);
  for (const Value& entry : library["archive"].items())
    if (entry["item"].is_object()) visit(entry["item"]);
  // A changed project new to the saved ones is seen too; count it so that a second
  // project with its id is skipped like the others.
  for (auto it = changes.projects.begin(); it != changes.projects.end();) {
    auto [slot, inserted] = seen_new_.emplace(it->first);
    if (!inserted) {
      // Two changed projects with one id: the first one counts.
      const std::size_t i = static_cast<std::size_t>(it - changes.projects.begin());
      changes.set.erase(changes.set.begin() + static_cast<std::ptrdiff_t>(i));
      it = changes.projects.erase(it);
      --stats.projects_written;
      --stats.projects_serialised;
    } else {
      ++it;
    }
  }
  seen_new_.clear();
  for (const auto& [saved_key, saved] : saved_projects_) {
    if (saved.seen == generation) continue;
    changes.forget.push_back(saved_key);
    if (content_.find(saved_key)) {
      changes.removed.push_back(saved_key);
      ++stats.entries_deleted;
    }
  }
  Value index = library_index(library);
  if (!saved_index_ || !(*saved_index_ == index)) changes.set.emplace_back(kMetaKey, index);
  changes.index = std::move(index);
  return changes;
}

void LibraryStore::apply(Content& content, const Changes& changes) const {
  for (const auto& [key, value] : changes.set) content.set(key, value);
  for (const std::string& key : changes.removed) content.remove(key);
}

void LibraryStore::remember_saved(const Value& library, const Changes& changes) {
  for (const auto& [key, project] : changes.projects) saved_projects_[key] = Saved{project, generation_};
  for (const std::string& key : changes.forget) saved_projects_.erase(key);
  saved_index_ = changes.index;
  last_saved_ = library;
}

std::size_t LibraryStore::fold_threshold() const {
  return fold_threshold_ ? *fold_threshold_ : std::max<std::size_t>(kMinFoldThreshold, base_.size / 4);
}

bool LibraryStore::fold_due() const {
  return !blocked_ && loaded_ && journal_records_ > 0 && journal_size_ > fold_threshold();
}

std::expected<WriteStats, std::string> LibraryStore::write(const Value& library,
                                                           std::string_view now,
                                                           WriteOptions options) {
  if (blocked_) return std::unexpected("not saved: " + *blocked_);
  if (!loaded_) return std::unexpected("not saved: the library has not been loaded yet");
  WriteStats stats;
  if (last_saved_ && last_saved_->same(library)) {
    stats.skipped = true;
    return stats;
  }
  Changes changes = changes_since_saved(library, now, stats);
  if (changes.set.empty() && changes.removed.empty() && !drop_state_) {
    remember_saved(library, changes);
    stats.skipped = true;
    return stats;
  }
  if (!base_exists_ || drop_state_) {
    // No store file to continue (first start), or one still in the older layout: the
    // whole file is written.
    Content next = content_;
    apply(next, changes);
    if (drop_state_) next.remove(kStateKey);
    auto written = write_whole(next, &stats);
    if (!written) return std::unexpected(written.error());
    content_ = std::move(next);
    drop_state_ = false;
    stats.folded = true;
    remember_saved(library, changes);
    return stats;
  }
  auto appended = append_record(changes, stats);
  if (!appended) return std::unexpected(appended.error());
  apply(content_, changes);
  remember_saved(library, changes);
  if (options.may_fold && fold_due()) {
    if (auto folded = fold(); folded) {
      stats.folded = true;
    } else {
      stats.fold_error = folded.error();
    }
  }
  return stats;
}

std::expected<void, std::string> LibraryStore::append_record(const Changes& changes,
                                                             WriteStats& stats) {
  std::string record = "{\"set\":{";
  bool first = true;
  for (const auto& [key, value] : changes.set) {
    if (!first) record += ',';
    first = false;
    json::write_string(record, key);
    record += ':';
    json::write_to(record, value);
  }
  record += "},\"delete\":[";
  first = true;
  for (const std::string& key : changes.removed) {
    if (!first) record += ',';
    first = false;
    json::write_string(record, key);
  }
  record += "]}";
  stats.bytes_serialised += record.size();

  const fs::path path = journal_file();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected("could not save " + path.string() + ": " + errno_text());
  std::string head;
  if (journal_size_ == 0) {
    head = std::string(kJournalMagic) + " " + std::to_string(base_.inode) + " " +
           std::to_string(base_.size) + " " + std::to_string(base_.mtime_ns) + "\n";
  }
  char sum[16];
  auto r = std::to_chars(sum, sum + sizeof sum, checksum(record), 16);
  head += std::to_string(record.size()) + " " + std::string(sum, r.ptr) + "\n";
  record += '\n';
  // Whatever lies past the good records (a torn tail, or a stale journal) goes first.
  bool ok = ::ftruncate(fd, static_cast<off_t>(journal_size_)) == 0 &&
            ::lseek(fd, static_cast<off_t>(journal_size_), SEEK_SET) >= 0;
  for (std::string_view piece : {std::string_view(head), std::string_view(record)}) {
    while (ok && !piece.empty()) {
      ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  if (ok && replace_.allow &&
      (!replace_.allow(base::ReplaceStep::Write) || !replace_.allow(base::ReplaceStep::Sync))) {
    errno = EIO;
    ok = false;
  }
  ok = ok && ::fdatasync(fd) == 0;
  const int err = errno;
  if (!ok) {
    // Leave the journal as it was: the record is not part of it.
    if (::ftruncate(fd, static_cast<off_t>(journal_size_)) != 0) {
    }
    ::close(fd);
    return std::unexpected("could not save " + path.string() + ": " + std::strerror(err));
  }
  ::close(fd);
  journal_size_ += head.size() + record.size();
  ++journal_records_;
  stats.bytes_written += head.size() + record.size();
  return {};
}

std::expected<void, std::string> LibraryStore::write_whole(const Content& content, WriteStats* stats) {
  std::vector<std::string> texts;
  texts.reserve(content.entries.size() * 2);
  std::vector<std::string_view> pieces;
  pieces.reserve(content.entries.size() * 2 + 2);
  pieces.push_back("{");
  for (std::size_t i = 0; i < content.entries.size(); ++i) {
    std::string key = i ? "," : "";
    json::write_string(key, content.entries[i].key);
    key += ':';
    texts.push_back(std::move(key));
    texts.push_back(json::write(content.entries[i].value));
  }
  for (const std::string& t : texts) pieces.push_back(t);
  pieces.push_back("}\n");
  std::size_t bytes = 0;
  for (std::string_view p : pieces) bytes += p.size();
  if (stats) {
    stats->bytes_written += bytes;
    stats->bytes_serialised += bytes;
  }
  const fs::path path = target();
  auto replaced = base::replace_file(path, pieces, replace_);
  if (!replaced) return std::unexpected(replaced.error());
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    base_exists_ = true;
    base_ = BaseId{static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
                   static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                       static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
  }
  // The journal described the file just replaced; its header no longer matches, and it
  // goes now so it is not read again.
  std::error_code ec;
  fs::remove(journal_file(), ec);
  journal_size_ = 0;
  journal_records_ = 0;
  return {};
}

std::expected<void, std::string> LibraryStore::fold() {
  if (blocked_ || !loaded_ || journal_records_ == 0) return {};
  return write_whole(content_, nullptr);
}

void LibraryStore::remove_stale_temporary_files() const {
  // A save interrupted by a crash leaves its temporary file beside the store; only this
  // process writes there, so at a start every such file is a leftover.
  std::unordered_set<std::string> folders;
  for (const fs::path& f : {file_, target()}) {
    const fs::path folder = f.parent_path().empty() ? fs::path(".") : f.parent_path();
    if (!folders.insert(folder.string()).second) continue;
    const std::string prefix = f.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code ignored;
      if (name.starts_with(prefix) && it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
  }
}

void LibraryStore::keep_backup() const {
  // At most once a day, a copy of the store that has just loaded. The kernel copies it
  // (no pass through this process's memory) and it is not flushed: losing a backup in a
  // power cut costs nothing that the store itself does not still hold.
  std::error_code ec;
  const fs::path backup = backup_file();
  const auto when = fs::last_write_time(backup, ec);
  if (!ec && fs::file_time_type::clock::now() - when < kBackupAge) return;
  const fs::path temp = backup.string() + ".tmp-copy";
  fs::remove(temp, ec);
  if (!fs::copy_file(target(), temp, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(temp, ec);
    return;
  }
  fs::last_write_time(temp, fs::file_time_type::clock::now(), ec);
  fs::rename(temp, backup, ec);
  if (ec) fs::remove(temp, ec);
}

std::optional<BackupInfo> LibraryStore::readable_backup() const {
  const fs::path backup = backup_file();
  base::ReadResult read = read_regular(backup);
  if (read.status != base::ReadStatus::Ok) return std::nullopt;
  try {
    if (!json::parse(read.text).is_object()) return std::nullopt;
  } catch (const json::ParseError&) {
    return std::nullopt;
  }
  struct stat info {};
  if (::stat(backup.c_str(), &info) != 0) return std::nullopt;
  return BackupInfo{backup, local_date(info.st_mtim.tv_sec)};
}

std::expected<fs::path, std::string> LibraryStore::set_aside(std::string_view stamp) {
  const std::string base = file_.string() + ".unreadable-" + stamp_part(stamp);
  fs::path aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = base + "-" + std::to_string(n);
  // link() + unlink() never replaces an existing file, unlike rename().
  if (::link(file_.c_str(), aside.c_str()) != 0) {
    if (errno == ENOENT) return aside;  // nothing to move
    if (::rename(file_.c_str(), aside.c_str()) != 0)
      return std::unexpected("could not move " + file_.string() + " aside: " + errno_text());
  } else {
    ::unlink(file_.c_str());
  }
  if (fs::exists(journal_file(), ec)) fs::rename(journal_file(), aside.string() + ".journal", ec);
  blocked_.reset();
  return aside;
}

std::expected<void, std::string> LibraryStore::restore_backup(std::string_view stamp) {
  base::ReadResult read = read_regular(backup_file());
  if (read.status != base::ReadStatus::Ok)
    return std::unexpected("could not read the backup " + backup_file().string());
  auto aside = set_aside(stamp);
  if (!aside) return std::unexpected(aside.error());
  auto copied = base::replace_file(file_, read.text);
  if (!copied) return std::unexpected(copied.error());
  return {};
}

}  // namespace vandrel::library
