// The same account signs in on another device: the prompt says so over the tabs, and "重新登录"
// signs this client in again; the window's close then ends the program. Its "切换帐号" lets the
// account's channel go as 我的设置's does: the guest who follows is in no room.
#include "protocol/envelope/ZProto.pb.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/RoomWorld.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::journeys {
namespace {

class KickOffJourney : public Journey {};

TEST_F(KickOffJourney, SignedInElsewhereThenSignedInAgain) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(world().signInElsewhere(10001));
  ASSERT_TRUE(waitFor("你已经在其他地方登录"));
  ASSERT_TRUE(shows("切换帐号"));
  ASSERT_TRUE(shows("退出"));
  ASSERT_TRUE(tap("重新登录"));
  ASSERT_TRUE(waitUntilGone("你已经在其他地方登录"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitForFriendGroup("家人 ("));
}

// In the hall when the account signs in elsewhere: "切换帐号", then the login screen's 返回. The guest
// has no channel bar and no room, and its link asks for no channel face; signed in again, the
// account is not taken back into the hall.
TEST_F(KickOffJourney, SwitchingAccountAfterTheKickOffLeavesTheChannelBehind) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());
  ASSERT_NO_FATAL_FAILURE(backFromTheHallToTheGrid());
  ASSERT_TRUE(showsImage("icon_channel_close.png"));

  ASSERT_TRUE(world().signInElsewhere(10001));
  ASSERT_TRUE(waitFor("你已经在其他地方登录"));
  auto& service = world().peers().service();
  const auto faces = service.receivedCount(pb::ZProto_TypeSessionFaceReq);
  ASSERT_TRUE(tap("切换帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_NO_FATAL_FAILURE(returnAsTheGuest());
  ASSERT_NO_FATAL_FAILURE(expectNoChannelOnTheChannelTab("[8701]语音大厅", "公屏"));
  EXPECT_EQ(service.receivedCount(pb::ZProto_TypeSessionFaceReq), faces);

  const auto joins = service.receivedCount(pb::ZProto_TypeJoinSessionReq);
  ASSERT_TRUE(tap("登录"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_NO_FATAL_FAILURE(expectNoChannelOnTheChannelTab("[8701]语音大厅", "公屏"));
  EXPECT_EQ(service.receivedCount(pb::ZProto_TypeJoinSessionReq), joins) << "taken back into the hall";
  EXPECT_EQ(service.receivedCount(pb::ZProto_TypeSessionFaceReq), faces);
}

// Kicked out of the channel while the channel list is on top (the room left open behind the channel
// bar): the list says so at once, and says nothing more when it is shown again.
TEST_F(KickOffJourney, KickedOutOfTheChannelWhileTheListIsOnTopIsToldOnce) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("公屏"));
  ASSERT_TRUE(waitFor("动听现场"));
  auto* room = world().peers().room();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(room->adminDoes(servicepeer::RoomWorld::AdminDeed::KickFromChannel));
  ASSERT_TRUE(waitForWorld("admin kick-channel: 10001"));
  ASSERT_TRUE(waitFor("被踢出频道"));
  ASSERT_TRUE(waitUntilGone("被踢出频道"));
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitForFriendGroup("家人 ("));
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(waitFor("动听现场"));
  EXPECT_FALSE(shows("被踢出频道")) << "told a second time";
}

}  // namespace
}  // namespace zorva::journeys
