// The live library: operations applied in arrival order, each answered once its change
// is flushed to the journal (writes grouped, one at a time on the writer thread), saves
// that fail reported to the main window and retried, and the last save and fold at quit.
#include "host/services/library_service.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>
#include <cstdio>
#include <filesystem>

#include "core/base/files.hpp"
#include "core/library/changes.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/edits.hpp"
#include "core/library/ids.hpp"
#include "core/library/patch.hpp"
#include "host/app/host.hpp"
#include "host/app/quit.hpp"
#include "host/app/windows.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/opener.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"
#include "host/web/profile.hpp"

namespace vandrel::host {

namespace {

namespace fs = std::filesystem;

fs::path dataPath(const Host& host) { return fs::path(host.config().dataDir.toStdString()); }

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

json::Value toValue(const QJsonValue& v) { return json::parse(json_text(v).toStdString()); }

library::ChangeContext context() { return library::ChangeContext{library::now_text(), {}}; }

// What a pop-out holds: the library with only its project (none once it is gone), and
// none of the library's own Recently deleted entries.
json::Value popoutView(const json::Value& library, const std::string& projectId) {
  std::vector<json::Value> kept;
  for (const json::Value& p : library["projects"].items())
    if (p["id"].is_string() && p["id"].as_string() == projectId) kept.push_back(p);
  return library.with("projects", json::Value::array(std::move(kept)))
      .with("archive", json::Value::array({}));
}

const json::Value* projectIn(const json::Value& library, const std::string& projectId) {
  for (const json::Value& p : library["projects"].items())
    if (p["id"].is_string() && p["id"].as_string() == projectId) return &p;
  return nullptr;
}

const QString kMain = QStringLiteral("main");

// How long after the load the day's backup is copied: by then the window is drawn, and
// the copy (the whole store) no longer competes with the start.
constexpr int kBackupDelayMs = 3000;

}  // namespace

LibraryService::LibraryService(Host& host)
    : QObject(&host),
      host_(host),
      store_(dataPath(host) / library::kStoreFileName),
      backups_(new OffThread(this, 1)) {
  clock_.start();
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { act(scheduler_.timer_fired(now())); });
  connect(&host.windows(), &WindowManager::windowDestroyed, this,
          [this](const QString& label) { popoutViews_.erase(label); });
  host.quit().onBeforeExit([this] {
    if (loader_.joinable()) loader_.join();
    const bool saved = flush();
    foldAtQuit();
    if (!saved) {
      std::fprintf(stderr, "Quitting with changes that could not be saved\n");
      host_.quit().unsavedAtExit();
    }
  });
}

LibraryService::~LibraryService() {
  if (loader_.joinable()) loader_.join();
  joinWriter();
}

void LibraryService::start() {
  std::error_code ec;
  fs::create_directories(library::pictures_folder(dataPath(host_)), ec);
  if (ec) std::fprintf(stderr, "Could not open the image folder: %s\n", ec.message().c_str());
  startLoad({});
}

void LibraryService::startLoad(std::function<std::optional<std::string>()> before) {
  if (loading_) return;
  loading_ = true;
  if (loader_.joinable()) loader_.join();
  loader_ = std::thread([this, before = std::move(before)] {
    std::optional<std::string> problem = before ? before() : std::nullopt;
    std::expected<library::LoadOutcome, std::string> outcome =
        problem ? std::expected<library::LoadOutcome, std::string>(std::unexpected(*problem))
                : store_.load(library::now_text(), {.backup_later = true});
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome)] { loadFinished(outcome); },
        Qt::QueuedConnection);
  });
}

