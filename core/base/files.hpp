#pragma once
// Whole-file reading and atomic replacement. A replaced file is never left half
// written: the new content goes to a temporary file beside it, is flushed to disk, and
// only then renamed over the old one. Any failure leaves the old file as it was.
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

}  // namespace vandrel::base
