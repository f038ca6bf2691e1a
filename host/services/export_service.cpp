// Writing web pages of the live library: what an export would carry (for the
// attachments question the interface asks), and the export itself, built by the engine
// on a thread of its own with progress events, then written atomically.
#include <QJsonObject>
#include <memory>

#include "core/exchange/export_copy.hpp"
#include "core/exchange/page.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/names.hpp"
#include "host/app/host.hpp"
#include "host/services/library_service.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {
namespace {

struct Target {
  exchange::PageRequest::Kind kind;
  json::Value project;
  const json::Value* item = nullptr;  // checklist or doc; null for a project
};

// The project (and item) an export names: {kind: "checklist"|"doc"|"project", id}.
std::optional<Target> find_target(Host& host, const QJsonValue& args, QString* error) {
  const QString kind = args[QLatin1String("kind")].toString();
  const std::string id = args[QLatin1String("id")].toString().toStdString();
  using K = exchange::PageRequest::Kind;
  K k;
  if (kind == QLatin1String("checklist")) {
    k = K::kChecklist;
  } else if (kind == QLatin1String("doc")) {
    k = K::kDoc;
  } else if (kind == QLatin1String("project")) {
    k = K::kProject;
  } else {
    *error = QStringLiteral("\u201C%1\u201D cannot be exported as a web page").arg(kind);
    return std::nullopt;
  }
  auto* service = host.findChild<LibraryService*>();
  if (!service || !service->library()) {
    *error = QStringLiteral("The library is not loaded");
    return std::nullopt;
  }
  const char* list = k == K::kDoc ? "docs" : "checklists";
  for (const json::Value& p : (*service->library())["projects"].items()) {
    if (k == K::kProject) {
      if (p["id"].as_string() == id) return Target{k, p, nullptr};
      continue;
    }
    for (const json::Value& item : p[list].items()) {
      if (item["id"].as_string() == id) {
        Target t{k, p, nullptr};
        // Point into the target's own copy of the project value.
        for (const json::Value& own : t.project[list].items()) {
          if (own["id"].as_string() == id) t.item = &own;
        }
        return t;
      }
    }
  }
  *error = QStringLiteral("There is no %1 with that id").arg(kind);
  return std::nullopt;
}

std::vector<exchange::FileInUse> files_of(const Target& t) {
  switch (t.kind) {
    case exchange::PageRequest::Kind::kChecklist:
      return exchange::files_in_use_checklist(*t.item);
    case exchange::PageRequest::Kind::kDoc:
      return exchange::files_in_use_doc(*t.item);
    default:
      return exchange::files_in_use_project(t.project);
  }
}

}  // namespace