void LibraryService::loadFinished(std::expected<library::LoadOutcome, std::string> loaded) {
  if (loader_.joinable()) loader_.join();
  loading_ = false;
  notices_.clear();
  journalNotice_.reset();
  if (!loaded) {
    loadError_ = loaded.error();
    std::fprintf(stderr, "Could not read the library: %s\n", loaded.error().c_str());
  } else {
    loadError_.reset();
    library_ = loaded->library;
    Q_EMIT libraryChanged();
    if (loaded->backup)
      QTimer::singleShot(
          kBackupDelayMs, backups_,
          [worker = backups_, backup = std::move(loaded->backup)] { worker->run(backup, [] {}); });
    if (loaded->write_error)
      std::fprintf(stderr, "Save failed: %s\n", loaded->write_error->c_str());
    if (loaded->order_rebuilt)
      notices_.push_back(
          QStringLiteral("The order of the projects could not be read, so it was rebuilt."));
    if (loaded->unreadable_projects == 1)
      notices_.push_back(
          QStringLiteral("1 project could not be read; it is kept in the library file untouched."));
    else if (loaded->unreadable_projects > 1)
      notices_.push_back(
          QStringLiteral(
              "%1 projects could not be read; they are kept in the library file untouched.")
              .arg(loaded->unreadable_projects));
    if (loaded->journal_set_aside)
      journalNotice_ =
          QStringLiteral(
              "Some recent changes could not be read back; the file that holds them was kept "
              "aside as \u201C%1\u201D in the data folder.")
              .arg(QString::fromStdString(loaded->journal_set_aside->filename().string()));
    // The first load counts as a change: an upgraded or sample library not yet written
    // goes to disk at once, and an unchanged one costs nothing.
    act(scheduler_.changed());
  }
  for (auto& [r, inlined] : std::exchange(pendingLoads_, {})) answerLoad(r, inlined);
}

void LibraryService::answerLoad(Reply reply, bool inlined) {
  if (loading_) {
    pendingLoads_.emplace_back(reply, inlined);
    return;
  }
  if (loadError_ || !library_) {
    QJsonObject answer{
        {QStringLiteral("status"), QStringLiteral("unreadable")},
        {QStringLiteral("message"), QString::fromStdString(loadError_.value_or("not loaded"))},
        {QStringLiteral("file"), QString::fromStdString(store_.file().string())},
        {QStringLiteral("folder"), host_.config().dataDir}};
    if (auto backup = store_.readable_backup())
      answer.insert(QStringLiteral("backupDate"), QString::fromStdString(backup->date));
    reply.ok(answer);
    return;
  }
  QJsonArray notices;
  for (const QString& n : notices_) notices.append(n);
  // Said once: a page that opens the library again (a reload) is not told again.
  if (journalNotice_) {
    notices.append(*journalNotice_);
    if (!inlined) journalNotice_.reset();
  }
  if (inlined) {
    std::string text = R"({"status":"ok","library":)";
    json::write_to(text, *library_);
    text += R"(,"notices":)";
    text += QJsonDocument(notices).toJson(QJsonDocument::Compact).toStdString();
    text += '}';
    reply.okJson(bytes(text));
    return;
  }
  // The page starts over with only its active project in full (see PageView).
  auto text = std::make_shared<const std::string>(json::write(pageView_.open(*library_)));
  const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
  offer_library_snapshot(token, std::move(text));
  reply.ok(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                       {QStringLiteral("snapshot"), QStringLiteral("library-snapshot/") + token},
                       {QStringLiteral("notices"), notices}});
}

library::Waiter LibraryService::wait(Answer answer) {
  const library::Waiter w = nextWaiter_++;
  waiters_.emplace(w, std::move(answer));
  return w;
}

