// Friends: find 30005 by number and answer the request it sent; find 30001 and add it. Both are
// still buddies after the account signs in again (the service keeps them).
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class FriendsJourney : public Journey {};

TEST_F(FriendsJourney, AcceptTheRequestOf30005ThenAdd30001) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("找到更多好友"));
  ASSERT_TRUE(tap("按Zorva号查找"));
  ASSERT_TRUE(typeInto("输入对方的Zorva号", "30005"));
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("陈晓雨"));
  ASSERT_TRUE(tap("加为好友"));
  ASSERT_TRUE(waitFor("该用户已经向你提出添加好友的邀请，是否同意？"));
  ASSERT_TRUE(tap("同意"));
  // The answer goes to the service first; the search page comes back once it is through (the
  // page on top until then has the same title).
  ASSERT_TRUE(waitForWorld("friend request of 30005 accepted"));
  ASSERT_TRUE(waitUntilTappable("按Zorva号查找"));

  // 30001 is found and added.
  ASSERT_TRUE(tap("按Zorva号查找"));
  ASSERT_TRUE(typeInto("输入对方的Zorva号", "30001"));
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("加为好友"));
  ASSERT_TRUE(tap("加为好友"));
  ASSERT_NO_FATAL_FAILURE(waitForTheAddPage());
  // 30001 asks for a verification line.
  ASSERT_TRUE(typeInto("请输入验证信息（80字以内）", "我是10001"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(waitForWorld("friend request to 30001: 我是10001"));
  ASSERT_TRUE(waitFor("阿杰"));  // back at the search result
  ASSERT_TRUE(back());
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilTappable("找到更多好友"));
  // Both are buddies now: 30001 says so in the recent contacts, and the list counts ten.
  ASSERT_TRUE(waitFor("阿杰已成为你的好友"));
  ASSERT_TRUE(waitFor("在10个好友中查找"));

  // A new login of the account: the service still counts both among its buddies.
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(tap("切换帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitFor("在10个好友中查找"));
  EXPECT_EQ(buddiesCounted(), 10);
}

}  // namespace
}  // namespace zorva::journeys
