// Binding a phone number that another account holds: the service says whose it is (a number its
// owner logs in with is not taken: the person says no), the person agrees to take the other one
// over, the takeover's code comes and the binding moves the number to this account (the world's
// record says so); then the phone book matching opens.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class BindingTakeoverJourney : public Journey {};

TEST_F(BindingTakeoverJourney, ANumberOfAnotherAccountTakenOver) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  ASSERT_TRUE(tap("绑定手机"));
  ASSERT_TRUE(waitFor("关联手机号后，可用手机号登录和找回密码"));
  // A number its owner logs in with: the question warns that the owner could no longer log in; the
  // person says no and nothing is asked of the service.
  ASSERT_TRUE(typeInto("请输入手机号码", "13800138000"));
  ASSERT_TRUE(tap("下一步"));
  ASSERT_TRUE(waitForWorld("binding of 13800138000 refused: bound to 13800138000a"));
  ASSERT_TRUE(waitFor("此手机号(13800138000)已经被注册为登录帐号，若关联到当前帐号，则原帐号将无法登录，是否继续？"));
  ASSERT_TRUE(pressAlertButton("否"));
  ASSERT_TRUE(waitUntilGone("此手机号(13800138000)已经被注册为登录帐号，若关联到当前帐号，则原帐号将无法登录，是否继续？"));
  EXPECT_FALSE(world().did("takeover code for 13800138000")) << "no takeover was asked for";
  ASSERT_TRUE(replaceIn("13800138000", "13900000002"));
  ASSERT_TRUE(tap("下一步"));
  ASSERT_TRUE(waitForWorld("binding of 13900000002 refused: bound to alice"));
  ASSERT_TRUE(waitFor("此手机号(13900000002)已经关联其他Zorva号，是否解除并关联当前帐号？"));
  ASSERT_TRUE(pressAlertButton("是"));
  ASSERT_TRUE(waitForWorld("takeover code for 13900000002 sent"));
  ASSERT_TRUE(waitFor("短信验证信息已发送到：13900000002"));
  ASSERT_TRUE(typeInto("请输入验证码", "1234"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitForWorld("13900000002 taken over from alice by 10001"));
  // Bound: the screen gives way to matching the phone book.
  ASSERT_TRUE(waitUntilGone("关联手机号后，可用手机号登录和找回密码"));
}

}  // namespace
}  // namespace zorva::journeys
