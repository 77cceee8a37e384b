// The request 30005 (陈晓雨) sends after the login, answered from the requests' list of the find
// page: her profile from her portrait, a chat from the row's chat button, her agreement, which the world hears and the row then tells; the row's
// greeting opens her chat again, and its removal leaves the list empty.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class FriendRequestListJourney : public Journey {};

TEST_F(FriendRequestListJourney, ProfileChatAgreeGreetAndRemove) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The buddy list's top row names the request once it is in.
  ASSERT_TRUE(waitFor("陈晓雨请求添加你为好友"));
  ASSERT_TRUE(tap("找到更多好友"));
  ASSERT_TRUE(waitFor("请求加你为好友"));
  ASSERT_TRUE(waitFor("我是你的同事小雨"));
  ASSERT_TRUE(waitFor("陈晓雨"));

  // Her portrait: her profile, a stranger's.
  ASSERT_TRUE(tapPortraitInRowOf("请求加你为好友"));
  ASSERT_TRUE(waitUntilGone("请求加你为好友"));
  ASSERT_TRUE(waitFor("陈晓雨"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("请求加你为好友"));

  // The row's chat button: her chat, with neither an add button (her request waits for an answer)
  // nor a call button (she is no buddy yet).
  ASSERT_TRUE(tap("聊天"));
  ASSERT_TRUE(waitFor("按住 说话"));
  EXPECT_NE(screenTitle().find("陈晓雨"), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";
  EXPECT_FALSE(showsImage("icon_conv_addfriend.png"));
  EXPECT_FALSE(showsImage("icon_conv_call.png"));
  ASSERT_TRUE(back());

  // Agreed from the list: the world hears it, and the row says she is a buddy now.
  ASSERT_TRUE(waitFor("请求加你为好友"));
  ASSERT_TRUE(tap("同意"));
  ASSERT_TRUE(waitForWorld("friend request of 30005 accepted"));
  ASSERT_TRUE(waitFor("已经成为你的好友"));
  ASSERT_TRUE(waitFor("打个招呼"));
  EXPECT_FALSE(shows("请求加你为好友"));

  // The greeting opens her chat, a buddy's now: a call button in place of the add button.
  ASSERT_TRUE(tap("打个招呼"));
  ASSERT_TRUE(waitFor("按住 说话"));
  EXPECT_NE(screenTitle().find("陈晓雨"), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_conv_call.png"); }, "the chat's call button"));
  ASSERT_TRUE(back());

  // The row's removal: the list has no request left.
  ASSERT_TRUE(waitFor("删除此消息"));
  ASSERT_TRUE(tap("删除此消息"));
  ASSERT_TRUE(waitUntilGone("已经成为你的好友"));
  EXPECT_FALSE(shows("好友请求"));
  EXPECT_FALSE(shows("陈晓雨"));
}

}  // namespace
}  // namespace zorva::journeys
