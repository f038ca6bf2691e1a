#pragma once
// Whole-file reading, atomic replacement and streaming copies. A replaced file is never
// left half written: the new content goes to a temporary file beside it, is flushed to
// disk, and only then renamed over the old one. Any failure leaves the old file as it was.
// Files that come from outside are opened without blocking and must be regular files:
// a FIFO or a device would otherwise hold the reading thread for as long as it likes.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vandrel::base {

// The steps of a replacement, in order; used to name a failure and to inject one.
enum class ReplaceStep { Create, Write, Sync, Rename };

std::string_view step_name(ReplaceStep step);

struct ReplaceOptions {
  // Called before each step; returning false makes that step fail as if the system had
  // refused it. Lets tests prove that a failed save leaves the old file untouched.
  std::function<bool(ReplaceStep)> allow;
};

// Writes the pieces, in order, as the new content of `path`. On failure the message
// names the path and what went wrong, and no temporary file is left behind.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::span<const std::string_view> pieces,
                                              const ReplaceOptions& options = {});
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view content,
                                              const ReplaceOptions& options = {});

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::string text;   // the bytes, when Ok
  std::string error;  // what went wrong, when Failed
};

// Reads a whole file. A file that does not exist is Missing, not Failed, so a first
// start can be told apart from a file that exists but cannot be read.
ReadResult read_file(const std::filesystem::path& path);

// Opens a file for reading without waiting on it: a FIFO or device is refused at once
// ("… is not a regular file"), as is a folder. Answers the descriptor (close-on-exec,
// blocking again for the reads that follow) or the message naming the path.
std::expected<int, std::string> open_regular_file(const std::filesystem::path& path);

// Copies the bytes of the open file `in`, from its start to its end, to the open file
// `out` at its file position: in the kernel where it can (copy_file_range), else through
// a buffer here. `in`'s file position is neither used nor moved, so it may be shared.
// `progress`, when given, is called after each block with the bytes copied so far.
// Answers the bytes copied, or the errno of the call that failed.
std::expected<std::uint64_t, int> copy_contents(
    int in, int out, const std::function<void(std::uint64_t done)>& progress = {});

struct CopiedFile {
  std::string digest;  // all 64 hex digits of the content's SHA-256
  std::uint64_t size = 0;
};

struct CopyOptions {
  // Called after each block with the bytes copied so far and the source's size.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  // As for replace_file: a test seam that fails a step.
  std::function<bool(ReplaceStep)> allow;
  // Called once the copy is whole and flushed, before it is renamed into place; a
  // non-empty answer fails the copy with that message and removes what was written
  // (e.g. the source changed while it was read).
  std::function<std::string(const CopiedFile&)> verify;
};

// Copies a regular file into `folder` a block at a time through a fixed buffer, so
// memory stays flat whatever the size, computing the content's SHA-256 on the way.
// The bytes go to a temporary file in the folder, flushed to disk; `name_of` then
// picks the final name from what was copied (e.g. a content name), and the temporary
// file is renamed to it, replacing a file of that name. Runs of zeros are skipped
// rather than written, so a sparse source stays sparse. On failure nothing is left
// behind and the message names the path.
std::expected<CopiedFile, std::string> stream_copy(
    const std::filesystem::path& from, const std::filesystem::path& folder,
    const std::function<std::string(const CopiedFile&)>& name_of, const CopyOptions& options = {});

// The same to a fixed destination path.
std::expected<CopiedFile, std::string> stream_copy(const std::filesystem::path& from,
                                                   const std::filesystem::path& to,
                                                   const CopyOptions& options = {});

// The SHA-256 (64 hex digits) of a regular file, read a block at a time.
std::expected<std::string, std::string> file_digest(const std::filesystem::path& path);

// `bytes` random bytes from the system's generator, as lower-case hexadecimal digits.
std::string random_hex(std::size_t bytes);

}  // namespace vandrel::base
