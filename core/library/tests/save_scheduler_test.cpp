#include "core/library/save_scheduler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vandrel::library {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plays the host: a fake clock, one timer, writes that last until finish() is called.
class FakeHost {
 public:
  Millis now = 0;
  int writes_started = 0;
  int failures_logged = 0;
  bool write_running = false;
  std::vector<Waiter> answered;
  SaveScheduler scheduler;

  void apply(const SaveActions& a) {
    timer_ = a.timer;
    if (a.log_failure) ++failures_logged;
    if (a.start_write) {
      EXPECT_FALSE(write_running) << "two writes at once";
      write_running = true;
      ++writes_started;
    }
    answered.insert(answered.end(), a.answer.begin(), a.answer.end());
  }
  // Lets time pass, firing the timer when it is due.
  void advance(Millis ms) {
    Millis end = now + ms;
    while (timer_ && *timer_ <= end) {
      now = *timer_;
      apply(scheduler.timer_fired(now));
    }
    now = end;
  }
  void change() { apply(scheduler.changed(now)); }
  void focus_lost() { apply(scheduler.focus_or_visibility_changed()); }
  void save_now(Waiter w) { apply(scheduler.save_now(w)); }
  void finish(bool ok = true) {
    ASSERT_TRUE(write_running);
    write_running = false;
    apply(scheduler.write_finished(ok));
  }
  std::optional<Millis> timer() const { return timer_; }

 private:
  std::optional<Millis> timer_;
};

TEST(SaveScheduler, QuietPeriodFoldsABurstIntoOneWrite) {
  FakeHost host;
  host.change();  // the load
  host.advance(400);
  ASSERT_EQ(host.writes_started, 1);
  host.finish();

  // Three ticks within 400 ms: the timer restarts at each, one write 400 ms after the last.
  host.change();
  host.advance(150);
  host.change();
  host.advance(150);
  host.change();
  host.advance(399);
  EXPECT_EQ(host.writes_started, 1);
  host.advance(1);
  EXPECT_EQ(host.writes_started, 2);
  EXPECT_FALSE(host.timer());
}

TEST(SaveScheduler, SteadyChangesStillReachTheDiskWithinTheMaximumWait) {
  FakeHost host;
  host.change();
  host.advance(400);
  host.finish();

  // A change every 100 ms for 5 s, each write taking 50 ms: the quiet period never
  // passes, yet every change has its write started within the maximum wait.
  Millis oldest_unwritten = -1;
  int writes_before = host.writes_started;
  for (int i = 0; i < 50; ++i) {
    if (oldest_unwritten < 0) oldest_unwritten = host.now;
    host.change();
    for (int ms = 0; ms < 100; ms += 10) {
      host.advance(10);
      if (host.writes_started != writes_before) {
        writes_before = host.writes_started;
        EXPECT_LE(host.now - oldest_unwritten, kSaveMaxWait);
        oldest_unwritten = -1;
      }
      if (host.write_running && host.now % 50 == 0) host.finish();
    }
    ASSERT_TRUE(oldest_unwritten < 0 || host.now - oldest_unwritten <= kSaveMaxWait) << i;
  }
  EXPECT_GE(host.writes_started, 5);
}

TEST(SaveScheduler, FocusLossWritesAtOnceAndCancelsTheTimer) {
  FakeHost host;
  host.change();
  host.advance(10);
  host.focus_lost();
  EXPECT_EQ(host.writes_started, 1);
  EXPECT_FALSE(host.timer());
  host.finish();
  host.advance(1000);
  EXPECT_EQ(host.writes_started, 1);
}

TEST(SaveScheduler, NothingIsWrittenBeforeALibraryIsLoaded) {
  FakeHost host;
  host.focus_lost();
  host.save_now(7);
  host.advance(1000);
  EXPECT_EQ(host.writes_started, 0);
  EXPECT_THAT(host.answered, ElementsAre(7));  // nothing to wait for
}

TEST(SaveScheduler, SaveNowCallersAtOneMomentShareOneWrite) {
  FakeHost host;
  host.change();
  host.save_now(1);
  host.save_now(2);
  host.save_now(3);
  EXPECT_EQ(host.writes_started, 1);
  EXPECT_FALSE(host.timer()) << "the pending quiet-period timer is cancelled";
  EXPECT_THAT(host.answered, IsEmpty()) << "answered only when the write has ended";
  host.finish();
  EXPECT_THAT(host.answered, ElementsAre(1, 2, 3));
  EXPECT_EQ(host.writes_started, 1);
}

TEST(SaveScheduler, TriggersAfterAChangeDuringAWriteStartTheNextWriteAfterIt) {
  struct Case {
    const char* name;
    void (*trigger)(FakeHost&);
  };
  const Case cases[] = {
      {"quiet period", [](FakeHost& h) { h.advance(400); }},
      {"focus loss", [](FakeHost& h) { h.focus_lost(); }},
      {"saveNow", [](FakeHost& h) { h.save_now(9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.change();
    host.focus_lost();
    ASSERT_TRUE(host.write_running);
    host.change();  // the running write does not hold this change
    c.trigger(host);
    EXPECT_EQ(host.writes_started, 1) << "never two writes at once";
    host.finish();
    EXPECT_EQ(host.writes_started, 2) << "the trigger is not lost";
    EXPECT_THAT(host.answered, IsEmpty()) << "a caller after a change waits for the next write";
    host.finish();
    host.advance(1000);
    EXPECT_EQ(host.writes_started, 2);
  }
}

TEST(SaveScheduler, CallersWhileAWriteHoldsTheLatestLibraryJoinIt) {
  FakeHost host;
  host.change();
  host.save_now(1);
  ASSERT_TRUE(host.write_running);
  host.save_now(2);  // nothing changed since write 1 began: it writes what 2 waits for
  host.focus_lost();
  host.finish();
  EXPECT_THAT(host.answered, ElementsAre(1, 2));
  EXPECT_EQ(host.writes_started, 1);
}

TEST(SaveScheduler, AFailedWriteIsReportedAndStillAnswersItsCallers) {
  FakeHost host;
  host.change();
  host.save_now(5);
  host.finish(/*ok=*/false);
  EXPECT_EQ(host.failures_logged, 1);
  EXPECT_THAT(host.answered, ElementsAre(5));
  // No retry loop of its own: the next trigger writes again.
  host.advance(5000);
  EXPECT_EQ(host.writes_started, 1);
  host.change();
  host.advance(400);
  EXPECT_EQ(host.writes_started, 2);
  host.finish(true);
  EXPECT_EQ(host.failures_logged, 1);
}

TEST(SaveScheduler, AnEarlyTimerDoesNothing) {
  FakeHost host;
  host.change();
  host.apply(host.scheduler.timer_fired(host.now + 100));
  EXPECT_EQ(host.writes_started, 0);
  EXPECT_EQ(host.timer(), 400);
}

}  // namespace
}  // namespace vandrel::library
