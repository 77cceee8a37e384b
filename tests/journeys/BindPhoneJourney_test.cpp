// Binding a phone number to the signed-in account from the Me tab: the SMS code is asked for, typed
// on the number pad, a wrong one is refused, the right one binds the number (the world's record
// says to which account) and the phone book matching opens, where a contact without the service
// can only be invited by SMS, which the desktop cannot send; a number that already got its two
// codes in three minutes is refused with the service's text.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/AccountWorld.h"

namespace zorva::journeys {
namespace {

class BindPhoneJourney : public Journey {
 protected:
  // From the Me tab: the binding screen, the number typed on the number pad, the next button.
  void askForACode() {
    ASSERT_TRUE(tap("绑定手机"));
    ASSERT_TRUE(waitFor("关联手机号后，可用手机号登录和找回密码"));
    ASSERT_TRUE(tap("请输入手机号码"));
    ASSERT_TRUE(tapKeys("13700000002"));
    ASSERT_TRUE(tap("下一步"));
  }
};

TEST_F(BindPhoneJourney, CodeOnTheNumberPadBindsTheNumber) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // What becomes of the number: the phone book matching, never shown to others.
  ASSERT_TRUE(tap("绑定手机"));
  ASSERT_TRUE(tap("如何保护我的隐私？"));
  ASSERT_TRUE(waitFor("手机Zorva会以不可逆加密方式启用手机通讯录匹配，帮你找到通讯录中使用手机Zorva的好友，手机Zorva不会公开你的手机号。"));
  ASSERT_TRUE(pressAlertButton("确定"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // A first code; the person leaves before typing it.
  ASSERT_NO_FATAL_FAILURE(askForACode());
  ASSERT_TRUE(waitForWorld("code for 13700000002 sent"));
  ASSERT_TRUE(waitFor("短信验证信息已发送到：13700000002"));
  ASSERT_TRUE(waitFor("重发验证码（119）"));
  ASSERT_TRUE(waitFor("118秒后你可以重新输入手机号"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitFor("如何保护我的隐私？"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("关联手机号后，可用手机号登录和找回密码"));

  // A second code, typed on the number pad: wrong first, then the one the SMS brought.
  ASSERT_NO_FATAL_FAILURE(askForACode());
  ASSERT_TRUE(waitForWorld("code for 13700000002 sent"));
  ASSERT_TRUE(waitFor("短信验证信息已发送到：13700000002"));
  ASSERT_TRUE(tapKeys("9999"));
  // A touch beside the fields puts the number pad away.
  ASSERT_TRUE(tap("短信验证信息已发送到：13700000002"));
  ASSERT_TRUE(waitUntilGone("⌫"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitForWorld("binding of 13700000002 refused: wrong code"));
  ASSERT_TRUE(waitFor("验证码错误！"));
  ASSERT_TRUE(waitUntilGone("验证码错误！"));  // the toast lies over the keys
  ASSERT_TRUE(waitFor("请输入验证码"));  // the field emptied for the next code
  ASSERT_TRUE(tapKeys(servicepeer::AccountWorld::kVerifyCode));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitForWorld("13700000002 bound to 10001"));
  // Bound: the phone book matching opens.
  ASSERT_TRUE(waitFor("通讯录好友"));
  // A contact without the service: its page offers an invitation by SMS, which a desktop cannot send.
  ASSERT_TRUE(waitFor("搜索Z友结束", kDefaultLimit, true));
  ASSERT_TRUE(scrollUntil("王阿姨"));
  ASSERT_TRUE(tap("王阿姨"));
  ASSERT_TRUE(waitFor("尚未安装手机Zorva"));
  ASSERT_TRUE(shows("13700001111")) << screenTexts();
  ASSERT_TRUE(tap("发短信邀请TA"));
  ASSERT_TRUE(waitFor("终端不支持短信"));
  ASSERT_TRUE(waitUntilGone("终端不支持短信"));  // the toast lies over the page's middle a moment
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("尚未安装手机Zorva"));
  ASSERT_TRUE(waitFor("王阿姨"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("王阿姨"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // A third code within three minutes: the service refuses it, and the person reads why.
  ASSERT_NO_FATAL_FAILURE(askForACode());
  ASSERT_TRUE(waitForWorld("code for 13700000002 refused: too frequent"));
  ASSERT_TRUE(waitFor("获取验证码过于频繁，请3分钟后重试"));
  EXPECT_TRUE(shows("关联手机号后，可用手机号登录和找回密码")) << "the phone page stays";
}

}  // namespace
}  // namespace zorva::journeys
