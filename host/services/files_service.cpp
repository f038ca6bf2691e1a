// File work for the files panel and the viewers: linked-folder scans, storing dropped
// files into the data folder's attachments, copying into a linked folder, and the
// one-page PDF writer. Everything runs off the main thread; answers come back on it.
// Files are copied a block at a time, never held whole: an attachment may be a video
// of several gigabytes, and a long copy reports its progress to the window that asked.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <chrono>
#include <map>
#include <memory>

#include "core/files/pdf_wrap.hpp"
#include "core/files/picture_size.hpp"
#include "core/files/scan.hpp"
#include "core/json/value.hpp"
#include "core/library/attachments.hpp"
#include "core/library/changes.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/project_files.hpp"
#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/atomic_write.hpp"
#include "host/services/library_service.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {
namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::filesystem::path fs_path(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

struct Outcome {
  bool ok = true;
  QByteArray json;  // the answer as JSON text
  QString message;
};
Outcome answer(const QByteArray& json) { return {true, json, {}}; }
Outcome failed(const QString& message) { return {false, {}, message}; }
Outcome answer_string(const QString& s) {
  return answer(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

// Runs work off the main thread and answers on it. Scans of different folders may
// overlap; the interface never asks for two scans of one folder at once.
void run_off_thread(OffThread* off, Reply reply, std::function<Outcome()> work) {
  off->run(
      [work = std::move(work)] {
        try {
          return work();
        } catch (const std::exception& e) {
          return failed(QString::fromUtf8(e.what()));
        }
      },
      [reply](const Outcome& outcome) mutable {
        if (outcome.ok) {
          reply.okJson(outcome.json);
        } else {
          reply.fail(outcome.message);
        }
      });
}

QByteArray project_files_json(const json::Value& project) {
  std::vector<json::Value> rows;
  for (const auto& use : library::project_files(project))
    rows.push_back(json::Value::object({{"resource", use.resource}, {"where", use.place}}));
  return bytes(json::write(json::Value::array(std::move(rows))));
}

// The last project-files answer for each project, with the parts of the project it was
// read from. A tick or a rename changes other parts and finds the answer as it was.
class ProjectFilesCache {
 public:
  QByteArray answer(const json::Value& project) {
    const std::string id(project["id"].as_string());
    Entry& e = entries_[id];
    const Parts now = parts(project);
    if (!e.parts || !same(*e.parts, now)) {
      e.json = project_files_json(project);
      e.parts = now;
    }
    return e.json;
  }

 private:
  // What the scan reads: the Files list, each checklist's name, description, resources
  // and sections, and each doc's name and text. Kept as values, compared by identity.
  using Parts = std::vector<json::Value>;
  static Parts parts(const json::Value& project) {
    Parts out{project["files"]};
    for (const json::Value& c : project["checklists"].items()) {
      out.push_back(c["name"]);
      out.push_back(c["description"]);
      out.push_back(c["resources"]);
      for (const json::Value& s : c["sections"].items()) {
        out.push_back(s["name"]);
        for (const json::Value& t : s["tasks"].items()) {
          out.push_back(t["title"]);
          out.push_back(t["details"]);
          out.push_back(t["resources"]);
        }
      }
    }
    out.push_back(project["docs"]);
    return out;
  }
  static bool same(const Parts& a, const Parts& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!a[i].same(b[i])) return false;
    return true;
  }
  struct Entry {
    std::optional<Parts> parts;
    QByteArray json;
  };
  std::map<std::string, Entry> entries_;
};

using Progress = std::function<void(const QString& path, std::uint64_t done, std::uint64_t total)>;

// Copies the dropped files into the attachments folder under content names, each
// streamed a block at a time and digested on the way, so a file of any size costs a
// fixed buffer of memory. Only regular files are attached.
Outcome attach(const QString& dataDir, const QStringList& paths, const Progress& progress) {
  std::vector<json::Value> out;
  for (const QString& path : paths) {
    QFileInfo info(path);
    if (!info.isFile()) return failed(QStringLiteral("Not a file: %1").arg(shown(path)));
    const auto resource = library::attach_file(
        fs_path(dataDir), fs_path(path), info.fileName().toStdString(),
        [&](std::uint64_t done, std::uint64_t total) { progress(path, done, total); });
    out.push_back(resource.v);
  }
  return answer(bytes(json::write(json::Value::array(std::move(out)))));
}

// Hands "files:attach-progress" {path, done, total} to the calling window, at most four
// times a second and only once a copy has taken a quarter of a second: small files
// send none.
Progress attach_progress(OffThread* off, Host& host, const QString& label) {
  struct Clock {
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  };
  auto clock = std::make_shared<Clock>();
  return [off, &host, label, clock](const QString& path, std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - clock->last < std::chrono::milliseconds(250)) return;
    clock->last = now;
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("path"), path},
                                                         {QStringLiteral("done"), double(done)},
                                                         {QStringLiteral("total"), double(total)}})
                                   .toJson(QJsonDocument::Compact);
    off->post([&host, label, payload] {
      host.windows().emitTo(label, QStringLiteral("files:attach-progress"), payload);
    });
  };
}

