// The running application's parts and their order: the profile before the windows
// that use it, and on the way out the quit protocol and the windows (with their pages)
// before the profile. Services that own worker threads are the host's children and
// finish their work after the windows are gone.
#include "host/app/host.hpp"

#include <QWebEngineProfile>

#include "host/web/profile.hpp"

namespace vandrel::host {

Host::Host(AppConfig config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      profile_(create_profile(config_, this)),
      windows_(std::make_unique<WindowManager>(*this)),
      quit_(std::make_unique<QuitProtocol>(*this)) {}

Host::~Host() {
  // Pages must go before the profile they use.
  quit_.reset();
  windows_.reset();
}

void Host::requestRestart() {
  restart_ = true;
  quit_->endLoop(kRestartExitCode);
}

}  // namespace vandrel::host
