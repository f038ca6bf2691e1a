// Hands a project file named on the command line to the main window's import, once.
#include "host/services/launch_service.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <memory>

#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

// Index 0 is the program's name and is skipped. An argument counts only when it ends in ".vdl" in
// any letter case and is an existing regular file, so a folder named "x.vdl" is passed over.
QString project_file_argument(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QFileInfo file(arguments[i]);
    if (arguments[i].endsWith(QLatin1String(".vdl"), Qt::CaseInsensitive) && file.isFile())
      return file.absoluteFilePath();
  }
  return {};
}

void register_launch_service(Host& host) {
  // Read once at registration; the shared string is the one-time state behind the operation.
  auto request = std::make_shared<QString>(project_file_argument(QCoreApplication::arguments()));
  host.operations().add(QStringLiteral("launch.takeImportRequest"), Who::Main,
                        [request](const CallContext&, const QJsonValue&, Reply reply) {
                          // The path is copied before clearing, so this call answers it and every
                          // later call answers with nothing.
                          if (request->isEmpty()) return reply.ok();
                          const QString path = *request;
                          request->clear();
                          reply.ok(QJsonObject{{QStringLiteral("path"), path}});
                        });
}

}  // namespace vandrel::host
