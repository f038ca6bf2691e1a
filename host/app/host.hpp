#pragma once
#include <QObject>
#include <memory>

#include "host/app/config.hpp"
#include "host/app/quit.hpp"
#include "host/app/windows.hpp"
#include "host/bridge/operations.hpp"

class QWebEngineProfile;

namespace vandrel::host {

// The running application: configuration, the web profile every window shares,
// the windows and the operations they may call.
class Host : public QObject {
  Q_OBJECT

 public:
  explicit Host(AppConfig config, QObject* parent = nullptr);
  ~Host() override;

  const AppConfig& config() const { return config_; }
  Operations& operations() { return operations_; }
  WindowManager& windows() { return *windows_; }
  QuitProtocol& quit() { return *quit_; }
  QWebEngineProfile* profile() const { return profile_; }

  // Ends the event loop so that main() starts the program again. The quit
  // protocol does not intercept it.
  void requestRestart();
  bool restartRequested() const { return restart_; }
  static constexpr int kRestartExitCode = 75;

 private:
  AppConfig config_;
  Operations operations_;
  QWebEngineProfile* profile_;
  std::unique_ptr<WindowManager> windows_;
  std::unique_ptr<QuitProtocol> quit_;
  bool restart_ = false;
};

}  // namespace vandrel::host
