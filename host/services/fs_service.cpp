// The file system service: whole files by absolute path, anywhere on the computer.
// The work runs on one worker thread, in the order the calls arrive, so a large copy
// never stalls the windows; answers go back on the main thread. Because that one
// worker serves every call, nothing it does may wait on the outside world: files are
// opened without blocking and only regular files are read.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "core/base/sha256.hpp"
#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/atomic_write.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

struct Outcome {
  bool ok = true;
  QJsonValue value;
  QString message;
};

Outcome done(const QJsonValue& value = QJsonValue()) { return {true, value, {}}; }
Outcome failed(const QString& message) { return {false, {}, message}; }

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Something is at the path, even a symbolic link whose target is gone.
bool present(const QFileInfo& info) { return info.exists() || info.isSymLink(); }

// The whole file, or the reason it cannot be read. Only regular files are read: a
// FIFO or device would hold the one worker, and every later call, indefinitely.
Outcome read_file(const QString& path, QByteArray* out) {
  QFile file;
  QString error;
  if (!open_regular_file(path, file, &error)) return failed(error);
  *out = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    return failed(QStringLiteral("Cannot read %1: %2").arg(shown(path), file.errorString()));
  }
  return done();
}

Outcome write_bytes(const QString& path, const QByteArray& bytes, bool createNew) {
  if (!createNew) {
    QString error;
    if (!write_file_atomically(path, bytes, &error)) return failed(error);
    return done();
  }
  // O_EXCL: the check and the creation are one step, so two writers cannot both win.
  const QString folder = QFileInfo(path).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    return failed(QStringLiteral("No such folder: %1").arg(shown(folder)));
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (present(QFileInfo(path))) {
      return failed(QStringLiteral("File already exists: %1").arg(shown(path)));
    }
    return failed(QStringLiteral("Could not create %1: %2").arg(shown(path), file.errorString()));
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString why = file.errorString();
    file.close();
    file.remove();  // ours, and incomplete
    return failed(QStringLiteral("Could not write %1: %2").arg(shown(path), why));
  }
  return done();
}

Outcome make_folder(const QString& path, bool recursive) {
  QFileInfo info(path);
  if (info.isDir()) return done();
  if (present(info)) return failed(QStringLiteral("Not a folder: %1").arg(shown(path)));
  if (!recursive) {
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir()) {
      return failed(QStringLiteral("No such folder: %1").arg(shown(parent)));
    }
  }
  const bool made = recursive ? QDir().mkpath(path) : QDir().mkdir(path);
  if (made || QFileInfo(path).isDir()) return done();  // or someone else made it meanwhile
  return failed(QStringLiteral("Could not create the folder %1").arg(shown(path)));
}

Outcome list_folder(const QString& path) {
  QFileInfo info(path);
  if (!info.exists()) return failed(QStringLiteral("No such folder: %1").arg(shown(path)));
  if (!info.isDir()) return failed(QStringLiteral("Not a folder: %1").arg(shown(path)));
  if (!info.isReadable() || !info.isExecutable()) {
    return failed(QStringLiteral("Cannot read the folder %1").arg(shown(path)));
  }
  QJsonArray entries;
  const QFileInfoList found = QDir(path).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : found) {
    // A link reports what it points to, and says that it is a link.
    entries.append(QJsonObject{{QStringLiteral("name"), entry.fileName()},
                               {QStringLiteral("isFile"), entry.isFile()},
                               {QStringLiteral("isDirectory"), entry.isDir()},
                               {QStringLiteral("isSymlink"), entry.isSymLink()}});
  }
  return done(entries);
}

Outcome status(const QString& path) {
  QFileInfo info(path);
  if (!info.exists()) return failed(QStringLiteral("No such file or folder: %1").arg(shown(path)));
  QJsonObject result{{QStringLiteral("isFile"), info.isFile()},
                     {QStringLiteral("isDirectory"), info.isDir()},
                     {QStringLiteral("size"), double(info.size())}};
  const QDateTime modified = info.lastModified();
  if (modified.isValid())
    result.insert(QStringLiteral("mtime"), double(modified.toMSecsSinceEpoch()));
  const QDateTime born = info.birthTime();
  if (born.isValid()) result.insert(QStringLiteral("birthtime"), double(born.toMSecsSinceEpoch()));
  return done(result);
}

Outcome copy_file(const QString& from, const QString& to) {
  QFile in;
  QString opened;
  if (!open_regular_file(from, in, &opened)) return failed(opened);
  QFileInfo source(from);
  // The copy lands beside the destination and replaces it in one step, so a failed
  // copy leaves an existing destination as it was (also when both are the same file).
  ContentWriter pieces = [&](QFileDevice& out, QString* why) {
    QByteArray chunk;
    for (;;) {
      chunk = in.read(1 << 20);
      if (in.error() != QFileDevice::NoError) {
        *why = QStringLiteral("cannot read %1: %2").arg(shown(from), in.errorString());
        return false;
      }
      if (chunk.isEmpty()) return true;
      if (out.write(chunk) != chunk.size()) {
        *why = out.errorString();
        return false;
      }
    }
  };
  AtomicWriteOptions options;
  if (!QFileInfo::exists(to)) options.permissions = source.permissions();
  QString error;
  if (!write_file_atomically(to, pieces, &error, options)) return failed(error);
  return done();
}

