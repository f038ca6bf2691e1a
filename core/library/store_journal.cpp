// The journal: changes appended beside the store file between whole writes, each save
// one record, flushed to disk before the save counts as done.
//
// The file is a header line naming the store file it continues, then records
// "<length> <crc32 in hex>\n<JSON text>\n", the JSON text being
// {"set": {key: value, …}, "delete": [key, …]}. The header is
// "VANDREL-JOURNAL 1 <inode> <size> <mtime in ns>"; any other store file makes the
// journal stale.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/library/store.hpp"
#include "core/library/store_io.hpp"

namespace vandrel::library {
namespace {

namespace fs = std::filesystem;
using json::Value;

constexpr std::string_view kJournalMagic = "VANDREL-JOURNAL 1";

std::uint32_t checksum(std::string_view text) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!text.empty()) {
    const auto n = static_cast<uInt>(std::min<std::size_t>(text.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), n);
    text.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

std::size_t LibraryStore::replay_journal() {
  base::ReadResult read = store_io::read_regular(journal_file());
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
    if (parsed["dropState"].as_bool()) content_.remove(layout::kStateKey);
    ++records;
    at = body + length + 1;
    journal_size_ = at;
  }
  journal_records_ = records;
  return records;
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
  if (fd < 0) return std::unexpected("could not save " + path.string() + ": " + store_io::errno_text());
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

}  // namespace vandrel::library
