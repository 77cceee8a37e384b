#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/OperationQueue.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

class ManualLoop : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};

  void advance(Duration step) {
    clock->advance(step);
    loop.runUntilIdle();
  }
};

TEST_F(ManualLoop, RepeatingTimerFiresOncePerPeriodAndFireKeepsTheSchedule) {
  std::vector<Duration> firedAt;
  auto start = clock->now();
  auto timer = loop.scheduleTimer(60s, true, [&](Timer&) { firedAt.push_back(clock->now() - start); });

  advance(59s);
  EXPECT_TRUE(firedAt.empty());
  advance(1s);
  ASSERT_EQ(firedAt.size(), 1u);

  advance(20s);
  timer->fire();  // at 80 s: runs now, but the next scheduled firing stays at 120 s
  ASSERT_EQ(firedAt.size(), 2u);
  advance(39s);
  EXPECT_EQ(firedAt.size(), 2u);
  advance(1s);
  ASSERT_EQ(firedAt.size(), 3u);
  EXPECT_EQ(firedAt[2], Duration(120s));
  EXPECT_TRUE(timer->isValid());
}

TEST_F(ManualLoop, RepeatingTimerSkipsPeriodsMissedWhileTheLoopWasBusy) {
  int fired = 0;
  auto timer = loop.scheduleTimer(10s, true, [&](Timer&) { ++fired; });
  clock->advance(35s);
  loop.runUntilIdle();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(timer->fireDate() - TimePoint(), Duration(40s));
  advance(5s);
  EXPECT_EQ(fired, 2);
}

TEST_F(ManualLoop, InvalidatedTimerNeverFiresAgain) {
  int fired = 0;
  auto timer = loop.scheduleTimer(1s, true, [&](Timer&) { ++fired; });
  advance(1s);
  timer->invalidate();
  advance(10s);
  timer->fire();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualLoop, TimerInvalidatedByAnEarlierTaskDueAtTheSameTimeDoesNotFire) {
  int fired = 0;
  std::shared_ptr<Timer> victim;
  loop.scheduleTimer(5s, false, [&](Timer&) { victim->invalidate(); });
  victim = loop.scheduleTimer(5s, false, [&](Timer&) { ++fired; });
  advance(5s);
  EXPECT_EQ(fired, 0);
}

TEST_F(ManualLoop, OneShotTimerFiresOnceAndInvalidatesItself) {
  int fired = 0;
  auto timer = loop.scheduleTimer(2s, false, [&](Timer&) { ++fired; });
  advance(2s);
  advance(2s);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->isValid());

  auto manual = loop.scheduleTimer(2s, false, [&](Timer&) { ++fired; });
  manual->fire();
  advance(5s);
  EXPECT_EQ(fired, 2);
}

TEST_F(ManualLoop, ADatedTimerTicksFirstAtItsDateAndSetFireDateMovesTheNextTick) {
  std::vector<Duration> firedAt;
  const TimePoint start = clock->now();
  auto timer = std::make_shared<Timer>(start + 5s, 60s, true, [&](Timer&) { firedAt.push_back(clock->now() - start); });
  EXPECT_EQ(timer->fireDate(), start + 5s);
  advance(1s);
  loop.addTimer(timer);
  advance(3s);
  EXPECT_TRUE(firedAt.empty());
  advance(1s);
  ASSERT_EQ(firedAt, std::vector<Duration>{5s});
  EXPECT_EQ(timer->fireDate(), start + 65s);

  timer->setFireDate(start + 10s);  // the next tick moves; the period follows from there
  EXPECT_EQ(loop.pendingCount(), 1u) << "the tick it replaced is gone";
  advance(5s);
  ASSERT_EQ(firedAt.size(), 2u);
  EXPECT_EQ(firedAt[1], Duration(10s));
  advance(59s);
  EXPECT_EQ(firedAt.size(), 2u);
  advance(1s);
  ASSERT_EQ(firedAt.size(), 3u);
  EXPECT_EQ(firedAt[2], Duration(70s));

  timer->setFireDate(start);  // a date already past: the next turn
  loop.runUntilIdle();
  ASSERT_EQ(firedAt.size(), 4u);
  EXPECT_EQ(firedAt[3], Duration(70s));

  timer->invalidate();
  timer->setFireDate(clock->now() + 1s);
  EXPECT_EQ(loop.pendingCount(), 0u);
  advance(2s);
  EXPECT_EQ(firedAt.size(), 4u);

  // Off a loop the date waits for the adding.
  int later = 0;
  auto unscheduled = std::make_shared<Timer>(2s, false, [&](Timer&) { ++later; });
  unscheduled->setFireDate(clock->now() + 30s);
  loop.addTimer(unscheduled);
  advance(29s);
  EXPECT_EQ(later, 0);
  advance(1s);
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(unscheduled->isValid());
}

