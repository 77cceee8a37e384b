// The world's users answer chats; one who is away (signed out everywhere) has what is written to him
// saved, the client told so, and answers once he is back.
#include "tools/servicepeer/ChatWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/BuddyResponder.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

class ChatWorldAway : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.logIn(loop));
  }
  void write(std::uint32_t to, std::uint32_t msgId, const std::string& text) {
    pb::ZProto send;
    send.set_uri(pb::ZProto_TypeImMsgSendReq);
    auto* msg = send.mutable_immsgsendreq()->add_msglist();
    msg->mutable_id()->set_msgid(msgId);
    msg->mutable_id()->set_peerid(to);
    msg->set_msgtext(text);
    client.send(send);
  }
  // The receipts of the kind the client got for the message.
  std::size_t receipts(int uri, std::uint32_t msgId) const {
    std::size_t n = 0;
    for (const auto& e : client.received) {
      if (e.uri() != uri) continue;
      const auto& list = uri == pb::ZProto_TypeImMsgPeerRead       ? e.immsgpeerread().msglist()
                         : uri == pb::ZProto_TypeImMsgSavedOnServer ? e.immsgsavedonserver().msglist()
                         : uri == pb::ZProto_TypeImMsgSendAck       ? e.immsgsendack().msglist()
                                                                    : e.immsgreachedserver().msglist();
      n += static_cast<std::size_t>(
          std::count_if(list.begin(), list.end(), [msgId](const pb::ImMsgIdentifier& id) { return id.msgid() == msgId; }));
    }
    return n;
  }
  std::vector<std::string> linesFrom(std::uint32_t uid) const {
    std::vector<std::string> lines;
    for (const auto& e : client.received)
      if (e.uri() == pb::ZProto_TypeImMsgReceivedReq)
        for (const auto& msg : e.immsgreceivedreq().msglist())
          if (msg.id().peerid() == uid) lines.push_back(msg.msgtext());
    return lines;
  }
  bool until(const std::function<bool()>& condition) { return loop.runUntil(condition, 5s); }
  void pass(std::chrono::milliseconds time) {
    peer.settle();  // what the world was doing when the client heard from it is done
    clock->advance(time);
    peer.settle();
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  std::unique_ptr<ChatWorld> chats;
  BuddyListWorld buddies{peer, BuddyListWorld::Options{.presencePeriod = std::chrono::hours(1),
                                                       .messagePeriod = std::chrono::hours(1),
                                                       .cameBack = [this](std::uint32_t uid) { chats->deliverSaved(uid); }}};
  bool made_ = (chats = std::make_unique<ChatWorld>(
                    peer, ChatWorld::Options{.people = {1002, 1004},
                                             .delay = 100ms,
                                             .away = [this](std::uint32_t uid) { return buddies.away(uid); }}),
                true);
  BuddyResponder responder{peer, {}};
  bool away_ = (responder.setAway([this](std::uint32_t uid) { return buddies.away(uid); }), true);
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(ChatWorldAway, AnAwayUsersMessageIsSavedAndAnsweredOnceHeIsBack) {
  // 1002 is there: reached, read and answered; nothing saved.
  write(1002, 1, "在吗");
  ASSERT_TRUE(until([&] { return receipts(pb::ZProto_TypeImMsgReachedServer, 1) == 1; }));
  pass(100ms);
  ASSERT_TRUE(until([&] { return !linesFrom(1002).empty(); }));
  EXPECT_EQ(linesFrom(1002), std::vector<std::string>{"收到：在吗"});
  EXPECT_EQ(receipts(pb::ZProto_TypeImMsgPeerRead, 1), 1u);
  EXPECT_EQ(receipts(pb::ZProto_TypeImMsgSavedOnServer, 1), 0u);
  EXPECT_EQ(receipts(pb::ZProto_TypeImMsgSendAck, 1), 1u) << "delivered";

  // 1004 signs out everywhere: the message to him is saved and waits.
  buddies.holdPresence(1004, false);
  write(1004, 2, "回来记得回我");
  ASSERT_TRUE(until([&] { return receipts(pb::ZProto_TypeImMsgSavedOnServer, 2) == 1; }));
  EXPECT_EQ(receipts(pb::ZProto_TypeImMsgReachedServer, 2), 1u);
  EXPECT_TRUE(peer.did("message to 1004 saved while away: 回来记得回我"));
  pass(1s);
  EXPECT_EQ(receipts(pb::ZProto_TypeImMsgPeerRead, 2), 0u);
  EXPECT_EQ(receipts(pb::ZProto_TypeImMsgSendAck, 2), 0u) << "not delivered while he is away";
  EXPECT_TRUE(linesFrom(1004).empty());

  // Back: he reads it and answers.
  buddies.holdPresence(1004, true);
  pass(100ms);
  ASSERT_TRUE(until([&] { return !linesFrom(1004).empty(); }));
  EXPECT_EQ(linesFrom(1004), std::vector<std::string>{"收到：回来记得回我"});
  EXPECT_EQ(receipts(pb::ZProto_TypeImMsgPeerRead, 2), 1u);
  EXPECT_TRUE(peer.did("saved message to 1004 delivered: 回来记得回我"));
}

}  // namespace
}  // namespace zorva::servicepeer
