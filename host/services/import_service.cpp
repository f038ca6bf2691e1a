// Imports over the bridge: a chosen file or a pasted AI answer read by the engine on a
// thread of its own (with "import:progress" events while carried files are written),
// the prompts, and the dialogs' texts. The interface lands the item with the library's
// addImportedItem; until it says the item landed ("imports.keep"), the files the import
// wrote are held under a token, and "imports.discard" takes them away again, so a
// landing that fails leaves no stray files in the data folder.
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <expected>
#include <map>
#include <memory>

#include "core/exchange/import_answer.hpp"
#include "core/exchange/import_file.hpp"
#include "core/exchange/import_prompts.hpp"
#include "core/json/value.hpp"
#include "core/library/data_folder.hpp"
#include "host/app/host.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {
namespace {

using Outcome = std::expected<exchange::Imported, std::string>;

// Files written by imports whose items have not landed yet, by token.
struct Pending {
  std::map<qint64, exchange::Imported> imports;
  qint64 next = 1;
};

QByteArray answer_text(const exchange::Imported& imported, qint64 token) {
  std::string out = "{\"kind\":";
  json::write_string(out, imported.kind);
  out += ",\"token\":" + std::to_string(token) + ",\"item\":";
  json::write_to(out, imported.item);
  out += "}";
  return QByteArray::fromStdString(out);
}

}  // namespace

void register_import_service(Host& host) {
  Operations& ops = host.operations();
  auto* off = new OffThread(&host, 2);
  auto pending = std::make_shared<Pending>();

  // Hands an outcome to the caller: the item with its token, or the failure's text.
  auto answer = [pending](Reply& reply, Outcome outcome) {
    if (!outcome) {
      qWarning().noquote() << qs(exchange::kImportFailedLog) << qs(outcome.error());
      return reply.fail(qs(outcome.error()));
    }
    for (const std::string& line : outcome->log) qWarning().noquote() << qs(line);
    const qint64 token = pending->next++;
    const QByteArray text = answer_text(*outcome, token);
    pending->imports.emplace(token, std::move(*outcome));
    reply.okJson(text);
  };

  // {as: "project"|"checklist"|"doc", path} → {kind, token, item}. A Markdown or text
  // file is read as a doc. Progress: "import:progress" {done, total} to the caller.
  ops.add(QStringLiteral("imports.file"), Who::Main,
          [&host, off, answer](const CallContext& c, const QJsonValue& args, Reply reply) {
            const std::string as = args[QLatin1String("as")].toString().toStdString();
            const QString path = args[QLatin1String("path")].toString();
            if (as != "project" && as != "checklist" && as != "doc")
              return reply.fail(QStringLiteral("Nothing of that kind is imported"));
            if (path.isEmpty()) return reply.fail(QStringLiteral("No file to import"));
            exchange::ImportOptions options;
            options.data_folder = library::path_from_utf8(host.config().dataDir.toStdString());
            const QString label = c.label;
            auto last = std::make_shared<std::uint64_t>(0);
            options.progress = [off, &host, label, last](std::uint64_t done, std::uint64_t total) {
              // At most one event per 4 MB written, and the last one.
              if (done != total && done - *last < (4u << 20)) return;
              *last = done;
              off->post([&host, label, done, total] {
                host.windows().emitTo(label, QStringLiteral("import:progress"),
                                      QStringLiteral("{\"done\":%1,\"total\":%2}")
                                          .arg(double(done), 0, 'f', 0)
                                          .arg(double(total), 0, 'f', 0)
                                          .toUtf8());
              });
            };
            off->run(
                [path = path.toStdString(), as, options]() -> Outcome {
                  try {
                    return exchange::import_file(library::path_from_utf8(path), as, options);
                  } catch (const exchange::ImportError& e) {
                    return std::unexpected(std::string(e.what()));
                  } catch (const std::exception& e) {
                    return std::unexpected(std::string(e.what()));
                  }
                },
                [reply, answer](Outcome outcome) mutable { answer(reply, std::move(outcome)); });
          });

  // {text} → {kind, token, item}: a pasted AI answer.
  ops.add(
      QStringLiteral("imports.answer"), Who::Main,
      [&host, off, answer](const CallContext&, const QJsonValue& args, Reply reply) {
        exchange::ImportOptions options;
        options.data_folder = library::path_from_utf8(host.config().dataDir.toStdString());
        off->run(
            [text = args[QLatin1String("text")].toString().toStdString(), options]() -> Outcome {
              try {
                return exchange::read_pasted_answer(text, options);
              } catch (const std::exception& e) {
                return std::unexpected(std::string(e.what()));
              }
            },
            [reply, answer](Outcome outcome) mutable { answer(reply, std::move(outcome)); });
      });

  // {token}: the item landed; its files stay.
  ops.add(QStringLiteral("imports.keep"), Who::Main,
          [pending](const CallContext&, const QJsonValue& args, Reply reply) {
            pending->imports.erase(qint64(args[QLatin1String("token")].toDouble()));
            reply.ok();
          });

  // {token}: the item did not land; the files its import wrote are removed.
  ops.add(QStringLiteral("imports.discard"), Who::Main,
          [pending](const CallContext&, const QJsonValue& args, Reply reply) {
            auto it = pending->imports.find(qint64(args[QLatin1String("token")].toDouble()));
            if (it != pending->imports.end()) {
              exchange::discard_created(it->second);
              pending->imports.erase(it);
            }
            reply.ok();
          });

  // {variant: "checklist"|"doc"} → {text, fileName}.
  ops.add(QStringLiteral("imports.prompt"), Who::Main,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const std::string variant = args[QLatin1String("variant")].toString().toStdString();
            const std::string_view text = exchange::conversion_prompt(variant);
            if (text.empty()) return reply.fail(QStringLiteral("There is no prompt of that kind"));
            reply.ok(QJsonObject{{QStringLiteral("text"), qs(text)},
                                 {QStringLiteral("fileName"),
                                  qs(variant == "doc" ? exchange::kDocPromptFile
                                                      : exchange::kChecklistPromptFile)}});
          });

  // {what: "project"|"checklist"|"doc"|"markdown"} → {title, filter, extensions}.
  ops.add(
      QStringLiteral("imports.dialog"), Who::Main,
      [](const CallContext&, const QJsonValue& args, Reply reply) {
        const auto d =
            exchange::import_dialog(args[QLatin1String("what")].toString().toStdString());
        QJsonArray extensions;
        for (const QString& e : qs(d.extensions).split(QLatin1Char(' '))) extensions.append(e);
        reply.ok(QJsonObject{{QStringLiteral("title"), qs(d.title)},
                             {QStringLiteral("filter"), qs(d.filter)},
                             {QStringLiteral("extensions"), extensions},
                             {QStringLiteral("failedTitle"), qs(exchange::kImportFailedTitle)}});
      });
}

}  // namespace vandrel::host
