// A stranger met in a room: 小雨's profile from the demonstration channel's member list offers
// 加为好友; the form asks for a greeting (she set no rule, so no question), the request reaches the
// service with it, the notice says it waits for her, and once she confirms her profile offers what a
// buddy's does.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class MemberFriendRequestJourney : public Journey {};

TEST_F(MemberFriendRequestJourney, TheFormTheRequestAndHerConfirmation) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());
  ASSERT_TRUE(tap("成员"));
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_TRUE(tap("小雨"));
  ASSERT_TRUE(waitFor("Zorva:87101"));
  EXPECT_FALSE(shows("修改备注")) << "not a buddy yet";

  ASSERT_TRUE(tap("加为好友"));
  ASSERT_TRUE(waitFor("添加好友"));
  ASSERT_TRUE(waitUntilGone("获取验证规则..."));  // her rule came
  EXPECT_TRUE(shows("请填写验证信息：")) << "no question to answer";
  ASSERT_TRUE(typeInto("请输入验证信息（80字以内）", "我是晓风"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(waitForWorld("friend request to 87101: 我是晓风"));
  // Passed on to her: the add page says the request waits for her confirmation.
  ASSERT_TRUE(waitFor("回答问题正确，等待对方确认"));
  ASSERT_TRUE(waitUntilGone("添加好友"));  // back on her profile
  ASSERT_TRUE(waitFor("Zorva:87101"));

  // She confirms: her profile now offers a remark and the removal in place of the request.
  ASSERT_TRUE(waitFor("修改备注"));
  EXPECT_TRUE(shows("删除好友"));
  EXPECT_FALSE(shows("加为好友"));
}

}  // namespace
}  // namespace zorva::journeys
