// A new account by phone, from the login screen's "忘记密码？": the number has no account, so the
// code registers one, with a name the service refuses. The account gets a number of its own (none
// of the world's users holds it), signs in, and the refused name does not stay: the service's own
// record of the account is what the Me tab shows.
#include "tests/journeys/Journey.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/WorldUsers.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class RegistrationJourney : public Journey {};

TEST_F(RegistrationJourney, ANewNumberRegistersAndARefusedNameIsUndone) {
  startProgram();
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(tap("忘记密码？"));
  ASSERT_TRUE(typeInto("手机号码", "13900001234"));
  ASSERT_TRUE(tap("下一步"));
  // No account has the number: the page asks for the code, a name and a password.
  ASSERT_TRUE(waitFor("短信验证信息已发送到：13900001234"));
  ASSERT_TRUE(waitFor("姓名"));
  ASSERT_TRUE(typeInto("验证码", servicepeer::AccountWorld::kVerifyCode));
  ASSERT_TRUE(typeInto("姓名", "管理员小林"));
  ASSERT_TRUE(typeInto("新密码（6-20位字母或数字）", "abc12345"));
  ASSERT_TRUE(tap("提交"));

  // The service numbers the account with a number of its own, and it signs in.
  ASSERT_TRUE(waitForWorld("registered for 13900001234"));
  const auto uid = world().accounts().uidOf("13900001234");
  ASSERT_NE(uid, 0u);
  EXPECT_EQ(servicepeer::findWorldUser(uid), nullptr) << uid << " is one of the world's users";
  ASSERT_TRUE(waitForWorld("account " + std::to_string(uid) + " signed in"));
  // The name typed there goes to the service, which refuses it.
  ASSERT_TRUE(waitForWorld("own information of " + std::to_string(uid) + " refused"));
  ASSERT_TRUE(waitFor("修改资料失败"));
  ASSERT_TRUE(waitUntilGone("修改资料失败"));

  // The Me tab: the service's record of the new account (named by its number), not the refused
  // name, and nothing of another user.
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：" + std::to_string(uid)));
  ASSERT_TRUE(waitFor("13900001234"));
  EXPECT_FALSE(shows("管理员小林", true)) << screenTexts();
  EXPECT_FALSE(shows(servicepeer::worldUser(30001).signature, true)) << screenTexts();
  EXPECT_EQ(world().accounts().nicknameOf("13900001234"), "13900001234");
}

}  // namespace
}  // namespace zorva::journeys
