// A person who forgot the password (the one typed is refused) resets it by the number bound to the
// account: the SMS code is asked for and the resend button counts down; a password too short is
// marked at its field and not sent; a wrong code is refused with
// the service's text and the code field is emptied; the right one sets the new password, which the
// world keeps, and the program signs in with the number; at the next start the saved number signs
// in with the new password, and so does picking it from the login screen's saved accounts.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/AccountWorld.h"

namespace zorva::journeys {
namespace {

class PasswordResetJourney : public Journey {};

TEST_F(PasswordResetJourney, WrongCodeThenTheNewPasswordSignsIn) {
  startProgram();
  ASSERT_TRUE(waitFor("忘记密码？"));
  // The password the person remembers is not the account's: the service refuses it.
  ASSERT_TRUE(typeInto("帐号/手机号", "13800000000"));
  ASSERT_TRUE(typeInto("密码", "forgot99"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("login of 13800000000 refused (3)"));
  ASSERT_TRUE(waitFor("用户名或密码错误，请重试"));
  ASSERT_TRUE(waitFor("密码"));  // the refused password is dropped from its field
  ASSERT_TRUE(waitUntilGone("用户名或密码错误，请重试"));
  // The account field's number goes with the reset.
  ASSERT_TRUE(pressEscape());  // the keys away: they lie over the page's lower buttons
  ASSERT_TRUE(tap("忘记密码？"));
  ASSERT_TRUE(waitFor("找回密码"));
  ASSERT_TRUE(waitFor("13800000000"));
  ASSERT_TRUE(tap("下一步"));
  ASSERT_TRUE(waitForWorld("reset code for 13800000000 sent"));
  ASSERT_TRUE(waitFor("短信验证信息已发送到：13800000000"));
  // The resend button counts the seconds down, one a tick.
  ASSERT_TRUE(waitFor("重发验证码（119）"));
  ASSERT_TRUE(waitFor("118秒后你可以重新输入手机号"));
  ASSERT_TRUE(waitFor("重发验证码（117）"));

  // A wrong code: the service refuses it and the field is emptied for the next.
  ASSERT_TRUE(tapKeys("9999"));
  // A password too short is marked at its field and nothing is sent; the mark takes the person
  // back to the field, emptied key by key.
  ASSERT_TRUE(tap("新密码（6-20位字母或数字）"));
  ASSERT_TRUE(tapKeys("song7"));
  ASSERT_TRUE(tap("输入验证码"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitFor("请修改为合法密码！"));
  ASSERT_TRUE(waitFor("密码必须在6－20字符"));
  ASSERT_TRUE(waitUntilGone("请修改为合法密码！"));
  ASSERT_TRUE(tapImage("icon_login_wrong.png"));
  ASSERT_TRUE(waitUntilGone("密码必须在6－20字符"));
  for (int key = 0; key < 5; ++key) ASSERT_TRUE(tap("⌫"));
  ASSERT_TRUE(tapKeys("song2027"));
  ASSERT_TRUE(tap("输入验证码"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitForWorld("password reset of 13800000000 refused: wrong code"));
  ASSERT_TRUE(waitFor("验证码错误，请重新获取验证码"));
  ASSERT_TRUE(waitUntilGone("验证码错误，请重新获取验证码"));  // the toast lies over the keys a moment
  ASSERT_TRUE(waitFor("验证码"));  // the emptied field shows its placeholder again
  EXPECT_TRUE(world().accounts().passwordIs("10001", "zorva123"));

  // Back on the phone page, the person goes on with the code the SMS already brought.
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitFor("找回密码"));
  ASSERT_TRUE(tap("已有验证码"));
  ASSERT_TRUE(waitFor("已经有验证码了：13800000000"));

  // That code: the world keeps the new password and the program signs in.
  ASSERT_TRUE(tapKeys(servicepeer::AccountWorld::kVerifyCode));
  ASSERT_TRUE(tap("输入验证码"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitForWorld("password of 10001 reset by 13800000000"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitUntilGone("输入验证码"));  // signed in, the login screen closes
  EXPECT_TRUE(world().accounts().passwordIs("13800000000", "song2027"));
  EXPECT_FALSE(world().accounts().passwordIs("13800000000", "zorva123"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // The next start (the world keeps the new password): the saved number signs in with the password
  // the program saved, and so does picking it from the saved accounts of the login screen.
  endProgram();
  startProgram(Start{.login = true, .worldBefore = [](localpeers::EmbeddedWorld& world) {
                       world.accounts().addAccount("10001", "song2027", 10001, "13800000000");
                     }});
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(tap("▼"));
  ASSERT_TRUE(waitFor("关闭"));
  ASSERT_TRUE(tap("13800000000"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
}

}  // namespace
}  // namespace zorva::journeys
