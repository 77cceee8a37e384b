#include <gtest/gtest.h>

#include "foundation/signals/NSWeakTimer.h"
#include "foundation/signals/ZorvaTimer.h"
#include "tests/foundation/signals/SignalTestSupport.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using test::Listener;
using Calls = std::vector<std::string>;

class TimerTest : public test::RunLoopFixture {
 protected:
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::shared_ptr<Listener> other = std::make_shared<Listener>();
};

TEST_F(TimerTest, RepeatingTimerDeliversOncePerTick) {
  auto timer = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, true);
  timer->signalTimeout().connect(listener, &Listener::onA);
  advance(999ms, 1ms);
  EXPECT_TRUE(listener->calls.empty());
  advance(3s);
  EXPECT_EQ(listener->calls.size(), 3u);
  EXPECT_EQ(timer->signalTimeout().name(), "signalTimeout");
}

// Made directly, a timer is already scheduled on the current run loop, keeps its user info and
// ticks as the factory's do: once for a one-shot timer, every interval for a repeating one.
TEST_F(TimerTest, ATimerMadeDirectlyIsAlreadyScheduled) {
  struct Case {
    bool repeats;
    std::size_t ticksIn5s;
    bool validAfter;
  };
  const Case cases[] = {{false, 1, false}, {true, 2, true}};
  for (const auto& c : cases) {
    auto seen = std::make_shared<Listener>();
    auto timer = ZorvaTimer::initWithTimeInterval(2s, std::string("tag"), c.repeats);
    EXPECT_TRUE(timer->isValid()) << c.repeats;
    EXPECT_EQ(std::any_cast<std::string>(timer->userInfo()), "tag") << c.repeats;
    timer->signalTimeout().connect(seen, &Listener::onA);
    advance(5s);
    EXPECT_EQ(seen->calls.size(), c.ticksIn5s) << c.repeats;
    EXPECT_EQ(timer->isValid(), c.validAfter) << c.repeats;
    timer->close();
  }
}

TEST_F(TimerTest, TickReachesSlotsOnALaterTurn) {
  auto timer = ZorvaTimer::scheduledTimerWithTimeInterval(10s, {}, true);
  timer->signalTimeout().connect(listener, &Listener::onA);
  timer->fire();
  EXPECT_TRUE(listener->calls.empty());
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls.size(), 1u);
  advance(10s);  // firing a repeating timer leaves its schedule as it was
  EXPECT_EQ(listener->calls.size(), 2u);
}

TEST_F(TimerTest, FiringAOneShotTimerEndsIt) {
  auto timer = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, false);
  timer->signalTimeout().connect(listener, &Listener::onA);
  timer->fire();
  advance(5s);
  EXPECT_EQ(listener->calls.size(), 1u);
  EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, CloseStopsNewTicksButQueuedDeliveriesArrive) {
  auto timer = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, true);
  timer->signalTimeout().connect(listener, &Listener::onA);
  clock->advance(1s);
  timer->timeout();  // a tick whose delivery is queued
  timer->close();
  advance(5s);
  EXPECT_EQ(listener->calls.size(), 1u);
}

TEST_F(TimerTest, EachTimerHasItsOwnConnections) {
  auto first = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, true);
  auto second = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, true);
  first->signalTimeout().connect(listener, &Listener::onA);
  first->signalTimeout().connect(other, &Listener::onA);
  second->signalTimeout().connect(other, &Listener::onB);
  advance(2s);
  EXPECT_EQ(listener->calls, (Calls{"a", "a"}));
  std::sort(other->calls.begin(), other->calls.end());
  EXPECT_EQ(other->calls, (Calls{"a", "a", "b", "b"}));
}

// Letting go of a timer does not stop it: its schedule lives on the run loop until close(), so the
// objects still connected keep hearing it, while an owner that went away is simply not called.
TEST_F(TimerTest, ADroppedTimerKeepsTickingToWhoeverIsStillConnected) {
  struct Case {
    bool repeats;
    Calls heardIn3s;
  };
  const Case cases[] = {{true, {"a", "a", "a"}}, {false, {"a"}}};
  for (const auto& c : cases) {
    auto stays = std::make_shared<Listener>();
    auto owner = std::make_shared<Listener>();
    std::weak_ptr<Listener> ownerGone = owner;
    auto timer = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, c.repeats);
    timer->signalTimeout().connect(stays, &Listener::onA);
    timer->signalTimeout().connect(owner, &Listener::onB);
    timer.reset();
    owner.reset();
    ASSERT_TRUE(ownerGone.expired()) << c.repeats;
    advance(3s);
    EXPECT_EQ(stays->calls, c.heardIn3s) << c.repeats;
  }
}

// The owners' order: disconnect, close, let go; nothing reaches the owner afterwards.
TEST_F(TimerTest, AnOwnerThatDisconnectsAndClosesHearsNoMoreTicks) {
  auto timer = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, true);
  timer->signalTimeout().connect(listener, &Listener::onA);
  advance(1s);
  clock->advance(1s);
  timer->timeout();  // a tick whose delivery is still queued
  timer->signalTimeout().disconnectAll(listener.get());
  timer->close();
  timer.reset();
  advance(3s);
  EXPECT_EQ(listener->calls, (Calls{"a"}));
}

