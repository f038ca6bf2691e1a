#pragma once
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vandrel::host {

class Host;
class AppWindow;

// The exit code of a quit that left changes unwritten (the library could not be saved),
// so scripts see it.
inline constexpr int kExitUnsaved = 3;

// Quitting lets the main window's interface save and close everything before the
// process ends. A quit request sends `app:close-requested` to `main` and starts a
// fallback that ends the process with exit code 0 if the interface has not closed
// the main window in time. Before the process ends, whatever the host holds is saved
// (see onBeforeExit), so a hung interface loses nothing that reached the host; a hook
// that cannot save says so (unsavedAtExit) and the process ends with kExitUnsaved.
class QuitProtocol : public QObject {
  Q_OBJECT

 public:
  explicit QuitProtocol(Host& host, std::chrono::milliseconds fallback = std::chrono::seconds(5));
  ~QuitProtocol() override;

  // "Quit", closing the main window, or the platform asking to end the loop.
  void request();
  bool quitting() const { return state_->quitting.load(); }

  // Closing the main window: false (cancel the close) while not quitting, after
  // starting a quit request.
  bool allowMainWindowClose();

  // Runs every registered save hook once, then ends the event loop with `code`.
  void finish(int code);
  // Ends the event loop with `code` and nothing else (a restart: main() saves).
  void endLoop(int code);

  // For tests: how the loop is ended, and how long the fallback waits.
  void setExitFunction(std::function<void(int)> exit) { exit_ = std::move(exit); }
  void setFallback(std::chrono::milliseconds wait) { fallback_ = wait; }

  // Work that must happen before the process ends, whichever way it ends.
  void onBeforeExit(std::function<void()> hook);
  void runBeforeExit();
  // A before-exit hook could not save what it holds: finish() ends with kExitUnsaved.
  void unsavedAtExit() { unsaved_ = true; }
  bool unsaved() const { return unsaved_; }

  // The interface is alive and asks the user whether to quit: the pending fallback does
  // not end the process. The next request (the user's answer "quit", or a new Quit)
  // starts a fallback of its own.
  void holdFallback();

 private:
  Host& host_;
  std::chrono::milliseconds fallback_;
  // Shared with the fallback thread, which may outlive this object.
  struct State {
    std::atomic<bool> quitting{false};
    std::atomic<bool> cancelled{false};
    std::atomic<unsigned> fallback{0};  // the fallback that may still end the process
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool fallbackStarted_ = false;
  std::vector<std::function<void()>> beforeExit_;
  std::function<void(int)> exit_;
  bool ranBeforeExit_ = false;
  bool unsaved_ = false;
};

}  // namespace vandrel::host
