// Joining a channel and placing calls against the local service peer's channel world: the answers
// travel the whole receive road and the join's media proxies land in the current-channel model.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <any>

#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tools/servicepeer/ChannelWorld.h"

namespace zorva {
namespace {

using servicepeer::ChannelWorld;

// What one listener call carried.
struct Heard {
  std::int32_t result;
  std::int32_t uri;
  BizDataArray data;
};

class HeardListener : public ImBizNotificationToUIDelegate {
 public:
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override {
    heard.push_back({result, uri, data});
  }
  std::vector<Heard> heard;
};

const servicepeer::MediaProxy kProxy{"127.0.0.1", {4001}, {4002, 4003}};

class ChannelJoinPeerTest : public testing::PeerBizTest {
 protected:
  ChannelJoinPeerTest() {
    IncomingServices services;
    services.channel = model;
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
    biz->addProtocolListener(listener,
                             {pb::ZProto_TypeJoinSessionAck, pb::ZProto_TypeQuitSessionAck, pb::ZProto_TypeSession1On1CallAck,
                              pb::ZProto_TypeSession1On1JoinAck, pb::ZProto_TypeSession1On1CallResponse,
                              pb::ZProto_TypeSession1On1IncomingCallReq, pb::ZProto_TypeSession1On1CancelAck});
  }
  void login(const std::optional<std::string>& password) {
    biz->login(password ? "alice" : "guest", password);
    ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
    settle();
  }
  bool hear(std::size_t count) {
    return loop.runUntil([&] { return listener->heard.size() >= count; }, std::chrono::seconds(30));
  }
  std::vector<std::int32_t> uris() const {
    std::vector<std::int32_t> out;
    for (const auto& h : listener->heard) out.push_back(h.uri);
    return out;
  }
  template <class M>
  const M& message(std::size_t index) const {
    return std::any_cast<const M&>(listener->heard.at(index).data.at(0));
  }
  static void expectProxy(const pb::ServerInfo& server) {
    EXPECT_EQ(server.ipv4(), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(std::vector<std::uint32_t>(server.tcpports().port().begin(), server.tcpports().port().end()),
              (std::vector<std::uint32_t>{4001}));
    EXPECT_EQ(std::vector<std::uint32_t>(server.udpports().port().begin(), server.udpports().port().end()),
              (std::vector<std::uint32_t>{4002, 4003}));
  }

  std::shared_ptr<LockedCurrentChannelInfo> model = std::make_shared<LockedCurrentChannelInfo>();
  std::shared_ptr<HeardListener> listener = std::make_shared<HeardListener>();
  ChannelWorld world{&peer, ChannelWorld::Options{{kProxy}}};
};

TEST_F(ChannelJoinPeerTest, AGuestJoinStoresTheChannelAndItsMediaProxies) {
  login(std::nullopt);
  biz->joinChannel(4242);  // no such channel: the model keeps nothing
  ASSERT_TRUE(hear(1));
  EXPECT_EQ(listener->heard[0].result, pb::JoinSessionAck_Result_ResultNoSuchChannel);
  settle();
  EXPECT_TRUE(model->mediaServer().empty());
  EXPECT_EQ(model->topSid(), 0);

  const auto demo = ChannelWorld::kDemoChannel;
  biz->joinChannel(static_cast<std::int32_t>(demo.topSid));
  ASSERT_TRUE(hear(2));
  EXPECT_EQ(listener->heard[1].result, 0);
  settle();
  ASSERT_EQ(model->mediaServer().size(), 1u);
  expectProxy(model->mediaServer()[0]);
  EXPECT_EQ(model->topSid(), static_cast<std::int32_t>(demo.topSid));
  EXPECT_EQ(model->currentSid(), static_cast<std::int32_t>(demo.topSid));
  EXPECT_EQ(model->asid(), static_cast<std::int32_t>(demo.asid));
  EXPECT_NE(model->timestamp(), 0u);

  biz->leaveChannel(static_cast<std::int32_t>(demo.topSid));
  ASSERT_TRUE(hear(3));
  EXPECT_EQ(listener->heard[2].uri, pb::ZProto_TypeQuitSessionAck);
  EXPECT_EQ(listener->heard[2].result, 0);
}

TEST_F(ChannelJoinPeerTest, CallsGetTheirOwnMediaChannelOnTheProxies) {
  login(std::string("secret"));
  // An outgoing call: acknowledged, its media channel, then the callee's acceptance.
  biz->Session1On1CallReq(1001);
  ASSERT_TRUE(hear(3));
  EXPECT_EQ(uris(), (std::vector<std::int32_t>{pb::ZProto_TypeSession1On1CallAck, pb::ZProto_TypeSession1On1JoinAck,
                                               pb::ZProto_TypeSession1On1CallResponse}));
  const auto& ack = message<pb::Session1On1CallAck>(0);
  const auto& media = message<pb::Session1On1JoinAck>(1);
  EXPECT_EQ(ack.result(), 0);
  EXPECT_EQ(media.result(), 0);
  EXPECT_EQ(media.topsid(), ack.topsid());
  EXPECT_EQ(media.peerid(), 1001u);
  ASSERT_EQ(media.mediaproxy_size(), 1);
  expectProxy(media.mediaproxy(0));
  EXPECT_EQ(listener->heard[2].result, 0) << "accepted";

  // An incoming call: the notice, then its media channel, a channel of its own.
  world.ringFrom(1002);
  ASSERT_TRUE(hear(5));
  EXPECT_EQ(listener->heard[3].uri, pb::ZProto_TypeSession1On1IncomingCallReq);
  const auto& incoming = message<pb::Session1On1IncomingCallReq>(3);
  const auto& incomingMedia = message<pb::Session1On1JoinAck>(4);
  EXPECT_EQ(incoming.calleruid(), 1002u);
  EXPECT_EQ(incomingMedia.peerid(), 1002u);
  EXPECT_EQ(incomingMedia.topsid(), incoming.topsid());
  EXPECT_NE(incomingMedia.topsid(), media.topsid());
  ASSERT_EQ(incomingMedia.mediaproxy_size(), 1);

  biz->Session1On1CancelReq(1002, 0);
  ASSERT_TRUE(hear(6));
  EXPECT_EQ(listener->heard[5].uri, pb::ZProto_TypeSession1On1CancelAck);
  EXPECT_EQ(listener->heard[5].result, 0);
}

// The answers themselves, for requests a client could send wrong.
TEST(ChannelWorldAnswers, RefusalsAndProxyRecords) {
  const std::vector<std::pair<servicepeer::MediaProxy, bool>> proxies = {
      {kProxy, true},
      {{"localhost", {4001}, {}}, false},   // a name, not an address
      {{"127.0.0.1", {}, {4002}}, false},   // no TCP port
      {{"127.0.0.1", {4001}, {}}, true},    // UDP ports are optional
  };
  for (const auto& [proxy, valid] : proxies) {
    const auto info = ChannelWorld::serverInfo(proxy);
    EXPECT_EQ(info.has_value(), valid) << proxy.address;
    if (info) {
      EXPECT_EQ(info->has_udpports(), !proxy.udpPorts.empty());
    }
  }

  ChannelWorld world(nullptr, ChannelWorld::Options{{kProxy, {"localhost", {1}, {}}}});
  pb::ZProto call;
  call.set_uri(pb::ZProto_TypeSession1On1CallReq);
  call.mutable_session1on1callreq()->set_calleeuid(0);
  const auto refused = world.answer(call);
  ASSERT_EQ(refused.size(), 1u) << "a call to nobody gets no media channel";
  EXPECT_NE(refused[0].session1on1callack().result(), 0);

  pb::ZProto join;
  join.set_uri(pb::ZProto_TypeJoinSessionReq);
  join.mutable_joinsessionreq()->set_topsid(ChannelWorld::kDemoChannel.topSid);
  const auto joined = world.answer(join);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].joinsessionack().mediaproxy_size(), 1) << "only the proxy with an address is named";

  pb::ZProto other;
  other.set_uri(pb::ZProto_TypeHeartBeatReq);
  EXPECT_TRUE(world.answer(other).empty());
}

}  // namespace
}  // namespace zorva
