// The demonstration room's administrator: each deed changes the room as the notice tells the
// client (the queue the world keeps is the one the client is told of), on the peer's manual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/RoomWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;
using Deed = RoomWorld::AdminDeed;

TEST(RoomAdminScript, ReadsNamedDeedsWithTheirSecondsAndLeavesOutTheRest) {
  const auto script = RoomWorld::adminScriptFromText("drag@5,mute@10,,nonsense@3,unmute@x,kick-channel@30,top@-1,kick-sub@0");
  const RoomWorld::AdminScript expected{{Deed::DragIntoQueue, 5s}, {Deed::Mute, 10s}, {Deed::KickFromChannel, 30s},
                                        {Deed::KickFromSub, 0s}};
  EXPECT_EQ(script, expected);
  EXPECT_TRUE(RoomWorld::adminScriptFromText(nullptr).empty());
}

// A client signed in as the demo account in the demo channel, the room on the peer's manual clock.
class RoomAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loop.runUntil([&] { return client.ready; }, 5s));
    auto login = envelope(pb::ZProto_TypeLoginReq);
    login.mutable_loginreq()->set_name("10001");
    client.send(login);
    ASSERT_TRUE(received(pb::ZProto_TypeLoginAck));
    auto join = envelope(pb::ZProto_TypeJoinSessionReq);
    join.mutable_joinsessionreq()->set_topsid(87001);
    client.send(join);
    ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueNotify));
  }
  static pb::ZProto envelope(pb::ZProto_Type uri) {
    pb::ZProto made;
    made.set_uri(uri);
    return made;
  }
  bool received(int uri, std::size_t count = 1) {
    return loop.runUntil([&] {
      std::size_t seen = 0;
      for (const auto& got : client.received) seen += got.uri() == uri ? 1 : 0;
      return seen >= count;
    }, 5s);
  }
  void moveClock(std::chrono::seconds by) {
    clock->advance(by);
    peer.settle();
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  RoomWorld world{peer, [] {
                    RoomWorld::Options options;
                    options.turn = 8s;
                    return options;
                  }()};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(RoomAdminTest, TheQueueTheClientIsToldOfIsTheQueueTheWorldKeeps) {
  using Queue = std::vector<std::uint32_t>;
  ASSERT_TRUE(world.adminDoes(Deed::DragIntoQueue));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueDrag));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionMicqueueDrag)->sessionmicqueuedrag().uid(), 10001u);
  EXPECT_EQ(world.queue(), (Queue{87101, 87102, 10001}));

  ASSERT_TRUE(world.adminDoes(Deed::MoveToTop));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueTop));
  EXPECT_EQ(world.queue(), (Queue{87101, 10001, 87102}));
  ASSERT_TRUE(world.adminDoes(Deed::MoveDown));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueMove));
  EXPECT_TRUE(client.last(pb::ZProto_TypeSessionMicqueueMove)->sessionmicqueuemove().isdown());
  EXPECT_EQ(world.queue(), (Queue{87101, 87102, 10001}));
  EXPECT_FALSE(world.adminDoes(Deed::MoveDown)) << "the last in line goes no lower";

  ASSERT_TRUE(world.adminDoes(Deed::KickFromQueue));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueKick));
  EXPECT_EQ(world.queue(), (Queue{87101, 87102}));

  // A closed queue takes nobody; open again, it takes the client.
  ASSERT_TRUE(world.adminDoes(Deed::DisableQueue));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueDisable));
  client.send(envelope(pb::ZProto_TypeSessionMicqueueJoin));
  ASSERT_TRUE(loop.runUntil([&] { return peer.did("queue closed to 10001"); }, 5s));
  EXPECT_EQ(world.queue(), (Queue{87101, 87102}));
  ASSERT_TRUE(world.adminDoes(Deed::EnableQueue));
  client.send(envelope(pb::ZProto_TypeSessionMicqueueJoin));
  ASSERT_TRUE(loop.runUntil([&] { return peer.did("queue joined by 10001"); }, 5s));
  EXPECT_EQ(world.queue(), (Queue{87101, 87102, 10001}));

  // Everyone off; the simulated members line up again a turn later.
  ASSERT_TRUE(world.adminDoes(Deed::KickAll));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueKickAll));
  EXPECT_TRUE(world.queue().empty());
  moveClock(8s);
  EXPECT_EQ(world.queue(), (Queue{87101, 87102}));
}

