// The in-app browser with the registration page: the page as the world serves it, "刷新" asks the
// world for it again, "全屏" folds the bars away and back, "菜单" offers the desktop's browser and
// can be left, "返回" goes back to the login screen. An address written in a chat is a link to it.
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class BrowserJourney : public Journey {};

TEST_F(BrowserJourney, RegistrationPageReloadFoldMenuAndAChatsLink) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(waitFor("忘记密码？"));
  auto& pages = *world().chatMedia();
  ASSERT_TRUE(tap("注册"));
  ASSERT_TRUE(waitFor("注册Zorva帐号", kDefaultLimit, true));
  EXPECT_TRUE(shows("这是本地演示世界的注册页。", true)) << screenTexts();
  EXPECT_EQ(pages.registrationPageLoads(), 1);

  // "刷新" loads it from the world again.
  ASSERT_TRUE(tap("刷新"));
  ASSERT_TRUE(waitUntil([&] { return pages.registrationPageLoads() == 2; }, "the world to serve the page again"));
  ASSERT_TRUE(waitFor("注册Zorva帐号", kDefaultLimit, true));

  // "全屏" folds both bars away, leaving the page and itself; again, and they are back.
  ASSERT_TRUE(tap("全屏"));
  ASSERT_TRUE(waitUntilGone("刷新"));
  EXPECT_FALSE(shows("菜单"));
  EXPECT_TRUE(shows("注册Zorva帐号", true));
  ASSERT_TRUE(tap("全屏"));
  ASSERT_TRUE(waitFor("刷新"));
  ASSERT_TRUE(waitFor("菜单"));

  // The menu offers the desktop's browser; "取消" leaves the page where it was.
  ASSERT_TRUE(tap("菜单"));
  ASSERT_TRUE(waitFor("请选择需要的操作"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("请选择需要的操作"));
  EXPECT_TRUE(shows("注册Zorva帐号", true));
  EXPECT_EQ(pages.registrationPageLoads(), 2);

  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("注册Zorva帐号", kDefaultLimit));
  ASSERT_TRUE(waitFor("忘记密码？"));

  // An address in a chat's text is a link: a tap opens its page in the same browser, "返回" goes
  // back to the chat.
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(tap("小红"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  const std::string page = world().registrationPage();
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type(page));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1002: " + page));
  ASSERT_TRUE(waitFor("收到：", kDefaultLimit, true));
  // The address is broken over the bubble's lines: a tap on its first line (a first tap on the
  // messages puts the keyboard away).
  ASSERT_TRUE(tap(page.substr(0, 16), true));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  ASSERT_TRUE(tap(page.substr(0, 16), true));
  ASSERT_TRUE(waitFor("注册Zorva帐号", kDefaultLimit, true));
  ASSERT_TRUE(waitUntil([&] { return pages.registrationPageLoads() == 3; }, "the world to serve the page to the chat's link"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("注册Zorva帐号", kDefaultLimit));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
}

}  // namespace
}  // namespace zorva::journeys
