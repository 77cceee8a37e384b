// The own profile edited from the Me tab: a signature the service refuses does not stay (the
// refusal's toast, the signature shown before, the service's record unchanged), an edit left with
// "返回" sends nothing, and one the service keeps shows on the own profile and on the Me tab.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::journeys {
namespace {

class ProfileEditJourney : public Journey {};

TEST_F(ProfileEditJourney, ARefusedSignatureIsUndoneAndAKeptOneShows) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  ASSERT_TRUE(tap("晓风"));  // the own profile
  ASSERT_TRUE(waitFor("Zorva:10001"));
  // The service gives the demo account no signature.
  ASSERT_EQ(servicepeer::worldUser(10001).signature, "");
  ASSERT_TRUE(waitFor("这个人很懒，什么也没留下"));
  // The own details come with the own information: the page reads nothing for ever.
  ASSERT_TRUE(waitUntilGone("正在读取..."));

  // A signature holding a word the service refuses: sent, refused, and undone on screen.
  const std::string refused = std::string("我是") + servicepeer::AccountWorld::kRefusedWord;
  ASSERT_TRUE(tap("编辑资料"));
  ASSERT_TRUE(waitFor("请输入个性签名"));
  ASSERT_TRUE(shows("晓风"));  // the nickname field holds the own name
  ASSERT_TRUE(typeInto("请输入个性签名", refused));
  ASSERT_TRUE(tap("保存"));
  ASSERT_TRUE(waitForWorld("own information of 10001 refused (signature holds a refused word)"));
  ASSERT_TRUE(waitFor("修改资料失败"));
  ASSERT_TRUE(waitFor("这个人很懒，什么也没留下"));
  ASSERT_TRUE(waitUntilGone(refused));  // the editor has gone, and the profile never shows it
  EXPECT_EQ(world().accounts().signatureOf("10001"), "");
  ASSERT_TRUE(waitUntilGone("修改资料失败"));

  // An edit left with "返回": the return key puts the keys away, and nothing goes to the service.
  ASSERT_TRUE(tap("编辑资料"));
  ASSERT_TRUE(typeInto("请输入个性签名", "随便写写"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitUntilGone("⌫"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("请输入个性签名"));
  ASSERT_TRUE(waitFor("这个人很懒，什么也没留下"));
  EXPECT_FALSE(shows("随便写写", true)) << screenTexts();
  EXPECT_EQ(world().accounts().signatureOf("10001"), "");

  // A signature the service keeps: on the own profile, then on the Me tab.
  ASSERT_TRUE(tap("编辑资料"));
  ASSERT_TRUE(waitFor("请输入个性签名"));
  EXPECT_FALSE(shows(refused, true)) << "the editor holds the refused text: " << screenTexts();
  ASSERT_TRUE(typeInto("请输入个性签名", "今晚一起唱歌"));
  ASSERT_TRUE(tap("保存"));
  ASSERT_TRUE(waitForWorld("own information of 10001 kept: 晓风 / 今晚一起唱歌"));
  ASSERT_TRUE(waitFor("修改资料成功"));
  ASSERT_TRUE(waitFor("今晚一起唱歌"));
  ASSERT_TRUE(waitUntilGone("修改资料成功"));
  EXPECT_EQ(world().accounts().signatureOf("10001"), "今晚一起唱歌");
  ASSERT_TRUE(back());  // to the Me tab
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  ASSERT_TRUE(waitFor("今晚一起唱歌"));

  // The next login of the account brings the kept signature back (the buddy tab's friend groups
  // show once the records the world sends after a login have arrived).
  ASSERT_TRUE(tap("切换帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  ASSERT_TRUE(waitFor("今晚一起唱歌"));
}

}  // namespace
}  // namespace zorva::journeys