void LibraryService::act(const library::SaveActions& actions) {
  if (actions.timer) {
    timer_.start(int(std::max<library::Millis>(0, *actions.timer - now())));
  } else {
    timer_.stop();
  }
  if (actions.failed) {
    const QJsonObject payload{{QStringLiteral("reason"), QString::fromStdString(lastFailure_)}};
    host_.windows().emitTo(QStringLiteral("main"), QStringLiteral("library:save-failed"),
                           json_text(payload));
  }
  if (actions.recovered) {
    std::fprintf(stderr, "Saved again\n");
    host_.windows().emitTo(QStringLiteral("main"), QStringLiteral("library:saved"),
                           QByteArrayLiteral("null"));
  }
  if (actions.start_write) startWrite();
  const std::optional<std::string> failure =
      actions.answer_failed ? std::optional<std::string>(lastFailure_) : std::nullopt;
  for (library::Waiter w : actions.answer) {
    auto it = waiters_.find(w);
    if (it == waiters_.end()) continue;
    Answer answer = std::move(it->second);
    waiters_.erase(it);
    answer(failure);
  }
}

void LibraryService::startWrite() {
  if (!library_ || store_.blocked()) {
    // Nothing may be written: finish at once so waiting callers are answered.
    QMetaObject::invokeMethod(
        this, [this] { writeDone(true, {}, false); }, Qt::QueuedConnection);
    return;
  }
  joinWriter();
  // Writes run on a thread of their own so a large library does not hold up the
  // windows' calls; the scheduler keeps them one at a time. The library value is
  // immutable, so the next operations are applied meanwhile and wait for the next write.
  writer_ = std::thread([this, value = *library_, stamp = library::now_text()] {
    auto result = store_.write(value, stamp, library::WriteOptions{.may_fold = false});
    const bool ok = result.has_value();
    const std::string error = ok ? std::string() : result.error();
    // The callers are answered before the journal is folded into the store file.
    const bool fold = ok && store_.fold_due();
    QMetaObject::invokeMethod(
        this, [this, ok, error, fold] { writeDone(ok, error, fold); }, Qt::QueuedConnection);
    if (!fold) return;
    auto folded = store_.fold();
    const std::string foldError = folded ? std::string() : folded.error();
    QMetaObject::invokeMethod(
        this, [this, foldError] { foldDone(foldError); }, Qt::QueuedConnection);
  });
}

void LibraryService::writeDone(bool ok, const std::string& error, bool folding) {
  if (!folding) joinWriter();
  if (!ok) {
    std::fprintf(stderr, "Save failed: %s\n", error.c_str());
    lastFailure_ = error.empty() ? std::string("the library could not be written") : error;
  }
  act(scheduler_.write_finished(ok, now(), folding));
}

void LibraryService::foldDone(const std::string& error) {
  joinWriter();
  // The changes are safe in the journal; the next fold tries again.
  if (!error.empty())
    std::fprintf(stderr, "Could not fold the journal into the store: %s\n", error.c_str());
  act(scheduler_.fold_finished());
}

void LibraryService::joinWriter() {
  if (writer_.joinable()) writer_.join();
}

bool LibraryService::flush() {
  joinWriter();
  if (!library_ || store_.blocked()) return true;
  const auto& saved = store_.last_saved();
  if (saved && saved->same(*library_)) return true;
  auto result = store_.write(*library_, library::now_text());
  if (!result) {
    std::fprintf(stderr, "Save failed: %s\n", result.error().c_str());
    return false;
  }
  return true;
}

void LibraryService::foldAtQuit() {
  // The journal goes back into the store file, so the file alone is current.
  if (!library_ || store_.blocked()) return;
  if (auto folded = store_.fold(); !folded)
    std::fprintf(stderr, "Save failed: %s\n", folded.error().c_str());
}

json::Value LibraryService::advanceView(const QString& label) {
  if (label == kMain) return pageView_.advance(*library_);
  auto it = popoutViews_.find(label);
  if (it == popoutViews_.end()) return json::Value();
  json::Value next = popoutView(*library_, it->second.project);
  json::Value patch = library::make_patch(it->second.held, next);
  it->second.held = std::move(next);
  return patch;
}

