// The key-value service: stores bound to JSON files in the data folder, opened by
// name and then used by resource id. Saving happens only when asked.
#include <QDir>
#include <QJsonObject>
#include <map>
#include <memory>

#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/kv_store.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

// Owns every store the service has opened, shared by all five operations through the one instance
// each lambda captures. Ids start at 1 and only grow, so 0 can mean failure in open's result and
// no id is ever handed out twice.
class KvStores {
 public:
  explicit KvStores(QString dataDir) : dataDir_(std::move(dataDir)) {}

  // The id of the store bound to `name`; opening a name that is already open gives
  // the same store, so two callers never overwrite each other's changes.
  int open(const QString& name, QString* error) {
    // check_store_name fills `error` itself, so its message reaches the caller unchanged.
    if (!check_store_name(name, error)) return 0;
    // Stores are keyed by absolute path, so "notes.json" asked for twice resolves to the same
    // entry and the second call returns the existing id without rereading the file, keeping
    // unsaved changes.
    const QString path = QDir(dataDir_).absoluteFilePath(name);
    if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
    std::unique_ptr<KvStore> store = KvStore::open(path, error);
    // A failed load registers nothing and leaves nextRid_ as it was, so the caller may retry.
    if (!store) return 0;
    const int rid = nextRid_++;
    stores_[rid] = std::move(store);
    byPath_[path] = rid;
    return rid;
  }

  KvStore* find(const QJsonValue& args, QString* error) {
    const QJsonValue rid = args.toObject().value(QStringLiteral("rid"));
    // Only a JSON number is looked up; a missing rid or the text "1" falls through to the error,
    // which quotes the value as JSON text.
    auto it = rid.isDouble() ? stores_.find(rid.toInt()) : stores_.end();
    if (it == stores_.end()) {
      *error =
          QStringLiteral("No store is open with the id %1").arg(QString::fromUtf8(json_text(rid)));
      return nullptr;
    }
    return it->second.get();
  }

 private:
  QString dataDir_;
  int nextRid_ = 1;
  std::map<int, std::unique_ptr<KvStore>> stores_;
  std::map<QString, int> byPath_;
};

// Any JSON string is accepted, the empty one included; other types fail.
std::optional<QString> key_arg(const QJsonValue& args, QString* error) {
  const QJsonValue key = args.toObject().value(QStringLiteral("key"));
  if (!key.isString()) {
    *error = QStringLiteral("The argument \u201Ckey\u201D must be a text");
    return std::nullopt;
  }
  return key.toString();
}

}  // namespace

void register_kv_store_service(Host& host) {
  Operations& ops = host.operations();
  auto stores = std::make_shared<KvStores>(host.config().dataDir);

  ops.add(QStringLiteral("kv.open"), Who::Main,
          [stores](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto name = string_arg(args, QStringLiteral("name"), &error);
            if (!name) return reply.fail(error);
            const int rid = stores->open(*name, &error);
            if (!rid) return reply.fail(error);
            reply.ok(QJsonObject{{QStringLiteral("rid"), rid}});
          });

  ops.add(QStringLiteral("kv.get"), Who::Main,
          [stores](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            KvStore* store = stores->find(args, &error);
            // When find fails, key_arg is skipped so `error` keeps find's message, and the single
            // `!key` test covers both failures; past it, `store` is non-null.
            auto key = store ? key_arg(args, &error) : std::nullopt;
            if (!key) return reply.fail(error);
            const QJsonValue value = store->get(*key);
            // An absent key is answered with JSON null, since undefined cannot be sent.
            reply.ok(value.isUndefined() ? QJsonValue() : value);
          });

  ops.add(
      QStringLiteral("kv.set"), Who::Main,
      [stores](const CallContext&, const QJsonValue& args, Reply reply) {
        QString error;
        KvStore* store = stores->find(args, &error);
        auto key = store ? key_arg(args, &error) : std::nullopt;
        if (!key) return reply.fail(error);
        const QJsonValue value = args.toObject().value(QStringLiteral("value"));
        // Only a missing "value" is refused; an explicit null is stored like any other value.
        if (value.isUndefined()) {
          return reply.fail(QStringLiteral("kv.set needs a value for \u201C%1\u201D").arg(*key));
        }
        // The change stays in memory; the file changes only on kv.save.
        store->set(*key, value);
        reply.ok();
      });

  ops.add(QStringLiteral("kv.delete"), Who::Main,
          [stores](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            KvStore* store = stores->find(args, &error);
            auto key = store ? key_arg(args, &error) : std::nullopt;
            if (!key) return reply.fail(error);
            // The answer is true when the key existed, false otherwise.
            reply.ok(store->remove(*key));
          });

  ops.add(QStringLiteral("kv.save"), Who::Main,
          [stores](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            KvStore* store = stores->find(args, &error);
            if (!store) return reply.fail(error);
            // On failure the file keeps its earlier content and memory keeps the changes, so a
            // later kv.save can retry.
            if (!store->save(&error)) return reply.fail(error);
            reply.ok();
          });
}

}  // namespace vandrel::host