TEST_F(ManualLoop, CancelByTargetAndByActionDropsOnlyMatchingPerforms) {
  int a = 0, b = 0;
  std::vector<std::string> ran;
  loop.performAfter(1s, [&] { ran.push_back("a-refresh"); }, &a, "refresh");
  loop.performAfter(1s, [&] { ran.push_back("a-save"); }, &a, "save");
  loop.post([&] { ran.push_back("a-now"); }, &a, "now");
  loop.performAfter(1s, [&] { ran.push_back("b-refresh"); }, &b, "refresh");

  loop.cancel(&a, "refresh");
  advance(1s);
  EXPECT_EQ(ran, (std::vector<std::string>{"a-now", "a-save", "b-refresh"}));

  ran.clear();
  loop.post([&] { ran.push_back("a"); }, &a);
  loop.performAfter(3s, [&] { ran.push_back("a-later"); }, &a, "x");
  loop.post([&] { ran.push_back("b"); }, &b);
  loop.cancel(&a);
  advance(3s);
  EXPECT_EQ(ran, (std::vector<std::string>{"b"}));
}

TEST_F(ManualLoop, WorkPostedFromATaskRunsAfterWorkAlreadyQueued) {
  std::vector<int> order;
  loop.post([&] {
    order.push_back(1);
    loop.post([&] { order.push_back(3); });
  });
  loop.post([&] { order.push_back(2); });
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopThreads, PerformOnMainAndWaitReturnsAfterTheWorkRan) {
  RunLoop main;
  RunLoop::setMain(&main);
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    EXPECT_FALSE(RunLoop::isMainThread());
    RunLoop::performOnMain([&] { ranOnMain = RunLoop::isMainThread(); }, true);
    EXPECT_TRUE(ranOnMain.load());
    returned = true;
  });
  EXPECT_TRUE(main.runUntil([&] { return returned.load(); }, 5000ms));
  worker.join();
  RunLoop::setMain(nullptr);
}

// Blocks until a worker's waiting perform has queued its task on the loop.
void awaitQueued(const RunLoop& loop) {
  while (loop.pendingCount() == 0) std::this_thread::yield();
}

TEST(RunLoopThreads, AWaitingPerformEndsWithAFailureWhenTheLoopStopsOrIsDestroyed) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "stopped");
    auto loop = std::make_unique<RunLoop>();
    std::atomic<bool> ran{false};
    std::optional<bool> result;
    std::thread worker([&] { result = loop->perform([&] { ran = true; }, true); });
    awaitQueued(*loop);
    if (destroy) {
      loop.reset();
    } else {
      loop->stop();
    }
    worker.join();
    EXPECT_EQ(result, false);
    if (!destroy) {
      // A stopped loop turns later waits away at once, and the abandoned task never runs.
      std::thread late([&] { result = loop->perform([&] { ran = true; }, true); });
      late.join();
      EXPECT_EQ(result, false);
      loop->runUntilIdle();
    }
    EXPECT_FALSE(ran.load());
  }
}

