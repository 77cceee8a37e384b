// The pace of the room's questions against a service that never answers: a run loop on a manual
// clock, the pacer's retries on its timers.
#include "channel/model/AskPacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

namespace zorva::channel {
namespace {

class AskPacerTest : public ::testing::Test {
 protected:
  // Moves the clock a quarter of a second at a time, running what became due at each step.
  void pass(double seconds) {
    for (double gone = 0; gone < seconds; gone += 0.25) {
      clock->advance(std::chrono::milliseconds(250));
      loop.runUntilIdle();
    }
  }
  double elapsed() const {
    return std::chrono::duration<double>(clock->now().time_since_epoch()).count() - start;
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  double start = std::chrono::duration<double>(clock->now().time_since_epoch()).count();
  AskPacer pacer{[this](const std::string&, double seconds, std::function<void()> work) {
    loop.performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)), std::move(work));
  }};
  std::vector<double> sentAt;  // seconds since the start, one per question sent
  int givenUp = 0;
  void ask(const std::string& key = "detail 87001") {
    pacer.ask(key, [this] { sentAt.push_back(elapsed()); }, [this] { ++givenUp; });
  }
};

TEST_F(AskPacerTest, AnUnansweredQuestionGoesAgainAfterDoublingPausesAndIsGivenUpAfterTheLastTry) {
  // The screens ask several times a second for a minute and a half.
  for (int tick = 0; tick < 360; ++tick) {
    ask();
    pass(0.25);
  }
  EXPECT_EQ(sentAt, (std::vector<double>{0, 2, 6, 14, 30})) << "sent at 0 s, then after 2, 4, 8 and 16 s";
  EXPECT_EQ(givenUp, 1);
  EXPECT_TRUE(pacer.gaveUp("detail 87001"));
  EXPECT_FALSE(pacer.waiting("detail 87001"));
}

TEST_F(AskPacerTest, AnAnswerEndsTheRetriesAndTheNextAskSendsAtOnce) {
  ask();
  pass(1);
  pacer.answered("detail 87001");
  pass(60);
  EXPECT_EQ(sentAt.size(), 1u) << "no retry after the answer";
  ask();
  EXPECT_EQ(sentAt.size(), 2u);
  EXPECT_TRUE(pacer.waiting("detail 87001"));
  EXPECT_EQ(givenUp, 0);
}

TEST_F(AskPacerTest, EachQuestionHasItsOwnPaceAndForgettingAllStartsOver) {
  ask("detail 1");
  pass(1);
  ask("members 1");
  pass(1);  // 2 s: the first goes again, the second not yet
  EXPECT_EQ(sentAt, (std::vector<double>{0, 1, 2}));
  pass(120);
  EXPECT_EQ(givenUp, 2);
  EXPECT_EQ(sentAt.size(), 10u);
  ask("detail 1");
  EXPECT_EQ(sentAt.size(), 10u) << "a given-up question stays quiet";
  pacer.forgetAll();
  ask("detail 1");
  EXPECT_EQ(sentAt.size(), 11u);
}

TEST_F(AskPacerTest, RetriesPendingWhenThePacerGoesDoNothing) {
  auto shortLived = std::make_unique<AskPacer>([this](const std::string&, double seconds, std::function<void()> work) {
    loop.performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)), std::move(work));
  });
  int sends = 0;
  shortLived->ask("x", [&] { ++sends; });
  shortLived.reset();
  pass(60);
  EXPECT_EQ(sends, 1);
}

}  // namespace
}  // namespace zorva::channel
