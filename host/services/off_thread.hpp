#pragma once
// Work off the main thread, answered on it: the one way services keep slow work (file
// reads and writes, rendering, exports) from stalling the windows.
//
// Rules:
// - An OffThread belongs to an owner (a QObject, usually the Host) and dies with it.
// - run(work, answer): `work` runs on one of the OffThread's own threads; `answer` then
//   runs on the main thread with what the work returned, but only while the OffThread
//   (so its owner) still lives. An answer still queued when it is destroyed is dropped.
// - At most `threads` jobs run at once, the rest wait in the order they came; one
//   thread keeps jobs strictly in order.
// - Destroying an OffThread waits for every job started, so no work outlives the
//   program's shutdown and nothing runs on a detached thread.
// - A job may post() more to the main thread while it runs (progress reports); that
//   too runs only while the OffThread lives.
// - Work that throws is the caller's to catch: the helper adds no failure policy.
#include <QObject>
#include <QThreadPool>
#include <climits>
#include <functional>
#include <type_traits>
#include <utility>

namespace vandrel::host {

class OffThread : public QObject {
 public:
  // As many jobs at once as are started: each gets a thread of its own.
  static constexpr int kUnlimited = INT_MAX;

  explicit OffThread(QObject* owner, int threads = 1);
  ~OffThread() override;

  template <typename Work, typename Answer>
  void run(Work work, Answer answer) {
    using Result = std::invoke_result_t<Work&>;
    start([this, work = std::move(work), answer = std::move(answer)]() mutable {
      if constexpr (std::is_void_v<Result>) {
        work();
        post([answer = std::move(answer)]() mutable { answer(); });
      } else {
        Result result = work();
        post([answer = std::move(answer), result = std::move(result)]() mutable {
          answer(std::move(result));
        });
      }
    });
  }

  // Queues `on_main` on the main thread, where it runs unless this is destroyed first.
  // Called from a job, which this outlives.
  void post(std::function<void()> on_main);

  // Blocks until every job started has finished (their answers may still be queued).
  void waitForDone();

 private:
  void start(std::function<void()> job);

  QThreadPool pool_;
};

}  // namespace vandrel::host
