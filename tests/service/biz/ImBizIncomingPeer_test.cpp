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
