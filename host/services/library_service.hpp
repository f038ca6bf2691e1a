#pragma once
// The live library. The host holds the one library value, applies the main window's
// operations to it, and answers each with a patch for the window's mirror once the
// change is on disk: the operation is applied in memory at once, its journal record is
// written and flushed on the writer thread, and then it is answered. Operations that
// arrive while a write runs are applied in memory meanwhile and share the next write
// (group commit). The whole-store fold runs after the answers. Focus loss and saveNow
// write at once; a failed write still answers the operations (the page shows what memory
// holds), fails saveNow with its reason, tells the main window (`library:save-failed`
// {reason}, then `library:saved` when a write succeeds again) and is retried every few
// seconds. Before the process ends the library in memory is written and the journal
// folded into the store file; when that fails the process ends with an exit code that
// says so.
//
// The store loads on a thread of its own, so the window shows "Loading…" at once (the
// day's backup of the store is copied a few seconds later, off the start's path); a
// `library.load` that arrives before the load has finished is answered when it has. The
// page's `library.open` answer carries no library: it names a one-time address on the
// interface's scheme where the page fetches the library's JSON bytes and parses them
// once. Those bytes hold the active project in full and the others as summaries; a
// project's content reaches the page in the patch of the operation that opens it.
// (`library.load` still answers with the whole library inline, for scripts and tests.)
//
// Pop-out windows are more views onto the same library. Each holds the library with only
// the project it was opened for (`library.openPopout`), sends the changes its page makes
// through `library.apply` (the host refuses any other change, and any other project), and
// is answered with a patch against what it holds. Every change is applied in arrival
// order, whichever window sent it; each other window whose view it touches hears
// `library:changed` and fetches its patch with `library.sync`, which is answered once
// the change is on disk. A patch is made when its answer goes out, against what that page
// holds, so a page that reloaded meanwhile (its answers are dropped) is never advanced.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/page_view.hpp"
#include "core/library/save_scheduler.hpp"
#include "core/library/store.hpp"
#include "host/bridge/operations.hpp"

namespace vandrel::host {

class Host;
class OffThread;

class LibraryService : public QObject {
  Q_OBJECT

 public:
  explicit LibraryService(Host& host);
  ~LibraryService() override;

  // Prepares the pictures folder and starts loading the store (or the sample on first
  // start) off the interface thread.
  void start();
  void registerOperations();

  const std::optional<json::Value>& library() const { return library_; }
  const std::optional<std::string>& loadError() const { return loadError_; }
  // Writes what is unsaved now, waiting for a running write first. Used at quit. False
  // when the library holds changes that could not be written.
  bool flush();
  void foldAtQuit();
  library::LibraryStore& store() { return store_; }

 Q_SIGNALS:
  // The library value changed (loaded, or an operation changed it).
  void libraryChanged();

 private:
  // Answers a caller once its write has ended; `failure` holds the reason when it failed.
  using Answer = std::function<void(const std::optional<std::string>& failure)>;
  library::Waiter wait(Answer answer);
  void act(const library::SaveActions& actions);
  void startWrite();
  void writeDone(bool ok, const std::string& error, bool folding);
  void foldDone(const std::string& error);
  library::Millis now() const { return clock_.elapsed(); }
  void joinWriter();
  void startLoad(std::function<std::optional<std::string>()> before);
  void loadFinished(std::expected<library::LoadOutcome, std::string> outcome);
  void answerLoad(Reply reply, bool inlined);

  Host& host_;
  library::LibraryStore store_;
  library::SaveScheduler scheduler_;
  QTimer timer_;
  QElapsedTimer clock_;
  std::optional<json::Value> library_;
  std::optional<std::string> loadError_;
  std::map<library::Waiter, Answer> waiters_;
  std::string lastFailure_;  // why the last write failed
  library::Waiter nextWaiter_ = 1;
  std::thread writer_;
  std::thread loader_;
  OffThread* backups_;  // copies the day's backup, after the start
  bool loading_ = false;
  std::vector<std::pair<Reply, bool>> pendingLoads_;  // callers waiting for the load; inline?
  std::vector<QString> notices_;
  // A damaged or stale journal the load set aside, until a page has been told.
  std::optional<QString> journalNotice_;
  // The patch that brings `label`'s page from what it holds to the library now; what it
  // holds becomes that.
  json::Value advanceView(const QString& label);
  // Tells every other window whose view `before` → now touches to fetch its patch.
  void announceChange(const QString& caller, const json::Value& before);
  // Answers `reply` with `label`'s patch once the writes before it have ended.
  void answerWithPatch(const QString& label, Reply reply, bool changed,
                       std::optional<json::Value> fallback = std::nullopt);

  // What the main window's page holds of the library.
  library::PageView pageView_;
  // What each pop-out's page holds: the library with only its project (or none, once the
  // project is gone).
  struct PopoutView {
    std::string project;
    json::Value held;
  };
  std::map<QString, PopoutView> popoutViews_;
};

}  // namespace vandrel::host
