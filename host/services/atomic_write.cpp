// Safe file writing for the host's services (temporary file, flush, rename) and the
// one way they open files from outside for reading: through the engine's non-blocking
// open that accepts regular files only.
#include "host/services/atomic_write.hpp"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "core/base/files.hpp"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vandrel::host {

namespace {

bool allowed(const AtomicWriteOptions& options, WriteStage stage) {
  return !options.fault || options.fault(stage);
}

bool sync_descriptor(int fd) {
#ifdef Q_OS_WIN
  return _commit(fd) == 0;
#else
  return ::fsync(fd) == 0;
#endif
}

// Makes the rename itself durable; failures here are not worth failing the write for.
void sync_folder(const QString& folder) {
#ifndef Q_OS_WIN
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  Q_UNUSED(folder);
#endif
}

std::filesystem::path fs_path(const QString& path) {
#ifdef Q_OS_WIN
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace

bool write_file_atomically(const QString& path, const QByteArray& bytes, QString* error,
                           const AtomicWriteOptions& options) {
  return write_file_atomically(
      path,
      [&bytes](QFileDevice& out, QString* why) {
        if (out.write(bytes) == bytes.size()) return true;
        *why = out.errorString();
        return false;
      },
      error, options);
}

bool write_file_atomically(const QString& path, const ContentWriter& writer, QString* error,
                           const AtomicWriteOptions& options) {
  auto fail = [&](const QString& why) {
    if (error)
      *error = QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
  };
  // Writing through a symbolic link replaces the file it points to, not the link.
  QFileInfo info(path);
  const QString target = info.isSymLink() ? info.symLinkTarget() : path;
  QFileInfo targetInfo(target);
  const QString folder = targetInfo.absolutePath();
  if (targetInfo.isDir()) return fail(QStringLiteral("it is a folder"));
  if (!QFileInfo(folder).isDir()) {
    return fail(QStringLiteral("no such folder %1").arg(QDir::toNativeSeparators(folder)));
  }

  // The temporary name stays short enough for the file system even when the real one
  // is as long as it allows.
  QTemporaryFile temp(folder + QStringLiteral("/.") + targetInfo.fileName().left(64) +
                      QStringLiteral(".XXXXXX.tmp"));
  if (!allowed(options, WriteStage::Create) || !temp.open()) {
    return fail(temp.errorString().isEmpty() ? QStringLiteral("cannot create a temporary file")
                                             : temp.errorString());
  }
  QString why;
  if (!allowed(options, WriteStage::Write)) return fail(QStringLiteral("the write was refused"));
  if (!writer(temp, &why)) return fail(why);
  if (!temp.flush()) return fail(temp.errorString());
  if (!allowed(options, WriteStage::Sync) || !sync_descriptor(temp.handle())) {
    return fail(QStringLiteral("the data could not be flushed to disk"));
  }
  temp.setPermissions(options.permissions   ? *options.permissions
                      : targetInfo.exists() ? QFile::permissions(target)
                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
  temp.close();
  std::error_code ec;
  if (!allowed(options, WriteStage::Rename)) {
    ec = std::make_error_code(std::errc::io_error);
  } else {
    std::filesystem::rename(fs_path(temp.fileName()), fs_path(target), ec);
  }
  if (ec) return fail(QString::fromLocal8Bit(ec.message().c_str()));
  temp.setAutoRemove(false);
  sync_folder(folder);
  return true;
}

bool open_regular_file(const QString& path, QFile& file, QString* error) {
  const QString shown = QDir::toNativeSeparators(path);
  QFileInfo info(path);
  if (!info.exists()) {
    *error = QStringLiteral("No such file: %1").arg(shown);
    return false;
  }
  if (info.isDir()) {
    *error = QStringLiteral("Is a folder, not a file: %1").arg(shown);
    return false;
  }
  // The check above is only for the message: what is opened is checked again, so a
  // file swapped for a FIFO in between is refused too.
  auto fd = base::open_regular_file(fs_path(path));
  if (!fd) {
    // The engine says "could not read {path}: {reason}"; keep the reason.
    const std::string& why = fd.error();
    const auto colon = why.rfind(": ");
    const QString reason = QString::fromLocal8Bit(
        colon == std::string::npos ? why.c_str() : why.substr(colon + 2).c_str());
    *error = QStringLiteral("Cannot read %1: %2").arg(shown, reason);
    return false;
  }
  if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(*fd);
    *error = QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString());
    return false;
  }
  return true;
}

}  // namespace vandrel::host
