#pragma once
// Reading a call's arguments: each helper answers the value or a sentence saying
// what is missing, so handlers can fail with it as it stands.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "host/services/paths.hpp"

namespace vandrel::host {

// A string argument that must be present (empty strings count as missing).
inline std::optional<QString> string_arg(const QJsonValue& args, const QString& key,
                                         QString* error) {
  const QJsonValue v = args.toObject().value(key);
  if (!v.isString() || v.toString().isEmpty()) {
    *error = QStringLiteral("The argument \u201C%1\u201D must be a non-empty text").arg(key);
    return std::nullopt;
  }
  return v.toString();
}

// A path argument: a non-empty text naming an absolute path.
inline std::optional<QString> path_arg(const QJsonValue& args, const QString& key, QString* error) {
  auto path = string_arg(args, key, error);
  if (!path) return std::nullopt;
  if (!is_absolute_path(*path)) {
    *error = QStringLiteral("The path must be absolute: %1").arg(*path);
    return std::nullopt;
  }
  return path;
}

// An optional boolean argument; a value of another type is an error.
inline std::optional<bool> bool_arg(const QJsonValue& args, const QString& key, bool fallback,
                                    QString* error) {
  const QJsonValue v = args.toObject().value(key);
  if (v.isUndefined() || v.isNull()) return fallback;
  if (!v.isBool()) {
    *error = QStringLiteral("The argument \u201C%1\u201D must be true or false").arg(key);
    return std::nullopt;
  }
  return v.toBool();
}

}  // namespace vandrel::host
