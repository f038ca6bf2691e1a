// The store itself: loading the file (with its journal) into memory, working out what a
// save changed since the last good one, and choosing how it goes to disk — a journal
// record, or the whole file replaced atomically.
#include "core/library/store.hpp"

#include <sys/stat.h>

#include <unordered_set>
#include <utility>

#include "core/base/mapped_file.hpp"
#include "core/library/links.hpp"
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

  layout::Decoded decoded = layout::decode(content_, now);
  outcome.library = std::move(decoded.library);
  outcome.source = decoded.source;
  outcome.order_rebuilt = decoded.order_rebuilt;
  outcome.unreadable_projects = decoded.unreadable_projects;
  if (decoded.source == LoadSource::Stored) {
    for (auto& [key, project] : decoded.projects) saved_projects_.emplace(key, Saved{project, 0});
    if (const Value* meta = get(kMetaKey)) saved_index_ = *meta;
  } else if (decoded.source == LoadSource::Upgraded) {
    drop_state_ = true;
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

void LibraryStore::apply(StoreContent& content, const Changes& changes) const {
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
    StoreContent next = content_;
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

std::expected<void, std::string> LibraryStore::write_whole(const StoreContent& content, WriteStats* stats) {
  std::vector<std::string> texts;
  const std::vector<StoreContent::Entry>& entries = content.entries();
  texts.reserve(entries.size() * 2);
  std::vector<std::string_view> pieces;
  pieces.reserve(entries.size() * 2 + 2);
  pieces.push_back("{");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string key = i ? "," : "";
    json::write_string(key, entries[i].key);
    key += ':';
    texts.push_back(std::move(key));
    texts.push_back(json::write(entries[i].value));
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

}  // namespace vandrel::library
