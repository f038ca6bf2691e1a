// The bridge object each window's page calls: it finds the operation, checks the
// window's right to it and the size of the arguments, and only then decodes them and
// runs the operation. Answers and events go back through its signals.
#include "host/bridge/bridge.hpp"

#include <QJsonValue>

#include "host/app/host.hpp"
#include "host/bridge/operations.hpp"

namespace vandrel::host {

Bridge::Bridge(Host& host, QString label, QObject* parent)
    : QObject(parent), host_(host), label_(std::move(label)) {}

void Bridge::call(int id, const QString& op, const QString& args) {
  Reply reply(this, id);
  const Operation* operation = host_.operations().find(op);
  if (!operation) {
    reply.fail(QStringLiteral("Unknown operation \u201C%1\u201D").arg(op));
    return;
  }
  if (!may_call(operation->who, label_)) {
    reply.fail(permission_message(op, label_), QStringLiteral("permission"));
    return;
  }
  // Measured before anything decodes or copies the text.
  if (args.size() > operation->maxArgumentChars) {
    reply.fail(too_large_message(args.size(), operation->maxArgumentChars));
    return;
  }
  QJsonValue parsed;
  if (!parse_json(args, parsed)) {
    reply.fail(QStringLiteral("The arguments of \u201C%1\u201D are not JSON").arg(op));
    return;
  }
  CallContext context{host_, label_, host_.windows().find(label_)};
  try {
    operation->run(context, parsed, reply);
  } catch (const std::exception& e) {
    reply.fail(QString::fromUtf8(e.what()));
  }
}

void Bridge::sendReply(int id, bool ok, const QByteArray& payload) {
  Q_EMIT reply(id, ok, QString::fromUtf8(payload));
}

void Bridge::sendEvent(const QString& name, const QByteArray& payload) {
  Q_EMIT event(name, QString::fromUtf8(payload));
}

}  // namespace vandrel::host
