// Exports of the live library: what an export would carry (the export dialog's linked
// items, file counts, and sizes measured on a thread), and the exports themselves (web
// pages, project files, folders, Markdown), built by the engine on a thread of their own
// with progress events and written atomically.
#include <QJsonArray>
#include <QJsonObject>
#include <expected>
#include <memory>

#include "core/exchange/export_copy.hpp"
#include "core/exchange/export_plan.hpp"
#include "core/exchange/folder_export.hpp"
#include "core/exchange/markdown_export.hpp"
#include "core/exchange/page.hpp"
#include "core/exchange/project_file.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/names.hpp"
#include "host/app/host.hpp"
#include "host/services/library_service.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {
namespace {

// Holds what find_target found: how the export is to be built, the project by value (moved into
// the thread's work later), and the item when one was named.
struct Target {
  exchange::PageRequest::Kind kind;
  json::Value project;
  const json::Value* item = nullptr;  // checklist or doc; null for a project
};

// The project (and item) an export names: {kind: "checklist"|"doc"|"project", id}.
std::optional<Target> find_target(Host& host, const QJsonValue& args, QString* error) {
  // Missing or non-string kind and id read as empty strings. An empty kind fails below, and an
  // empty id matches nothing unless an entry's id is empty.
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
  // The library comes from the LibraryService found among the host's children. Without it, or
  // before the library loads, every export fails with the same message.
  auto* service = host.findChild<LibraryService*>();
  if (!service || !service->library()) {
    *error = QStringLiteral("The library is not loaded");
    return std::nullopt;
  }
  // Docs are searched in each project's "docs" and checklists in its "checklists". For a project
  // the list is not used.
  const char* list = k == K::kDoc ? "docs" : "checklists";
  // Projects are searched in library order, and the first id that matches wins.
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

  // Progress of the export under way to the window that asked: "export:progress"
  // {done, total} in bytes, at most one event per 4 MB.
  auto progress_to = [&host, off](const QString& label) {
    // The count is shared so every copy of the returned callback sees the last reported value.
    // Each call to progress_to starts a fresh count at 0, so each export is throttled on its own.
    auto last = std::make_shared<std::uint64_t>(0);
    return [&host, off, label, last](std::uint64_t done, std::uint64_t total) {
      // With 4 MiB steps and 10 MiB in total, reports at 3 MiB are dropped and 4 MiB is sent.
      // After that 8 MiB is sent, and then 10 MiB, because done equals total.
      if (done != total && done - *last < (4u << 20)) return;
      *last = done;
      // The callback runs inside the export's work, so the event is handed to off->post rather
      // than emitted from here.
      off->post([&host, label, done, total] {
        // The 'f' format with 0 decimals prints whole numbers in full, never in exponent form. 5
        // GiB gives 5368709120, not 5.36871e+09.
        const QByteArray payload = QStringLiteral("{\"done\":%1,\"total\":%2}")
                                       .arg(double(done), 0, 'f', 0)
                                       .arg(double(total), 0, 'f', 0)
                                       .toUtf8();
        // The event goes to the label of the window that asked. If no window has that label any
        // longer, emitTo's result is ignored and the event is dropped.
        host.windows().emitTo(label, QStringLiteral("export:progress"), payload);
      });
    };
  };
  auto data_folder = [&host] {
    return library::path_from_utf8(host.config().dataDir.toStdString());
  };
  // The written path, or the failure's message.
  using Written = std::expected<QString, QString>;
  // Turns a Written into the reply: the path on success, the failure's message otherwise.
  auto answer_path = [](Reply reply) {
    return [reply](const Written& written) mutable {
      if (written) return reply.ok(*written);
      reply.fail(written.error());
    };
  };

  // {kind, id} → what the export dialog shows at once: {name, linked: {names, tooMuch,
  // hub, hubLinks} or null, files: {alone, linked}, fileNames: {html, vdl, md}}.
  ops.add(QStringLiteral("exchange.exportPlan"), Who::Both,
          [&host](const CallContext&, const QJsonValue& args, Reply reply) {
            // Answers directly, without off->run. Only exportSizes below measures file sizes on a
            // thread.
            QString error;
            auto target = find_target(host, args, &error);
            if (!target) return reply.fail(error);
            const std::string kind = args[QLatin1String("kind")].toString().toStdString();
            const std::string id = args[QLatin1String("id")].toString().toStdString();
            // The name shown is the item's when one was named, and the project's otherwise.
            const std::string name =
                (target->item ? *target->item : target->project)["name"].as_string();
            QJsonValue linked;
            // "linked" stays null for a project, and for an item when linked_items returns
            // nothing.
            if (target->item) {
              if (auto items = exchange::linked_items(target->project, kind, id)) {
                QJsonArray names;
                for (const auto& n : items->names) names.append(qs(n));
                linked = QJsonObject{{QStringLiteral("names"), names},
                                     {QStringLiteral("tooMuch"), items->too_much},
                                     {QStringLiteral("hub"),
                                      items->hub ? QJsonValue(qs(*items->hub)) : QJsonValue()},
                                     {QStringLiteral("hubLinks"), qint64(items->hub_links)}};
              }
            }
            // Both file lists are built so the dialog can show the count with and without linked
            // items. Their sizes come from exportSizes.
            const auto alone = exchange::export_files(target->project, kind, id, false);
            const auto with_linked = exchange::export_files(target->project, kind, id, true);
            reply.ok(QJsonObject{
                {QStringLiteral("name"), qs(name)},
                {QStringLiteral("linked"), linked},
                {QStringLiteral("files"),
                 QJsonObject{{QStringLiteral("alone"), qint64(alone.size())},
                             {QStringLiteral("linked"), qint64(with_linked.size())}}},
                {QStringLiteral("fileNames"),
                 QJsonObject{{QStringLiteral("html"), qs(exchange::export_name(name) + ".html")},
                             {QStringLiteral("vdl"), qs(exchange::export_name(name) + ".vdl")},
                             {QStringLiteral("md"), qs(exchange::markdown_file_name(name))}}}});
          });

  // {kind, id, linked, folder} → {bytes, size, warning}: the files' sizes, measured on a
  // thread, and the warning they call for.
  ops.add(QStringLiteral("exchange.exportSizes"), Who::Both,
          [&host, off](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto target = find_target(host, args, &error);
            if (!target) return reply.fail(error);
            const std::string kind = args[QLatin1String("kind")].toString().toStdString();
            const std::string id = args[QLatin1String("id")].toString().toStdString();
            const bool linked = args[QLatin1String("linked")].toBool();
            const bool folder = args[QLatin1String("folder")].toBool();
            // The work captures its own project, kind, id and flags because target, args and these
            // locals are gone by the time it runs. The second function receives the object the
            // first returns.
            off->run(
                [project = std::move(target->project), kind, id, linked, folder] {
                  const auto sizes =
                      exchange::measure(exchange::export_files(project, kind, id, linked));
                  // The warning depends on the measured sizes, whether a whole project is
                  // exported, and whether it goes to a folder.
                  auto warning = exchange::attachments_warning(sizes, kind == "project", folder);
                  return QJsonObject{{QStringLiteral("bytes"), double(sizes.bytes)},
                                     {QStringLiteral("size"), qs(exchange::size_text(sizes.bytes))},
                                     {QStringLiteral("warning"),
                                      warning ? QJsonValue(qs(*warning)) : QJsonValue()}};
                },
                [reply](QJsonObject out) mutable { reply.ok(out); });
          });

  // {id, attachments: "embed"|"leave-out", path} → the path written (the project file).
  ops.add(
      QStringLiteral("exchange.exportProjectFile"), Who::Both,
      [&host, off, progress_to, data_folder, answer_path](const CallContext& c,
                                                          const QJsonValue& args, Reply reply) {
        QString error;
        // The lookup is built as {kind: "project", id}, so the caller sends only the id.
        auto target = find_target(host,
                                  QJsonObject{{QStringLiteral("kind"), QStringLiteral("project")},
                                              {QStringLiteral("id"), args[QLatin1String("id")]}},
                                  &error);
        if (!target) return reply.fail(error);
        const QString path = args[QLatin1String("path")].toString();
        if (path.isEmpty()) return reply.fail(QStringLiteral("No file to write the project to"));
        exchange::CopyOptions options;
        // Any value other than "embed", including a missing one, leaves attachments out.
        options.mode = args[QLatin1String("attachments")].toString() == QLatin1String("embed")
                           ? exchange::AttachmentMode::kEmbed
                           : exchange::AttachmentMode::kLeaveOut;
        options.data_folder = data_folder();
        off->run(
            [project = std::move(target->project), options, path, progress = progress_to(c.label)] {
              auto written = exchange::write_project_file(
                  project, options, library::path_from_utf8(path.toStdString()), progress);
              // Success answers with the path exactly as the caller gave it.
              return written ? Written(path) : Written(std::unexpected(qs(written.error())));
            },
            answer_path(reply));
      });

  // {id, parent} → the export folder made inside `parent`.
  ops.add(QStringLiteral("exchange.exportFolder"), Who::Both,
          [&host, off, progress_to, data_folder, answer_path](const CallContext& c,
                                                              const QJsonValue& args, Reply reply) {
            QString error;
            auto target =
                find_target(host,
                            QJsonObject{{QStringLiteral("kind"), QStringLiteral("project")},
                                        {QStringLiteral("id"), args[QLatin1String("id")]}},
                            &error);
            if (!target) return reply.fail(error);
            const QString parent = args[QLatin1String("parent")].toString();
            if (parent.isEmpty()) return reply.fail(QStringLiteral("No folder to export into"));
            // The progress callback is set inside the work, which is why that lambda is mutable:
            // options is its own copy.
            exchange::FolderOptions options;
            options.data_folder = data_folder();
            off->run(
                [project = std::move(target->project), options, parent,
                 progress = progress_to(c.label)]() mutable {
                  options.progress = progress;
                  auto made = exchange::export_folder(
                      project, library::path_from_utf8(parent.toStdString()), options);
                  // Success answers with the folder that export_folder made inside parent, not
                  // with parent itself.
                  return made ? Written(qs(library::utf8_of(*made)))
                              : Written(std::unexpected(qs(made.error())));
                },
                answer_path(reply));
          });

  // {id, path} → the Markdown file written (its pictures in "{stem} images" beside it).
  ops.add(QStringLiteral("exchange.exportMarkdown"), Who::Both,
          [&host, off, data_folder, answer_path](const CallContext&, const QJsonValue& args,
                                                 Reply reply) {
            QString error;
            auto target =
                find_target(host,
                            QJsonObject{{QStringLiteral("kind"), QStringLiteral("doc")},
                                        {QStringLiteral("id"), args[QLatin1String("id")]}},
                            &error);
            // A failed lookup answers with find_target's message. This export sends no progress
            // events.
            if (!target || !target->item) return reply.fail(error);
            const QString path = args[QLatin1String("path")].toString();
            if (path.isEmpty()) return reply.fail(QStringLiteral("No file to write the doc to"));
            exchange::MarkdownOptions options;
            options.data_folder = data_folder();
            off->run(
                [doc = *target->item, options, path] {
                  auto written = exchange::export_markdown(
                      doc, library::path_from_utf8(path.toStdString()), options);
                  return written ? Written(path) : Written(std::unexpected(qs(written.error())));
                },
                answer_path(reply));
          });

  // {kind, id, attachments: "embed"|"leave-out", path, kicker?, linked?} → the path written.
  // Progress: "export:progress" {done, total} (bytes of attachments read) to the caller.
  ops.add(QStringLiteral("exchange.exportPage"), Who::Both,
          [&host, off, progress_to, data_folder, answer_path](const CallContext& c,
                                                              const QJsonValue& args, Reply reply) {
            QString error;
            auto target = find_target(host, args, &error);
            if (!target) return reply.fail(error);
            const QString path = args[QLatin1String("path")].toString();
            if (path.isEmpty()) return reply.fail(QStringLiteral("No file to write the page to"));
            exchange::PageRequest request;
            request.kind = target->kind;
            request.id = args[QLatin1String("id")].toString().toStdString();
            // Only an item can be exported with its linked items. The request becomes kLinked and
            // item_kind keeps "checklist" or "doc". "linked" on a project is ignored.
            if (target->item && args[QLatin1String("linked")].toBool()) {
              request.item_kind = args[QLatin1String("kind")].toString().toStdString();
              request.kind = exchange::PageRequest::Kind::kLinked;
            }
            // A kicker that is not a string, or is missing, leaves the request's kicker unset.
            if (args[QLatin1String("kicker")].isString()) {
              request.kicker = args[QLatin1String("kicker")].toString().toStdString();
            }
            // Any value other than "embed" leaves attachments out of the page.
            const bool embed =
                args[QLatin1String("attachments")].toString() == QLatin1String("embed");
            request.copy.mode =
                embed ? exchange::AttachmentMode::kEmbed : exchange::AttachmentMode::kLeaveOut;
            request.copy.data_folder = data_folder();
            off->run(
                [project = std::move(target->project), request = std::move(request), path,
                 progress = progress_to(c.label)] {
                  auto written = exchange::write_page(
                      project, request, library::path_from_utf8(path.toStdString()), progress);
                  return written ? Written(path) : Written(std::unexpected(qs(written.error())));
                },
                answer_path(reply));
          });
  // {kind: "checklist"|"doc", id} → {name, text}: the item's page for a linked folder,
  // named "{plain name}.html" ("Checklist" or "Doc" when the name leaves nothing).
  // Attachments stay out, as the copy's only question is about the name.
  ops.add(QStringLiteral("exchange.pageText"), Who::Main,
          [&host, off](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto target = find_target(host, args, &error);
            // For a project the lookup succeeds and leaves error empty, so the fixed message is
            // sent. A failed lookup sends its own message.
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
            // When plain_file_name leaves nothing of the name, the page is named "Doc.html" or
            // "Checklist.html" by the item's kind.
            std::string name = library::plain_file_name((*target->item)["name"].as_string());
            if (name.empty()) {
              name = target->kind == exchange::PageRequest::Kind::kDoc ? "Doc" : "Checklist";
            }
            // The page is built on a thread. The name was computed beforehand and is captured for
            // the reply, which carries the HTML text or the build's error message.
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
