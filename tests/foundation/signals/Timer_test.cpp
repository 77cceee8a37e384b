#include <gtest/gtest.h>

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

TEST_F(TimerTest, DestroyedTimerStopsTicking) {
  auto timer = ZorvaTimer::scheduledTimerWithTimeInterval(1s, {}, true);
  timer->signalTimeout().connect(listener, &Listener::onA);
  timer.reset();
  advance(3s);
  EXPECT_TRUE(listener->calls.empty());
}

}  // namespace
}  // namespace zorva
