// The journal: changes appended beside the store file between whole writes, each save
// one record, flushed to disk before the save counts as done.
//
// The file is a header line naming the store file it continues, then records
// "<length> <crc32 in hex>\n<JSON text>\n", the JSON text being
// {"set": {key: value, …}, "patch": {key: patch, …}, "delete": [key, …]}. An entry the
// store already holds is recorded as a patch against it (see patch.hpp: what stayed
// the same node is named, not written), so a tick in a project that also holds a
// very large doc writes the changed checklist, not the doc. The header is
// "VANDREL-JOURNAL 3 <generation>", the generation written at the head of the store file
// by the whole write it continues, so a faithful copy of the data folder (new inodes,
// new times) keeps its journal. A version 3 journal is stale to an earlier build (which
// does not know patches) and so is set aside there, never misread. Journals of earlier
// versions are still replayed: "VANDREL-JOURNAL 2 <generation>" as version 3, and
// "VANDREL-JOURNAL 1 <inode> <size> <mtime in ns>" over the file it names that way.
//
// A journal that names another store file is stale and never replayed. Replay stops at
// the first record that does not check out. When no intact record follows it, that is
// the tail a crash tore off an append (the write was cut short, or its blocks never
// reached the disk): it is dropped, and the next append writes over it. When an intact
// record does follow it, the journal is damaged: it is replayed up to the bad record and
// then, like a stale journal that holds records, set aside under a dated name
// ("vandrel.json.journal.damaged-…" or "….stale-…"), never over an existing file, and
// never deleted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/library/patch.hpp"
#include "core/library/store.hpp"
#include "core/library/store_io.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;
using json::Value;

constexpr std::string_view kJournalMagicV1 = "VANDREL-JOURNAL 1";
constexpr std::string_view kJournalMagicV2 = "VANDREL-JOURNAL 2";
constexpr std::string_view kJournalMagic = "VANDREL-JOURNAL 3";

std::uint32_t checksum(std::string_view text) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!text.empty()) {
    const auto n = static_cast<uInt>(std::min<std::size_t>(text.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), n);
    text.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

// The record starting at `at`: its JSON text and where the next one starts; none when
// the bytes there are not an intact record.
struct Record {
  std::string_view text;
  std::size_t end = 0;
};
std::optional<Record> record_at(std::string_view journal, std::size_t at) {
  const std::size_t line_end = journal.find('\n', at);
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view line = journal.substr(at, line_end - at);
  std::size_t length = 0;
  std::uint32_t sum = 0;
  auto r1 = std::from_chars(line.data(), line.data() + line.size(), length);
  if (r1.ec != std::errc() || r1.ptr == line.data() + line.size() || *r1.ptr != ' ')
    return std::nullopt;
  auto r2 = std::from_chars(r1.ptr + 1, line.data() + line.size(), sum, 16);
  if (r2.ec != std::errc() || r2.ptr != line.data() + line.size()) return std::nullopt;
  const std::size_t body = line_end + 1;
  if (length > journal.size() - body || journal.size() - body - length < 1 ||
      journal[body + length] != '\n')
    return std::nullopt;
  const std::string_view text = journal.substr(body, length);
  if (checksum(text) != sum) return std::nullopt;
  return Record{text, body + length + 1};
}

// An intact record begins somewhere after `at` (at the start of a line).
bool intact_record_after(std::string_view journal, std::size_t at) {
  for (std::size_t nl = journal.find('\n', at);
       nl != std::string_view::npos && nl + 1 < journal.size(); nl = journal.find('\n', nl + 1)) {
    if (record_at(journal, nl + 1)) return true;
  }
  return false;
}

}  // namespace