TEST(RunLoopThreads, PerformOnMainAndWaitRunsInlineOnTheMainThread) {
  RunLoop main;
  RunLoop::setMain(&main);
  bool ran = false;
  RunLoop::performOnMain([&] { ran = true; }, true);
  EXPECT_TRUE(ran);
  RunLoop::performOnMain([&] { ran = false; }, false);
  EXPECT_TRUE(ran);  // without waiting it is queued even on the main thread
  main.runUntilIdle();
  EXPECT_FALSE(ran);
  RunLoop::setMain(nullptr);
}

TEST(RunLoopThreads, RunServesPostsFromOtherThreadsAndRealTimersUntilStopped) {
  RunLoop loop;
  std::atomic<int> posted{0};
  std::atomic<bool> timerFired{false};
  std::thread runner([&] { loop.run(); });
  loop.scheduleTimer(20ms, false, [&](Timer&) { timerFired = true; });
  OperationQueue producers(4);
  for (int i = 0; i < 1000; ++i) producers.add([&] { loop.post([&] { ++posted; }); });
  producers.waitUntilAllFinished();
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while ((posted < 1000 || !timerFired) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  loop.stop();
  runner.join();
  EXPECT_EQ(posted.load(), 1000);
  EXPECT_TRUE(timerFired.load());
}

TEST(RunLoopThreads, ARefPostsOnlyWhileItsLoopExists) {
  RunLoopRef ref;
  EXPECT_FALSE(ref.post([] {}));
  int ran = 0;
  {
    RunLoop loop;
    ref = loop.ref();
    EXPECT_TRUE(ref.alive());
    EXPECT_TRUE(ref.post([&] { ++ran; }));
    loop.runUntilIdle();
  }
  EXPECT_FALSE(ref.alive());
  EXPECT_FALSE(ref.post([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

TEST(RunLoopThreads, CurrentGivesEachThreadItsOwnLoop) {
  RunLoop* mine = &RunLoop::current();
  RunLoop* theirs = nullptr;
  std::thread other([&] { theirs = &RunLoop::current(); });
  other.join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine, &RunLoop::current());
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

// While delayed work waits, run() sleeps until it is due instead of turning over and over, also
// after a wait that a socket (here an asio timer) ended: each wait is counted through the hooks
// around it. A loop that re-arms its wake-up by cancelling the previous one turns thousands of
// times in 50 ms.
TEST(RunLoopWaits, RunSleepsUntilDelayedWorkIsDue) {
  RunLoop loop;
  int waits = 0;
  loop.setWaitHooks({[&] { ++waits; }, {}});
  auto ticks = loop.scheduleTimer(std::chrono::milliseconds(10), true, [](Timer&) {});
  loop.performAfter(std::chrono::milliseconds(50), [&] { loop.stop(); });
  asio::steady_timer outside(loop.io(), std::chrono::milliseconds(5));
  outside.async_wait([](const std::error_code&) {});
  loop.run();
  ticks->invalidate();
  // About one wait per tick and one for the end; a few more when the machine is slow to wake.
  EXPECT_LT(waits, 40);
  EXPECT_GE(waits, 2);
}

// A repeating timer whose action takes longer than its interval is due again as soon as it ends;
// run() still waits between its firings (where a window's events and repaints are handled) instead
// of running it over and over.
TEST(RunLoopWaits, ATimerThatOutlastsItsIntervalLeavesRoomForTheWaits) {
  auto clock = std::make_shared<ManualClock>();
  RunLoop loop(clock);
  int waits = 0, fired = 0;
  loop.setWaitHooks({[&] { ++waits; }, {}});
  auto slow = loop.scheduleTimer(std::chrono::milliseconds(2), true, [&](Timer&) {
    clock->advance(std::chrono::milliseconds(5));
    if (++fired == 20) loop.stop();
  });
  clock->advance(std::chrono::milliseconds(2));
  loop.run();
  slow->invalidate();
  EXPECT_EQ(fired, 20);
  EXPECT_GE(waits, 19) << "one wait between firings";
}

}  // namespace
}  // namespace zorva
