// Path texts: the data folder, and joining and splitting paths the platform's way.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/paths.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

// Four operations open to every window (Who::Both); each fails with a readable message on bad
// input instead of answering with an empty text.
void register_paths_service(Host& host) {
  Operations& ops = host.operations();
  ops.add(QStringLiteral("paths.dataDir"), Who::Both,
          [](const CallContext& c, const QJsonValue&, Reply reply) {
            // Native separators, the same form the other path operations answer with.
            reply.ok(QDir::toNativeSeparators(c.host.config().dataDir));
          });

  ops.add(QStringLiteral("paths.join"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            // An args value that is not an object reads as an empty object, so a missing or
            // mistyped "parts" fails here; an empty list passes and joins to an empty text.
            const QJsonValue parts = args.toObject().value(QStringLiteral("parts"));
            if (!parts.isArray())
              return reply.fail(QStringLiteral("paths.join needs a list of parts"));
            QStringList texts;
            for (const QJsonValue& part : parts.toArray()) {
              if (!part.isString()) {
                // One non-text part rejects the whole list; nothing is joined from the parts
                // before it.
                return reply.fail(QStringLiteral("Every part of a path must be a text"));
              }
              texts.append(part.toString());
            }
            reply.ok(join_paths(texts));
          });

  ops.add(QStringLiteral("paths.parent"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto path = string_arg(args, QStringLiteral("path"), &error);
            if (!path) return reply.fail(error);
            auto parent = parent_path(*path);
            // A root such as "/" or a bare name such as "a.txt" has no parent; the message names
            // the path as it was given.
            if (!parent) return reply.fail(QStringLiteral("The path %1 has no parent").arg(*path));
            reply.ok(*parent);
          });

  ops.add(QStringLiteral("paths.baseName"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto path = string_arg(args, QStringLiteral("path"), &error);
            if (!path) return reply.fail(error);
            auto name = base_name(*path);
            // Fails the same way for a root or an empty text.
            if (!name)
              return reply.fail(QStringLiteral("The path %1 has no last component").arg(*path));
            reply.ok(*name);
          });
}

}  // namespace vandrel::host
