// A buddy goes offline while his chat is open: the client asks the service when he was last online
// and the chat's header says so. His lines kept while the user was away read in the order he wrote them.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class LastSeenJourney : public Journey {};

TEST_F(LastSeenJourney, ABuddyGoingOfflineShowsWhenHeWasLastOnline) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // 李四 is online at first; the world's presence turns take him offline within a minute (they
  // come round to him every 56 seconds).
  ASSERT_TRUE(scrollUntil("李四"));
  ASSERT_TRUE(tap("李四"));
  ASSERT_TRUE(waitFor("按住 说话"));
  // His two lines the service kept while the user was away (it lists the newest first): the older
  // above the newer.
  ASSERT_TRUE(waitFor("新歌录好了"));
  ASSERT_TRUE(waitFor("记得听哦"));
  EXPECT_LT(topOf("新歌录好了").value_or(1e9), topOf("记得听哦").value_or(-1));
  ASSERT_TRUE(waitForWorld("last logout of 1 told 10001", std::chrono::seconds(90)));
  ASSERT_TRUE(waitFor("上次在线:", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
