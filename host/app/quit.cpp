// Quitting: the main window's interface is asked to save and close; a fallback ends the
// loop if it has not in time, unless a question about unsaved changes is open. Whatever
// the host holds is saved by the before-exit hooks, which run once, whichever way the
// process ends.
#include "host/app/quit.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>

#include "host/app/host.hpp"

namespace vandrel::host {

QuitProtocol::QuitProtocol(Host& host, std::chrono::milliseconds fallback)
    : host_(host), fallback_(fallback) {}

QuitProtocol::~QuitProtocol() { state_->cancelled = true; }

void QuitProtocol::request() {
  AppWindow* main = host_.windows().find(QStringLiteral("main"));
  bool delivered = false;
  if (main) {
    delivered = host_.windows().emitTo(
        QStringLiteral("main"), QStringLiteral("app:close-requested"), QByteArrayLiteral("null"));
    if (!delivered) {
      std::fprintf(stderr, "could not deliver the app:close-requested event: %s\n",
                   "the main window has no bridge");
    }
  }
  if (delivered) {
    if (fallbackStarted_) return;  // one fallback is enough
    fallbackStarted_ = true;
    QPointer<QuitProtocol> self(this);
    std::thread([state = state_, self, wait = fallback_, mine = state_->fallback.load()] {
      std::this_thread::sleep_for(wait);
      if (state->cancelled || state->fallback != mine) return;
      state->quitting = true;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self] {
            if (self) self->finish(0);
          },
          Qt::QueuedConnection);
    }).detach();
    return;
  }
  state_->quitting = true;
  finish(0);
}

void QuitProtocol::holdFallback() {
  if (!fallbackStarted_ || state_->quitting) return;
  ++state_->fallback;
  fallbackStarted_ = false;
}

bool QuitProtocol::allowMainWindowClose() {
  if (state_->quitting) return true;
  request();
  return false;
}

void QuitProtocol::finish(int code) {
  runBeforeExit();
  endLoop(code == 0 && unsaved_ ? kExitUnsaved : code);
}

void QuitProtocol::endLoop(int code) {
  if (exit_) {
    exit_(code);
  } else {
    QCoreApplication::exit(code);
  }
}

void QuitProtocol::onBeforeExit(std::function<void()> hook) {
  beforeExit_.push_back(std::move(hook));
}

void QuitProtocol::runBeforeExit() {
  if (ranBeforeExit_) return;
  ranBeforeExit_ = true;
  for (auto& hook : beforeExit_) {
    try {
      hook();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "could not save before quitting: %s\n", e.what());
    }
  }
}

}  // namespace vandrel::host
