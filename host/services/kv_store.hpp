#pragma once
// A key-value store kept as one JSON object in a file. Changes stay in memory until
// save(), which replaces the file atomically. A file that cannot be read as a JSON
// object is never opened, so it can never be overwritten by mistake.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>

#include "host/services/atomic_write.hpp"

namespace vandrel::host {

class KvStore {
 public:
  // Loads the store at `path` (empty when the file does not exist). Nothing, with
  // `error` set, when the file is unreadable or not a JSON object.
  static std::unique_ptr<KvStore> open(const QString& path, QString* error);

  const QString& path() const { return path_; }
  // Undefined when the key is absent.
  QJsonValue get(const QString& key) const { return values_.value(key); }
  void set(const QString& key, const QJsonValue& value) { values_.insert(key, value); }
  // True when the key was there.
  bool remove(const QString& key);
  // Writes the whole store; on failure the file keeps its previous content.
  bool save(QString* error) const;

  // Test seam: makes a stage of the next saves fail.
  void setWriteFault(WriteFaultHook fault) { fault_ = std::move(fault); }

 private:
  explicit KvStore(QString path) : path_(std::move(path)) {}
  QString path_;
  QJsonObject values_;
  WriteFaultHook fault_;
};

// The file name of the store the library service alone writes.
inline constexpr char kLibraryStoreName[] = "vandrel.json";

// Checks that `name` may name a store of the key-value service: a plain file name
// in the data folder (no separators, no "." or ".."), and not the library's store.
bool check_store_name(const QString& name, QString* error);

}  // namespace vandrel::host
