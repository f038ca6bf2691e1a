#include "core/library/save_scheduler.hpp"

#include <utility>

namespace vandrel::library {

SaveActions SaveScheduler::changed(std::optional<Waiter> waiter) {
  loaded_ = true;
  if (writing_) changed_during_write_ = true;
  if (waiter) waiting_.push_back(*waiter);
  due_ = true;
  return next();
}

SaveActions SaveScheduler::focus_or_visibility_changed() {
  // A write that is running and has seen every change already covers this.
  if (loaded_ && !running_write_is_latest()) due_ = true;
  return next();
}

SaveActions SaveScheduler::save_now(Waiter waiter) {
  if (running_write_is_latest()) {
    // The running write holds the latest library: this caller waits for it, together
    // with the callers that started it.
    in_write_.push_back(waiter);
    return next();
  }
  waiting_.push_back(waiter);
  if (loaded_) due_ = true;
  return next();
}

SaveActions SaveScheduler::after_pending(Waiter waiter) {
  if (!waiting_.empty()) {
    waiting_.push_back(waiter);
  } else if (writing_) {
    in_write_.push_back(waiter);
  } else {
    SaveActions actions = next();
    actions.answer.push_back(waiter);
    return actions;
  }
  return next();
}

SaveActions SaveScheduler::timer_fired(Millis now) {
  if (deadline_ && now >= *deadline_) {
    deadline_.reset();
    due_ = true;
  }
  return next();
}

SaveActions SaveScheduler::write_finished(bool ok, Millis now, bool folding) {
  if (!writing_) return next();
  writing_ = false;
  folding_ = folding;
  const bool recovered = ok && failing_;
  failing_ = !ok;
  if (ok) {
    deadline_.reset();
  } else {
    deadline_ = now + kSaveRetry;
  }
  // The callers of the finished write are answered whatever its outcome; callers that
  // arrived during it wait for the next write, which sees the library they waited for.
  std::vector<Waiter> finished = std::exchange(in_write_, {});
  SaveActions actions = next();
  actions.failed = !ok;
  actions.recovered = recovered;
  actions.answer = std::move(finished);
  actions.answer_failed = !ok;
  return actions;
}

SaveActions SaveScheduler::fold_finished() {
  folding_ = false;
  return next();
}

SaveActions SaveScheduler::next() {
  SaveActions actions;
  if (!loaded_) {
    // Nothing to write before a library exists; a caller waiting for the latest library
    // to be written has nothing to wait for.
    actions.answer = std::exchange(waiting_, {});
    actions.timer = deadline_;
    return actions;
  }
  if (due_ && !writing_ && !folding_) {
    due_ = false;
    writing_ = true;
    changed_during_write_ = false;
    deadline_.reset();  // the write about to start is the retry
    actions.start_write = true;
    in_write_ = std::exchange(waiting_, {});
  }
  actions.timer = deadline_;
  return actions;
}

}  // namespace vandrel::library
