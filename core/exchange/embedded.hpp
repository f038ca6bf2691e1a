#pragma once
// Files an export carries inside itself, written straight from their files into the
// output. While an export is built, each embedded file (an attachment or a picture) is
// only named: its data address reads "data:{type};base64," followed by a placeholder of
// letters and digits, which survives Markdown rendering, HTML escaping and JSON writing
// unchanged. The page or project file is then written a piece at a time, and each
// placeholder is replaced by the base64 of its file, read and encoded block by block.
// So no attachment is ever held in memory whole, copied, or scanned for escaping; the
// memory an export needs is its text without attachments plus a few fixed buffers.
//
// The placeholder's prefix holds a random nonce made per export, so text a user typed
// cannot be taken for one.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace vandrel::exchange {

// Where the text of an export goes. `put` throws std::runtime_error when it cannot write.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void put(std::string_view bytes) = 0;
};

// A sink over a stream (the command line's standard output).
class StreamSink : public Sink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void put(std::string_view bytes) override;

 private:
  std::ostream& out_;
};

// The files named by the export being built.
class Embeds {
 public:
  Embeds();

  // The data address that stands for the file's bytes, with the MIME type chosen by
  // `name_for_type`'s extension. The same path gives the same placeholder.
  std::string address(const std::filesystem::path& file, std::string_view name_for_type);

  bool empty() const { return files_.empty(); }
  const std::vector<std::filesystem::path>& files() const { return files_; }

  // The bytes the files of every placeholder in `text` hold, counted per appearance
  // (what writing `text` will read).
  std::uint64_t bytes_in(std::string_view text) const;

  // Writes `text` to `sink`, each placeholder replaced by the base64 of its file.
  // `progress` gets the file bytes read so far. Throws std::runtime_error naming the
  // file when one can no longer be read (the export then fails as a whole).
  void write(std::string_view text, Sink& sink,
             const std::function<void(std::uint64_t)>& progress = {}) const;

  // The text with every placeholder replaced, in memory (each file read once).
  // Throws as `write` does.
  std::string expand(std::string_view text) const;
  // The same over every string of a value.
  json::Value expand_strings(const json::Value& value,
                             const std::function<void(std::uint64_t)>& progress = {}) const;

 private:
  struct Cache;
  std::string expand_text(std::string_view text, Cache& cache) const;
  json::Value expand_value(const json::Value& value, Cache& cache) const;
  std::string prefix_;  // "vdl" + nonce + "e"
  std::vector<std::filesystem::path> files_;
  std::map<std::filesystem::path, std::size_t> index_;
};

// The base64 of a file's bytes (standard alphabet, padded), appended to `sink` a block
// at a time. Returns the bytes read; throws std::runtime_error naming the file.
std::uint64_t write_file_base64(const std::filesystem::path& file, Sink& sink,
                                const std::function<void(std::uint64_t)>& progress = {},
                                std::uint64_t done_before = 0);

// Writes a file through a temporary sibling: `fill` writes the content into the sink,
// then the file is flushed to disk and renamed over `path`. When `fill` throws or any
// step fails, the temporary file is removed, nothing is left at `path` that was not
// there before, and the message names what went wrong.
std::expected<void, std::string> write_atomically(const std::filesystem::path& path,
                                                  const std::function<void(Sink&)>& fill);

}  // namespace vandrel::exchange
