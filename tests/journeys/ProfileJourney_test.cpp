// Profiles: 小明's from his portrait in the buddy list and from his chat, with his number, signature,
// age and place as the service gives them, a remark for him, a call from it that 小明 takes, and at
// last his removal from the buddies; then a member's from the demonstration channel's member list,
// who goes on the black list; a buddy put on the black list, who leaves the buddy list; following
// a buddy from his profile. 小明's portrait comes late from a slow media host while his profile
// shows: the profile shows it where it stands.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class ProfileJourney : public Journey {};

TEST_F(ProfileJourney, FromTheChatWithACallThenFromTheRoomsMemberList) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(openFriendGroupUntil("小明"));  // his friend group opens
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
  // His age and place from the details the service gives (born in May 1998, in Beijing's Haidian).
  ASSERT_TRUE(waitFor("岁  北京 海淀", kDefaultLimit, true));
  // His album: three pictures, one under review and one rejected.
  ASSERT_TRUE(waitForWorld("pictures asked of 1 users"));
  ASSERT_TRUE(waitFor("审核中"));
  ASSERT_TRUE(waitFor("未通过"));
  ASSERT_TRUE(shows("发消息"));
  ASSERT_FALSE(shows("加为好友")) << "小明 is a buddy already";

  // A remark for him: sent when the person goes back, shown at once.
  ASSERT_TRUE(tap("修改备注"));
  ASSERT_TRUE(waitFor("请输入备注"));
  ASSERT_TRUE(replaceIn("请输入备注", "老同学"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitForWorld("remark of 1001 set to 老同学"));
  ASSERT_TRUE(waitFor("更新好友备注成功"));
  ASSERT_TRUE(waitFor("老同学", kDefaultLimit, true));

  ASSERT_TRUE(tap("打电话"));
  ASSERT_TRUE(waitForWorld("call to 1001 taken"));
  ASSERT_TRUE(waitFor("正在通话中"));
  ASSERT_TRUE(tap("挂断"));
  ASSERT_TRUE(waitFor("Zorva:1001"));  // back on the profile

  // From the profile to the chat with him.
  ASSERT_TRUE(tap("发消息"));
  ASSERT_TRUE(waitFor("按住 说话"));

  // His profile once more: removed from the buddies after the question.
  ASSERT_TRUE(tapImage("icon_conv_profile.png"));
  ASSERT_TRUE(waitFor("删除好友"));
  ASSERT_TRUE(tap("删除好友"));
  ASSERT_TRUE(waitFor("确认删除吗？"));
  ASSERT_TRUE(pressAlertButton("确定"));
  ASSERT_TRUE(waitForWorld("buddy 1001 removed"));
  ASSERT_TRUE(back());  // to the chat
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
  if (waitFor("知道了", std::chrono::seconds(2))) {
    ASSERT_TRUE(tap("知道了"));  // the first room's guide
  }
  ASSERT_TRUE(tap("成员"));
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_TRUE(tap("小雨"));
  ASSERT_TRUE(waitFor("Zorva:87101"));
  ASSERT_TRUE(shows("小雨"));
  // She gave the service no birthday: when its details come, the showing profile stops reading her age.
  ASSERT_TRUE(waitUntil([&] { return !shows("正在读取...", true); }, "the age no longer being read"));
  ASSERT_TRUE(shows("打电话"));
  ASSERT_TRUE(tap("加入黑名单"));
  ASSERT_TRUE(waitForWorld("user 87101 on the black list"));
  ASSERT_TRUE(waitFor("加入黑名单成功"));
}

