#pragma once
// When the library is written. A pure state machine without a clock: the host feeds it
// events with the current time in milliseconds (any steady clock), arms its one timer
// for the deadline it is given, runs the writes it is told to start, and answers the
// waiting callers it is handed back.
//
// Rules: a change is answered only once a write that started after it has ended, so an
// answered change is on disk. Writes run one at a time; every change and every saveNow
// caller that arrives while a write runs joins the next write, which starts as soon as
// the running one has ended (group commit: one write for the whole group). A caller that
// arrives while a write runs that already holds the latest library joins that write.
// Focus loss or a visibility change writes at once. After a write that folds nothing,
// the host may fold the journal before the writer is free again; the answers do not wait
// for the fold. A failed write still answers its callers (they learn that it failed);
// while writes fail, the scheduler asks for another one every kSaveRetry, so clearing
// the fault saves everything without anyone asking.
#include <cstdint>
#include <optional>
#include <vector>

namespace vandrel::library {

using Millis = std::int64_t;
using Waiter = std::uint64_t;

// How long after a failed write the next attempt starts, when nothing else starts one.
inline constexpr Millis kSaveRetry = 5000;

// What the host does after an event, in this order: arm or cancel the timer, report the
// write that just ended, start a write, answer the callers.
struct SaveActions {
  std::optional<Millis> timer;  // when the timer should fire; none: no timer pending
  bool failed = false;          // the write that just ended failed: log it, tell the window
  bool recovered = false;       // the write that just ended succeeded after failures
  bool start_write = false;     // write the current library now, against the last good one
  std::vector<Waiter> answer;   // these callers may continue now
  bool answer_failed = false;   // the write those callers waited for failed
};

class SaveScheduler {
 public:
  // The library value changed (an operation that returns the same value is no change);
  // the first load counts as one. `waiter`, when given, is answered once a write that
  // started after this change has ended.
  SaveActions changed(std::optional<Waiter> waiter = std::nullopt);
  // The main window lost focus, or its page was hidden or shown.
  SaveActions focus_or_visibility_changed();
  // A caller asks to be answered once the latest library has been written.
  SaveActions save_now(Waiter waiter);
  // A caller that changed nothing but must be answered after every caller before it
  // (an operation that left the library as it was). Starts no write of its own.
  SaveActions after_pending(Waiter waiter);
  // The host's timer fired.
  SaveActions timer_fired(Millis now);
  // The write started by an earlier action has ended. `folding`: the host now folds the
  // journal on the writer, and calls fold_finished() when that is done; until then no
  // write starts.
  SaveActions write_finished(bool ok, Millis now, bool folding = false);
  SaveActions fold_finished();

  bool loaded() const { return loaded_; }
  bool writing() const { return writing_ || folding_; }
  bool failing() const { return failing_; }
  std::optional<Millis> deadline() const { return deadline_; }

 private:
  SaveActions next();
  bool running_write_is_latest() const { return writing_ && !changed_during_write_; }

  bool loaded_ = false;
  bool writing_ = false;
  bool folding_ = false;
  bool changed_during_write_ = false;
  bool due_ = false;                // a write should start as soon as none runs
  bool failing_ = false;            // the last write failed
  std::optional<Millis> deadline_;  // the next retry while writes fail
  std::vector<Waiter> waiting_;     // callers not yet joined to a write
  std::vector<Waiter> in_write_;    // callers the running write will answer
};

}  // namespace vandrel::library