std::size_t LibraryStore::replay_journal() {
  base::ReadResult read = store_io::read_regular(journal_file());
  if (read.status != base::ReadStatus::Ok) return 0;
  std::string_view text = read.text;
  // The header names the store file this journal continues; any other file (the store
  // was replaced by a fold the journal outlived, or by hand) makes it stale. A stale
  // journal that holds nothing past a header is simply written over.
  const std::size_t header_end = text.find('\n');
  auto stale = [&] {
    if (header_end == std::string_view::npos ? !text.empty() : header_end + 1 < text.size())
      journal_held_ = "stale";
    return 0;
  };
  if (header_end == std::string_view::npos) return stale();
  {
    std::string_view header = text.substr(0, header_end);
    if (header.starts_with(kJournalMagic) || header.starts_with(kJournalMagicV2)) {
      header.remove_prefix(kJournalMagic.size());
      if (store_generation_.empty() || header != " " + store_generation_) return stale();
    } else if (header.starts_with(kJournalMagicV1)) {
      header.remove_prefix(kJournalMagicV1.size());
      BaseId id;
      std::uint64_t* fields[] = {&id.inode, &id.size, &id.mtime_ns};
      for (std::uint64_t* f : fields) {
        if (header.empty() || header[0] != ' ') return stale();
        header.remove_prefix(1);
        auto r = std::from_chars(header.data(), header.data() + header.size(), *f);
        if (r.ec != std::errc()) return stale();
        header.remove_prefix(static_cast<std::size_t>(r.ptr - header.data()));
      }
      if (!header.empty() || !base_exists_ || !(id == base_)) return stale();
    } else {
      return stale();
    }
  }
  std::size_t at = header_end + 1;
  journal_size_ = at;
  std::size_t records = 0;
  while (at < text.size()) {
    std::optional<Record> record = record_at(text, at);
    std::optional<Value> parsed;
    if (record) {
      try {
        parsed = json::parse(record->text);
      } catch (const json::ParseError&) {
      }
    }
    if (!parsed) {
      if (intact_record_after(text, at)) journal_held_ = "damaged";
      break;
    }
    Changes changes;
    for (const json::Member& m : (*parsed)["set"].members())
      changes.set.emplace_back(m.key, m.value);
    // A patch applies to the entry as the records before it left it; one that does not
    // fit (its entry missing or of another shape) means the journal is damaged.
    bool fits = true;
    for (const json::Member& m : (*parsed)["patch"].members()) {
      const StoreContent::Entry* entry = content_.find(m.key);
      if (!entry) {
        fits = false;
        break;
      }
      try {
        changes.set.emplace_back(m.key, apply_patch(entry->value, m.value));
      } catch (const std::runtime_error&) {
        fits = false;
        break;
      }
    }
    if (!fits) {
      journal_held_ = "damaged";
      break;
    }
    for (const Value& k : (*parsed)["delete"].items()) changes.removed.push_back(k.as_string());
    apply(content_, changes);
    if ((*parsed)["dropState"].as_bool()) content_.remove(layout::kStateKey);
    ++records;
    at = record->end;
    journal_size_ = at;
  }
  journal_records_ = records;
  return records;
}

std::expected<fs::path, std::string> LibraryStore::set_journal_aside(std::string_view now) {
  const fs::path aside = store_io::free_name(journal_file().string() + "." + journal_held_ + "-" +
                                             store_io::stamp_part(now));
  if (!store_io::move_without_replacing(journal_file(), aside))
    return std::unexpected("could not move " + journal_file().string() +
                           " aside: " + store_io::errno_text());
  store_io::sync_folder(journal_file().parent_path());
  // The good records of a damaged journal are now only in memory until the next whole write.
  if (journal_records_ > 0) whole_due_ = true;
  journal_held_.clear();
  journal_size_ = 0;
  journal_records_ = 0;
  return aside;
}

void LibraryStore::remove_journal() {
  if (!journal_held_.empty()) return;  // kept for the person who looks into it
  std::error_code ec;
  fs::remove(journal_file(), ec);
  journal_size_ = 0;
  journal_records_ = 0;
}

std::expected<void, LibraryStore::Failure> LibraryStore::append_record(const Changes& changes,
                                                                       WriteStats& stats) {
  const fs::path path = journal_file();
  if (!journal_held_.empty())
    return std::unexpected(Failure{path.filename().string() + " could not be set aside", false});
  // An entry the store holds goes as its patch; a new one whole.
  std::string record = "{\"set\":{";
  std::string patches;
  bool first = true;
  for (const auto& [key, value] : changes.set) {
    if (const StoreContent::Entry* was = content_.find(key)) {
      patches += patches.empty() ? "" : ",";
      json::write_string(patches, key);
      patches += ':';
      json::write_to(patches, make_patch(was->value, value));
      continue;
    }
    if (!first) record += ',';
    first = false;
    json::write_string(record, key);
    record += ':';
    json::write_to(record, value);
  }
  record += "},\"patch\":{";
  record += patches;
  record += "},\"delete\":[";
  first = true;
  for (const std::string& key : changes.removed) {
    if (!first) record += ',';
    first = false;
    json::write_string(record, key);
  }
  record += "]}";
  stats.bytes_serialised += record.size();

  auto failed = [&](int err) {
    auto plain = store_io::plain_reason(err, path);
    return std::unexpected(
        plain ? Failure{*plain, true}
              : Failure{"could not save " + path.string() + ": " + std::strerror(err)});
  };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return failed(errno);
  const bool fresh = journal_size_ == 0;
  std::string head;
  if (fresh) head = std::string(kJournalMagic) + " " + store_generation_ + "\n";
  char sum[16];
  auto r = std::to_chars(sum, sum + sizeof sum, checksum(record), 16);
  head += std::to_string(record.size()) + " " + std::string(sum, r.ptr) + "\n";
  record += '\n';
  // Whatever lies past the good records (a torn tail, or an empty stale journal) goes
  // first.
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && static_cast<std::uint64_t>(info.st_size) != journal_size_)
    ok = ::ftruncate(fd, static_cast<off_t>(journal_size_)) == 0;
  ok = ok && ::lseek(fd, static_cast<off_t>(journal_size_), SEEK_SET) >= 0;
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
    return failed(err);
  }
  ::close(fd);
  // A new journal's name must survive a power cut as its records do.
  if (fresh) store_io::sync_folder(path.parent_path());
  journal_size_ += head.size() + record.size();
  ++journal_records_;
  stats.bytes_written += head.size() + record.size();
  return {};
}

}  // namespace vandrel::library
