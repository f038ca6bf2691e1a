// OffThread: work beside the event loop, its answer on it, only while the owner lives,
// and no work left running once the owner is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/services/off_thread.hpp"
#include "host/tests/host_fixture.hpp"

using namespace vandrel::host;
using namespace std::chrono_literals;

namespace {

class OffThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { test_application(); }
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
};

TEST_F(OffThreadTest, WorkRunsOffTheMainThreadAndItsAnswerOnIt) {
  auto* off = new OffThread(owner.get());
  QThread* const main = QThread::currentThread();
  std::atomic<QThread*> worked_on = nullptr;
  QThread* answered_on = nullptr;
  int answer = 0;
  off->run(
      [&] {
        worked_on = QThread::currentThread();
        return 42;
      },
      [&](int value) {
        answered_on = QThread::currentThread();
        answer = value;
      });
  // The answer never comes inside run(): it waits for the loop.
  EXPECT_EQ(answer, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, 10000));
  EXPECT_EQ(answer, 42);
  EXPECT_NE(worked_on.load(), main);
  EXPECT_EQ(answered_on, main);

  // Work that returns nothing is answered too.
  bool done = false;
  off->run([] {}, [&] { done = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
}

TEST_F(OffThreadTest, NoAnswerOnceTheOwnerIsGone) {
  auto* off = new OffThread(owner.get());
  bool answered = false;
  off->run([] { return 1; }, [&](int) { answered = true; });
  off->waitForDone();  // the answer is queued now
  owner.reset();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(answered);
}

TEST_F(OffThreadTest, DestroyingTheOwnerWaitsForRunningWork) {
  auto* off = new OffThread(owner.get());
  std::atomic<bool> started = false;
  std::atomic<bool> finished = false;
  bool answered = false;
  off->run(
      [&] {
        started = true;
        std::this_thread::sleep_for(200ms);
        finished = true;
      },
      [&] { answered = true; });
  while (!started) std::this_thread::yield();
  owner.reset();
  EXPECT_TRUE(finished);
  QCoreApplication::processEvents();
  EXPECT_FALSE(answered);
}

// Jobs take turns as the thread count allows: one thread keeps them in order, one at a
// time; an unlimited OffThread runs them all at once (each waits here for the others).
TEST_F(OffThreadTest, ThreadsBoundHowManyJobsRunAtOnce) {
  struct Case {
    int threads;
    int most_at_once;
  };
  for (const Case c : {Case{1, 1}, Case{OffThread::kUnlimited, 3}}) {
    SCOPED_TRACE(c.threads);
    auto* off = new OffThread(owner.get(), c.threads);
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::mutex m;
    std::vector<int> order;
    std::vector<int> answers;
    for (int i = 0; i < 3; ++i) {
      off->run(
          [&, i] {
            const int now = ++running;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            {
              std::lock_guard lock(m);
              order.push_back(i);
            }
            // Wait (a while at most) for all three to be running together.
            const auto until = std::chrono::steady_clock::now() + 300ms;
            while (most < 3 && std::chrono::steady_clock::now() < until)
              std::this_thread::sleep_for(5ms);
            --running;
            return i;
          },
          [&](int i) { answers.push_back(i); });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, 10000));
    EXPECT_EQ(most, c.most_at_once);
    if (c.threads == 1) {
      EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
      EXPECT_EQ(answers, (std::vector<int>{0, 1, 2}));
    }
    delete off;
  }
}

}  // namespace