// Owns a weak timer that calls the owner itself.
class Ticker : public std::enable_shared_from_this<Ticker> {
 public:
  explicit Ticker(int* ticks) : ticks_(ticks) {}
  void start() {
    timer_ = NSWeakTimer::scheduledTimerWithTimeInterval(1s, shared_from_this(), &Ticker::onTick, std::string("info"),
                                                        true);
  }
  void onTick(NSWeakTimerData& data) {
    ++*ticks_;
    lastUserInfo = std::any_cast<std::string>(data.userInfo);
  }
  std::shared_ptr<NSWeakTimer> timer_;
  std::string lastUserInfo;

 private:
  int* ticks_;
};

TEST_F(TimerTest, WeakTimerPassesTheRecordAndStopsWithItsOwner) {
  int ticks = 0;
  auto ticker = std::make_shared<Ticker>(&ticks);
  ticker->start();
  std::weak_ptr<NSWeakTimer> timer = ticker->timer_;
  advance(2s);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(ticker->lastUserInfo, "info");
  EXPECT_EQ(std::any_cast<std::string>(ticker->timer_->userInfo()), "info");
  EXPECT_EQ(ticker->timer_->timeInterval(), Duration(1s));
  ticker.reset();  // no reference cycle: the owner and its weak timer go
  EXPECT_TRUE(timer.expired());
  advance(3s);
  EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, WeakTimerDoesNotKeepItsTarget) {
  int ticks = 0;
  auto ticker = std::make_shared<Ticker>(&ticks);
  auto timer = NSWeakTimer::scheduledTimerWithTimeInterval(1s, ticker, &Ticker::onTick, std::string("x"), true);
  advance(1s);
  EXPECT_EQ(ticks, 1);
  ticker.reset();
  advance(3s);  // the target is gone: ticks call nothing
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(timer->isValid());
  timer->invalidate();
  EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, ScheduledInvocationTimerTicksOnTheRunLoopUntilInvalidated) {
  int repeating = 0, once = 0;
  auto every = NSWeakTimer::scheduledTimerWithTimeInterval(1s, [&repeating] { ++repeating; }, true);
  auto single = NSWeakTimer::scheduledTimerWithTimeInterval(2s, [&once] { ++once; }, false);
  ASSERT_TRUE(every && single);
  advance(1s);
  EXPECT_EQ(repeating, 1);
  EXPECT_EQ(once, 0);
  advance(3s);
  EXPECT_EQ(repeating, 4);
  EXPECT_EQ(once, 1) << "a one-shot timer ends after its tick";
  EXPECT_FALSE(single->isValid());
  every->invalidate();
  advance(3s);
  EXPECT_EQ(repeating, 4);
}

TEST_F(TimerTest, UnscheduledInvocationTimerTicksOnlyThroughFire) {
  int runs = 0;
  auto timer = NSWeakTimer::timerWithTimeInterval(1s, [&runs] { ++runs; }, false);
  ASSERT_TRUE(timer);
  advance(3s);
  EXPECT_EQ(runs, 0);
  timer->fire();
  EXPECT_EQ(runs, 1);
  timer->fire();  // a fired one-shot timer has ended
  EXPECT_EQ(runs, 1);
}

TEST_F(TimerTest, AWeakTimerMadeForADateTicksOnlyThroughFireAndKeepsNoTarget) {
  int ticks = 0;
  auto ticker = std::make_shared<Ticker>(&ticks);
  const TimePoint date = clock->now() + 5s;
  auto timer = NSWeakTimer::initWithFireDate(date, 2s, ticker, &Ticker::onTick, std::string("dated"), true);
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->fireDate(), date);
  EXPECT_EQ(timer->timeInterval(), Duration(2s));
  advance(10s);
  EXPECT_EQ(ticks, 0) << "on no run loop";
  timer->fire();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(ticker->lastUserInfo, "dated");
  timer->setFireDate(date + 1s);
  EXPECT_EQ(timer->fireDate(), date + 1s);

  std::weak_ptr<Ticker> gone = ticker;
  ticker.reset();
  EXPECT_TRUE(gone.expired()) << "the timer does not keep its target";
  timer->fire();
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, SetFireDateMovesAScheduledWeakTimersNextTick) {
  int ticks = 0;
  auto ticker = std::make_shared<Ticker>(&ticks);
  auto timer = NSWeakTimer::scheduledTimerWithTimeInterval(10s, ticker, &Ticker::onTick, std::string("x"), true);
  timer->setFireDate(clock->now() + 2s);
  advance(2s);
  EXPECT_EQ(ticks, 1);
  advance(9s);
  EXPECT_EQ(ticks, 1);
  advance(1s);
  EXPECT_EQ(ticks, 2) << "the period runs on from the moved tick";
}

}  // namespace
}  // namespace zorva
