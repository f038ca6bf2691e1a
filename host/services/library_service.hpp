#pragma once
// The live library. The host holds the one library value, applies the main window's
// operations to it, answers each with a patch for the window's mirror, and writes the
// store file by the saving rules (after a quiet period within a maximum wait, at once on
// focus loss, on request, one write at a time, and always before the process ends, when
// the journal is folded into the store file).
//
// The store loads on a thread of its own, so the window shows "Loading…" at once; a
// `library.load` that arrives before the load has finished is answered when it has. The
// page's `library.open` answer carries no library: it names a one-time address on the
// interface's scheme where the page fetches the library's JSON bytes and parses them
// once. Those bytes hold the active project in full and the others as summaries; a
// project's content reaches the page in the patch of the operation that opens it.
// (`library.load` still answers with the whole library inline, for scripts and tests.)
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <expected>
#include <functional>
#include <memory>
#include <vector>
#include <QString>

#include "core/json/value.hpp"
#include "core/library/page_view.hpp"
#include "core/library/save_scheduler.hpp"
#include "core/library/store.hpp"
#include "host/bridge/operations.hpp"

namespace vandrel::host {

class Host;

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
  // Writes what is unsaved now, waiting for a running write first. Used at quit.
  void flush();
  void foldAtQuit();
  library::LibraryStore& store() { return store_; }

 private:
  void change(json::Value next);
  void act(const library::SaveActions& actions);
  void startWrite();
  void writeDone(bool ok, const std::string& error);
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
  std::map<library::Waiter, Reply> waiters_;
  library::Waiter nextWaiter_ = 1;
  std::thread writer_;
  std::thread loader_;
  bool loading_ = false;
  std::vector<std::pair<Reply, bool>> pendingLoads_;  // callers waiting for the load; inline?
  std::vector<QString> notices_;
  // What the main window's page holds of the library.
  library::PageView pageView_;
};

}  // namespace vandrel::host