// A call that reads the whole file at its "path": the work that reads it and answers
// with the bytes as `answer` gives them (base64, text), or none and the error.
std::function<Outcome()> reading(const QJsonValue& args, QString* error,
                                 QString (*answer)(const QByteArray&)) {
  auto path = path_arg(args, QStringLiteral("path"), error);
  if (!path) return {};
  return [path = *path, answer] {
    QByteArray bytes;
    Outcome read = read_file(path, &bytes);
    if (!read.ok) return read;
    return done(answer(bytes));
  };
}

}  // namespace

void register_fs_service(Host& host) {
  Operations& ops = host.operations();
  // One worker thread for all file work: calls run in the order they came.
  auto* worker = new OffThread(&host, 1);

  // Adds an operation whose arguments are checked on the main thread and whose
  // work (a function of them) runs on the worker.
  using Prepare = std::function<std::function<Outcome()>(const QJsonValue&, QString*)>;
  auto add = [&ops, worker](const char* name, Prepare prepare) {
    ops.add(QString::fromLatin1(name), Who::Both,
            [worker, prepare](const CallContext&, const QJsonValue& args, Reply reply) {
              QString error;
              std::function<Outcome()> work = prepare(args, &error);
              if (!work) return reply.fail(error);
              worker->run(std::move(work), [reply](const Outcome& outcome) mutable {
                if (outcome.ok) {
                  reply.ok(outcome.value);
                } else {
                  reply.fail(outcome.message);
                }
              });
            });
  };

  add("fs.readBytes", [](const QJsonValue& args, QString* error) {
    return reading(args, error,
                   [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); });
  });

  add("fs.readText", [](const QJsonValue& args, QString* error) {
    return reading(args, error, [](const QByteArray& bytes) { return QString::fromUtf8(bytes); });
  });

  add("fs.writeBytes", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto path = path_arg(args, QStringLiteral("path"), error);
    if (!path) return {};
    auto createNew = bool_arg(args, QStringLiteral("createNew"), false, error);
    if (!createNew) return {};
    const QJsonValue data = args.toObject().value(QStringLiteral("data"));
    auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!data.isString() || !decoded) {
      *error = QStringLiteral("The data to write to %1 is not base64").arg(shown(*path));
      return {};
    }
    return [path = *path, bytes = *decoded, createNew = *createNew] {
      return write_bytes(path, bytes, createNew);
    };
  });

  add("fs.writeText", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto path = path_arg(args, QStringLiteral("path"), error);
    if (!path) return {};
    const QJsonValue text = args.toObject().value(QStringLiteral("text"));
    if (!text.isString()) {
      *error = QStringLiteral("The text to write to %1 is missing").arg(shown(*path));
      return {};
    }
    return [path = *path, bytes = text.toString().toUtf8()] {
      return write_bytes(path, bytes, false);
    };
  });

  add("fs.mkdir", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto path = path_arg(args, QStringLiteral("path"), error);
    if (!path) return {};
    auto recursive = bool_arg(args, QStringLiteral("recursive"), false, error);
    if (!recursive) return {};
    return [path = *path, recursive = *recursive] { return make_folder(path, recursive); };
  });

  add("fs.list", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto path = path_arg(args, QStringLiteral("path"), error);
    if (!path) return {};
    return [path = *path] { return list_folder(path); };
  });

  add("fs.stat", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto path = path_arg(args, QStringLiteral("path"), error);
    if (!path) return {};
    return [path = *path] { return status(path); };
  });

  add("fs.exists", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto path = path_arg(args, QStringLiteral("path"), error);
    if (!path) return {};
    return [path = *path] { return done(present(QFileInfo(path))); };
  });

  // The content digest of a file (what a file resource keeps as its `hash`), read a
  // block at a time on the worker, so a large file holds up neither window nor memory.
  add("fs.contentDigest", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto path = path_arg(args, QStringLiteral("path"), error);
    if (!path) return {};
    return [path = *path] {
      QFile file;
      QString error;
      if (!open_regular_file(path, file, &error)) return failed(error);
      sha256::Hasher hasher;
      for (;;) {
        const QByteArray block = file.read(1 << 20);
        if (file.error() != QFileDevice::NoError)
          return failed(QStringLiteral("Cannot read %1: %2").arg(shown(path), file.errorString()));
        if (block.isEmpty()) break;
        hasher.update(std::string_view(block.constData(), std::size_t(block.size())));
      }
      return done(QString::fromStdString(hasher.hex().substr(0, 16)));
    };
  });

  add("fs.copy", [](const QJsonValue& args, QString* error) -> std::function<Outcome()> {
    auto from = path_arg(args, QStringLiteral("from"), error);
    if (!from) return {};
    auto to = path_arg(args, QStringLiteral("to"), error);
    if (!to) return {};
    return [from = *from, to = *to] { return copy_file(from, to); };
  });
}

}  // namespace vandrel::host
