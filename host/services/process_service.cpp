// Restarting the program (after an update is installed). The answer goes out first;
// the event loop ends on the next turn, and main() starts the program again.
#include <QMetaObject>

#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

void register_process_service(Host& host) {
  host.operations().add(QStringLiteral("process.restart"), Who::Main,
                        [](const CallContext& c, const QJsonValue&, Reply reply) {
                          reply.ok();
                          Host* target = &c.host;  // the call is dropped if the host goes first
                          QMetaObject::invokeMethod(
                              target, [target] { target->requestRestart(); }, Qt::QueuedConnection);
                        });
}

}  // namespace vandrel::host