TEST_F(RoomAdminTest, ADoubledTurnEndsAWholeTurnLaterAndAMutedQueueSaysSo) {
  moveClock(3s);
  ASSERT_TRUE(world.adminDoes(Deed::DoubleTime));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueDoubleTime));
  const auto& doubled = client.last(pb::ZProto_TypeSessionMicqueueDoubleTime)->sessionmicqueuedoubletime();
  EXPECT_EQ(doubled.uid(), 87101u);
  EXPECT_EQ(doubled.time(), 13u) << "5 s left of the turn, and a whole turn more";
  moveClock(12s);
  EXPECT_EQ(world.queue().front(), 87101u) << "the speaker keeps the microphone past the turn's old end";
  moveClock(1s);
  EXPECT_EQ(world.queue().front(), 87102u);

  ASSERT_TRUE(world.adminDoes(Deed::Mute));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueMute));
  EXPECT_TRUE(client.last(pb::ZProto_TypeSessionMicqueueMute)->sessionmicqueuemute().ismute());
  // A client that comes back from idle mode is told the whole queue: muted.
  auto idle = envelope(pb::ZProto_TypeUpdateIgnorePushReq);
  idle.mutable_updateignorepushreq()->set_type(pb::IgnorePushType1);
  idle.mutable_updateignorepushreq()->set_isignore(true);
  client.send(idle);
  idle.mutable_updateignorepushreq()->set_isignore(false);
  client.send(idle);
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMicqueueNotify, 2));
  EXPECT_TRUE(client.last(pb::ZProto_TypeSessionMicqueueNotify)->sessionmicqueuelistnotify().micqueueinfo().ismute());
}

TEST_F(RoomAdminTest, RulesNamesAndKicksGoToTheClientsTheyConcern) {
  ASSERT_TRUE(world.adminDoes(Deed::MakeManager));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionUserRoleChanged));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionUserRoleChanged)->sessionuserrolechanged().uid(), 10001u);
  // The world's later answers give the manager's role too.
  auto info = envelope(pb::ZProto_TypeSessionUserInfoReq);
  info.mutable_sessionuserinforeq()->add_uidlist(10001);
  client.send(info);
  ASSERT_TRUE(received(pb::ZProto_TypeSessionUserInfoAck));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionUserInfoAck)->sessionuserinfoack().userinfolist(0).roles(0).role(),
            pb::ChannelRole200);
  ASSERT_TRUE(world.adminDoes(Deed::DenyText));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionUserCapabilityChanged));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionUserCapabilityChanged)->sessionusercapabilitychanged().sid(), 87001u);
  ASSERT_TRUE(world.adminDoes(Deed::ManagersOnlyText));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionTextLimitModeChanged));
  ASSERT_TRUE(world.adminDoes(Deed::RenewMedia));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionMediaInfoChanged));
  ASSERT_TRUE(received(pb::ZProto_TypeIspTypeChanged));

  // The renamed sub-channel keeps its new name in the world's later answers.
  ASSERT_TRUE(world.adminDoes(Deed::RenameSub));
  ASSERT_TRUE(received(pb::ZProto_TypeSubsessionDetailChanged));
  const auto renamed = client.last(pb::ZProto_TypeSubsessionDetailChanged)->subsessiondetailchanged().sessiondetail();
  EXPECT_EQ(renamed.sid(), 87002u);
  auto names = envelope(pb::ZProto_TypeSubsessionNamesReq);
  names.mutable_subsessionnamesreq()->add_subsessionids(87002);
  client.send(names);
  ASSERT_TRUE(received(pb::ZProto_TypeSubsessionNamesAck));
  EXPECT_EQ(client.last(pb::ZProto_TypeSubsessionNamesAck)->subsessionnamesack().sessionnames(0).sessionname(),
            renamed.description());

  // Out of a sub-channel: back in the top channel. Nobody in one: nothing to do.
  EXPECT_FALSE(world.adminDoes(Deed::KickFromSub));
  auto visit = envelope(pb::ZProto_TypeVisitSubsession);
  visit.mutable_visitsubsessionreq()->set_targetsid(87002);
  client.send(visit);
  ASSERT_TRUE(loop.runUntil([&] { return peer.did("sub-channel 87002 entered by 10001"); }, 5s));
  ASSERT_TRUE(world.adminDoes(Deed::KickFromSub));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionEvent));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionEvent)->sessionevent().event(),
            pb::SessionEvent_Event_EventKickedFromSubChannel);
  ASSERT_TRUE(received(pb::ZProto_TypeSubsessionChanged, 2));  // the visit's, then the way back
  EXPECT_EQ(client.last(pb::ZProto_TypeSubsessionChanged)->subsessionchanged().newsid(), 87001u);

  // Out of the channel: the room answers the client no more.
  ASSERT_TRUE(world.adminDoes(Deed::KickFromChannel));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionEvent, 2));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionEvent)->sessionevent().event(), pb::SessionEvent_Event_EventKicked);
  EXPECT_FALSE(world.adminDoes(Deed::KickFromChannel));
  client.send(names);
  // The peer answers in order: once the heartbeat's answer is here, a names answer would be too.
  client.send(envelope(pb::ZProto_TypeHeartBeatReq));
  ASSERT_TRUE(received(pb::ZProto_TypeHeartBeatAck));
  const auto namesAnswers = std::count_if(client.received.begin(), client.received.end(),
                                          [](const pb::ZProto& got) { return got.uri() == pb::ZProto_TypeSubsessionNamesAck; });
  EXPECT_EQ(namesAnswers, 1) << "answered after the kick";
}

