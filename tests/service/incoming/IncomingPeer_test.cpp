#include <gtest/gtest.h>

#include "tests/protocol/support/ZProtoFields.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "tests/service/support/PeerBizFixture.h"

namespace zorva {
namespace {

using servicepeer::BuddyResponder;
using testing::RecordingListener;

// The whole road back against the local service peer: frames in, handlers on the queue, the store
// written, listeners called on the main loop.
class IncomingPeerTest : public testing::PeerBizTest {
 protected:
  IncomingPeerTest() {
    IncomingServices services;
    services.channel = model;
    handler = std::make_shared<ImReceivedPakHandler>(*biz, services);
    biz->setIncomingHandler(handler);
    biz->addProtocolListener(listener, {8, 18, 24, 35, 62, 116, 261});
  }
  ~IncomingPeerTest() override {
    settle();
    biz->setIncomingHandler(nullptr);
  }
  bool heard(int uri) {
    for (const auto& call : listener->calls)
      if (call.uri == uri) return true;
    return false;
  }
  const RecordingListener::Call* callOf(int uri) {
    for (const auto& call : listener->calls)
      if (call.uri == uri) return &call;
    return nullptr;
  }
  template <class Message>
  void push(int uri, const Message& message) {
    pb::ZProto envelope;
    envelope.set_uri(static_cast<pb::ZProto_Type>(uri));
    ASSERT_TRUE(ZProtoFields::setMessage(envelope, uri, message));
    peer.sendEnvelope(envelope);
  }

  std::shared_ptr<LockedCurrentChannelInfo> model = std::make_shared<LockedCurrentChannelInfo>();
  std::shared_ptr<ImReceivedPakHandler> handler;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(IncomingPeerTest, LoginJoinTreeMembersMessagesAndAnIncomingCall) {
  ASSERT_TRUE(store.ok);
  store.store->subChannels().initBuffer();
  biz->login("alice", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return heard(8) && biz->state.loginedSuccess; }));

  biz->joinChannel(10);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeJoinSessionReq) == 1; }));
  pb::JoinSessionAck join;
  join.set_result(static_cast<pb::JoinSessionAck_Result>(0));
  join.set_topsid(10);
  join.set_asid(3);
  push(18, join);
  ASSERT_TRUE(runUntil([&] { return heard(18); }));
  EXPECT_EQ(model->currentSid(), 10);

  pb::SubSessionListAllAck tree;
  tree.set_result(static_cast<pb::SubSessionListAllAck_Result>(0));
  for (auto [sid, pid] : {std::pair{11u, 10u}, {12u, 11u}}) {
    auto* pair = tree.add_idlist();
    pair->set_sid(sid);
    pair->set_pid(pid);
  }
  push(24, tree);
  pb::SubSessionUserListAck members;
  members.set_result(static_cast<pb::SubSessionUserListAck_Result>(0));
  members.set_subsessionid(10);
  for (std::uint32_t uid : {2001u, 2002u, 2003u}) members.add_userinfolist()->mutable_userinfo()->set_uid(uid);
  push(35, members);

  pb::ImForumMsgReceivedReq group;
  group.set_forumid(70);
  group.set_seqid(5);
  group.mutable_msg()->set_senderuid(2001);
  group.mutable_msg()->set_msgtext("hello group");
  group.mutable_msg()->set_timestamp(1);
  push(261, group);
  responder.pushMessages({BuddyResponder::message(1001, 41, "hello buddy")}, false);
  pb::Session1On1IncomingCallReq call;
  call.set_calleruid(1002);
  call.set_topsid(99);
  push(116, call);

  ASSERT_TRUE(runUntil([&] { return heard(24) && heard(35) && heard(261) && heard(62) && heard(116); }));
  settle();
  EXPECT_EQ(callOf(24)->dataCount, 2u);
  EXPECT_EQ(callOf(35)->result, 10);
  EXPECT_EQ(callOf(35)->dataCount, 3u);
  EXPECT_EQ(callOf(62)->result, 1);
  EXPECT_EQ(callOf(116)->result, 0);
  EXPECT_EQ(store.store->subChannels().GetSubchannel(12)->pid, 11);
  EXPECT_TRUE(store.store->members().GetMemberByUid(2002));
  EXPECT_TRUE(store.store->isColonyMessageExisted(70, 2001, 1));
  EXPECT_TRUE(store.store->IsMessageInDB(41, 1001));
  EXPECT_TRUE(runUntil([&] {
    return peer.receivedCount(pb::ZProto_TypeImForumMsgReceivedAck) == 1 &&
           peer.receivedCount(pb::ZProto_TypeImMsgReceivedAck) == 1;
  }));
}

}  // namespace
}  // namespace zorva
