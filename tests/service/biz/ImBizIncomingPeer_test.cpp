#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "service/biz/FileMsgHandlerStarter.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/support/LogTrap.h"

namespace zorva {
namespace {

using servicepeer::BuddyResponder;
using testing::RecordingListener;

// The whole receive road with the real dispatch table: the link, the queue, the handlers, the
// store and the listeners.
class ImBizIncomingPeerTest : public testing::PeerBizTest {
 protected:
  ImBizIncomingPeerTest() {
    IncomingServices services;
    services.fileMsg = std::make_shared<FileMsgHandlerStarter>(*biz);
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
    biz->addProtocolListener(listener, {pb::ZProto_TypeImMsgReceivedReq, pb::ZProto_TypeImOfflineMsgReq,
                                        pb::ZProto_TypeImBuddyList});
  }
  void login() {
    biz->login("alice", std::string("secret"));
    ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
    settle();
  }
  std::vector<std::string> conversation(std::int32_t peer) {
    std::vector<std::string> texts;
    for (const auto& message : store.store->GetMsgByConversationId(peer, 0, 50)) texts.push_back(message.text);
    return texts;
  }
  std::size_t heard(int uri) {
    std::size_t count = 0;
    for (const auto& call : listener->calls) count += call.uri == uri;
    return count;
  }

  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(ImBizIncomingPeerTest, LoginStoresTheBuddyListTheListenersHear) {
  login();
  // The list follows the login answer from the peer's thread: wait for it, not for a time.
  ASSERT_TRUE(runUntil([&] { return heard(pb::ZProto_TypeImBuddyList) >= 1; }));
  settle();
  EXPECT_EQ(heard(pb::ZProto_TypeImBuddyList), 1u);
  EXPECT_TRUE(store.store->IsFriend(1001));
  EXPECT_TRUE(store.store->IsFriend(1002));
}

TEST_F(ImBizIncomingPeerTest, LiveMessagesAreStoredOnceAndAcknowledged) {
  login();
  responder.pushMessages({BuddyResponder::message(1001, 11, "one"), BuddyResponder::message(1001, 12, "two")}, false);
  ASSERT_TRUE(runUntil([&] { return heard(pb::ZProto_TypeImMsgReceivedReq) == 1; }));
  responder.pushMessages({BuddyResponder::message(1001, 12, "two")}, false);  // delivered again
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgReceivedAck) == 2; }));
  settle();
  EXPECT_EQ(conversation(1001), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(heard(pb::ZProto_TypeImMsgReceivedReq), 1u) << "a duplicate adds nothing and reaches no listener";
  EXPECT_EQ(store.store->GetUnreadMsgCountForUser(1001), 2);
}

TEST_F(ImBizIncomingPeerTest, OfflineMessagesKeepTheirOrderAndDropDuplicates) {
  login();
  // The service lists offline messages newest first.
  responder.pushMessages({BuddyResponder::message(1002, 0, "third", "u3"), BuddyResponder::message(1002, 0, "second", "u2"),
                          BuddyResponder::message(1002, 0, "first", "u1")},
                         true, 41);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImOfflineMsgAck) == 1; }));
  responder.pushMessages({BuddyResponder::message(1002, 0, "second", "u2")}, true, 42);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImOfflineMsgAck) == 2; }));
  settle();
  EXPECT_EQ(conversation(1002), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(heard(pb::ZProto_TypeImOfflineMsgReq), 1u);
}

// A delivery or an offline batch that holds a message without its number, or a batch without its own
// number, is refused whole on the link: none of its messages is stored, no receipt goes back and no
// listener hears of it. The complete envelopes after them are taken as usual.
TEST_F(ImBizIncomingPeerTest, IncompleteDeliveriesStoreNothingAndAreNotAcknowledged) {
  login();
  auto withoutNumber = BuddyResponder::message(1001, 0, "no number");
  withoutNumber.mutable_id()->clear_msgid();
  responder.pushMessages({BuddyResponder::message(1001, 21, "lost with it"), withoutNumber}, false);
  pb::ZProto batch;
  batch.set_uri(pb::ZProto_TypeImOfflineMsgReq);
  *batch.mutable_imofflinemsgreq()->add_msglist() = BuddyResponder::message(1002, 31, "a batch without its number");
  peer.sendEnvelope(batch);
  responder.pushMessages({BuddyResponder::message(1001, 22, "complete")}, false);
  responder.pushMessages({BuddyResponder::message(1002, 32, "complete batch")}, true, 43);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImOfflineMsgAck) == 1; }));
  settle();
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeImMsgReceivedAck), 1u);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeImOfflineMsgAck), 1u);
  EXPECT_EQ(conversation(1001), (std::vector<std::string>{"complete"}));
  EXPECT_EQ(conversation(1002), (std::vector<std::string>{"complete batch"}));
  EXPECT_EQ(heard(pb::ZProto_TypeImMsgReceivedReq), 1u);
  EXPECT_EQ(heard(pb::ZProto_TypeImOfflineMsgReq), 1u);
  EXPECT_EQ(store.store->GetUnreadMsgCountForUser(1001), 1);
  for (const auto& envelope : peer.received()) {
    if (envelope.uri() == pb::ZProto_TypeImMsgReceivedAck) {
      ASSERT_EQ(envelope.immsgreceivedack().msglist_size(), 1);
      EXPECT_EQ(envelope.immsgreceivedack().msglist(0).msgid(), 22u);
    }
    if (envelope.uri() == pb::ZProto_TypeImOfflineMsgAck) {
      EXPECT_EQ(envelope.imofflinemsgack().requestid(), 43u);
    }
  }
}

std::string fromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// A whole session with every sink watched: the logger's console and files, the protocol log and
// standard error. None of them shows the password, its digest, the cookie, the link key or the push
// token, in clear, hexadecimal or Base64.
TEST_F(ImBizIncomingPeerTest, NoSecretReachesAnySink) {
  test::LogTrap trap(store.dir.path() / "logs");
  ProtocolLog::setSink([&trap](int, int, std::string_view line) { trap.add(line); });
  const std::string password = "pw-7Hq2x";
  biz->login("alice", password);
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
  settle();
  peer.sendHeartbeatRequest(std::string("challenge-1"));
  ASSERT_TRUE(runUntil([&] { return peer.verifiedAnswers() == 1; }));
  responder.pushMessages({BuddyResponder::message(1001, 11, "hello")}, false);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgReceivedAck) == 1; }));
  biz->deviceToken = "<dead beef>";
  biz->updatePushNotification();
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeUpdatePushIdEvent) == 1; }));
  biz->logout();
  settle();
  ProtocolLog::setSink(nullptr);

  // The peer handed out a link key and a cookie at least; the client keeps the cookie.
  auto secrets = peer.issuedSecrets();
  ASSERT_GE(secrets.size(), 2u);
  EXPECT_NE(std::find(secrets.begin(), secrets.end(), store.info->cookie()), secrets.end());
  const auto digest = PasswordDigest::sha1Hex(password);
  secrets.insert(secrets.end(), {password, digest, fromHex(digest), "deadbeef", "dead beef"});

  const auto logged = trap.everything();
  EXPECT_NE(logged.find("login function get called"), std::string::npos) << "the trap sees the log";
  EXPECT_EQ(test::LogTrap::leaks(logged, secrets), std::vector<std::string>{});
}

}  // namespace
}  // namespace zorva
