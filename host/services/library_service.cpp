#include "host/services/library_service.hpp"

#include <QDir>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>

#include "core/library/changes.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/edits.hpp"
#include "core/library/ids.hpp"
#include "core/library/patch.hpp"
#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

namespace fs = std::filesystem;

fs::path dataPath(const Host& host) { return fs::path(host.config().dataDir.toStdString()); }

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

json::Value toValue(const QJsonValue& v) { return json::parse(json_text(v).toStdString()); }

library::ChangeContext context() { return library::ChangeContext{library::now_text(), {}}; }

}  // namespace

LibraryService::LibraryService(Host& host)
    : QObject(&host), host_(host), store_(dataPath(host) / library::kStoreFileName) {
  clock_.start();
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { act(scheduler_.timer_fired(now())); });
  host.quit().onBeforeExit([this] { flush(); });
}

LibraryService::~LibraryService() { joinWriter(); }

void LibraryService::start() {
  std::error_code ec;
  fs::create_directories(library::pictures_folder(dataPath(host_)), ec);
  if (ec) std::fprintf(stderr, "Could not prepare the pictures folder: %s\n", ec.message().c_str());
  auto loaded = store_.load(library::now_text());
  if (!loaded) {
    loadError_ = loaded.error();
    std::fprintf(stderr, "Could not read the library: %s\n", loaded.error().c_str());
    return;
  }
  library_ = loaded->library;
  if (loaded->write_error) std::fprintf(stderr, "Save failed: %s\n", loaded->write_error->c_str());
  // The first load counts as a change: an upgraded or sample library not yet written
  // goes to disk after the quiet period, and an unchanged one costs nothing.
  act(scheduler_.changed(now()));
}

void LibraryService::change(json::Value next) {
  if (library_ && next.same(*library_)) return;
  library_ = std::move(next);
  act(scheduler_.changed(now()));
}

void LibraryService::act(const library::SaveActions& actions) {
  if (actions.timer) {
    timer_.start(int(std::max<library::Millis>(0, *actions.timer - now())));
  } else {
    timer_.stop();
  }
  if (actions.log_failure) std::fprintf(stderr, "Save failed\n");
  if (actions.start_write) startWrite();
  for (library::Waiter w : actions.answer) {
    auto it = waiters_.find(w);
    if (it == waiters_.end()) continue;
    if (store_.blocked()) {
      it->second.fail(QStringLiteral("The library file could not be read, so it is not written"));
    } else {
      it->second.ok();
    }
    waiters_.erase(it);
  }
}

void LibraryService::startWrite() {
  if (!library_ || store_.blocked()) {
    // Nothing may be written: finish at once so waiting callers are answered.
    QMetaObject::invokeMethod(this, [this] { writeDone(true, {}); }, Qt::QueuedConnection);
    return;
  }
  joinWriter();
  // Writes run on a thread of their own so a large library does not hold up the
  // windows' calls; the scheduler keeps them one at a time.
  writer_ = std::thread([this, value = *library_, stamp = library::now_text()] {
    auto result = store_.write(value, stamp);
    const bool ok = result.has_value();
    std::string error = ok ? std::string() : result.error();
    QMetaObject::invokeMethod(this, [this, ok, error] { writeDone(ok, error); }, Qt::QueuedConnection);
  });
}

void LibraryService::writeDone(bool ok, const std::string& error) {
  joinWriter();
  if (!ok) std::fprintf(stderr, "Save failed: %s\n", error.c_str());
  act(scheduler_.write_finished(ok));
}

void LibraryService::joinWriter() {
  if (writer_.joinable()) writer_.join();
}

void LibraryService::flush() {
  joinWriter();
  if (!library_ || store_.blocked()) return;
  const auto& saved = store_.last_saved();
  if (saved && saved->same(*library_)) return;
  auto result = store_.write(*library_, library::now_text());
  if (!result) std::fprintf(stderr, "Save failed: %s\n", result.error().c_str());
}