// A sub-channel's manager: a member of the channel (the top channel's role comes first, as it
// replaces all of a person's roles) and the manager of the sub-channel he sits in, in the world's
// later answers too; a managers-only rule goes to where each client sits.
TEST_F(RoomAdminTest, ASubChannelsManagerIsAMemberOfTheChannelAndManagesThatSubChannel) {
  EXPECT_FALSE(world.adminDoes(Deed::MakeSubManager)) << "nobody in a sub-channel";
  auto visit = envelope(pb::ZProto_TypeVisitSubsession);
  visit.mutable_visitsubsessionreq()->set_targetsid(87002);
  client.send(visit);
  ASSERT_TRUE(loop.runUntil([&] { return peer.did("sub-channel 87002 entered by 10001"); }, 5s));
  ASSERT_TRUE(world.adminDoes(Deed::MakeSubManager));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionUserRoleChanged, 2));
  std::vector<std::pair<std::uint32_t, int>> told;
  for (const auto& got : client.received) {
    if (got.uri() != pb::ZProto_TypeSessionUserRoleChanged) continue;
    EXPECT_EQ(got.sessionuserrolechanged().uid(), 10001u);
    told.emplace_back(got.sessionuserrolechanged().sid(), got.sessionuserrolechanged().role());
  }
  EXPECT_EQ(told, (std::vector<std::pair<std::uint32_t, int>>{{87001u, pb::ChannelRole100}, {87002u, pb::ChannelRole175}}));
  auto info = envelope(pb::ZProto_TypeSessionUserInfoReq);
  info.mutable_sessionuserinforeq()->add_uidlist(10001);
  client.send(info);
  ASSERT_TRUE(received(pb::ZProto_TypeSessionUserInfoAck));
  const auto& roles = client.last(pb::ZProto_TypeSessionUserInfoAck)->sessionuserinfoack().userinfolist(0).roles();
  ASSERT_EQ(roles.size(), 2);
  EXPECT_EQ(roles.Get(0).sid(), 87001u);
  EXPECT_EQ(roles.Get(0).role(), pb::ChannelRole100);
  EXPECT_EQ(roles.Get(1).sid(), 87002u);
  EXPECT_EQ(roles.Get(1).role(), pb::ChannelRole175);
  ASSERT_TRUE(world.adminDoes(Deed::ManagersOnlyText));
  ASSERT_TRUE(received(pb::ZProto_TypeSessionTextLimitModeChanged));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionTextLimitModeChanged)->sessiontextlimitmodechanged().sid(), 87002u);
}

}  // namespace
}  // namespace zorva::servicepeer
