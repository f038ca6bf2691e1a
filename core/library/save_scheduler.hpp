#pragma once
// When the library is written. A pure state machine without a clock: the host feeds it
// events with the current time in milliseconds (any steady clock), arms its one timer
// for the deadline it is given, runs the writes it is told to start, and answers the
// waiting callers it is handed back.
//
// Rules: a change writes 400 ms after the last change, but never later than 1 s after
// the first change not yet written, so steady work cannot postpone a save for as long as
// it goes on; focus loss or a visibility
// change writes at once; saveNow callers waiting at the same moment are answered
// together after one write; writes run one at a time, so a trigger that arrives during
// a write starts another write once the running one has finished.
#include <cstdint>
#include <optional>
#include <vector>

namespace vandrel::library {

using Millis = std::int64_t;
using Waiter = std::uint64_t;

inline constexpr Millis kSaveQuietPeriod = 400;
// The longest a change waits for its write to start while changes keep coming.
inline constexpr Millis kSaveMaxWait = 900;

// What the host does after an event, in this order: arm or cancel the timer, log a
// failure, start a write, answer the callers.
struct SaveActions {
  std::optional<Millis> timer;  // when the timer should fire; none: no timer pending
  bool log_failure = false;     // the write that just ended failed: log "Save failed"
  bool start_write = false;     // write the current library now, against the last good one
  std::vector<Waiter> answer;   // these saveNow callers may continue now
};

class SaveScheduler {
 public:
  // The library value changed (an operation that returns the same value is no change);
  // the first load counts as one. Restarts the quiet period, within the maximum wait.
  SaveActions changed(Millis now);
  // The main window lost focus, or its page was hidden or shown.
  SaveActions focus_or_visibility_changed();
  // A caller asks to be answered once the latest library has been written.
  SaveActions save_now(Waiter waiter);
  // The host's timer fired.
  SaveActions timer_fired(Millis now);
  // The write started by an earlier action has ended.
  SaveActions write_finished(bool ok);

  bool loaded() const { return loaded_; }
  bool writing() const { return writing_; }
  std::optional<Millis> deadline() const { return deadline_; }

 private:
  SaveActions next();

  bool loaded_ = false;
  bool writing_ = false;
  bool changed_during_write_ = false;
  bool due_ = false;                // a write should start as soon as none runs
  std::optional<Millis> deadline_;  // the pending quiet-period timer
  std::optional<Millis> first_unsaved_;  // the first change no write has started for
  std::vector<Waiter> waiting_;     // saveNow callers not yet joined to a write
  std::vector<Waiter> in_write_;    // callers the running write will answer
};

}  // namespace vandrel::library
