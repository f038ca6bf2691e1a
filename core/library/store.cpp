// The store itself: loading the file (with its journal) into memory, working out what a
// save changed since the last good one, and choosing how it goes to disk — a journal
// record, or the whole file replaced atomically.
#include "core/library/store.hpp"

#include <sys/stat.h>

#include <unordered_set>
#include <utility>

#include "core/base/mapped_file.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/project_files.hpp"
#include "core/library/store_io.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;
using json::Value;
using layout::kMetaKey;
using layout::kProjectPrefix;
using layout::kStateKey;

Value built(json::ObjectBuilder& b) { return std::move(b).build(); }

constexpr std::size_t kMinFoldThreshold = 256 * 1024;

// A fresh store generation: 32 hex digits.
std::string new_generation() { return base::random_hex(16); }

bool is_generation(const Value& value) {
  if (!value.is_string() || value.as_string().size() != 32) return false;
  for (char c : value.as_string())
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool all_of(std::string_view text, std::size_t count, bool (*ok)(char)) {
  if (text.size() != count) return false;
  for (char c : text)
    if (!ok(c)) return false;
  return true;
}
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool letter_or_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The temporary names the data folder's writers use, exactly, and nothing else:
//   "{name}.tmp-{12 hex digits}"      the engine's whole-file writes (data_folder)
//   ".{name}.{6 letters or digits}.tmp" the host's atomic writes
//   ".incoming-{8 hex digits}-{6 letters or digits}" a file being copied in
// Stored files are named by content ("{digest}…") and never start with a dot.
bool is_interrupted_write(std::string_view name) {
  if (const std::size_t at = name.rfind(".tmp-"); at != std::string_view::npos && at > 0)
    if (all_of(name.substr(at + 5), 12, hex_digit)) return true;
  if (name.starts_with(".incoming-") && name.size() == 10 + 8 + 1 + 6 && name[18] == '-')
    return all_of(name.substr(10, 8), 8, hex_digit) && all_of(name.substr(19), 6, letter_or_digit);
  if (name.starts_with('.') && name.ends_with(".tmp") && name.size() > 1 + 1 + 1 + 6 + 4) {
    const std::string_view middle = name.substr(0, name.size() - 4);
    const std::size_t dot = middle.rfind('.');
    return dot > 1 && all_of(middle.substr(dot + 1), 6, letter_or_digit);
  }
  return false;
}

// The id under which a stored project is filed; empty when it has none.
const std::string& project_id(const Value& project) { return project["id"].as_string(); }

}  // namespace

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
  const StoreContent::Entry* e = content_.find(key);
  return e ? &e->value : nullptr;
}

std::vector<std::string> LibraryStore::keys() const {
  std::vector<std::string> out;
  for (const StoreContent::Entry& e : content_.entries()) out.push_back(e.key);
  return out;
}

