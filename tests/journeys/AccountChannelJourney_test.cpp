// The channel bar of an account, and the account going: signed in, the person enters the
// demonstration channel and goes back to the grid, where the channel bar names each speaker as the
// members take their turns, and stays under the group notices the grid's 社区消息 opens; then the
// fans' club. 我的设置's 切换帐号 and the login screen's 返回 leave the guest with no channel bar and
// no room, the service having heard the account leave its channel; signed in again, the account is
// not taken back into the club.
#include <algorithm>

#include "protocol/envelope/ZProto.pb.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::journeys {
namespace {

class AccountChannelJourney : public Journey {
 protected:
  std::size_t received(int uri) { return world().peers().service().receivedCount(uri); }
  std::size_t deedsHolding(std::string_view text) {
    const auto deeds = world().deeds();
    return static_cast<std::size_t>(
        std::count_if(deeds.begin(), deeds.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }
};

TEST_F(AccountChannelJourney, TheBarFollowsTheSpeakerStaysUnderTheNoticesAndGoesWithTheAccount) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());

  // Back at the grid: the bar names the channel, and each speaker as the members take turns.
  ASSERT_NO_FATAL_FAILURE(backFromTheHallToTheGrid());
  ASSERT_TRUE(waitUntil([&] { return shows("小雨") && !shows("阿杰"); }, "the bar naming 小雨"));
  ASSERT_TRUE(waitUntil([&] { return shows("阿杰") && !shows("小雨"); }, "the bar naming 阿杰 after 小雨"));

  // The grid's 社区消息: the group notices over the grid, the channel bar still under them.
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));
  ASSERT_TRUE(waitFor("群通知"));
  EXPECT_TRUE(showsInFront("[8701]语音大厅")) << screenTexts();
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("群通知"));

  // The fans' club from the game list; back at the grid, the bar names the club.
  ASSERT_TRUE(tap("劲爆体育"));
  ASSERT_TRUE(waitFor("球迷俱乐部"));
  ASSERT_TRUE(tap("球迷俱乐部"));
  ASSERT_TRUE(waitForWorld("channel 31673686 joined by 10001 at 929903519"));
  ASSERT_TRUE(waitFor("猛龙飞鹰球迷会")) << screenTexts();
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("猛龙飞鹰球迷会"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  ASSERT_TRUE(waitFor("球迷俱乐部"));
  ASSERT_TRUE(showsImage("icon_channel_close.png"));

  // 切换帐号: the service hears the account leave its channel before the link goes.
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  const auto quits = received(pb::ZProto_TypeQuitSessionReq);
  ASSERT_TRUE(tap("切换帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(waitUntil([&] { return received(pb::ZProto_TypeQuitSessionReq) > quits; }, "the service told of the leave"));

  // 返回: the guest. The channel tab has no bar and no room, and the guest asks for no channel face.
  ASSERT_NO_FATAL_FAILURE(returnAsTheGuest());
  const auto faces = received(pb::ZProto_TypeSessionFaceReq);
  ASSERT_NO_FATAL_FAILURE(expectNoChannelOnTheChannelTab("球迷俱乐部", "猛龙飞鹰球迷会"));
  EXPECT_EQ(received(pb::ZProto_TypeSessionFaceReq), faces);

  // Signed in again from the grid: the account is not taken back into the club.
  const auto clubJoins = deedsHolding("channel 31673686 joined by 10001");
  ASSERT_TRUE(tap("登录"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_NO_FATAL_FAILURE(expectNoChannelOnTheChannelTab("球迷俱乐部", "猛龙飞鹰球迷会"));
  EXPECT_EQ(deedsHolding("channel 31673686 joined by 10001"), clubJoins);
}

}  // namespace
}  // namespace zorva::journeys
