// Every screen the program opens, stand-ins included, opened from where the program opens it and
// left by its way back (its back button, or the Esc key): the screen below is on top again.
#include <functional>
#include <string>
#include <vector>

#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class EveryScreenJourney : public Journey {
 protected:
  enum class Leave { BackButton, Escape };

  // Opens a screen by the step, waits for it on top, leaves it and waits for the stack it left.
  void openAndLeave(const std::function<::testing::AssertionResult()>& open, const std::string& screen,
                    Leave how = Leave::BackButton) {
    SCOPED_TRACE(screen);
    const auto before = stack();
    ASSERT_TRUE(open());
    ASSERT_TRUE(waitUntil([&] { return !stack().empty() && stack().back() == screen; }, screen + " on top"));
    ASSERT_TRUE(how == Leave::BackButton ? back() : pressEscape());
    ASSERT_TRUE(waitUntil([&] { return stack() == before; }, "the screens below " + screen + " again"));
  }
  // The same for a page a screen shows over its own (known by a text of the page).
  void openAndLeavePage(const std::function<::testing::AssertionResult()>& open, const std::string& pageText,
                        Leave how = Leave::BackButton) {
    SCOPED_TRACE(pageText);
    const auto before = stack();
    ASSERT_TRUE(open());
    ASSERT_TRUE(waitFor(pageText));
    ASSERT_TRUE(how == Leave::BackButton ? back() : pressEscape());
    // The first Esc puts the keyboard away when the page's field has it; the second leaves.
    if (how == Leave::Escape && !waitUntilGone(pageText, std::chrono::seconds(1))) {
      ASSERT_TRUE(pressEscape());
    }
    ASSERT_TRUE(waitUntilGone(pageText));
    ASSERT_EQ(stack(), before);
  }
};

TEST_F(EveryScreenJourney, EachScreenOpensAndLeaves) {
  // The login screen over the tabs, as the run command opens it: registration and the password reset.
  startProgram();
  ASSERT_TRUE(waitFor("忘记密码？"));
  // "注册" opens the registration page of the world's account web host.
  ASSERT_NO_FATAL_FAILURE(openAndLeave(
      [&] {
        auto tapped = tap("注册");
        return tapped ? waitFor("注册Zorva帐号", kDefaultLimit, true) : tapped;
      },
      "BBSViewController"));
  ASSERT_NO_FATAL_FAILURE(openAndLeavePage([&] { return tap("忘记密码？"); }, "找回密码", Leave::Escape));
  ASSERT_NO_FATAL_FAILURE(openAndLeavePage([&] { return tap("忘记密码？"); }, "找回密码"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  // The buddy tab: finding friends and its two ways, the friend requests, a chat and the profile.
  ASSERT_NO_FATAL_FAILURE(openAndLeave([&] { return tap("找到更多好友"); }, "SearchNewFriendViewController"));
  ASSERT_TRUE(tap("找到更多好友"));
  ASSERT_TRUE(waitFor("按Zorva号查找"));
  ASSERT_NO_FATAL_FAILURE(openAndLeave([&] { return tap("按Zorva号查找"); }, "SearchNewFriendByZorvaViewController"));
  ASSERT_NO_FATAL_FAILURE(openAndLeave(
      [&] {
        auto tapped = tap("查找通讯录好友");
        // The page has the world match the phone book; the matched contacts count as seen when that
        // ends on the page. Left before, the buddy list's notice names a contact instead of the requests.
        return tapped ? waitFor("搜索Z友结束", kDefaultLimit, true) : tapped;
      },
      "SearchNewFriendByPhoneViewController"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("找到更多好友"));
  ASSERT_NO_FATAL_FAILURE(openAndLeave([&] { return tap("好友请求", true); }, "SearchNewFriendViewController"));
  ASSERT_TRUE(tap("小红"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_NO_FATAL_FAILURE(openAndLeave([&] { return tapImage("icon_conv_profile.png"); }, "BuddyInfoViewController"));
  ASSERT_NO_FATAL_FAILURE(openAndLeave([&] { return tapImage("icon_conv_profile.png"); }, "BuddyInfoViewController", Leave::Escape));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "FriendsViewController"; }, "the buddy list again"));

  // The channel tab: the grid's cells.
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(waitFor("社区消息"));
  // The group notices open over the grid, on the tab's own page (the channel bar stays under them).
  ASSERT_NO_FATAL_FAILURE(openAndLeavePage([&] { return tapImage("icon_yuyin_xiaoxi.png"); }, "群通知"));
  // The grid's pages over the channel tab's own screen: a category's channels, the user's channels,
  // the channels visited lately; then the demonstration channel's room from its category, and a
  // member's profile from the room's member list.
  for (const char* cell : {"icon_channel_dt.png", "icon_yuyin_pindao.png", "icon_channel_zjll.png"}) {
    SCOPED_TRACE(cell);
    const auto below = stack();
    ASSERT_TRUE(tapImage(cell));
    ASSERT_TRUE(waitUntilGone("输入频道号进入频道"));  // the grid's search field
    ASSERT_TRUE(back());
    ASSERT_TRUE(waitFor("输入频道号进入频道"));
    ASSERT_EQ(stack(), below);
  }
  ASSERT_TRUE(tapImage("icon_channel_dt.png"));
  ASSERT_TRUE(waitFor("语音大厅"));
  // In the room, a member of its member list (小雨, a buddy) opens the buddy's profile, left both ways.
  const auto belowRoom = stack();
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SingleChannelController"; }, "the room on top"));
  ASSERT_TRUE(waitFor("成员"));
  if (waitFor("知道了", std::chrono::seconds(2))) {
    ASSERT_TRUE(tap("知道了"));  // the first room's guide
  }
  ASSERT_TRUE(tap("成员"));
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_NO_FATAL_FAILURE(openAndLeave([&] { return tap("小雨"); }, "BuddyInfoViewController"));
  ASSERT_NO_FATAL_FAILURE(openAndLeave([&] { return tap("小雨"); }, "BuddyInfoViewController", Leave::Escape));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return stack() == belowRoom; }, "the room's category list again"));
  // The channel stays on in the current-channel bar until its close button.
  ASSERT_TRUE(waitFor("正在收听..."));
  ASSERT_TRUE(tapImage("icon_channel_close.png"));
  ASSERT_TRUE(waitUntilGone("正在收听..."));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("输入频道号进入频道"));

  // The Me tab: a tab of its own, left by the tab bar.
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "the Me tab"));
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "FriendsViewController"; }, "the buddy tab"));
}

}  // namespace
}  // namespace zorva::journeys
