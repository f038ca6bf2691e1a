/*
 * Whole-file reads, atomic replacement and streaming copies on POSIX descriptors. replace_file and
 * stream_copy follow the same order of steps: they write to a temporary file in the destination
 * folder, fsync and close it, rename it over the target and then sync the folder. Before each step
 * they ask the optional allow hook, and after mkstemp any failure unlinks the temporary file, so
 * the target is left as it was. Their messages come from failure(), which names the path and the
 * step through step_name. read_file and open_regular_file open without blocking, refuse anything
 * but a regular file, and then clear O_NONBLOCK before reading.
 */
#include "core/base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/sha256.hpp"

namespace vandrel::base {
namespace {

// An err of 0 marks a step refused by the allow hook, e.g. "could not save a.json (writing:
// refused)".
std::string failure(const std::filesystem::path& path, ReplaceStep step, int err) {
  std::string message = "could not save " + path.string() + " (" + std::string(step_name(step));
  message += err != 0 ? std::string(": ") + std::strerror(err) : std::string(": refused");
  message += ")";
  return message;
}

// An empty hook lets every step through.
bool allowed(const ReplaceOptions& options, ReplaceStep step) {
  return !options.allow || options.allow(step);
}

// Loops because write may take fewer bytes than asked, and retries after a signal. On false, errno
// is still that of the failed write, for the caller's message.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable. Best effort: some file systems refuse to sync a
// folder, and the content is already safe by then.
void sync_folder(const std::filesystem::path& folder) {
  // A path with no folder part has an empty parent_path, meaning the working folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// These words appear in failure messages, and the tests search for them. "?" is answered only for
// a value outside the four steps.
std::string_view step_name(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::Create:
      return "creating the temporary file";
    case ReplaceStep::Write:
      return "writing";
    case ReplaceStep::Sync:
      return "flushing to disk";
    case ReplaceStep::Rename:
      return "replacing the old file";
  }
  return "?";
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::span<const std::string_view> pieces,
                                              const ReplaceOptions& options) {
  // The temporary file sits beside the target, so the final rename stays within one file system.
  const std::filesystem::path folder = path.parent_path();
  std::string pattern = path.string() + ".tmp-XXXXXX";
  // mkstemp rewrites the trailing six X's in place, so it needs a writable, NUL-terminated copy of
  // the pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  // Checked before mkstemp, so a refusal leaves nothing to remove.
  if (!allowed(options, ReplaceStep::Create))
    return std::unexpected(failure(path, ReplaceStep::Create, 0));
  int fd = ::mkstemp(name.data());
  if (fd < 0) return std::unexpected(failure(path, ReplaceStep::Create, errno));
  const std::string temp(name.data());

  // Every failure after mkstemp goes through here: it closes the descriptor if it is still open
  // and unlinks the temporary file.
  auto fail = [&](ReplaceStep step, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(failure(path, step, err));
  };

  // mkstemp creates the file readable by its owner only; a store file is an ordinary
  // user file, so give it the usual permissions (less the process's umask).
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  if (!allowed(options, ReplaceStep::Write)) return fail(ReplaceStep::Write, 0);
  // The pieces go back to back with no separator, so the file holds their concatenation.
  for (std::string_view piece : pieces) {
    if (!write_all(fd, piece)) return fail(ReplaceStep::Write, errno);
  }
  if (!allowed(options, ReplaceStep::Sync)) return fail(ReplaceStep::Sync, 0);
  // The content must be on disk before the new name can point at it.
  if (::fsync(fd) != 0) return fail(ReplaceStep::Sync, errno);
  // A failed close may report a delayed write error, so it counts as a Sync failure. fd is cleared
  // first so fail() does not close it again.
  if (::close(fd) != 0) {
    fd = -1;
    return fail(ReplaceStep::Sync, errno);
  }
  fd = -1;
  if (!allowed(options, ReplaceStep::Rename)) return fail(ReplaceStep::Rename, 0);
  // rename swaps the target in one step: a reader sees either the old content or the new.
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(ReplaceStep::Rename, errno);
  sync_folder(folder);
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view content,
                                              const ReplaceOptions& options) {
  // A one-element array converts to the one-piece span.
  std::string_view pieces[] = {content};
  return replace_file(path, pieces, options);
}

ReadResult read_file(const std::filesystem::path& path) {
  ReadResult result;
  // Without blocking: opening a FIFO for reading would wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Only ENOENT counts as Missing. Permission and other errors are Failed, with the system's
    // reason.
    if (errno == ENOENT) {
      result.status = ReadStatus::Missing;
    } else {
      result.status = ReadStatus::Failed;
      result.error = "could not read " + path.string() + ": " + std::strerror(errno);
    }
    return result;
  }
  struct stat info {};
  // A folder or a FIFO opens under O_NONBLOCK, so it is refused here, before any read could block.
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    result.status = ReadStatus::Failed;
    result.error = "could not read " + path.string() + ": " +
                   (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    return result;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Back to blocking, so a read never stops early with EAGAIN.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // st_size only sizes the buffer; the loop reads until end of file whatever the size.
  if (info.st_size > 0) result.text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = ReadStatus::Failed;
      result.error = "could not read " + path.string() + ": " + std::strerror(errno);
      // A failed read discards what came before, so text is never partial.
      result.text.clear();
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.status = ReadStatus::Ok;
  return result;
}

namespace {

// The block a copy or digest reads at a time: large enough that system calls cost
// nothing next to the hashing, small enough to be nothing next to the program.
constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string why(const std::filesystem::path& path, const char* doing, int err) {
  return "could not " + std::string(doing) + " " + path.string() + ": " + std::strerror(err);
}

// Compares the block with itself shifted by one byte. If every byte equals its neighbour and the
// first is 0, all of them are 0. An empty block is not zero.
bool all_zero(const char* data, std::size_t n) {
  return n > 0 && data[0] == 0 && std::memcmp(data, data + 1, n - 1) == 0;
}

// Reads up to `n` bytes, retrying after signals; a short count means the end.
ssize_t read_some(int fd, char* data, std::size_t n) {
  // Fills the whole buffer unless end of file comes first, so the callers take any count below n
  // as the last block.
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, data + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

std::expected<int, std::string> open_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(why(path, "read", errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    return std::unexpected(why(path, "read", err));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected("could not read " + path.string() + ": " +
                           (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file"));
  }
  // The caller owns the returned descriptor and must close it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::expected<CopiedFile, std::string> stream_copy(
    const std::filesystem::path& from, const std::filesystem::path& folder,
    const std::function<std::string(const CopiedFile&)>& name_of, const CopyOptions& options) {
  auto in = open_regular_file(from);
  if (!in) return std::unexpected(in.error());
  struct stat source {};
  ::fstat(*in, &source);
  // Used only for progress reports; the copy itself reads until end of file.
  const std::uint64_t total = static_cast<std::uint64_t>(source.st_size);

  // The final name is unknown until name_of runs, so earlier messages name the folder with an
  // ellipsis.
  const std::filesystem::path shown = folder / "…";
  auto allowed = [&](ReplaceStep step) { return !options.allow || options.allow(step); };
  if (!allowed(ReplaceStep::Create)) {
    ::close(*in);
    return std::unexpected(failure(shown, ReplaceStep::Create, 0));
  }
  // A hidden name in the destination folder: 8 random hex digits, then mkostemp's own six
  // characters.
  std::string pattern = (folder / (".incoming-" + random_hex(4) + "-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int out = ::mkostemp(name.data(), O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    ::close(*in);
    return std::unexpected(failure(shown, ReplaceStep::Create, err));
  }
  const std::string temp(name.data());
  // Used for failures up to the close of out: it closes both descriptors and unlinks the temporary
  // file.
  auto fail = [&](std::string message) {
    ::close(*in);
    if (out >= 0) ::close(out);
    ::unlink(temp.c_str());
    return std::unexpected(std::move(message));
  };
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(out, 0666 & ~mask);

  if (!allowed(ReplaceStep::Write)) return fail(failure(shown, ReplaceStep::Write, 0));
  std::unique_ptr<char[]> block(new char[kBlock]);
  sha256::Hasher hasher;
  CopiedFile copied;
  // E.g. "head" followed by 3 MiB of zeros: the first block is written and the next three are
  // skipped (the last is only 4 bytes long). The file then ends at 1 MiB until ftruncate sets it
  // to 3 MiB + 4.
  bool hole_at_end = false;
  for (;;) {
    const ssize_t n = read_some(*in, block.get(), kBlock);
    if (n < 0) return fail(why(from, "read", errno));
    if (n == 0) break;
    const std::size_t size = static_cast<std::size_t>(n);
    // Zero blocks are hashed too, so the digest covers the full content.
    hasher.update(std::string_view(block.get(), size));
    if (all_zero(block.get(), size)) {
      // Seeking past the block leaves a hole that reads back as zeros.
      if (::lseek(out, n, SEEK_CUR) < 0) return fail(failure(shown, ReplaceStep::Write, errno));
      hole_at_end = true;
    } else {
      if (!write_all(out, std::string_view(block.get(), size)))
        return fail(failure(shown, ReplaceStep::Write, errno));
      hole_at_end = false;
    }
    copied.size += size;
    // total is raised to done when the source grew while being read.
    if (options.progress) options.progress(copied.size, std::max(total, copied.size));
    // read_some fills every block but the last, so a short one ends the loop without another read.
    if (size < kBlock) break;
  }
  // A skipped run at the end still counts towards the length.
  if (hole_at_end && ::ftruncate(out, static_cast<off_t>(copied.size)) != 0)
    return fail(failure(shown, ReplaceStep::Write, errno));
  copied.digest = hasher.hex();

  if (!allowed(ReplaceStep::Sync)) return fail(failure(shown, ReplaceStep::Sync, 0));
  if (::fsync(out) != 0) return fail(failure(shown, ReplaceStep::Sync, errno));
  const int closed = ::close(out);
  // Cleared so fail() will not close it again.
  out = -1;
  if (closed != 0) return fail(failure(shown, ReplaceStep::Sync, errno));
  ::close(*in);
  // A refusal removes the temporary file and returns the hook's message unchanged.
  if (options.verify) {
    std::string refused = options.verify(copied);
    if (!refused.empty()) {
      ::unlink(temp.c_str());
      return std::unexpected(std::move(refused));
    }
  }

  // name_of runs only now that the digest is known. An existing file of that name is replaced.
  const std::filesystem::path target = folder / name_of(copied);
  // Both descriptors are already closed here, so late failures only unlink, and they name the real
  // target.
  auto fail_late = [&](ReplaceStep step, int err) {
    ::unlink(temp.c_str());
    return std::unexpected(failure(target, step, err));
  };
  if (!allowed(ReplaceStep::Rename)) return fail_late(ReplaceStep::Rename, 0);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail_late(ReplaceStep::Rename, errno);
  sync_folder(folder);
  return copied;
}

std::expected<CopiedFile, std::string> stream_copy(const std::filesystem::path& from,
                                                   const std::filesystem::path& to,
                                                   const CopyOptions& options) {
  // A bare file name has no parent, so the working folder is used.
  const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
  const std::string name = to.filename().string();
  return stream_copy(
      from, folder, [&](const CopiedFile&) { return name; }, options);
}

std::expected<std::string, std::string> file_digest(const std::filesystem::path& path) {
  auto fd = open_regular_file(path);
  if (!fd) return std::unexpected(fd.error());
  std::unique_ptr<char[]> block(new char[kBlock]);
  sha256::Hasher hasher;
  for (;;) {
    // The same block loop as stream_copy, without the writes.
    const ssize_t n = read_some(*fd, block.get(), kBlock);
    if (n < 0) {
      const int err = errno;
      ::close(*fd);
      return std::unexpected(why(path, "read", err));
    }
    if (n == 0) break;
    hasher.update(std::string_view(block.get(), static_cast<std::size_t>(n)));
    if (static_cast<std::size_t>(n) < kBlock) break;
  }
  ::close(*fd);
  return hasher.hex();
}

// Two digits per byte, high nibble first: 0x3c becomes "3c". Zero bytes give an empty string.
std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char b : raw) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::expected<std::uint64_t, int> copy_contents(
    int in, int out, const std::function<void(std::uint64_t done)>& progress) {
  // An explicit offset starting at 0. Both copy paths read at it, so in's own position is never
  // moved.
  off_t from = 0;
  std::vector<char> buffer;  // only where the kernel cannot copy between these files
  for (;;) {
    ssize_t n = -1;
    if (buffer.empty()) {
      // Up to 8 MiB per call. The null out offset makes the kernel write at out's position and
      // advance it.
      n = ::copy_file_range(in, &from, out, nullptr, std::size_t{8} << 20, 0);
      // The kernel will not copy between these files (e.g. EXDEV across file systems). The loop
      // switches to a 1 MiB buffer and retries the same offset, which the failed call left
      // unmoved.
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        buffer.resize(std::size_t{1} << 20);
        continue;
      }
    } else {
      n = ::pread(in, buffer.data(), buffer.size(), from);
      for (ssize_t put = 0; n > 0 && put < n;) {
        const ssize_t w = ::write(out, buffer.data() + put, static_cast<std::size_t>(n - put));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          // A write of 0 bytes is reported as EIO instead of being retried.
          if (w == 0) errno = EIO;
          n = -1;
          break;
        }
        put += w;
      }
      // The offset advances only once the whole chunk is written.
      if (n > 0) from += n;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    // 0 means end of the source, and from then equals the bytes copied. E.g. 9 MiB + 7 bytes:
    // calls of 8 MiB, then 1 MiB + 7, then 0, answering 9 MiB + 7.
    if (n == 0) return static_cast<std::uint64_t>(from);
    if (progress) progress(static_cast<std::uint64_t>(from));
  }
}

}  // namespace vandrel::base