// A buddy put on the black list from his profile: once the service accepts, the profile offers to
// add him, and the buddy tab agrees: one buddy fewer in its search field, his group without him.
TEST_F(ProfileJourney, ABuddyPutOnTheBlackListLeavesTheBuddyList) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitFor("在8个好友中查找"));
  ASSERT_TRUE(scrollToAndTap("同学 (", true));  // 老王 and 王五
  ASSERT_TRUE(waitFor("王五"));
  ASSERT_TRUE(tapPortraitInRowOf("王五"));
  ASSERT_TRUE(waitFor("Zorva:1006"));
  ASSERT_TRUE(tap("加入黑名单"));
  ASSERT_TRUE(waitForWorld("user 1006 on the black list"));
  ASSERT_TRUE(waitFor("加入黑名单成功"));
  ASSERT_TRUE(waitFor("加为好友"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("Zorva:1006"));
  // The list is read where it has come to rest after the change: the count first, then his group.
  ASSERT_TRUE(scrollUntil("在7个好友中查找")) << screenTexts();
  ASSERT_TRUE(scrollUntil("同学 (", 20, true)) << screenTexts();
  EXPECT_TRUE(shows("同学 (0/1)") || shows("同学 (1/1)")) << "his group holds the other buddy alone: " << screenTexts();
  EXPECT_FALSE(shows("王五")) << screenTexts();
}

// His follows and fans on his profile, as the recordings service counts them; following him from
// his profile reaches the service, adds one to his fans and one to the account's follows on the Me
// tab; unfollowing takes it back.
TEST_F(ProfileJourney, FollowingABuddyFromHisProfile) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(openFriendGroupUntil("小明"));
  ASSERT_TRUE(tapPortraitInRowOf("小明"));
  ASSERT_TRUE(waitFor("Zorva:1001"));
  ASSERT_TRUE(waitFor("关注 0"));
  ASSERT_TRUE(waitFor("粉丝 0"));
  ASSERT_TRUE(tap("+关注"));
  ASSERT_TRUE(waitForWorld("10001 follows 1001"));
  ASSERT_TRUE(waitFor("取消关注"));
  ASSERT_TRUE(waitFor("粉丝 1"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("关注 1"));
  ASSERT_TRUE(waitFor("粉丝 1")) << "10002 follows the demo account";
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(openFriendGroupUntil("小明"));
  ASSERT_TRUE(tapPortraitInRowOf("小明"));
  ASSERT_TRUE(waitFor("取消关注"));
  ASSERT_TRUE(tap("取消关注"));
  ASSERT_TRUE(waitForWorld("10001 no longer follows 1001"));
  ASSERT_TRUE(waitFor("+关注"));
  ASSERT_TRUE(waitFor("粉丝 0"));
}

TEST_F(ProfileJourney, APortraitThatComesWhileTheProfileShowsAppearsOnIt) {
  const std::string portrait = localpeers::EmbeddedWorld::portraitFile(1);
  startProgram(Start{.worldBefore = [portrait](localpeers::EmbeddedWorld& world) {
    world.chatMedia()->holdDownloadsOf(portrait);
  }});
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(openFriendGroupUntil("小明"));
  // The list asked for his portrait; the media host holds it.
  ASSERT_TRUE(waitUntil([&] { return world().chatMedia()->waitingDownloads(portrait) > 0; }, "小明's portrait asked"));
  ASSERT_TRUE(tapPortraitInRowOf("小明"));
  ASSERT_TRUE(waitFor("Zorva:1001"));
  ASSERT_TRUE(waitFor("今晚八点频道见"));
  const auto before = pictureColourOfSize(70, 70);
  ASSERT_TRUE(before.has_value()) << dumpViews();
  EXPECT_TRUE(*before == defaultFaceColour(0) || *before == defaultFaceColour(1)) << "the default face while it waits";
  // The portrait comes: the showing profile draws it, with no navigation.
  world().chatMedia()->releaseDownloads();
  ASSERT_TRUE(waitUntil([&] { return world().chatMedia()->downloads(portrait) > 0; }, "小明's portrait sent"));
  ASSERT_TRUE(waitUntil([&] { return pictureColourOfSize(70, 70) != before; }, "小明's portrait on his profile"))
      << dumpViews();
  EXPECT_EQ(stack().back(), "BuddyInfoViewController");
}

}  // namespace
}  // namespace zorva::journeys
