// A buddy's recordings: 李四's profile shows how many recordings he published, and its "录音" button
// opens his own page of them, which lists what the service holds for him and nothing of anyone else.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class BuddyRecordingsJourney : public Journey {};

TEST_F(BuddyRecordingsJourney, TheProfilesRecordingsButtonOpensHisRecordings) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(openFriendGroupUntil("李四"));
  ASSERT_TRUE(tapPortraitInRowOf("李四"));
  ASSERT_TRUE(waitFor("Zorva:1005"));
  // The number is the service's: the world holds two recordings of his.
  ASSERT_TRUE(waitFor("录音 2"));
  ASSERT_TRUE(waitUntilTappable("录音 2"));
  ASSERT_TRUE(tap("录音 2"));
  ASSERT_TRUE(waitFor("TA的录音"));
  ASSERT_TRUE(waitForWorld("recordings of owner 1005 asked from 0"));
  ASSERT_TRUE(waitFor("[经典] 草原之夜"));
  ASSERT_TRUE(waitFor("[流行] 弯弯的月亮"));
  EXPECT_FALSE(shows("晚风", true)) << "another publisher's recording on his page";
  EXPECT_FALSE(shows("你还没有任何分享哦"));
  EXPECT_EQ(stack().back(), "HisRecordingListViewController");

  // Back on his profile.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("Zorva:1005"));
  EXPECT_TRUE(shows("录音 2"));
}

}  // namespace
}  // namespace zorva::journeys
