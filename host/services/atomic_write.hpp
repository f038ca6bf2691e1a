#pragma once
// Replacing a file without ever leaving it half written: the bytes go to a
// temporary file beside it, which is flushed to disk and then renamed over the
// old one. On any failure the old file stays as it was and the temporary file is
// removed. And opening a file from outside for reading without ever waiting on it.
#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <functional>
#include <optional>

namespace vandrel::host {

enum class WriteStage { Create, Write, Sync, Rename };

// A test seam: called before each stage; returning false makes that stage fail as
// if the disk had refused it.
using WriteFaultHook = std::function<bool(WriteStage)>;

struct AtomicWriteOptions {
  // Permissions of the new file; by default those of the file being replaced, or
  // the usual ones for a new file.
  std::optional<QFileDevice::Permissions> permissions;
  WriteFaultHook fault;
};

// Fills the temporary file; returns false (with `error` set) when it cannot.
using ContentWriter = std::function<bool(QFileDevice& out, QString* error)>;

// Writes `bytes` to `path` atomically. On failure returns false and sets `error`
// to a sentence naming the path.
bool write_file_atomically(const QString& path, const QByteArray& bytes, QString* error,
                           const AtomicWriteOptions& options = {});

// The same with the content produced by `writer` (e.g. copied from another file in
// pieces, so large files never sit in memory).
bool write_file_atomically(const QString& path, const ContentWriter& writer, QString* error,
                           const AtomicWriteOptions& options = {});

// Opens `path` for reading into `file` when it is a regular file. The open does not
// block (a FIFO would otherwise hold the thread until someone writes into it), and a
// FIFO, device or socket is refused at once. On failure `error` is a sentence naming
// the path: "No such file: …", "Is a folder, not a file: …", "Cannot read …: it is
// not a regular file" or the system's reason.
bool open_regular_file(const QString& path, QFile& file, QString* error);

}  // namespace vandrel::host
