#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "service/incoming/ColonySendWindow.h"

namespace zorva {
namespace {

// Hands off as many messages as the window allows in one pass, out of `due`.
int pass(ColonySendWindow& window, int due) {
  int sent = 0;
  for (int i = 0; i < due; ++i) {
    if (!window.mayHandOff()) break;
    window.handedOff();
    ++sent;
  }
  return sent;
}

TEST(ColonySendWindowTest, FiftyFiveMessagesPerWindowOfAtLeastSixtyOneSeconds) {
  auto clock = std::make_shared<ManualClock>();
  ColonySendWindow window(clock);
  struct Row {
    int advanceSeconds;
    int due;
    int sent;
  };
  // 60 due at once: 55 go; 60 s later the window still holds; at 61 s the 56th opens a new window.
  for (const Row& row : {Row{0, 60, 55}, Row{60, 5, 0}, Row{1, 5, 5}, Row{10, 60, 50}, Row{50, 10, 0},
                         Row{1, 10, 10}}) {
    clock->advance(std::chrono::seconds(row.advanceSeconds));
    EXPECT_EQ(pass(window, row.due), row.sent) << "after " << row.advanceSeconds << " s";
  }
}

TEST(ColonySendWindowTest, TheWindowStartsAtTheFirstMessageAndRenewsOnlyWhenTheFiftySixthIsDue) {
  auto clock = std::make_shared<ManualClock>();
  ColonySendWindow window(clock);
  EXPECT_EQ(window.windowStart(), 0);
  clock->advance(std::chrono::seconds(5));
  EXPECT_EQ(pass(window, 10), 10);
  const auto start = window.windowStart();
  EXPECT_NE(start, 0);
  clock->advance(std::chrono::seconds(200));
  EXPECT_EQ(pass(window, 10), 10);
  EXPECT_EQ(window.windowStart(), start);
  EXPECT_EQ(window.sentInWindow(), 20);
}

}  // namespace
}  // namespace zorva
