/*
 * Turns placeholders back into file contents. `Embeds::address` registers each distinct file once
 * and returns a data address that ends in a numbered placeholder. Later, `write`, `expand` and
 * `expand_strings` walk a text with `for_each_piece`: the text between placeholders passes through
 * unchanged, and each placeholder is replaced by its file's base64. `write_file_base64` does the
 * reading and encoding in fixed blocks through the pair table, so callers only choose the `Sink`:
 * a buffered descriptor, a string or a stream. `write_atomically` wraps a descriptor sink so that
 * any failed step removes the temporary file and returns a message.
 */
#include "core/exchange/embedded.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "core/base/files.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/names.hpp"

namespace vandrel::exchange {
namespace fs = std::filesystem;
using json::Value;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two base64 characters per 12 bits: one table look-up does half of three bytes.
struct PairTable {
  // Indexed by a 12-bit value; entry v holds the characters for its high and low six bits, so v =
  // 1238 gives "TW".
  std::array<std::array<char, 2>, 4096> pairs;
  PairTable() {
    for (unsigned v = 0; v < 4096; ++v) pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
  }
};
// Built once on first use; a function-local static makes that initialisation thread-safe.
const PairTable& pair_table() {
  static const PairTable table;
  return table;
}

// Encodes whole groups of three bytes; returns the characters written.
std::size_t encode_groups(const unsigned char* in, std::size_t n, char* out) {
  const auto& t = pair_table().pairs;
  char* o = out;
  // Only whole triples are encoded, and the last one or two bytes are left to `encode_tail`. For
  // "Man" (0x4D 0x61 0x6E), v is 0x4D616E; its top 12 bits give "TW" and its low 12 bits give
  // "Fu".
  for (std::size_t i = 0; i + 3 <= n; i += 3) {
    const std::uint32_t v =
        (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
    std::memcpy(o, t[v >> 12].data(), 2);
    std::memcpy(o + 2, t[v & 4095].data(), 2);
    o += 4;
  }
  return static_cast<std::size_t>(o - out);
}

// The last one or two bytes with their padding.
std::size_t encode_tail(const unsigned char* in, std::size_t n, char* out) {
  // Zero leftover bytes write nothing, so a file whose length is a multiple of three ends without
  // padding.
  if (n == 0) return 0;
  const bool two = n == 2;
  const std::uint32_t v = (std::uint32_t(in[0]) << 16) | (two ? std::uint32_t(in[1]) << 8 : 0);
  // A single byte 0x4D yields "TQ=="; two bytes keep a third character and one '='.
  out[0] = kAlphabet[v >> 18];
  out[1] = kAlphabet[(v >> 12) & 63];
  out[2] = two ? kAlphabet[(v >> 6) & 63] : '=';
  out[3] = '=';
  return 4;
}

// Owns one descriptor and closes it on destruction; `release` hands it back so the caller can
// close it and check the result.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A buffered sink over a file descriptor; large pieces skip the buffer.
class FdSink : public Sink {
 public:
  FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) { buffer_.reserve(kSize); }
  // A piece that would overflow the buffer flushes it first, which keeps the bytes in order. A
  // piece of kSize or more always triggers that flush, then goes straight to the descriptor. With
  // 200 KiB buffered, a 100 KiB piece flushes the 200 KiB and is then buffered.
  void put(std::string_view bytes) override {
    if (buffer_.size() + bytes.size() > kSize) flush();
    if (bytes.size() >= kSize) return write_all(bytes);
    buffer_.append(bytes);
  }
  void flush() {
    write_all(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kSize = 256 * 1024;
  void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      // An interrupted call is retried and a short write just advances; a failure or a zero-byte
      // write throws with the sink's name.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw std::runtime_error("Could not write " + name_ + ": " + std::strerror(errno));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  int fd_;
  std::string name_;
  std::string buffer_;
};

// A sink into a string, for the in-memory forms.
class StringSink : public Sink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void put(std::string_view bytes) override { out_.append(bytes); }

 private:
  std::string& out_;
};

}  // namespace

void StreamSink::put(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed stream throws here, including one that failed on an earlier write.
  if (!out_) throw std::runtime_error("could not write the output");
}

std::uint64_t write_file_base64(const fs::path& file, Sink& sink,
                                const std::function<void(std::uint64_t)>& progress,
                                std::uint64_t done_before) {
  const std::string name = library::utf8_of(file);
  auto opened = base::open_regular_file(file);
  if (!opened) throw std::runtime_error(opened.error());
  Fd fd(*opened);
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  // Blocks of a multiple of three bytes, so that their base64 joins up; a read that
  // stops short keeps its last one or two bytes for the next block.
  constexpr std::size_t kBlock = 3 * 64 * 1024;
  // The output buffer fits a full block's 262144 characters plus one padded group for the tail.
  std::vector<unsigned char> in(kBlock);
  std::vector<char> out(kBlock / 3 * 4 + 4);
  std::size_t have = 0;
  std::uint64_t total = 0;
  for (;;) {
    // Reads in after the bytes held over from the previous pass, so the data never exceeds kBlock.
    const ssize_t n = ::read(fd.get(), in.data() + have, kBlock - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("Could not read " + name + ": " + std::strerror(errno));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    total += static_cast<std::uint64_t>(n);
    // Only whole triples are encoded now. For example, a 100-byte read encodes 99 bytes into 132
    // characters and moves the last byte to the front, so blocks join with no padding in the
    // middle.
    const std::size_t whole = have / 3 * 3;
    const std::size_t written = encode_groups(in.data(), whole, out.data());
    sink.put(std::string_view(out.data(), written));
    std::memmove(in.data(), in.data() + whole, have - whole);
    have -= whole;
    // Progress is cumulative: the bytes read from this file plus what earlier files already read.
    if (progress) progress(done_before + total);
  }
  // At end of file, the one or two leftover bytes get the only padding in the output.
  const std::size_t tail = encode_tail(in.data(), have, out.data());
  sink.put(std::string_view(out.data(), tail));
  return total;
}

// Each Embeds gets its own prefix, so only the object that issued a placeholder recognises it.
Embeds::Embeds() : prefix_("vdl" + base::random_hex(8) + "e") {}

std::string Embeds::address(const fs::path& file, std::string_view name_for_type) {
  // The first registration of a path fixes its index, and later calls reuse it. For example, the
  // third distinct file gets a placeholder ending in "2z".
  auto [it, added] = index_.emplace(file, files_.size());
  if (added) files_.push_back(file);
  std::string out = "data:";
  out += library::mime_type(name_for_type);
  out += ";base64,";
  out += prefix_;
  out += std::to_string(it->second);
  out += 'z';
  return out;
}

namespace {

// Walks the placeholders of a text: `text_piece` gets the text between them, `file`
// the index of each.
template <class Text, class File>
void for_each_piece(std::string_view text, std::string_view prefix, std::size_t count,
                    Text text_piece, File file) {
  // `from` marks where the pending text starts; a rejected candidate leaves it in place, so those
  // characters go out with the next piece as ordinary text.
  std::size_t from = 0;
  for (std::size_t at = text.find(prefix); at != std::string_view::npos;
       at = text.find(prefix, at + 1)) {
    std::size_t end = at + prefix.size();
    std::size_t index = 0;
    bool digits = false;
    // Accumulation stops once index passes count, so a long run of digits cannot overflow; such an
    // index is rejected below.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && index <= count) {
      index = index * 10 + static_cast<std::size_t>(text[end] - '0');
      digits = true;
      ++end;
    }
    // A match needs at least one digit, a closing 'z' and the index of a registered file; with
    // count 3, "…e12z" is passed over.
    if (!digits || end >= text.size() || text[end] != 'z' || index >= count) continue;
    text_piece(text.substr(from, at - from));
    file(index);
    from = end + 1;
    // The next search starts just after the 'z'.
    at = end;
  }
  // Whatever follows the last placeholder, possibly empty.
  text_piece(text.substr(from));
}

}  // namespace

std::uint64_t Embeds::bytes_in(std::string_view text) const {
  if (files_.empty()) return 0;
  // -1 marks a size not yet looked up, so each file is sized at most once however often it
  // appears; a file that cannot be sized counts as 0.
  std::vector<std::int64_t> sizes(files_.size(), -1);
  std::uint64_t total = 0;
  for_each_piece(
      text, prefix_, files_.size(), [](std::string_view) {},
      [&](std::size_t i) {
        if (sizes[i] < 0) {
          std::error_code ec;
          const auto size = fs::file_size(files_[i], ec);
          sizes[i] = ec ? 0 : static_cast<std::int64_t>(size);
        }
        total += static_cast<std::uint64_t>(sizes[i]);
      });
  return total;
}

void Embeds::write(std::string_view text, Sink& sink,
                   const std::function<void(std::uint64_t)>& progress) const {
  if (files_.empty()) return sink.put(text);
  // `done` grows with each file read, so a file named twice is read twice and progress keeps
  // climbing.
  std::uint64_t done = 0;
  for_each_piece(
      text, prefix_, files_.size(), [&](std::string_view piece) { sink.put(piece); },
      [&](std::size_t i) { done += write_file_base64(files_[i], sink, progress, done); });
}

// Lives for one expansion and holds each file's base64 once it has been read, plus the running
// byte count for progress.
struct Embeds::Cache {
  std::vector<std::optional<std::string>> encoded;
  std::uint64_t done = 0;
  std::function<void(std::uint64_t)> progress;
};

std::string Embeds::expand_text(std::string_view text, Cache& cache) const {
  // Strings without the prefix are copied as they are, without scanning.
  if (text.find(prefix_) == std::string_view::npos) return std::string(text);
  std::string out;
  for_each_piece(
      text, prefix_, files_.size(), [&](std::string_view piece) { out.append(piece); },
      [&](std::size_t i) {
        // The first appearance reads the file into the cache; later ones in any string of the same
        // expansion reuse it.
        if (!cache.encoded[i]) {
          std::string b64;
          StringSink sink(b64);
          cache.done += write_file_base64(files_[i], sink, cache.progress, cache.done);
          cache.encoded[i] = std::move(b64);
        }
        out += *cache.encoded[i];
      });
  return out;
}

std::string Embeds::expand(std::string_view text) const {
  if (files_.empty()) return std::string(text);
  // A fresh cache per call, so a second call reads the files again.
  Cache cache{std::vector<std::optional<std::string>>(files_.size()), 0, {}};
  return expand_text(text, cache);
}

Value Embeds::expand_value(const Value& value, Cache& cache) const {
  switch (value.type()) {
    case json::Type::String:
      if (value.as_string().find(prefix_) == std::string::npos) return value;
      return Value(expand_text(value.as_string(), cache));
    case json::Type::Array: {
      Value out = value;
      for (std::size_t i = 0; i < value.size(); ++i) {
        Value item = expand_value(value[i], cache);
        // Items whose expansion is the same value are left alone, so only changed branches are
        // rebuilt.
        if (!item.same(value[i])) out = out.with_item(i, std::move(item));
      }
      return out;
    }
    case json::Type::Object: {
      Value out = value;
      for (const auto& m : value.members()) {
        Value item = expand_value(m.value, cache);
        if (!item.same(m.value)) out = out.with(m.key, std::move(item));
      }
      return out;
    }
    default:
      return value;
  }
}

Value Embeds::expand_strings(const Value& value,
                             const std::function<void(std::uint64_t)>& progress) const {
  if (files_.empty()) return value;
  Cache cache{std::vector<std::optional<std::string>>(files_.size()), 0, progress};
  return expand_value(value, cache);
}

std::expected<void, std::string> write_atomically(const fs::path& path,
                                                  const std::function<void(Sink&)>& fill) {
  const std::string name = library::utf8_of(path);
  const fs::path folder = path.parent_path();
  // The temporary file sits in the same folder as `path`, and the random suffix gives each write
  // its own name.
  const fs::path temporary =
      folder / library::path_from_utf8("." + library::utf8_of(path.filename()) + ".tmp-" +
                                       base::random_hex(6));
  // O_EXCL fails instead of reusing a file that already has this name.
  const int raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (raw < 0) return std::unexpected("Could not write " + name + ": " + std::strerror(errno));
  Fd fd(raw);
  // Releases the descriptor before closing it so the Fd destructor does not close it a second
  // time.
  auto fail = [&](std::string message) -> std::expected<void, std::string> {
    ::close(fd.release());
    std::error_code ec;
    fs::remove(temporary, ec);
    return std::unexpected(std::move(message));
  };
  try {
    FdSink sink(fd.get(), name);
    // Errors thrown by `fill` or by the sink's writes become the returned message.
    fill(sink);
    sink.flush();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // The data reaches the disk before the rename makes it visible at `path`.
  if (::fsync(fd.get()) != 0) return fail("Could not write " + name + ": " + std::strerror(errno));
  if (::close(fd.release()) != 0)
    return fail("Could not write " + name + ": " + std::strerror(errno));
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return std::unexpected("Could not write " + name + ": " + ec.message());
  }
  return {};
}

}  // namespace vandrel::exchange
