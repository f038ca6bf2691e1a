// Diagrams in and out: the engine's draw.io writer and diagram import readers for the
// interface. The interface converts what these answer (element skeletons, Mermaid text,
// a picture's embedded scene) with the drawing component; the decisions stay here.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include "core/diagrams/drawio_writer.hpp"
#include "core/diagrams/import.hpp"
#include "core/json/value.hpp"
#include "host/app/host.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {
namespace {

QByteArray bytes_of(const std::string& text) {
  return QByteArray(text.data(), qsizetype(text.size()));
}

struct Imported {
  bool ok = false;
  QByteArray json;
  QString message;
};

Imported import_path(const QString& path) {
  QFile file(path);
  // Larger files are no drawings anyone would import; reading them would only stall.
  if (QFileInfo(path).size() > qint64(diagrams::kMaxImportBytes)) {
    return {false, {}, QStringLiteral("That file is too large to be a drawing.")};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    return {false, {}, QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString())};
  }
  const QByteArray bytes = file.readAll();
  const std::string p = path.toStdString();
  try {
    json::Value result =
        diagrams::import_file(p, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    result = result.with("name", diagrams::name_from_path(p));
    const std::string& kind = result["kind"].as_string();
    if (kind == "mermaid") {
      result = result.with("text", std::string(bytes.constData(), std::size_t(bytes.size())));
    } else if (kind == "excalidraw-in-picture") {
      const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
      result = result.with("mimeType", svg ? "image/svg+xml" : "image/png")
                   .with("data", bytes.toBase64().toStdString());
    }
    return {true, bytes_of(json::write(result)), {}};
  } catch (const diagrams::ImportError& e) {
    return {false, {}, qs(e.what())};
  }
}

}  // namespace

void register_diagram_io_service(Host& host) {
  auto& ops = host.operations();
  // Imports run side by side, as many at once as the machine has cores.
  auto* off = new OffThread(&host, QThread::idealThreadCount());

  // The extensions the import's open dialog offers, in order.
  ops.add(QStringLiteral("diagrams.importExtensions"), Who::Both,
          [](const CallContext&, const QJsonValue&, Reply reply) {
            QJsonArray out;
            for (std::string_view ext : diagrams::accepted_extensions()) out.append(qs(ext));
            reply.ok(out);
          });

  // {path} → what vandrel-cli import-diagram prints, plus "name" (the drawing's name from
  // the path), "text" for Mermaid and "data" (base64) with "mimeType" for a picture that
  // carries an Excalidraw scene, which the drawing component decodes.
  ops.add(QStringLiteral("diagrams.importFile"), Who::Main,
          [off](const CallContext&, const QJsonValue& args, Reply reply) {
            const QString path = args[QLatin1String("path")].toString();
            // A large drawing takes a moment to read: off the main thread, answered on it.
            off->run([path] { return import_path(path); },
                     [reply](const Imported& imported) mutable {
                       if (imported.ok) {
                         reply.okJson(imported.json);
                       } else {
                         reply.fail(imported.message);
                       }
                     });
          });

  // {scene: {elements, files}, name} → {text, skipped}: the draw.io document of
  // "Save to your computer" and the number of elements it leaves out.
  ops.add(QStringLiteral("diagrams.exportDrawio"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            json::Value scene;
            try {
              scene = json::parse(json_text(args[QLatin1String("scene")]).toStdString());
            } catch (const json::ParseError& e) {
              reply.fail(qs(e.what()));
              return;
            }
            const auto document =
                diagrams::write_drawio(scene["elements"], scene["files"],
                                       args[QLatin1String("name")].toString().toStdString());
            QJsonObject out;
            out[QStringLiteral("text")] = qs(document.xml);
            out[QStringLiteral("skipped")] = document.skipped;
            reply.ok(out);
          });
}

}  // namespace vandrel::host
