// Events between windows: a window sends an event to one label or to every window,
// always through the host, which hands the payload on as JSON text unchanged. An event
// needs a name; sending to a label no window has fails.
#include <QJsonObject>

#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

// Events between windows go through the host: a window sends to one label or to all.
void register_events_service(Host& host) {
  Operations& ops = host.operations();
  ops.add(QStringLiteral("events.emit"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            const QString event = args[QStringLiteral("event")].toString();
            if (event.isEmpty()) return reply.fail(QStringLiteral("An event needs a name"));
            c.host.windows().emitAll(event, json_text(args[QStringLiteral("payload")]));
            reply.ok();
          });
  ops.add(
      QStringLiteral("events.emitTo"), Who::Both,
      [](const CallContext& c, const QJsonValue& args, Reply reply) {
        const QString event = args[QStringLiteral("event")].toString();
        const QString label = args[QStringLiteral("label")].toString();
        if (event.isEmpty()) return reply.fail(QStringLiteral("An event needs a name"));
        if (!c.host.windows().emitTo(label, event, json_text(args[QStringLiteral("payload")]))) {
          return reply.fail(QStringLiteral("No window is labelled \u201C%1\u201D").arg(label));
        }
        reply.ok();
      });
}

}  // namespace vandrel::host
