// What the buddy list world tells signed-in clients unasked: a buddy's changed record, his new
// portrait (both forms), a move into another channel; the portraits it answers when asked; and the
// buddies whose records changed while no client was signed in, told at the next login.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/BuddyListWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

class BuddyListNews : public ::testing::Test {
 protected:
  void logIn(PeerClient& client) {
    ASSERT_TRUE(loop.runUntil([&] { return client.ready; }, 5s));
    pb::ZProto login;
    login.set_uri(pb::ZProto_TypeLoginReq);
    login.mutable_loginreq()->set_name("10001");
    client.send(login);
    ASSERT_TRUE(got(client, pb::ZProto_TypeLoginAck));
    // The buddy list half a second after the login (the world may learn of the login a moment
    // after the client has its answer: the clock moves on until the list is there).
    bool listed = false;
    for (int step = 0; step < 20 && !listed; ++step) {
      clock->advance(100ms);
      peer.settle();
      listed = loop.runUntil([&] { return client.last(pb::ZProto_TypeImBuddyList) != nullptr; }, 200ms);
    }
    ASSERT_TRUE(listed);
  }
  bool got(PeerClient& client, int uri) { return loop.runUntil([&] { return client.last(uri) != nullptr; }, 5s); }
  std::size_t count(const PeerClient& client, int uri) const {
    return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                  [uri](const pb::ZProto& e) { return e.uri() == uri; }));
  }
  std::uint16_t port() { return port_ ? port_ : (port_ = peer.listen("127.0.0.1", 0)); }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  BuddyListWorld world{peer, BuddyListWorld::Options{.presencePeriod = std::chrono::hours(1),
                                                     .messagePeriod = std::chrono::hours(1),
                                                     .portraitOf = [](std::uint32_t uid) {
                                                       return uid == 1001 ? std::string("http://p/1001_1.png") : std::string();
                                                     }}};
  std::uint16_t port_ = 0;
};

TEST_F(BuddyListNews, ChangesReachTheSignedInClientAndPortraitsAreAnswered) {
  PeerClient client{loop, port()};
  ASSERT_NO_FATAL_FAILURE(logIn(client));

  pb::ZProto ask;
  ask.set_uri(pb::ZProto_TypeImUserPortrait1X1Req);
  ask.mutable_imuserportrait1x1req()->add_uidlist(1001);
  ask.mutable_imuserportrait1x1req()->add_uidlist(1002);
  client.send(ask);
  ASSERT_TRUE(got(client, pb::ZProto_TypeImUserPortrait1X1Ack));
  {
    const auto& answer = client.last(pb::ZProto_TypeImUserPortrait1X1Ack)->imuserportrait1x1ack();
    EXPECT_EQ(answer.result(), pb::ImUserPortrait1x1Ack_Result_Result0);
    ASSERT_EQ(answer.portraitlist_size(), 1) << "only 1001 has a portrait";
    EXPECT_EQ(answer.portraitlist(0).uid(), 1001u);
    EXPECT_EQ(answer.portraitlist(0).portraiturl(), "http://p/1001_1.png");
  }

  world.changeSignature(1002, "今晚不见不散");
  ASSERT_TRUE(got(client, pb::ZProto_TypeImUserInfoChanged));
  const auto& record = client.last(pb::ZProto_TypeImUserInfoChanged)->imuserinfochanged().userinfo();
  EXPECT_EQ(record.userinfo().uid(), 1002u);
  EXPECT_EQ(record.userinfo().nickname(), "小红");
  EXPECT_EQ(record.signature(), "今晚不见不散");
  EXPECT_EQ(world.signatureOf(1002), "今晚不见不散");

  world.moveToChannel(1001, 87004, "午夜K歌房");
  ASSERT_TRUE(got(client, pb::ZProto_TypeImUserChannelChanged));
  const auto& moved = client.last(pb::ZProto_TypeImUserChannelChanged)->imuserchannelchanged();
  EXPECT_EQ(moved.uid(), 1001u);
  EXPECT_EQ(moved.sid(), 87004u);
  EXPECT_EQ(moved.description(), "午夜K歌房");

  world.changePortrait(1001, "http://p/1001_2.png");
  ASSERT_TRUE(got(client, pb::ZProto_TypeImUserPortraitChanged));
  ASSERT_TRUE(got(client, pb::ZProto_TypeImUserPortrait1X1Changed));
  EXPECT_EQ(client.last(pb::ZProto_TypeImUserPortraitChanged)->imuserportraitchanged().portrait().portraiturl(),
            "http://p/1001_2.png");
  EXPECT_EQ(client.last(pb::ZProto_TypeImUserPortrait1X1Changed)->imuserportrait1x1changed().portrait().uid(), 1001u);
  client.send(ask);
  ASSERT_TRUE(loop.runUntil([&] { return count(client, pb::ZProto_TypeImUserPortrait1X1Ack) == 2; }, 5s));
  EXPECT_EQ(client.last(pb::ZProto_TypeImUserPortrait1X1Ack)->imuserportrait1x1ack().portraitlist(0).portraiturl(),
            "http://p/1001_2.png");
  EXPECT_EQ(count(client, pb::ZProto_TypeImUserInfoChangedNotify), 0u) << "a signed-in client gets the records";
}

TEST_F(BuddyListNews, ChangesWhileNobodyIsSignedInAreToldAtTheNextLoginOnce) {
  world.changeSignature(1002, "明天见");
  world.changeSignature(1005, "新歌上线");
  world.changeSignature(1002, "后天见");
  EXPECT_TRUE(peer.did("record of 1002 changed while nobody is signed in"));
  {
    PeerClient first{loop, port()};
    ASSERT_NO_FATAL_FAILURE(logIn(first));
    ASSERT_TRUE(got(first, pb::ZProto_TypeImUserInfoChangedNotify));
    const auto& changed = first.last(pb::ZProto_TypeImUserInfoChangedNotify)->imuserinfochangednotify().changeduids();
    EXPECT_EQ(std::vector<std::uint32_t>(changed.begin(), changed.end()), (std::vector<std::uint32_t>{1002, 1005}));
    EXPECT_EQ(count(first, pb::ZProto_TypeImUserInfoChanged), 0u);
    // The login's own records carry the changed signature.
    bool told = false;
    for (const auto& info : first.last(pb::ZProto_TypeImUserInfoAck)->imuserinfoack().infolist())
      if (info.userinfo().uid() == 1002) told = info.signature() == "后天见";
    EXPECT_TRUE(told);
    EXPECT_TRUE(peer.did("told 10001 at login: details of 1002 1005 changed"));
  }
  PeerClient second{loop, port()};
  ASSERT_NO_FATAL_FAILURE(logIn(second));
  EXPECT_EQ(count(second, pb::ZProto_TypeImUserInfoChangedNotify), 0u) << "told once";
}

}  // namespace
}  // namespace zorva::servicepeer
