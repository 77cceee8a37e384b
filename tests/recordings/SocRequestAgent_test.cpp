#include "recordings/SocRequestAgent.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

// Counts the time-outs it is told of.
class CountingAgent : public SocRequestAgent {
 public:
  using SocRequestAgent::SocRequestAgent;
  int timeOuts = 0;
  bool runningWhenTold = true;

 protected:
  void timeOut() override {
    ++timeOuts;
    runningWhenTold = requestTimerRunning();
  }
};

struct RequestAgentFixture : ::testing::Test {
  RequestAgentFixture() { loop.bindToCurrentThread(); }
  void pass(std::chrono::seconds span) {
    clock->advance(span);
    loop.runUntilIdle();
  }
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
};

TEST_F(RequestAgentFixture, TheTimeOutComesOnceAfterTheIntervalCountedFromTheLastStart) {
  CountingAgent agent(30s, loop);
  EXPECT_EQ(agent.timeOutInterval(), 30s);
  EXPECT_FALSE(agent.requestTimerRunning());

  agent.startRequestTimer();
  pass(20s);
  agent.startRequestTimer();  // replaces the running timer: 30 s from now
  pass(20s);
  EXPECT_EQ(agent.timeOuts, 0);
  pass(10s);
  EXPECT_EQ(agent.timeOuts, 1);
  EXPECT_FALSE(agent.runningWhenTold);  // the timer has ended when the agent is told
  EXPECT_FALSE(agent.requestTimerRunning());
  pass(120s);
  EXPECT_EQ(agent.timeOuts, 1);  // one-shot
}

TEST_F(RequestAgentFixture, AStoppedOrDestroyedAgentIsNotCalledBack) {
  CountingAgent stopped(30s, loop);
  stopped.startRequestTimer();
  stopped.stopTimer();
  stopped.stopTimer();  // stopping twice is harmless
  EXPECT_FALSE(stopped.requestTimerRunning());

  auto destroyed = std::make_unique<CountingAgent>(30s, loop);
  destroyed->startRequestTimer();
  destroyed.reset();
  pass(60s);
  EXPECT_EQ(stopped.timeOuts, 0);
}

TEST_F(RequestAgentFixture, APlainAgentsTimeOutDoesNothingButEndItsTimer) {
  SocRequestAgent plain(5s, loop);
  plain.startRequestTimer();
  EXPECT_TRUE(plain.requestTimerRunning());
  pass(5s);
  EXPECT_FALSE(plain.requestTimerRunning());
  plain.startRequestTimer();  // may be started again after it fired
  EXPECT_TRUE(plain.requestTimerRunning());
}

}  // namespace
}  // namespace zorva
