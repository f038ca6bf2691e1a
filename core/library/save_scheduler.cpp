#include "core/library/save_scheduler.hpp"

#include <algorithm>
#include <utility>

namespace vandrel::library {

SaveActions SaveScheduler::changed(Millis now) {
  loaded_ = true;
  if (writing_) changed_during_write_ = true;
  if (!first_unsaved_) first_unsaved_ = now;
  deadline_ = std::min(now + kSaveQuietPeriod, *first_unsaved_ + kSaveMaxWait);
  return next();
}

SaveActions SaveScheduler::focus_or_visibility_changed() {
  // A write that is running and has seen every change already covers this.
  if (loaded_ && !(writing_ && !changed_during_write_)) {
    deadline_.reset();
    due_ = true;
  }
  return next();
}

SaveActions SaveScheduler::save_now(Waiter waiter) {
  if (writing_ && !changed_during_write_) {
    // The running write holds the latest library: this caller waits for it, together
    // with the callers that started it.
    in_write_.push_back(waiter);
    return next();
  }
  waiting_.push_back(waiter);
  if (loaded_) {
    deadline_.reset();
    due_ = true;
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

SaveActions SaveScheduler::write_finished(bool ok) {
  if (!writing_) return next();
  writing_ = false;
  // The callers of the finished write are answered whatever its outcome; callers that
  // arrived during it wait for the next write, which saw the library they waited for.
  std::vector<Waiter> finished = std::exchange(in_write_, {});
  SaveActions actions = next();
  actions.log_failure = !ok;
  finished.insert(finished.end(), actions.answer.begin(), actions.answer.end());
  actions.answer = std::move(finished);
  return actions;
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
  if (due_ && !writing_) {
    due_ = false;
    writing_ = true;
    changed_during_write_ = false;
    actions.start_write = true;
    first_unsaved_.reset();  // the write about to start covers every change so far
    in_write_ = std::exchange(waiting_, {});
  }
  actions.timer = deadline_;
  return actions;
}

}  // namespace vandrel::library
