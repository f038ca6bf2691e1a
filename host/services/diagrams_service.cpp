// Drawings: their ids, their three files in the data folder, the shape library, the
// file names offered for them, and the questions about where a project shows them.
// The rules are the engine's; this file only carries them over the bridge. File work
// runs on a worker thread so a large scene never stalls the windows.
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/ids.hpp"
#include "core/library/names.hpp"
#include "core/library/project_files.hpp"
#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

namespace fs = std::filesystem;
using library::FileError;

fs::path dataPath(const Host& host) {
  return library::path_from_utf8(host.config().dataDir.toStdString());
}

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

json::Value toValue(const QJsonValue& v) { return json::parse(json_text(v).toStdString()); }

std::string text_arg(const QJsonValue& args, const char* key) {
  return args.toObject().value(QLatin1String(key)).toString().toStdString();
}

// Work for the worker thread: answers JSON text, or throws with the message to fail with.
using Work = std::function<std::string()>;

struct Outcome {
  bool ok = true;
  std::string answer;  // JSON text
  QString error;
};

// One drawing job at a time, in the order asked, answered on the main thread.
void run(OffThread* off, Reply reply, Work work) {
  off->run(
      [work = std::move(work)] {
        try {
          return Outcome{true, work(), {}};
        } catch (const std::exception& e) {
          return Outcome{false, {}, QString::fromStdString(e.what())};
        }
      },
      [reply](const Outcome& outcome) mutable {
        if (outcome.ok) {
          reply.okJson(bytes(outcome.answer));
        } else {
          reply.fail(outcome.error);
        }
      });
}

fs::path shape_library_file(const fs::path& data) {
  return library::drawings_folder(data) / "library.json";
}

json::Value use_value(const library::DrawingUse& use) {
  return json::Value::object({{"id", json::Value(use.drawing_id)},
                              {"name", json::Value(use.name)},
                              {"where", json::Value(use.place)},
                              {"page", json::Value::object({{"kind", json::Value(use.page.kind)},
                                                            {"id", json::Value(use.page.id)}})}});
}

}  // namespace