void LibraryService::announceChange(const QString& caller, const json::Value& before) {
  const QByteArray none = QByteArrayLiteral("null");
  if (caller != kMain && pageView_.is_open())
    host_.windows().emitTo(kMain, QStringLiteral("library:changed"), none);
  for (const auto& [label, view] : popoutViews_) {
    if (label == caller) continue;
    const json::Value* was = projectIn(before, view.project);
    const json::Value* now = projectIn(*library_, view.project);
    if (was && now && was->same(*now)) continue;
    if (!was && !now) continue;
    host_.windows().emitTo(label, QStringLiteral("library:changed"), none);
  }
}

void LibraryService::answerWithPatch(const QString& label, Reply reply, bool changed,
                                     std::optional<json::Value> fallback) {
  const library::Waiter w = wait([this, label, reply, fallback = std::move(fallback)](
                                     const std::optional<std::string>&) mutable {
    // A page that has gone (reloaded or closed) is not advanced: it starts over from what
    // it opens next.
    if (!reply.live()) return;
    std::string text = R"({"patch":)";
    json::write_to(text, fallback ? *fallback : advanceView(label));
    text += '}';
    reply.okJson(bytes(text));
  });
  // An operation that changed nothing is answered after the ones before it.
  act(changed ? scheduler_.changed(w) : scheduler_.after_pending(w));
}

