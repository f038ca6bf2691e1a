#pragma once
// The live library. The host holds the one library value, applies the main window's
// operations to it, answers each with a patch for the window's mirror, and writes the
// store file by the saving rules (after a quiet period, at once on focus loss, on
// request, one write at a time, and always before the process ends).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "core/json/value.hpp"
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

  // Prepares the pictures folder and loads the store (or the sample on first start).
  void start();
  void registerOperations();

  const std::optional<json::Value>& library() const { return library_; }
  const std::optional<std::string>& loadError() const { return loadError_; }
  // Writes what is unsaved now, waiting for a running write first. Used at quit.
  void flush();
  library::LibraryStore& store() { return store_; }

 private:
  void change(json::Value next);
  void act(const library::SaveActions& actions);
  void startWrite();
  void writeDone(bool ok, const std::string& error);
  library::Millis now() const { return clock_.elapsed(); }
  void joinWriter();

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
};

}  // namespace vandrel::host