void register_diagrams_service(Host& host) {
  Operations& ops = host.operations();
  auto* worker = new OffThread(&host, 1);

  ops.add(QStringLiteral("diagrams.newId"), Who::Both,
          [](const CallContext&, const QJsonValue&, Reply reply) {
            reply.ok(QString::fromStdString("diagram-" + library::new_id()));
          });

  // The stored scene as JSON, or null when it is missing or not JSON. The shape is the
  // interface's to check: it knows what the drawing editor accepts.
  ops.add(QStringLiteral("diagrams.load"), Who::Both,
          [worker](const CallContext& c, const QJsonValue& args, Reply reply) {
            const std::string id = text_arg(args, "id");
            if (!library::is_safe_drawing_id(id))
              return reply.fail(QStringLiteral("That is not a drawing id"));
            run(worker, reply, [data = dataPath(c.host), id]() -> std::string {
              auto text = library::read_scene_text(data, id);
              if (!text) return "null";
              try {
                (void)json::parse(*text);
              } catch (const json::ParseError&) {
                return "null";
              }
              return *text;
            });
          });

  ops.add(QStringLiteral("diagrams.save"), Who::Both,
          [worker](const CallContext& c, const QJsonValue& args, Reply reply) {
            const QJsonObject o = args.toObject();
            const std::string id = text_arg(args, "id");
            if (!library::is_safe_drawing_id(id))
              return reply.fail(QStringLiteral("That is not a drawing id"));
            for (const char* key : {"scene", "light", "dark"}) {
              if (!o.value(QLatin1String(key)).isString())
                return reply.fail(
                    QStringLiteral("The drawing's %1 is missing").arg(QLatin1String(key)));
            }
            run(worker, reply,
                [data = dataPath(c.host), id, scene = text_arg(args, "scene"),
                 light = text_arg(args, "light"), dark = text_arg(args, "dark")]() {
                  // The scene is written as given, but never as something that would not load.
                  try {
                    (void)json::parse(scene);
                  } catch (const json::ParseError& e) {
                    throw FileError(std::string("The drawing's scene is not JSON: ") + e.what());
                  }
                  return json::write(
                      json::Value(library::save_drawing_files(data, id, scene, light, dark)));
                });
          });

  ops.add(QStringLiteral("diagrams.readShapeLibrary"), Who::Both,
          [worker](const CallContext& c, const QJsonValue&, Reply reply) {
            run(worker, reply, [data = dataPath(c.host)]() -> std::string {
              try {
                const std::string text = library::read_file(shape_library_file(data));
                json::Value items = json::parse(text);
                return items.is_array() ? text : "null";
              } catch (const std::exception&) {
                return "null";
              }
            });
          });

  ops.add(QStringLiteral("diagrams.writeShapeLibrary"), Who::Both,
          [worker](const CallContext& c, const QJsonValue& args, Reply reply) {
            const QJsonValue items = args.toObject().value(QStringLiteral("items"));
            if (!items.isArray())
              return reply.fail(QStringLiteral("The shape library must be a list"));
            run(worker, reply, [data = dataPath(c.host), text = json_text(items).toStdString()]() {
              std::error_code ignored;
              fs::create_directories(library::drawings_folder(data), ignored);
              library::write_file(shape_library_file(data), text);
              return std::string("null");
            });
          });

  // The name a drawing gets as a file: the user's name with what no file system takes
  // turned into spaces, or the fallback, then the extension.
  ops.add(QStringLiteral("diagrams.safeFileName"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            std::string name = library::plain_file_name(text_arg(args, "text"));
            if (name.empty()) name = text_arg(args, "fallback");
            reply.ok(QString::fromStdString(name + "." + text_arg(args, "extension")));
          });

  // Where a project shows a drawing: every placement in scan order.
  ops.add(QStringLiteral("diagrams.uses"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const json::Value project = toValue(args.toObject().value(QStringLiteral("project")));
            std::vector<json::Value> out;
            for (const auto& use : library::uses_of_drawing(project, text_arg(args, "id")))
              out.push_back(use_value(use));
            reply.okJson(bytes(json::write(json::Value::array(std::move(out)))));
          });

  // The drawings that can be placed: the listed ones, then those only placed on pages.
  ops.add(QStringLiteral("diagrams.placeable"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const json::Value project = toValue(args.toObject().value(QStringLiteral("project")));
            std::vector<json::Value> out;
            std::vector<std::string> seen;
            const json::Value& listed = project["diagrams"];
            if (listed.is_array()) {
              for (const json::Value& d : listed.items()) {
                seen.push_back(d["id"].as_string());
                out.push_back(json::Value::object({{"id", d["id"]}, {"name", d["name"]}}));
              }
            }
            for (const auto& use : library::drawings_referenced(project)) {
              if (std::find(seen.begin(), seen.end(), use.drawing_id) != seen.end()) continue;
              const std::string name = use.name.empty() ? "Untitled (" + use.place + ")" : use.name;
              out.push_back(json::Value::object(
                  {{"id", json::Value(use.drawing_id)}, {"name", json::Value(name)}}));
            }
            reply.okJson(bytes(json::write(json::Value::array(std::move(out)))));
          });

  ops.add(
      QStringLiteral("diagrams.nameOf"), Who::Both,
      [](const CallContext&, const QJsonValue& args, Reply reply) {
        const json::Value project = toValue(args.toObject().value(QStringLiteral("project")));
        reply.ok(QString::fromStdString(library::diagram_name_of(project, text_arg(args, "id"))));
      });

  ops.add(QStringLiteral("diagrams.removeQuestion"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const json::Value project = toValue(args.toObject().value(QStringLiteral("project")));
            reply.ok(
                confirmation_json(library::remove_diagram_question(project, text_arg(args, "id"))));
          });
}

}  // namespace vandrel::host
