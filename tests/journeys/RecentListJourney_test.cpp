// The recent contacts re-sort as messages arrive: a finger on a row when a message moves another
// person to the top opens the chat of the row it went down on, not of the row now under it.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class RecentListJourney : public Journey {};

TEST_F(RecentListJourney, ATapOpensTheTouchedChatThoughAMessageReSortsTheList) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The recent contacts: 李四, then 小红. The finger lands on 小红.
  ASSERT_TRUE(waitFor("晚上一起进频道吗？"));
  ASSERT_TRUE(putFingerOn("小红"));
  // 张三 writes while the finger is down: the list puts him on top, and 李四 moves to where the
  // finger is.
  ASSERT_TRUE(world().writeTo(1004, 10001, "在吗"));
  ASSERT_TRUE(waitForWorld("1004 wrote to 10001: 在吗"));
  ASSERT_TRUE(waitFor("在吗", kDefaultLimit, true));
  liftFinger();
  // 小红's chat opens over the list: her name in its title and her last line in a bubble, each
  // shown once by the list below and once by the chat; 李四's line only by the list.
  ASSERT_TRUE(waitFor("按住 说话"));
  EXPECT_EQ(countShown("小红"), 2) << screenTexts();
  EXPECT_EQ(countShown("晚上一起进频道吗？"), 2);
  EXPECT_EQ(countShown("李四"), 1);
  EXPECT_EQ(countShown("记得听哦"), 1);
}

}  // namespace
}  // namespace zorva::journeys
