// The friend rules the world answers: the people to find and add have their own; the world's other
// users (a channel's members, met in a room rather than found by a search) have set none, so a
// request to one of them is passed on and confirmed; a number nobody holds is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/FriendsWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

class FriendsWorldRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(client.logIn(loop)); }
  std::size_t countOf(int uri) const {
    return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                  [uri](const pb::ZProto& got) { return got.uri() == uri; }));
  }
  bool answers(int uri, std::size_t wanted) {
    return loop.runUntil([&] { return countOf(uri) >= wanted; }, 5s);
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  ServicePeer peer{std::make_shared<ManualClock>()};
  FriendsWorld world{peer, {.requester = 0, .confirmAfter = Duration::zero()}};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(FriendsWorldRulesTest, EveryUserOfTheWorldHasARule) {
  struct Case {
    std::uint32_t uid;
    int type;
  };
  const Case cases[] = {
      {30003, 2},  // takes nobody
      {30006, 4},  // asks a question
      {87101, 0},  // a channel's member: none set
      {87102, 0},
  };
  std::size_t asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeImBuddyVerifyReq);
    request.mutable_imbuddyverifyreq()->set_uid(c.uid);
    client.send(request);
    ASSERT_TRUE(answers(pb::ZProto_TypeImBuddyVerifyAck, ++asked));
    const auto& ack = client.last(pb::ZProto_TypeImBuddyVerifyAck)->imbuddyverifyack();
    EXPECT_EQ(ack.result(), 0);
    EXPECT_EQ(ack.uid(), c.uid);
    EXPECT_EQ(static_cast<int>(ack.verify().verifytype()), c.type);
  }
}

TEST_F(FriendsWorldRulesTest, AChannelMemberConfirmsAndAStrangerNumberIsRefused) {
  pb::ZProto request;
  request.set_uri(pb::ZProto_TypeImAddBuddyReq);
  request.mutable_imaddbuddyreq()->set_inviteduid(87101);
  request.mutable_imaddbuddyreq()->set_verify("我是晓风");
  client.send(request);
  ASSERT_TRUE(answers(pb::ZProto_TypeImAddBuddyAck, 1));
  EXPECT_EQ(client.last(pb::ZProto_TypeImAddBuddyAck)->imaddbuddyack().response(), 6) << "passed on";
  ASSERT_TRUE(answers(pb::ZProto_TypeImBuddyAdded, 1));
  const auto& added = client.last(pb::ZProto_TypeImBuddyAdded)->imbuddyadded().buddyinfo();
  EXPECT_EQ(added.userinfo().uid(), 87101u);
  EXPECT_EQ(added.userinfo().nickname(), "小雨");
  const auto deeds = peer.deeds();
  EXPECT_NE(std::find(deeds.begin(), deeds.end(), "friend request to 87101: 我是晓风"), deeds.end());

  request.mutable_imaddbuddyreq()->set_inviteduid(99999);
  client.send(request);
  ASSERT_TRUE(answers(pb::ZProto_TypeImAddBuddyAck, 2));
  EXPECT_EQ(client.last(pb::ZProto_TypeImAddBuddyAck)->imaddbuddyack().response(), 2) << "refused";
  EXPECT_EQ(countOf(pb::ZProto_TypeImBuddyAdded), 1u);
}

}  // namespace
}  // namespace zorva::servicepeer
