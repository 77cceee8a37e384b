// A channel of a directory category other than the demonstration channel: 学习充电 lists 英语角, and
// its room opens with its name, its mode (anyone may speak) and its sub-channel, as the service
// answers them.
#include <algorithm>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/directorypeer/DirectoryPeer.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class ListedChannelJourney : public Journey {};

TEST_F(ListedChannelJourney, TheEnglishCornerOpensWithItsNameModeAndSubChannel) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("学习充电"));
  ASSERT_TRUE(waitFor("英语角"));
  ASSERT_TRUE(tap("英语角"));
  ASSERT_TRUE(waitForWorld("channel 87007 joined by 10001"));
  ASSERT_TRUE(waitFor("知道了"));
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
  ASSERT_TRUE(waitFor("自由模式"));
  ASSERT_TRUE(waitFor("任何人可以发言，点击右侧按钮说话"));
  EXPECT_TRUE(shows("英语角"));
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitForWorld("sub-channel tree of 87007 sent to 10001"));
  ASSERT_TRUE(waitFor("口语练习"));
}

// The count a person reads for 英语角 is the people he finds inside: its row in the list reads the
// service's count, and in its room the member list holds that crowd with the user, and the
// sub-channel list counts them all.
TEST_F(ListedChannelJourney, TheEnglishCornersCountIsThePeopleItsRoomLists) {
  const auto& listed = directorypeer::DirectoryPeer::channels();
  const auto corner = std::find_if(listed.begin(), listed.end(), [](const auto& c) { return c.nick == "英语角"; });
  ASSERT_NE(corner, listed.end());
  const auto crowd = localpeers::LocalPeers::crowdOf(*corner);
  ASSERT_FALSE(crowd.empty());
  const auto people = std::to_string(crowd.size());
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("学习充电"));
  ASSERT_TRUE(waitFor("英语角"));
  ASSERT_TRUE(waitForWorld("online count of 87007 told 10001: " + people));
  ASSERT_TRUE(waitUntil([&] {
    const auto texts = rowTexts("英语角");
    return std::find(texts.begin(), texts.end(), "在线: " + people) != texts.end();
  }, "the row's count"));
  ASSERT_TRUE(tap("英语角"));
  ASSERT_TRUE(waitForWorld("channel 87007 joined by 10001"));
  ASSERT_TRUE(waitFor("知道了"));
  ASSERT_TRUE(tap("知道了"));
  ASSERT_TRUE(waitFor("自由模式"));
  // The member list: the user and the crowd, to its last.
  ASSERT_TRUE(tap("成员"));
  ASSERT_TRUE(waitForWorld("member list of 87007 sent to 10001"));
  ASSERT_TRUE(waitFor(crowd.front().nickname)) << screenTexts();
  ASSERT_TRUE(scrollUntil(crowd.back().nickname)) << screenTexts();
  ASSERT_TRUE(scrollUntil("晓风")) << screenTexts();
  // The sub-channel list counts the crowd and the user in the channel, nobody in 口语练习.
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("口语练习"));
  const auto withUser = std::to_string(crowd.size() + 1);
  const auto rowReads = [&](std::string_view row, const std::string& count) {
    const auto texts = rowTexts(row);
    return std::find(texts.begin(), texts.end(), count) != texts.end();
  };
  ASSERT_TRUE(waitUntil([&] { return rowReads("英语角", withUser) && rowReads("口语练习", "0"); }, "the sub-channel list's counts"))
      << screenTexts();
}

}  // namespace
}  // namespace zorva::journeys
