// A buddy who is away: 张三 signs out everywhere, his chat says he is offline, and a line written to
// him is saved by the service, unread and unanswered; when he is back he reads it and answers.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"

namespace zorva::journeys {
namespace {

class AwayBuddyJourney : public Journey {};

TEST_F(AwayBuddyJourney, ALineToAnAwayBuddyIsSavedAndAnsweredWhenHeIsBack) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  world().buddies().holdPresence(1004, false);
  ASSERT_TRUE(waitForWorld("buddy 1004 offline and stays so"));
  // 我的Z友 opened (again, when the list was rebuilt meanwhile) until 张三 shows.
  for (int attempt = 0; attempt < 3 && !scrollUntil("张三", 4); ++attempt) {
    if (scrollUntil("我的Z友 (", 4, true)) {
      ASSERT_TRUE(tap("我的Z友 (", true));
    }
  }
  ASSERT_TRUE(scrollUntil("张三"));
  ASSERT_TRUE(tap("张三"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(waitFor("上次在线:", kDefaultLimit, true));

  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("回来记得回我"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1004 saved while away: 回来记得回我"));
  ASSERT_TRUE(waitFor("回来记得回我"));
  ASSERT_TRUE(waitFor("已发"));
  EXPECT_FALSE(shows("收到：回来记得回我"));
  EXPECT_FALSE(shows("已读"));

  // A tap on the messages puts the keyboard away: with it up the list shows two lines or so, and
  // his answer (or a line he writes on coming back) would push the read mark out of sight.
  ASSERT_TRUE(tap("回来记得回我"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));

  world().buddies().holdPresence(1004, true);
  ASSERT_TRUE(waitForWorld("saved message to 1004 delivered: 回来记得回我"));
  ASSERT_TRUE(waitFor("已读"));
  ASSERT_TRUE(waitFor("收到：回来记得回我"));
  EXPECT_TRUE(shows("回来记得回我"));
}

}  // namespace
}  // namespace zorva::journeys