void register_export_service(Host& host) {
  Operations& ops = host.operations();
  // Every export on a thread of its own: one large page never holds up the next.
  auto* off = new OffThread(&host, OffThread::kUnlimited);

  // {kind, id} → {files, bytes, question (null without files), dialogTitle, fileName}.
  ops.add(
      QStringLiteral("exchange.exportInfo"), Who::Both,
      [&host](const CallContext&, const QJsonValue& args, Reply reply) {
        QString error;
        auto target = find_target(host, args, &error);
        if (!target) return reply.fail(error);
        const auto files = files_of(*target);
        const std::uint64_t bytes = exchange::total_size(files);
        const std::string name =
            (target->item ? *target->item : target->project)["name"].as_string();
        static const char* titles[] = {"Export checklist as HTML", "Export doc as HTML",
                                       "Export project as HTML", "Export as a web page"};
        QJsonObject out{
            {QStringLiteral("files"), qint64(files.size())},
            {QStringLiteral("bytes"), double(bytes)},
            {QStringLiteral("size"), qs(exchange::size_text(bytes))},
            {QStringLiteral("question"),
             files.empty() ? QJsonValue()
                           : QJsonValue(qs(exchange::attachments_question(files.size(), bytes)))},
            {QStringLiteral("title"), qs(exchange::kAttachmentsTitle)},
            {QStringLiteral("dialogTitle"), QString::fromLatin1(titles[int(target->kind)])},
            {QStringLiteral("fileName"), qs(exchange::export_name(name) + ".html")}};
        reply.ok(out);
      });

  // {kind, id, attachments: "embed"|"leave-out", path, kicker?} → the path written.
  // Progress: "export:progress" {done, total} (bytes of attachments read) to the caller.
  ops.add(QStringLiteral("exchange.exportPage"), Who::Both,
          [&host, off](const CallContext& c, const QJsonValue& args, Reply reply) {
            QString error;
            auto target = find_target(host, args, &error);
            if (!target) return reply.fail(error);
            const QString path = args[QLatin1String("path")].toString();
            if (path.isEmpty()) return reply.fail(QStringLiteral("No file to write the page to"));
            exchange::PageRequest request;
            request.kind = target->kind;
            request.id = args[QLatin1String("id")].toString().toStdString();
            if (args[QLatin1String("kicker")].isString()) {
              request.kicker = args[QLatin1String("kicker")].toString().toStdString();
            }
            const bool embed =
                args[QLatin1String("attachments")].toString() == QLatin1String("embed");
            request.copy.mode =
                embed ? exchange::AttachmentMode::kEmbed : exchange::AttachmentMode::kLeaveOut;
            request.copy.data_folder = library::path_from_utf8(host.config().dataDir.toStdString());
            const std::uint64_t total = embed ? exchange::total_size(files_of(*target)) : 0;
            const QString label = c.label;
            auto send_progress = [off, &host, label, total](std::uint64_t done) {
              off->post([&host, label, done, total] {
                const QByteArray payload = QStringLiteral("{\"done\":%1,\"total\":%2}")
                                               .arg(double(done), 0, 'f', 0)
                                               .arg(double(total), 0, 'f', 0)
                                               .toUtf8();
                host.windows().emitTo(label, QStringLiteral("export:progress"), payload);
              });
            };
            // At most one progress event per 4 MB read.
            auto last = std::make_shared<std::uint64_t>(0);
            request.copy.progress = [send_progress, last](std::uint64_t done) {
              if (done - *last < (4u << 20)) return;
              *last = done;
              send_progress(done);
            };
            off->run(
                [project = std::move(target->project), request = std::move(request), path] {
                  auto written = exchange::write_page(project, request,
                                                      library::path_from_utf8(path.toStdString()));
                  return written ? QString() : qs(written.error());
                },
                [reply, path](const QString& failure) mutable {
                  if (failure.isEmpty()) {
                    reply.ok(path);
                  } else {
                    reply.fail(failure);
                  }
                });
          });
  // {kind: "checklist"|"doc", id} → {name, text}: the item's page for a linked folder,
  // named "{plain name}.html" ("Checklist" or "Doc" when the name leaves nothing).
  // Attachments stay out, as the copy's only question is about the name.
  ops.add(QStringLiteral("exchange.pageText"), Who::Main,
          [&host, off](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto target = find_target(host, args, &error);
            if (!target || !target->item) {
              return reply.fail(error.isEmpty()
                                    ? QStringLiteral("Only a checklist or doc goes into a folder")
                                    : error);
            }
            exchange::PageRequest request;
            request.kind = target->kind;
            request.id = args[QLatin1String("id")].toString().toStdString();
            request.copy.mode = exchange::AttachmentMode::kLeaveOut;
            request.copy.data_folder = library::path_from_utf8(host.config().dataDir.toStdString());
            std::string name = library::plain_file_name((*target->item)["name"].as_string());
            if (name.empty()) {
              name = target->kind == exchange::PageRequest::Kind::kDoc ? "Doc" : "Checklist";
            }
            off->run(
                [project = std::move(target->project), request = std::move(request)] {
                  return exchange::build_page(project, request);
                },
                [reply, name](auto built) mutable {
                  if (!built) return reply.fail(qs(built.error()));
                  reply.ok(QJsonObject{{QStringLiteral("name"), qs(name + ".html")},
                                       {QStringLiteral("text"), qs(built->html)}});
                });
          });
}

}  // namespace vandrel::host
