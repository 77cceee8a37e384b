// Profiles: 小明's from his portrait in the buddy list and from his chat, with his number and
// signature as the service gives them, and a call from it that 小明 takes; then a member's from the
// demonstration channel's member list.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class ProfileJourney : public Journey {};

TEST_F(ProfileJourney, FromTheChatWithACallThenFromTheRoomsMemberList) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的Z友 (", true));  // the friend group opens
  ASSERT_TRUE(scrollUntil("小明"));
  // His portrait in the list opens his profile; back at the list, his row opens the chat.
  ASSERT_TRUE(tapPortraitInRowOf("小明"));
  ASSERT_TRUE(waitFor("Zorva:1001"));
  ASSERT_TRUE(shows("发消息"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilTappable("小明"));
  ASSERT_TRUE(tap("小明"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(tapImage("icon_conv_profile.png"));
  // The title's IM number and the signature come from the service's answers.
  ASSERT_TRUE(waitFor("Zorva:1001"));
  ASSERT_TRUE(waitFor("今晚八点频道见"));
  ASSERT_TRUE(shows("发消息"));
  ASSERT_FALSE(shows("加为好友")) << "小明 is a buddy already";

  ASSERT_TRUE(tap("打电话"));
  ASSERT_TRUE(waitForWorld("call to 1001 taken"));
  ASSERT_TRUE(waitFor("正在通话中"));
  ASSERT_TRUE(tap("挂断"));
  ASSERT_TRUE(waitFor("Zorva:1001"));  // back on the profile

  // From the profile to the chat with him.
  ASSERT_TRUE(tap("发消息"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "FriendsViewController"; }, "the buddy list"));

  // The demonstration channel's member list: 小雨's profile, with the number the service gives.
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(waitFor("社区消息"));
  ASSERT_TRUE(tapImage("icon_channel_dt.png"));
  ASSERT_TRUE(waitFor("语音大厅"));
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitFor("成员"));
  if (waitFor("知道了", std::chrono::seconds(2))) ASSERT_TRUE(tap("知道了"));  // the first room's guide
  ASSERT_TRUE(tap("成员"));
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_TRUE(tap("小雨"));
  ASSERT_TRUE(waitFor("Zorva:87101"));
  ASSERT_TRUE(shows("小雨"));
  ASSERT_TRUE(shows("打电话"));
}

}  // namespace
}  // namespace zorva::journeys