// Fills a file being written from bytes held, or from a file streamed a block at a time.
bool fill(QFileDevice& out, const QByteArray* data, QFile* in, QString* why) {
  if (data) {
    if (out.write(*data) == data->size()) return true;
    *why = out.errorString();
    return false;
  }
  for (;;) {
    const QByteArray block = in->read(1 << 20);
    if (in->error() != QFileDevice::NoError) {
      *why = in->errorString();
      return false;
    }
    if (block.isEmpty()) return true;
    if (out.write(block) != block.size()) {
      *why = out.errorString();
      return false;
    }
  }
}

// Writes into a folder the user linked. Replacing goes through a temporary file that is
// renamed over the old one; a new file is written beside under a temporary name and
// then renamed to its name only if that name is still free, so an existing file is never
// overwritten without consent and a failed copy leaves no half-written file.
Outcome copy_into(const QString& folder, const QString& name, bool replace, const QString& from,
                  const std::optional<QByteArray>& data) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name == QLatin1String(".") || name == QLatin1String(".."))
    return failed(QStringLiteral("Not a file name: %1").arg(name));
  if (!QFileInfo(folder).isDir())
    return failed(QStringLiteral("No such folder: %1").arg(shown(folder)));
  const QString target = QDir(folder).filePath(name);
  QFile in;
  if (!data) {
    QString error;
    if (!open_regular_file(from, in, &error)) return failed(error);
  }
  const QByteArray* content = data ? &*data : nullptr;
  if (replace) {
    QString error;
    const ContentWriter writer = [&](QFileDevice& out, QString* why) {
      return fill(out, content, &in, why);
    };
    if (!write_file_atomically(target, writer, &error)) return failed(error);
    return answer_string(shown(target));
  }
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
    return failed(QStringLiteral("File already exists: %1").arg(shown(target)));
  const QString part = QDir(folder).filePath(
      QStringLiteral(".%1.%2.tmp").arg(name, QUuid::createUuid().toString(QUuid::Id128).left(8)));
  {
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      return failed(
          QStringLiteral("Could not create %1: %2").arg(shown(target), out.errorString()));
    QString why;
    if (!fill(out, content, &in, &why) || !out.flush()) {
      if (why.isEmpty()) why = out.errorString();
      out.close();
      out.remove();
      return failed(QStringLiteral("Could not write %1: %2").arg(shown(target), why));
    }
  }
  // QFile::rename refuses to replace an existing file.
  if (!QFile::rename(part, target)) {
    QFile::remove(part);
    if (QFileInfo::exists(target))
      return failed(QStringLiteral("File already exists: %1").arg(shown(target)));
    return failed(QStringLiteral("Could not write %1").arg(shown(target)));
  }
  return answer_string(shown(target));
}

std::optional<double> number_arg(const QJsonValue& args, const char* key, QString* error) {
  const QJsonValue v = args[QLatin1String(key)];
  if (!v.isDouble() || !(v.toDouble() > 0)) {
    *error = QStringLiteral("The argument \u201C%1\u201D must be a positive number")
                 .arg(QLatin1String(key));
    return std::nullopt;
  }
  return v.toDouble();
}

json::Value engine_value(const QJsonValue& v) {
  QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
  return json::parse(doc.toJson(QJsonDocument::Compact).toStdString());
}

json::Value strings(const std::vector<std::string>& list) {
  std::vector<json::Value> out(list.begin(), list.end());
  return json::Value::array(std::move(out));
}

}  // namespace

