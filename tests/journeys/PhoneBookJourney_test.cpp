// The address book's people on the find page: 王阿姨, not on the service, has an invitation page whose
// text message a desktop cannot send, and says so; 小雪, on it, opens her profile, and the add button
// of her chat asks her to be a friend; 阿杰's add button in the list asks him; the world receives both.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class PhoneBookJourney : public Journey {};

TEST_F(PhoneBookJourney, InviteOneOffTheServiceSeeOneOnItAddAnother) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("找到更多好友"));
  ASSERT_TRUE(tap("查找通讯录好友"));
  ASSERT_TRUE(waitFor("搜索Z友结束", kDefaultLimit, true));

  // Not on the service: the invitation page, and the text message it cannot send from here.
  ASSERT_TRUE(tap("王阿姨"));
  ASSERT_TRUE(waitFor("尚未安装手机Zorva"));
  EXPECT_TRUE(shows("13700001111"));
  ASSERT_TRUE(tap("发短信邀请TA"));
  ASSERT_TRUE(waitFor("终端不支持短信"));
  ASSERT_TRUE(waitUntilGone("终端不支持短信"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("尚未安装手机Zorva"));

  // On the service: her profile, and from there her chat, whose add button asks her to be a friend.
  ASSERT_TRUE(tap("小雪"));
  ASSERT_TRUE(waitFor("加我请说明来意", kDefaultLimit, true));
  ASSERT_TRUE(tap("发消息"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(tapImage("icon_conv_addfriend.png"));
  ASSERT_NO_FATAL_FAILURE(waitForTheAddPage());
  ASSERT_TRUE(typeInto("请输入验证信息（80字以内）", "通讯录里的10001"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(waitForWorld("friend request to 30002: 通讯录里的10001"));
  ASSERT_TRUE(waitFor("按住 说话"));  // back in her chat
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("加入黑名单"));  // her profile
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("加入黑名单"));
  ASSERT_TRUE(waitFor("已添加"));  // in 小雪's row
  ASSERT_TRUE(waitUntilGone("回答问题正确，等待对方确认"));

  // 阿杰's add button: the request with its line goes to the world.
  ASSERT_TRUE(tapImageInRowOf("icon_friends_add.png", "阿杰"));
  ASSERT_NO_FATAL_FAILURE(waitForTheAddPage());
  ASSERT_TRUE(typeInto("请输入验证信息（80字以内）", "通讯录里的10001"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(waitForWorld("friend request to 30001: 通讯录里的10001"));
  ASSERT_TRUE(waitFor("阿杰"));
}

}  // namespace
}  // namespace zorva::journeys
