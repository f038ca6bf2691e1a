// Operating-system information. Every page already gets it before its scripts run;
// asking the service itself is for the main window only.
#include "host/app/host.hpp"
#include "host/services/services.hpp"
#include "host/web/profile.hpp"

namespace vandrel::host {

void register_os_service(Host& host) {
  host.operations().add(QStringLiteral("os.info"), Who::Main,
                        [](const CallContext&, const QJsonValue&, Reply reply) {
                          reply.okJson(platform_info_json());
                        });
}

}  // namespace vandrel::host
