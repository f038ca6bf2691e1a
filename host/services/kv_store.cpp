// Key-value stores on disk: opened only from a missing file or one that holds a JSON
// object (anything else is refused and left as it is), saved whole and atomically.
#include "host/services/kv_store.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vandrel::host {

std::unique_ptr<KvStore> KvStore::open(const QString& path, QString* error) {
  std::unique_ptr<KvStore> store(new KvStore(path));
  QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return store;
  const QString shown = QDir::toNativeSeparators(path);
  QFile file(path);
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("The store %1 cannot be read: %2")
                 .arg(shown, info.isDir() ? QStringLiteral("it is a folder") : file.errorString());
    return nullptr;
  }
  const QByteArray text = file.readAll();
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
  if (parse.error != QJsonParseError::NoError) {
    *error =
        QStringLiteral("The store %1 is not valid JSON (%2 at offset %3); it was left as it is")
            .arg(shown, parse.errorString())
            .arg(parse.offset);
    return nullptr;
  }
  if (!doc.isObject()) {
    *error =
        QStringLiteral("The store %1 does not hold a JSON object; it was left as it is").arg(shown);
    return nullptr;
  }
  store->values_ = doc.object();
  return store;
}

bool KvStore::remove(const QString& key) {
  if (!values_.contains(key)) return false;
  values_.remove(key);
  return true;
}

bool KvStore::save(QString* error) const {
  AtomicWriteOptions options;
  options.fault = fault_;
  return write_file_atomically(path_, QJsonDocument(values_).toJson(QJsonDocument::Compact), error,
                               options);
}

bool check_store_name(const QString& name, QString* error) {
  static const QString forbidden = QStringLiteral("/\\:");
  bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
  for (QChar ch : name) {
    if (forbidden.contains(ch) || ch.unicode() < 0x20) plain = false;
  }
  // Windows drops trailing dots and spaces, which would make another spelling of a name.
  if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) plain = false;
  if (!plain) {
    *error = QStringLiteral("The store name \u201C%1\u201D must be a plain file name").arg(name);
    return false;
  }
  // Compared without regard to case: on Windows and macOS that is the same file.
  if (name.compare(QLatin1String(kLibraryStoreName), Qt::CaseInsensitive) == 0) {
    *error = QStringLiteral(
                 "The store \u201C%1\u201D holds the library and is written only by the library "
                 "service")
                 .arg(name);
    return false;
  }
  return true;
}

}  // namespace vandrel::host
