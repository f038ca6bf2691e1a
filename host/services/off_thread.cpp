// The pool behind OffThread. Answers are posted to the OffThread itself, so Qt drops
// the ones still queued when it is destroyed; the destructor first waits for the pool,
// so no job can post to it afterwards.
#include "host/services/off_thread.hpp"

#include <QMetaObject>

namespace vandrel::host {

OffThread::OffThread(QObject* owner, int threads) : QObject(owner) {
  pool_.setMaxThreadCount(threads);
}

OffThread::~OffThread() { pool_.waitForDone(); }

void OffThread::waitForDone() { pool_.waitForDone(); }

void OffThread::start(std::function<void()> job) { pool_.start(std::move(job)); }

void OffThread::post(std::function<void()> on_main) {
  QMetaObject::invokeMethod(this, std::move(on_main), Qt::QueuedConnection);
}

}  // namespace vandrel::host
