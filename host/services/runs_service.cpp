// A checklist's run history for the checklist page: its runs, newest first, each with
// how far it got, counted by the engine (ticks on steps the checklist still has), read
// from the live library on the main thread (a checklist has few runs).
#include <QJsonValue>

#include "core/json/value.hpp"
#include "core/library/records.hpp"
#include "core/library/runs.hpp"
#include "host/app/host.hpp"
#include "host/services/library_service.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

void register_runs_service(Host& host) {
  auto* library = host.findChild<LibraryService*>();

  // {projectId, checklistId} → [{id, startedAt, done, total}], newest first.
  host.operations().add(
      QStringLiteral("runs.history"), Who::Main,
      [library](const CallContext&, const QJsonValue& args, Reply reply) {
        const QJsonValue projectId = args[QLatin1String("projectId")];
        const QJsonValue checklistId = args[QLatin1String("checklistId")];
        if (!projectId.isString() || !checklistId.isString())
          return reply.fail(QStringLiteral("runs.history needs a projectId and a checklistId"));
        if (!library || !library->library())
          return reply.fail(QStringLiteral("The library has not loaded yet"));
        library::Library lib{*library->library()};
        auto project = lib.find_project(projectId.toString().toStdString());
        if (!project) return reply.fail(QStringLiteral("No such project"));
        auto checklist = project->find_checklist(checklistId.toString().toStdString());
        if (!checklist) return reply.fail(QStringLiteral("No such checklist in the project"));
        std::string out = "[";
        for (const library::RunSummary& r : library::run_history(*project, *checklist)) {
          if (out.size() > 1) out += ',';
          json::ObjectBuilder o(4);
          o.add("id", r.id)
              .add("startedAt", r.started_at)
              .add("done", r.done)
              .add("total", r.total);
          json::write_to(out, std::move(o).build());
        }
        out += ']';
        reply.okJson(QByteArray::fromStdString(out));
      });
}

}  // namespace vandrel::host
