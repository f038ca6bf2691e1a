#include "core/library/save_scheduler.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vandrel::library {
namespace {

// Plays the host: a fake clock, one timer, writes that last until they are finished. It
// writes down what the scheduler tells it, in the order the host acts on it:
//   F / R   the write that ended failed / succeeded after failures
//   W       a write starts
//   A3 A3!  caller 3 is answered (! : the write it waited for failed)
class FakeHost {
 public:
  Millis now = 0;
  SaveScheduler scheduler;
  std::vector<std::string> log;
  std::optional<Millis> timer;

  // Runs one event of a script:
  //   load          the first load (a change nobody waits for)
  //   op3           an operation that changed the library, caller 3
  //   same3         an operation that changed nothing, caller 3
  //   save3         saveNow, caller 3
  //   focus         focus loss or a visibility change
  //   ok / fail     the running write ends
  //   okfold        the running write ends well and the host folds the journal
  //   folded        the fold has ended
  //   wait5000      time passes, the timer fires when due
  //   poke          the timer fires now, due or not
  void run(const std::string& event) {
    auto number = [&](std::size_t from) { return Waiter(std::stoull(event.substr(from))); };
    if (event == "load") {
      apply(scheduler.changed());
    } else if (event.starts_with("op")) {
      apply(scheduler.changed(number(2)));
    } else if (event.starts_with("same")) {
      apply(scheduler.after_pending(number(4)));
    } else if (event.starts_with("save")) {
      apply(scheduler.save_now(number(4)));
    } else if (event == "focus") {
      apply(scheduler.focus_or_visibility_changed());
    } else if (event == "ok" || event == "fail" || event == "okfold") {
      ASSERT_TRUE(writing_) << "no write is running at " << event;
      writing_ = false;
      apply(scheduler.write_finished(event != "fail", now, event == "okfold"));
    } else if (event == "folded") {
      apply(scheduler.fold_finished());
    } else if (event.starts_with("wait")) {
      const Millis end = now + Millis(std::stoll(event.substr(4)));
      while (timer && *timer <= end) {
        now = *timer;
        apply(scheduler.timer_fired(now));
      }
      now = end;
    } else if (event == "poke") {
      apply(scheduler.timer_fired(now));
    } else {
      FAIL() << "unknown event " << event;
    }
  }

 private:
  void apply(const SaveActions& a) {
    timer = a.timer;
    if (a.failed) log.push_back("F");
    if (a.recovered) log.push_back("R");
    if (a.start_write) {
      EXPECT_FALSE(writing_) << "two writes at once";
      writing_ = true;
      log.push_back("W");
    }
    for (Waiter w : a.answer) log.push_back("A" + std::to_string(w) + (a.answer_failed ? "!" : ""));
  }
  bool writing_ = false;
};

struct Case {
  const char* name;
  const char* events;
  const char* expected;
  std::optional<Millis> timer = std::nullopt;  // the timer armed at the end
};

std::string play(FakeHost& host, const std::string& events) {
  std::istringstream in(events);
  for (std::string e; in >> e;) host.run(e);
  std::string out;
  for (const auto& l : host.log) out += (out.empty() ? "" : " ") + l;
  return out;
}

TEST(SaveScheduler, EventSequences) {
  const Case cases[] = {
      // Answered means on disk: only a write that started after the change answers it.
      {"an operation while idle writes at once and is answered by that write", "load ok op1 ok",
       "W W A1"},
      {"an operation during a write waits for the next write", "load op1 ok ok", "W W A1"},
      {"operations during a write share one next write", "load ok op1 op2 op3 op4 ok ok",
       "W W W A1 A2 A3 A4"},
      {"the group that waited starts its write as the previous one ends", "op1 op2 ok op3 ok ok",
       "W W A1 W A2 A3"},
      // saveNow
      {"saveNow while idle writes", "load ok save1 ok", "W W A1"},
      {"saveNow joins a running write that holds the latest library", "op1 save2 focus ok",
       "W A1 A2"},
      {"saveNow after a change during a write waits for the next", "op1 op2 save3 ok ok",
       "W W A1 A2 A3"},
      {"saveNow callers at one moment share one write", "load ok save1 save2 save3 ok",
       "W W A1 A2 A3"},
      // Operations that change nothing keep their place in the order of answers.
      {"an unchanged operation while nothing waits is answered at once", "load ok same1", "W A1"},
      {"an unchanged operation waits for the callers before it", "op1 same2 ok", "W A1 A2"},
      {"... also when they wait for the next write", "op1 op2 same3 ok ok", "W W A1 A2 A3"},
      // Focus
      {"focus loss writes at once", "load ok focus ok", "W W"},
      {"focus loss during a write that holds everything writes nothing more", "load focus ok", "W"},
      {"focus loss after a change during a write writes after it", "load op1 focus ok ok",
       "W W A1"},
      // Before the load
      {"nothing is written before a library is loaded", "save1 focus wait9000", "A1"},
      // Failures: the callers learn it, and the host retries by itself.
      {"a failed write answers its callers, marked failed, and arms the retry", "op1 save2 fail",
       "W F A1! A2!", kSaveRetry},
      {"the retry writes after the retry period", "op1 fail wait4999 poke wait1 ok", "W F A1! W R"},
      {"retries go on while writes fail", "op1 fail wait5000 fail wait5000 fail wait5000 ok",
       "W F A1! W F W F W R"},
      {"a change during a failing write is written after it", "op1 op2 fail ok", "W F W A1! R A2"},
      {"an operation while failing writes at once", "op1 fail op2 ok", "W F A1! W R A2"},
      {"saveNow while failing tries again at once", "op1 fail save2 fail", "W F A1! W F A2!",
       kSaveRetry},
      {"focus while failing tries again, and success disarms the retry",
       "op1 fail focus ok wait20000", "W F A1! W R"},
      // The fold after a write does not hold up its answers, but no write overlaps it.
      {"the fold runs after the answers and before the next write",
       "op1 okfold op2 save3 folded ok", "W A1 W A2 A3"},
      {"a fold with nothing after it leaves the writer idle", "op1 okfold folded focus ok",
       "W A1 W"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    EXPECT_EQ(play(host, c.events), c.expected) << c.events;
    EXPECT_EQ(host.timer, c.timer);
  }
}

TEST(SaveScheduler, TheRetryIsCountedFromTheFailure) {
  FakeHost host;
  play(host, "op1 wait300 fail");
  EXPECT_EQ(host.timer, 300 + kSaveRetry);
  EXPECT_TRUE(host.scheduler.failing());
  play(host, "focus");
  EXPECT_FALSE(host.timer) << "the running write is the retry";
  play(host, "fail");
  EXPECT_EQ(host.timer, 300 + kSaveRetry);
}

}  // namespace
}  // namespace vandrel::library