void LibraryService::registerOperations() {
  Operations& ops = host_.operations();

  ops.add(QStringLiteral("library.load"), Who::Main, [this](const CallContext&, const QJsonValue&, Reply reply) {
    if (loadError_) {
      reply.ok(QJsonObject{{QStringLiteral("status"), QStringLiteral("unreadable")},
                           {QStringLiteral("message"), QString::fromStdString(*loadError_)},
                           {QStringLiteral("file"), QString::fromStdString(store_.file().string())}});
      return;
    }
    std::string text = R"({"status":"ok","library":)";
    json::write_to(text, library_ ? *library_ : json::Value());
    text += '}';
    reply.okJson(bytes(text));
  });

  // One operation message ({op, …}); the answer is the patch from the old library to
  // the new one.
  ops.add(QStringLiteral("library.apply"), Who::Main, [this](const CallContext&, const QJsonValue& args, Reply reply) {
    if (!library_) return reply.fail(QStringLiteral("The library is not loaded"));
    auto next = library::apply_operation(*library_, toValue(args), context());
    if (!next) return reply.fail(QString::fromStdString(next.error()));
    json::Value before = *library_;
    change(*next);
    std::string text = R"({"patch":)";
    json::write_to(text, library::make_patch(before, *library_));
    text += '}';
    reply.okJson(bytes(text));
  });

  ops.add(QStringLiteral("library.saveNow"), Who::Main, [this](const CallContext&, const QJsonValue&, Reply reply) {
    const library::Waiter w = nextWaiter_++;
    waiters_.emplace(w, reply);
    act(scheduler_.save_now(w));
  });

  // The main window lost focus or was hidden: write at once.
  ops.add(QStringLiteral("library.focusChanged"), Who::Main, [this](const CallContext&, const QJsonValue&, Reply reply) {
    act(scheduler_.focus_or_visibility_changed());
    reply.ok();
  });

  ops.add(QStringLiteral("library.deletedRows"), Who::Main, [this](const CallContext&, const QJsonValue&, Reply reply) {
    if (!library_) return reply.fail(QStringLiteral("The library is not loaded"));
    json::ArrayBuilder rows;
    for (const auto& row : library::recently_deleted_rows(*library_, library::now_text())) {
      rows.add(json::Value::object({{"kind", json::Value(row.kind)},
                                    {"name", json::Value(row.name)},
                                    {"timeLeft", json::Value(row.time_left)},
                                    {"entry", row.entry}}));
    }
    reply.okJson(bytes(json::write(std::move(rows).build())));
  });

  ops.add(QStringLiteral("library.deleteProjectQuestion"), Who::Main,
          [this](const CallContext&, const QJsonValue& args, Reply reply) {
            if (!library_) return reply.fail(QStringLiteral("The library is not loaded"));
            auto q = library::delete_project_question(*library_, args[QLatin1String("projectId")].toString().toStdString());
            if (!q || !q->confirm) return reply.ok(QJsonValue());
            reply.ok(QJsonObject{{QStringLiteral("name"), QString::fromStdString(q->name)},
                                 {QStringLiteral("items"), q->items},
                                 {QStringLiteral("title"), QString::fromStdString(q->confirm->title)},
                                 {QStringLiteral("message"), QString::fromStdString(q->confirm->message)},
                                 {QStringLiteral("kind"), QString::fromStdString(q->confirm->kind)},
                                 {QStringLiteral("ok"), QString::fromStdString(q->confirm->ok)},
                                 {QStringLiteral("cancel"), QString::fromStdString(q->confirm->cancel)}});
          });

  // A pop-out applies its own edit to its copy of the project at once; the rule is the
  // engine's, so it is asked here. Touches no store.
  ops.add(QStringLiteral("library.applyEdit"), Who::Both, [](const CallContext&, const QJsonValue& args, Reply reply) {
    auto next = library::apply_edit(toValue(args[QLatin1String("project")]), toValue(args[QLatin1String("edit")]),
                                    context());
    if (!next) return reply.fail(QString::fromStdString(next.error()));
    reply.okJson(bytes(json::write(*next)));
  });
}

}  // namespace vandrel::host
