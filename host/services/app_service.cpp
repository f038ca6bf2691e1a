#include <QJsonObject>

#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

void register_app_service(Host& host) {
  host.operations().add(
      QStringLiteral("app.info"), Who::Both, [](const CallContext& c, const QJsonValue&, Reply reply) {
        const AppConfig& config = c.host.config();
        reply.ok(QJsonObject{{QStringLiteral("name"), config.productName},
                             {QStringLiteral("version"), config.version},
                             {QStringLiteral("identifier"), config.identifier},
                             {QStringLiteral("label"), c.label}});
      });
}

}  // namespace vandrel::host
