// The pace of the room's questions against a service that never answers: a run loop on a manual
// clock, the pacer's retries on its timers.
#include "channel/model/AskPacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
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
  int overdue = 0;  // times the screens were told a question is overdue
  void ask(const std::string& key = "detail 87001") {
    pacer.ask(key, [this] { sentAt.push_back(elapsed()); }, [this] { ++overdue; });
  }
};

TEST_F(AskPacerTest, AnUnansweredQuestionGoesAgainAfterDoublingPausesThenOnAtTheLongest) {
  // The screens ask several times a second for over two minutes.
  for (int tick = 0; tick < 520; ++tick) {
    ask();
    pass(0.25);
  }
  EXPECT_EQ(sentAt, (std::vector<double>{0, 2, 6, 14, 30, 62, 94, 126}))
      << "after 2, 4, 8 and 16 s, then every 32 s: never dropped";
  EXPECT_EQ(overdue, 1) << "the screens are told once";
  EXPECT_TRUE(pacer.overdue("detail 87001"));
  EXPECT_TRUE(pacer.waiting("detail 87001"));
}

TEST_F(AskPacerTest, AnAnswerEndsTheRetriesAndTheNextAskSendsAtOnce) {
  for (const double answeredAfter : {1.0, 70.0}) {  // while paced, and once overdue
    SCOPED_TRACE(answeredAfter);
    sentAt.clear();
    const double from = elapsed();
    ask();
    pass(answeredAfter);
    pacer.answered("detail 87001");
    EXPECT_FALSE(pacer.overdue("detail 87001"));
    const auto sent = sentAt.size();
    pass(100);
    EXPECT_EQ(sentAt.size(), sent) << "no retry after the answer";
    ask();
    ASSERT_EQ(sentAt.size(), sent + 1);
    EXPECT_EQ(sentAt.back(), from + answeredAfter + 100) << "sent at once";
    EXPECT_TRUE(pacer.waiting("detail 87001"));
    pacer.answered("detail 87001");
  }
}

TEST_F(AskPacerTest, EachQuestionHasItsOwnPaceAndForgettingAllStartsOver) {
  std::map<std::string, std::vector<double>> sent;
  const auto askOf = [&](const std::string& key) { pacer.ask(key, [&, key] { sent[key].push_back(elapsed()); }); };
  askOf("detail 1");
  pass(1);
  askOf("members 1");
  pass(100);
  EXPECT_EQ(sent["detail 1"], (std::vector<double>{0, 2, 6, 14, 30, 62, 94}));
  EXPECT_EQ(sent["members 1"], (std::vector<double>{1, 3, 7, 15, 31, 63, 95}));
  askOf("detail 1");
  EXPECT_EQ(sent["detail 1"].size(), 7u) << "a question out stays quiet when asked again";
  pacer.forgetAll();
  EXPECT_FALSE(pacer.overdue("detail 1"));
  askOf("detail 1");
  EXPECT_EQ(sent["detail 1"].back(), 101) << "asked afresh at once";
  pass(2);
  EXPECT_EQ(sent["detail 1"].back(), 103) << "and paced from the start again";
}

// The screens, told the question is overdue, may take the answer from elsewhere or ask anew in
// the same breath: the retry under way then belongs to nothing and sends nothing.
TEST_F(AskPacerTest, TheOverdueNoticeMayEndOrRenewTheQuestion) {
  for (const bool renew : {false, true}) {
    SCOPED_TRACE(renew ? "asked anew" : "answered");
    AskPacer own{[this](const std::string&, double seconds, std::function<void()> work) {
      loop.performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)), std::move(work));
    }};
    int sends = 0;
    own.ask("x", [&] { ++sends; }, [&] {
      own.answered("x");
      if (renew) own.ask("x", [&] { ++sends; });
    });
    pass(62);
    EXPECT_EQ(sends, renew ? 6 : 5) << "the fifth try, then only what the notice asked";
    pass(1);
    EXPECT_EQ(own.waiting("x"), renew);
    EXPECT_FALSE(own.overdue("x"));
    own.forgetAll();
  }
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
