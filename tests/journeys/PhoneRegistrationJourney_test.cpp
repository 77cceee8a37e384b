// A new user registers by phone from the login screen: the number has no account, so the reset
// pages turn into a registration; the code and the name are typed on the on-screen keys (the name
// field stays in reach with the keyboard up), the world makes the account under a number no one
// holds, the program signs in as it and the Me tab shows that number and the name.
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::journeys {
namespace {

class PhoneRegistrationJourney : public Journey {};

TEST_F(PhoneRegistrationJourney, ANewNumberRegistersWithANameTypedOnTheKeys) {
  startProgram();
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(tap("忘记密码？"));
  ASSERT_TRUE(waitFor("手机注册或关联了手机号的用户，可用手机重设密码"));
  // What becomes of the number.
  ASSERT_TRUE(tap("隐私说明"));
  ASSERT_TRUE(waitFor("手机号码仅作为你的身份标识，Zorva不会将其公开或用于其他用途。"));
  ASSERT_TRUE(pressAlertButton("确定"));
  ASSERT_TRUE(waitUntilGone("手机号码仅作为你的身份标识，Zorva不会将其公开或用于其他用途。"));
  ASSERT_TRUE(tap("手机号码"));
  ASSERT_TRUE(tapKeys("13700000001"));
  ASSERT_TRUE(tap("下一步"));
  // The number has no account: the reset's code is refused and the registration's is sent.
  ASSERT_TRUE(waitForWorld("reset code for 13700000001 refused: no account"));
  ASSERT_TRUE(waitForWorld("registration code for 13700000001 sent"));
  ASSERT_TRUE(waitFor("短信验证信息已发送到：13700000001"));
  ASSERT_TRUE(waitFor("姓名"));
  // The code field has the focus, on the number pad.
  ASSERT_TRUE(tapKeys(servicepeer::AccountWorld::kVerifyCode));
  // The name field stays in reach above the keyboard.
  ASSERT_TRUE(tap("姓名"));
  ASSERT_TRUE(tapKeys("Lily"));
  ASSERT_TRUE(tap("新密码（6-20位字母或数字）"));
  ASSERT_TRUE(tapKeys("lily2027"));
  // A tap on the title puts the keys away; then the page's own button.
  ASSERT_TRUE(tap("输入验证码"));
  ASSERT_TRUE(tap("提交"));

  // The world's new account: the first number from 40001 that no user of the world holds.
  std::uint32_t expected = servicepeer::AccountWorld::kFirstRegisteredUid;
  while (servicepeer::findWorldUser(expected) != nullptr) ++expected;
  const std::string uid = std::to_string(expected);
  ASSERT_TRUE(waitForWorld("account " + uid + " registered for 13700000001"));
  ASSERT_TRUE(waitForWorld("account " + uid + " signed in"));
  ASSERT_TRUE(waitForWorld("own information of " + uid + " kept: Lily"));
  ASSERT_TRUE(waitForWorld("friend record of " + uid + " kept: Lily"));
  EXPECT_TRUE(world().accounts().passwordIs("13700000001", "lily2027"));
  ASSERT_TRUE(waitUntilGone("输入验证码"));  // signed in, the login screen closes

  // Signed in as the new account: the Me tab shows its number and the name typed.
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：" + uid));
  ASSERT_TRUE(waitFor("Lily"));
}

}  // namespace
}  // namespace zorva::journeys