void LibraryService::registerOperations() {
  Operations& ops = host_.operations();

  // The library inline in the answer, for scripts and tests.
  ops.add(QStringLiteral("library.load"), Who::Main,
          [this](const CallContext&, const QJsonValue&, Reply reply) { answerLoad(reply, true); });
  // What the main window's page uses: the answer names where to fetch the library.
  ops.add(QStringLiteral("library.open"), Who::Main,
          [this](const CallContext&, const QJsonValue&, Reply reply) { answerLoad(reply, false); });

  // The next steps of the unreadable-store screen. Each moves the unreadable file aside
  // (under a dated name, never over another file) before the library loads again, and
  // answers as library.load does.
  auto recover = [this](Reply reply, bool fromBackup) {
    if (loading_ || !loadError_)
      return reply.fail(QStringLiteral("The library is not in an unreadable state"));
    pendingLoads_.emplace_back(reply, false);
    startLoad([this, fromBackup]() -> std::optional<std::string> {
      const std::string stamp = library::now_text();
      if (fromBackup) {
        auto restored = store_.restore_backup(stamp);
        if (!restored) return restored.error();
      } else {
        auto aside = store_.set_aside(stamp);
        if (!aside) return aside.error();
        // An empty library, not the sample: one empty project.
        if (auto written = base::replace_file(store_.file(),
                                              std::string_view(R"({"meta":{"projectIds":[]}})"));
            !written)
          return written.error();
      }
      return std::nullopt;
    });
  };
  ops.add(QStringLiteral("library.startEmpty"), Who::Main,
          [recover](const CallContext&, const QJsonValue&, Reply reply) { recover(reply, false); });
  ops.add(QStringLiteral("library.restoreBackup"), Who::Main,
          [recover](const CallContext&, const QJsonValue&, Reply reply) { recover(reply, true); });
  ops.add(QStringLiteral("library.openDataFolder"), Who::Main,
          [this](const CallContext&, const QJsonValue&, Reply reply) {
            if (open_with_system(QUrl::fromLocalFile(host_.config().dataDir))) return reply.ok();
            reply.fail(QStringLiteral("The data folder could not be opened"));
          });

  // One operation message ({op, …}); the answer is the patch from what the page holds to
  // the new library, sent once the change is on disk (or its write has failed: the page
  // shows what memory holds, and the failure is reported on its own). A pop-out may send
  // only the changes its page makes, to its own project.
  ops.add(QStringLiteral("library.apply"), Who::Both,
          [this](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (!library_) return reply.fail(QStringLiteral("The library is not loaded"));
            if (c.label != kMain) {
              // Rights first: a change the window may never make is refused as such,
              // whether or not it has opened its view yet.
              const QString refusal =
                  popout_library_refusal(c.label, c.window ? c.window->project() : QString(), args);
              if (!refusal.isEmpty()) return reply.fail(refusal, QStringLiteral("permission"));
              if (!popoutViews_.contains(c.label))
                return reply.fail(QStringLiteral("This window has not opened the library"));
              // A project that is gone takes no more changes from its windows.
              if (!projectIn(*library_, popoutViews_[c.label].project))
                return reply.fail(QStringLiteral("This item was deleted"));
            }
            auto next = library::apply_operation(*library_, toValue(args), context());
            if (!next) return reply.fail(QString::fromStdString(next.error()));
            const json::Value before = *library_;
            const bool changed = !next->same(before);
            library_ = std::move(*next);
            if (changed) announceChange(c.label, before);
            if (changed) Q_EMIT libraryChanged();
            // A caller that never opened the library (scripts) gets the patch against the
            // whole library as it was.
            std::optional<json::Value> fallback;
            if (c.label == kMain && !pageView_.is_open())
              fallback = library::make_patch(before, *library_);
            answerWithPatch(c.label, reply, changed, std::move(fallback));
          });

  // A pop-out's page starts over: the library with only its project, inline.
  ops.add(QStringLiteral("library.openPopout"), Who::Popouts,
          [this](const CallContext& c, const QJsonValue&, Reply reply) {
            if (!library_) return reply.fail(QStringLiteral("The library is not loaded"));
            const QString project = c.window ? c.window->project() : QString();
            if (project.isEmpty())
              return reply.fail(QStringLiteral("This window was opened for no project"));
            PopoutView& view = popoutViews_[c.label];
            view.project = project.toStdString();
            view.held = popoutView(*library_, view.project);
            std::string text = R"({"status":"ok","library":)";
            json::write_to(text, view.held);
            text += '}';
            reply.okJson(bytes(text));
          });

  // After `library:changed`: the patch from what the page holds to the library now, once
  // the changes before it are on disk.
  ops.add(QStringLiteral("library.sync"), Who::Both,
          [this](const CallContext& c, const QJsonValue&, Reply reply) {
            if (!library_) return reply.fail(QStringLiteral("The library is not loaded"));
            if (c.label == kMain ? !pageView_.is_open() : !popoutViews_.contains(c.label))
              return reply.fail(QStringLiteral("This window has not opened the library"));
            answerWithPatch(c.label, reply, false);
          });

  ops.add(QStringLiteral("library.saveNow"), Who::Main,
          [this](const CallContext&, const QJsonValue&, Reply reply) {
            act(scheduler_.save_now(
                wait([this, reply](const std::optional<std::string>& failure) mutable {
                  if (store_.blocked())
                    return reply.fail(
                        QStringLiteral("The library file could not be read, so it is not written"));
                  if (!failure) return reply.ok();
                  // A quit waits for the user's answer to what the page asks now, however long.
                  host_.quit().holdFallback();
                  reply.fail(QString::fromStdString(*failure));
                })));
          });

  // The main window lost focus or was hidden: write at once.
  ops.add(QStringLiteral("library.focusChanged"), Who::Main,
          [this](const CallContext&, const QJsonValue&, Reply reply) {
            act(scheduler_.focus_or_visibility_changed());
            reply.ok();
          });

  ops.add(QStringLiteral("library.deletedRows"), Who::Main,
          [this](const CallContext&, const QJsonValue&, Reply reply) {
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
            auto q = library::delete_project_question(
                *library_, args[QLatin1String("projectId")].toString().toStdString());
            if (!q || !q->confirm) return reply.ok(QJsonValue());
            QJsonObject answer = confirmation_json(*q->confirm);
            answer.insert(QStringLiteral("name"), qs(q->name));
            answer.insert(QStringLiteral("items"), q->items);
            reply.ok(answer);
          });
}

}  // namespace vandrel::host
