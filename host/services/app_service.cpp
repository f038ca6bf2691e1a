// What the program is (name, version, identifier, and the label of the window asking)
// and the page's crash log, which replaces "crash.log" in the data folder whole, so a
// failed write leaves the previous log as it was.
#include <QDir>
#include <QJsonObject>
#include <QSaveFile>

#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

void register_app_service(Host& host) {
  host.operations().add(QStringLiteral("app.info"), Who::Both,
                        [](const CallContext& c, const QJsonValue&, Reply reply) {
                          const AppConfig& config = c.host.config();
                          reply.ok(QJsonObject{{QStringLiteral("name"), config.productName},
                                               {QStringLiteral("version"), config.version},
                                               {QStringLiteral("identifier"), config.identifier},
                                               {QStringLiteral("label"), c.label}});
                        });

  // The page's crash log: replaces "crash.log" in the data folder with the latest
  // uncaught failure. The page ignores failures to write it.
  host.operations().add(
      QStringLiteral("app.crashLog"), Who::Both,
      [](const CallContext& c, const QJsonValue& args, Reply reply) {
        QSaveFile file(QDir(c.host.config().dataDir).absoluteFilePath(QStringLiteral("crash.log")));
        if (!file.open(QIODevice::WriteOnly)) return reply.fail(file.errorString());
        file.write(args[QLatin1String("text")].toString().toUtf8());
        if (!file.commit()) return reply.fail(file.errorString());
        reply.ok();
      });
}

}  // namespace vandrel::host
