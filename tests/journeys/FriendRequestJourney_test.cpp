// Friend requests as the peer answers them: 30007 accepts at once, and the search result, found
// again, says the user is a buddy already; 30001 has the request passed on, which a notice says,
// and confirms it a moment later, which the recent contacts say;
// 30003 takes no request: its refusal stands over the add page as it is drawn, whose form then
// takes no typing and sends nothing. 30006's question comes in an answer that leaves out whose rule
// it is; the page asks it all the same, and the answer the user types is what the service receives.
#include "protocol/envelope/ZProto.pb.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::journeys {
namespace {

class FriendRequestJourney : public Journey {
 protected:
  // From the buddy tab, the user of that number found by the search.
  void find(std::string_view number, std::string_view name) {
    ASSERT_TRUE(tap("找到更多好友"));
    ASSERT_TRUE(tap("按Zorva号查找"));
    ASSERT_TRUE(typeInto("输入对方的Zorva号", number));
    ASSERT_TRUE(tap("查找"));
    ASSERT_TRUE(waitFor(name));
  }
  // The same, and its add page opened.
  void openTheAddPageOf(std::string_view number, std::string_view name) {
    ASSERT_NO_FATAL_FAILURE(find(number, name));
    ASSERT_TRUE(tap("加为好友"));
    ASSERT_NO_FATAL_FAILURE(waitForTheAddPage());
  }
  // From the search result back to the buddy tab.
  void backToTheBuddyTab() {
    ASSERT_TRUE(back());
    ASSERT_TRUE(back());
    ASSERT_TRUE(waitUntilTappable("找到更多好友"));
  }
};

TEST_F(FriendRequestJourney, AnAcceptanceAtOnceIsSaidAndARefusalTakesNoRequest) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openTheAddPageOf("30007", "阿宝"));
  ASSERT_TRUE(typeInto("请输入验证信息（80字以内）", "我是10001"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(waitForWorld("friend request to 30007: 我是10001"));
  ASSERT_TRUE(waitUntilGone("添加好友"));  // back at the result, as it was
  EXPECT_TRUE(shows("阿宝"));
  EXPECT_TRUE(shows("加为好友"));
  ASSERT_NO_FATAL_FAILURE(backToTheBuddyTab());
  ASSERT_TRUE(waitFor("阿宝已成为你的好友"));
  // Found again, a buddy is not asked again: the result says why.
  ASSERT_NO_FATAL_FAILURE(find("30007", "阿宝"));
  ASSERT_TRUE(tap("加为好友"));
  ASSERT_TRUE(waitFor("已经是你的好友，无需再次添加该好友。"));
  EXPECT_FALSE(shows("添加好友")) << "no add page";
  const auto acceptedAtOnce = world().peers().service().receivedCount(pb::ZProto_TypeImAddBuddyReq);

  ASSERT_TRUE(replaceIn("30007", "30001"));
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("阿杰"));
  ASSERT_TRUE(tap("加为好友"));
  ASSERT_NO_FATAL_FAILURE(waitForTheAddPage());
  ASSERT_TRUE(typeInto("请输入验证信息（80字以内）", "我是10001"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(waitForWorld("friend request to 30001: 我是10001"));
  EXPECT_EQ(world().peers().service().receivedCount(pb::ZProto_TypeImAddBuddyReq), acceptedAtOnce + 1);
  // The request is passed on: the page's notice says it waits for the peer's confirmation, with or
  // without a question. The request went through: the toast smiles, it bears no warning sign.
  ASSERT_TRUE(waitFor("回答问题正确，等待对方确认"));
  EXPECT_TRUE(showsImage("icon_tips_xiaolian.png"));
  EXPECT_FALSE(showsImage("icon_tips_jingtan.png"));
  ASSERT_TRUE(waitUntilGone("添加好友"));  // back at the result
  ASSERT_NO_FATAL_FAILURE(backToTheBuddyTab());
  ASSERT_TRUE(waitFor("阿杰已成为你的好友"));  // 30001 confirms

  ASSERT_NO_FATAL_FAILURE(find("30003", "老周"));
  ASSERT_TRUE(tap("加为好友"));
  const auto requests = world().peers().service().receivedCount(pb::ZProto_TypeImAddBuddyReq);
  ASSERT_TRUE(waitFor("此用户拒绝任何人添加"));
  EXPECT_TRUE(shows("请输入验证信息（80字以内）")) << "the page behind the refusal is the add page";
  EXPECT_FALSE(typeInto("请输入验证信息（80字以内）", "我是10001"));
  (void)tap("发送");  // off, or gone with the page
  ASSERT_TRUE(waitFor("老周"));  // the screen leaves: the result again
  ASSERT_TRUE(waitUntilGone("添加好友"));
  EXPECT_EQ(world().peers().service().receivedCount(pb::ZProto_TypeImAddBuddyReq), requests) << "no request was sent";
}

TEST_F(FriendRequestJourney, AQuestionWhoseAnswerNamesNoUserIsAskedAndAnswered) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openTheAddPageOf("30006", "花花"));
  ASSERT_TRUE(waitFor("验证问题: 我最喜欢的颜色？"));
  ASSERT_TRUE(waitUntilGone("获取验证规则..."));
  ASSERT_TRUE(typeInto("请输入验证信息（80字以内）", "蓝色"));
  ASSERT_TRUE(tap("发送"));
  ASSERT_TRUE(waitForWorld("friend request to 30006: 蓝色"));
  ASSERT_TRUE(waitFor("回答问题正确，等待对方确认"));
  EXPECT_FALSE(shows("获取验证规则超时！"));
}

}  // namespace
}  // namespace zorva::journeys