std::expected<LoadOutcome, std::string> LibraryStore::load(std::string_view now,
                                                           LoadOptions options) {
  blocked_.reset();
  content_ = StoreContent{};
  last_saved_.reset();
  saved_projects_.clear();
  saved_index_.reset();
  drop_state_ = false;
  loaded_ = false;
  base_exists_ = false;
  store_generation_.clear();
  journal_held_.clear();
  whole_due_ = false;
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
  if (read.status == base::ReadStatus::Missing) {
    // Not a first start when the user's library waits in the backup: a sample written
    // now would become the next backup. The store stays blocked until the backup is
    // restored or the user chooses an empty library.
    if (auto backup = readable_backup()) {
      blocked_ =
          "The library file is missing, but a backup from " + backup->date + " is beside it.";
      return std::unexpected(*blocked_);
    }
  }
  if (read.status == base::ReadStatus::Ok) {
    // Kept for as long as a project read in outline may still be made from its text. A
    // fold replaces the file by a rename, so the mapped text never changes under it.
    auto mapping = std::make_shared<base::MappedFile>(std::move(read.file));
    std::optional<std::vector<json::SourceMember>> members;
    try {
      // Project entries are checked whole but read only in outline: their long lists
      // are counted, not built, until somebody reads the project.
      const json::Outline outline{
          [](std::string_view key) { return key.starts_with(kProjectPrefix); }, 3,
          layout::is_long_list};
      members = json::parse_members(
          mapping->text(), [&](std::size_t passed) { mapping->release_before(passed); }, outline);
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
    for (json::SourceMember& m : *members) {
      if (!m.outlined) {
        content_.set(std::move(m.key), std::move(m.value));
        continue;
      }
      // The entry as it stands in the file: parsed when read, written back as its text.
      const std::string_view text = m.text;
      content_.set(std::move(m.key), Value::deferred([mapping, text] { return json::parse(text); },
                                                     {}, std::move(m.value), text, m.canonical));
    }
    members.reset();
    // The generation belongs to the file, not to its entries: it is kept apart and
    // written anew, first, at every whole write.
    if (const StoreContent::Entry* g = content_.find(layout::kGenerationKey)) {
      if (is_generation(g->value)) store_generation_ = g->value.as_string();
      content_.remove(layout::kGenerationKey);
    }
    struct stat info {};
    if (::stat(source.c_str(), &info) == 0) {
      base_exists_ = true;
      base_ =
          BaseId{static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
                 static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                     static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
    }
  }
  const bool from_disk = read.status == base::ReadStatus::Ok;
  read = {};
  loaded_ = true;
  LoadOutcome outcome;
  outcome.journal_records = replay_journal();
  if (!journal_held_.empty() && options.write_back) {
    if (auto aside = set_journal_aside(now)) {
      outcome.journal_set_aside = *aside;
    } else {
      outcome.write_error = aside.error();
    }
  }

  // A deferred project gets the start-up fixes below when it is made.
  const ProjectFixup fixup = fixup_;
  layout::Decoded decoded =
      layout::decode(content_, now, [fixup, when = std::string(now)](const Value& project) {
        return seams::purge_project_entries(fixup ? fixup(project) : project, when);
      });
  outcome.library = std::move(decoded.library);
  outcome.source = decoded.source;
  outcome.order_rebuilt = decoded.order_rebuilt;
  outcome.unreadable_projects = decoded.unreadable_projects;
  if (decoded.source == LoadSource::Stored) {
    for (auto& [key, project] : decoded.projects) saved_projects_.emplace(key, Saved{project, 0});
    changed_when_made_ = std::move(decoded.changed_when_made);
    if (const Value* meta = get(kMetaKey)) saved_index_ = *meta;
  } else if (decoded.source == LoadSource::Upgraded) {
    drop_state_ = true;
  }
  // A backup only ever holds a library the user had: never the sample, nor the empty
  // library chosen in place of an unreadable store.
  const bool worth_a_backup = options.write_back && from_disk &&
                              (decoded.source == LoadSource::Upgraded ||
                               (decoded.source == LoadSource::Stored && !decoded.projects.empty()));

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
  } else if (options.write_back && (journal_records_ > 0 || whole_due_)) {
    // A journal left by a run that ended without folding it (or the good records of one
    // set aside): fold it now, so the file that other readers see is current again.
    if (auto folded = fold(); !folded) outcome.write_error = folded.error();
  }
  // Of the file once it is current: after the fold, or the upgrade's rewrite.
  if (worth_a_backup) {
    outcome.backup = due_backup();
    if (!options.backup_later && outcome.backup) std::exchange(outcome.backup, {})();
  }

  if (fixup_) {
    Value projects = outcome.library["projects"];
    Value fixed = projects;
    for (std::size_t i = 0; i < projects.size(); ++i) {
      if (projects[i].is_deferred()) continue;  // fixed when made
      fixed = fixed.with_item(i, fixup_(projects[i]));
    }
    outcome.library = outcome.library.with("projects", fixed);
  }
  outcome.library = seams::purge_expired_entries(outcome.library, now);
  return outcome;
}

LibraryStore::Changes LibraryStore::changes_since_saved(const Value& library, std::string_view now,
                                                        WriteStats& stats) {
  // A save after one tick costs the same whatever the library's size: each project is
  // looked up without building anything, and only changed ones are touched.
  Changes changes;
  const Value stamp(now);
  const std::uint64_t generation = ++write_count_;
  std::string key(kProjectPrefix);
  auto visit = [&](const Value& project) {
    key.resize(kProjectPrefix.size());
    key += project_id(project);
    auto was = saved_projects_.find(key);
    if (was != saved_projects_.end()) {
      if (was->second.seen == generation)
        return;  // a second project with one id: never two entries
      was->second.seen = generation;
      if (was->second.project.same(project)) {
        auto made = changed_when_made_.find(key);
        if (made == changed_when_made_.end() || !made->second->load()) return;
      }
    }
    changes.projects.emplace_back(key, project);
    changes.set.emplace_back(
        key, built(json::ObjectBuilder(2).add("project", project).add("updatedAt", stamp)));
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

void LibraryStore::apply(StoreContent& content, const Changes& changes) const {
  for (const auto& [key, value] : changes.set) content.set(key, value);
  for (const std::string& key : changes.removed) content.remove(key);
}

void LibraryStore::remember_saved(const Value& library, const Changes& changes) {
  for (const auto& [key, project] : changes.projects) {
    saved_projects_[key] = Saved{project, write_count_};
    changed_when_made_.erase(key);
  }
  for (const std::string& key : changes.forget) saved_projects_.erase(key);
  saved_index_ = changes.index;
  last_saved_ = library;
}

std::size_t LibraryStore::fold_threshold() const {
  return fold_threshold_ ? *fold_threshold_
                         : std::max<std::size_t>(kMinFoldThreshold, base_.size / 4);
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
  // A journal holding what was not replayed goes aside before anything is written; if
  // it cannot, the whole file is written and the journal left alone.
  if (!journal_held_.empty()) (void)set_journal_aside(now);
  // No store file to continue (first start), one still in the older layout, one without
  // a generation to name, or changes only memory holds: the whole file is written.
  std::optional<Failure> journal_failure;
  if (base_exists_ && !drop_state_ && !whole_due_ &&
      !(journal_size_ == 0 && store_generation_.empty())) {
    auto appended = append_record(changes, stats);
    if (appended) {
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
    // The change is not lost with the journal: it goes into the whole file.
    journal_failure = std::move(appended.error());
    stats.journal_error = journal_failure->reason;
  }
  StoreContent next = content_;
  apply(next, changes);
  if (drop_state_) next.remove(kStateKey);
  auto written = write_whole(next, &stats);
  if (!written) {
    if (written.error().plain || !journal_failure || !journal_failure->plain)
      return std::unexpected(written.error().reason);
    return std::unexpected(journal_failure->reason);
  }
  content_ = std::move(next);
  drop_state_ = false;
  stats.folded = true;
  remember_saved(library, changes);
  return stats;
}

std::expected<void, LibraryStore::Failure> LibraryStore::write_whole(const StoreContent& content,
                                                                     WriteStats* stats) {
  std::vector<std::string> texts;
  const std::vector<StoreContent::Entry>& entries = content.entries();
  texts.reserve(entries.size() * 2);
  std::vector<std::string_view> pieces;
  pieces.reserve(entries.size() * 2 + 2);
  // The generation first, so it is found without reading the rest of the file.
  const std::string generation = new_generation();
  std::string head = "{";
  json::write_string(head, layout::kGenerationKey);
  head += ':';
  json::write_string(head, generation);
  pieces.push_back(head);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string key = ",";
    json::write_string(key, entries[i].key);
    key += ':';
    texts.push_back(std::move(key));
    const Value& v = entries[i].value;
    if (v.is_deferred() && !v.is_made() && v.deferred_text().empty() &&
        !v.deferred_source().empty())
      // An entry read in outline whose text is not in the writer's form: written through a
      // parse of its own, so the entry itself stays unbuilt.
      texts.push_back(json::write(json::parse(v.deferred_source())));
    else
      texts.push_back(json::write(v));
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
  if (!replaced) {
    auto plain = store_io::plain_reason_of_folder(path.parent_path(), bytes);
    return std::unexpected(plain ? Failure{*plain, true} : Failure{replaced.error()});
  }
  store_generation_ = generation;
  whole_due_ = false;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    base_exists_ = true;
    base_ =
        BaseId{static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
               static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                   static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
  }
  // The journal continued the file just replaced; its header no longer matches, and it
  // goes now so it is not read again.
  remove_journal();
  journal_size_ = 0;
  journal_records_ = 0;
  return {};
}

std::expected<void, std::string> LibraryStore::fold() {
  if (blocked_ || !loaded_ || (journal_records_ == 0 && !whole_due_)) return {};
  auto written = write_whole(content_, nullptr);
  if (!written) return std::unexpected(written.error().reason);
  return {};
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
  // So do the writes of pictures, attachments and drawings, in their folders. The
  // windows may already be saving a picture or a drawing while the store loads, so a
  // temporary file written since this store came up (give or take the file system's
  // coarse clock) is someone's write in progress, not a leftover.
  const fs::file_time_type spare_from = created_ - std::chrono::seconds(2);
  const fs::path data = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  for (std::string_view sub : {kPicturesFolderName, kAttachmentsFolderName, kDrawingsFolderName}) {
    std::error_code ec;
    for (fs::directory_iterator it(data / sub, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ignored;
      if (!is_interrupted_write(it->path().filename().string()) || !it->is_regular_file(ignored))
        continue;
      const fs::file_time_type written = it->last_write_time(ignored);
      if (!ignored && written < spare_from) fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace vandrel::library