void register_files_service(Host& host) {
  Operations& ops = host.operations();
  auto* off = new OffThread(&host, 2);

  ops.add(
      QStringLiteral("files.scanFolder"), Who::Main,
      [off](const CallContext&, const QJsonValue& args, Reply reply) {
        QString error;
        auto path = path_arg(args, QStringLiteral("path"), &error);
        if (!path) return reply.fail(error);
        run_off_thread(off, reply, [path = *path] {
          return answer(bytes(json::write(files::scan_to_json(files::scan_folder(fs_path(path))))));
        });
      });

  ops.add(QStringLiteral("files.attach"), Who::Both,
          [off](const CallContext& c, const QJsonValue& args, Reply reply) {
            QStringList paths;
            for (const QJsonValue& v : args[QLatin1String("paths")].toArray()) {
              if (!v.isString() || !is_absolute_path(v.toString()))
                return reply.fail(QStringLiteral("The paths to attach must be absolute"));
              paths.push_back(v.toString());
            }
            const QString dataDir = c.host.config().dataDir;
            run_off_thread(off, reply,
                           [dataDir, paths, progress = attach_progress(off, c.host, c.label)] {
                             return attach(dataDir, paths, progress);
                           });
          });

  // Bytes made in the window (a drawing's rendering for "Add to Files"), stored like a
  // dropped file: {name, data (base64)} → the file resource.
  ops.add(QStringLiteral("files.attachBytes"), Who::Both,
          [off](const CallContext& c, const QJsonValue& args, Reply reply) {
            const QString name = args[QLatin1String("name")].toString();
            auto decoded =
                QByteArray::fromBase64Encoding(args[QLatin1String("data")].toString().toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            if (name.isEmpty() || !decoded)
              return reply.fail(QStringLiteral("A file to store needs a name and base64 data"));
            const QString dataDir = c.host.config().dataDir;
            run_off_thread(off, reply, [dataDir, name, data = *decoded]() -> Outcome {
              std::vector<library::IncomingFile> incoming{
                  {name.toStdString(), std::string(data.constData(), std::size_t(data.size()))}};
              const auto resources = library::attach_files(fs_path(dataDir), incoming);
              return answer(bytes(json::write(resources.front().v)));
            });
          });

  // {project, name} → null, or the question before adding a file whose name the project's
  // Files list has already: {existing, keepBoth, title, message, kind, ok, cancel, other}.
  ops.add(QStringLiteral("files.diagramFileClash"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const json::Value project = engine_value(args[QLatin1String("project")]);
            const auto clash = library::diagram_file_clash(
                project, args[QLatin1String("name")].toString().toStdString());
            if (!clash) return reply.ok(QJsonValue());
            QJsonObject out = confirmation_json(clash->question);
            out[QStringLiteral("existing")] =
                QJsonDocument::fromJson(bytes(json::write(clash->existing))).object();
            out[QStringLiteral("keepBoth")] = qs(clash->keep_both);
            out[QStringLiteral("other")] = qs(clash->other);
            reply.ok(out);
          });

  ops.add(QStringLiteral("files.copyInto"), Who::Main,
          [off](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto folder = path_arg(args, QStringLiteral("folder"), &error);
            if (!folder) return reply.fail(error);
            auto name = string_arg(args, QStringLiteral("name"), &error);
            if (!name) return reply.fail(error);
            auto replace = bool_arg(args, QStringLiteral("replace"), false, &error);
            if (!replace) return reply.fail(error);
            QString from;
            std::optional<QByteArray> data;
            const QJsonObject o = args.toObject();
            if (o.value(QLatin1String("text")).isString()) {
              data = o.value(QLatin1String("text")).toString().toUtf8();
            } else if (o.value(QLatin1String("data")).isString()) {
              auto decoded = QByteArray::fromBase64Encoding(
                  o.value(QLatin1String("data")).toString().toLatin1(),
                  QByteArray::AbortOnBase64DecodingErrors);
              if (!decoded) return reply.fail(QStringLiteral("The data to copy is not base64"));
              data = *decoded;
            } else {
              auto source = path_arg(args, QStringLiteral("from"), &error);
              if (!source) return reply.fail(error);
              from = *source;
            }
            run_off_thread(off, reply,
                           [folder = *folder, name = *name, replace = *replace, from, data] {
                             return copy_into(folder, name, replace, from, data);
                           });
          });

  // A stored attachment's copy under a new label (other files keep their path);
  // answers the path to use from now on.
  ops.add(QStringLiteral("files.renameAttachment"), Who::Both,
          [off](const CallContext& c, const QJsonValue& args, Reply reply) {
            QString error;
            auto path = path_arg(args, QStringLiteral("path"), &error);
            if (!path) return reply.fail(error);
            auto label = string_arg(args, QStringLiteral("label"), &error);
            if (!label) return reply.fail(error);
            const QString dataDir = c.host.config().dataDir;
            run_off_thread(off, reply, [dataDir, path = *path, label = *label] {
              const auto renamed =
                  library::rename_attachment(fs_path(dataDir), fs_path(path), label.toStdString());
              return answer_string(
                  QDir::toNativeSeparators(QFile::decodeName(renamed.string().c_str())));
            });
          });

  // Every file the project uses, each with its place ("where"), for the Files section
  // and the file picker; and where one file is attached and linked, for removing it.
  // The page names the project by its id and the list comes from the library the host
  // holds, so a change elsewhere in a large project never crosses the bridge; the last
  // answer is kept and answered again while the project's resources and texts are the
  // very same values. (A `project` value is still taken, for scripts.)
  auto files_cache = std::make_shared<ProjectFilesCache>();
  ops.add(QStringLiteral("files.projectFiles"), Who::Both,
          [files_cache](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (!args[QLatin1String("projectId")].isString()) {
              const json::Value project = engine_value(args[QLatin1String("project")]);
              return reply.okJson(project_files_json(project));
            }
            const std::string id = args[QLatin1String("projectId")].toString().toStdString();
            auto* service = c.host.findChild<LibraryService*>();
            if (!service || !service->library())
              return reply.fail(QStringLiteral("The library is not loaded"));
            for (const json::Value& p : (*service->library())["projects"].items()) {
              if (p["id"].is_string() && p["id"].as_string() == id)
                return reply.okJson(files_cache->answer(p));
            }
            reply.fail(QStringLiteral("There is no project with that id"));
          });
  ops.add(QStringLiteral("files.fileUsage"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const json::Value project = engine_value(args[QLatin1String("project")]);
            const auto usage = library::file_usage(
                project, args[QLatin1String("target")].toString().toStdString());
            reply.okJson(bytes(json::write(json::Value::object(
                {{"attached", strings(usage.attached)}, {"linked", strings(usage.linked)}}))));
          });

  // A picture's size from its header, for the viewer to tell a picture too large to
  // draw from one it cannot read: {width, height, tooLarge}, or null.
  ops.add(QStringLiteral("files.pictureSize"), Who::Both,
          [off](const CallContext&, const QJsonValue& args, Reply reply) {
            const QString path = args[QLatin1String("path")].toString();
            if (!is_absolute_path(path))
              return reply.fail(QStringLiteral("The path must be absolute"));
            run_off_thread(off, reply, [path] {
              const auto size = files::picture_size_of_file(fs_path(path));
              if (!size) return answer("null");
              return answer(
                  QJsonDocument(
                      QJsonObject{{QStringLiteral("width"), double(size->width)},
                                  {QStringLiteral("height"), double(size->height)},
                                  {QStringLiteral("tooLarge"), files::too_large_to_show(*size)}})
                      .toJson(QJsonDocument::Compact));
            });
          });

  // The one-page PDF of a JPEG picture: written to `path` when given, else answered
  // as base64.
  ops.add(QStringLiteral("files.pdfWrap"), Who::Both,
          [off](const CallContext&, const QJsonValue& args, Reply reply) {
            QString error;
            auto decoded =
                QByteArray::fromBase64Encoding(args[QLatin1String("jpeg")].toString().toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.isEmpty())
              return reply.fail(QStringLiteral("The picture to wrap is missing or not base64"));
            auto iw = number_arg(args, "imageWidth", &error);
            auto ih = iw ? number_arg(args, "imageHeight", &error) : std::nullopt;
            auto pw = ih ? number_arg(args, "pageWidth", &error) : std::nullopt;
            auto ph = pw ? number_arg(args, "pageHeight", &error) : std::nullopt;
            if (!ph) return reply.fail(error);
            std::optional<QString> path;
            if (args[QLatin1String("path")].isString()) {
              path = path_arg(args, QStringLiteral("path"), &error);
              if (!path) return reply.fail(error);
            }
            const files::PdfWrapSize size{uint32_t(*iw), uint32_t(*ih), *pw, *ph};
            run_off_thread(off, reply, [jpeg = *decoded, size, path]() -> Outcome {
              const std::string pdf =
                  files::pdf_wrap(std::string_view(jpeg.data(), jpeg.size()), size);
              if (!path) return answer_string(QString::fromLatin1(bytes(pdf).toBase64()));
              QString why;
              if (!write_file_atomically(*path, bytes(pdf), &why)) return failed(why);
              return answer("null");
            });
          });
}

}  // namespace vandrel::host
