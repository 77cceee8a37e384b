#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "foundation/text/ChatMarkup.h"
#include "store/Database.h"
#include "tests/service/incoming/IncomingFixture.h"
#include "tests/store/FullDisk.h"

namespace zorva {
namespace {

using testing::at;
using testing::IncomingTest;
using testing::RecordingListener;

constexpr std::int32_t kPeer = 77;

pb::ImMsg message(std::uint32_t msgId, const std::string& text, const std::string& uuid = {}) {
  pb::ImMsg msg;
  msg.mutable_id()->set_msgid(msgId);
  msg.mutable_id()->set_peerid(kPeer);
  msg.set_sendtime(1'600'000'000 + msgId);
  msg.set_msgtext(text);
  if (!uuid.empty()) msg.set_uuid(uuid);
  return msg;
}

class MessageHandlersTest : public IncomingTest {
 protected:
  std::vector<DBTMessage> conversation() { return store->GetMsgByConversationId(kPeer, 0, 50); }
};

TEST_F(MessageHandlersTest, ReceiptsMoveTheOwnMessageForwardOnly) {
  DBTMessage own = DBTMessage::allocWithContent("hi", kPeer, kOwnUid, kPeer);
  own.msgId = 500;
  own.state = -9;
  ASSERT_TRUE(store->AddMsg(own));
  struct Row {
    int uri;
    int expected;
  };
  for (const Row& row : {Row{110, 1}, Row{86, 2}, Row{61, 3}, Row{65, 4}, Row{65, 4}, Row{110, 4}}) {
    pb::ImMsgIdentifier id;
    id.set_msgid(500);
    id.set_peerid(kPeer);
    pb::ZProto envelope;
    envelope.set_uri(static_cast<pb::ZProto_Type>(row.uri));
    switch (row.uri) {
      case 110: *envelope.mutable_immsgreachedserver()->add_msglist() = id; break;
      case 86: *envelope.mutable_immsgsavedonserver()->add_msglist() = id; break;
      case 61: *envelope.mutable_immsgsendack()->add_msglist() = id; break;
      default: *envelope.mutable_immsgpeerread()->add_msglist() = id; break;
    }
    BizDataArray data;
    EXPECT_EQ(dispatch(envelope, data), 0);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(at<ImMsgNotification>(data, 0).toUid, kPeer);
    EXPECT_EQ(store->GetMsgById(500)->state, row.expected) << "uri " << row.uri;
  }
}

// A receipt takes all the messages it lists out of the send queue at once: the next run of the queue
// sends none of them again and, with nothing else waiting, stops.
TEST_F(MessageHandlersTest, AReceiptTakesItsMessagesOutOfTheSendQueue) {
  biz->state.loginedSuccess = true;
  pb::ImMsgSendAck ack;
  for (std::int32_t msgId : {601, 602}) {
    DBTMessage own = DBTMessage::allocWithContent("hi", kPeer, kOwnUid, kPeer);
    own.msgId = msgId;
    own.state = -9;
    ASSERT_TRUE(store->AddMsg(own));
    auto* id = ack.add_msglist();
    id->set_msgid(static_cast<std::uint32_t>(msgId));
    id->set_peerid(kPeer);
  }
  biz->SendMsg(kPeer);
  loop.runUntilIdle();
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeImMsgSendReq).size(), 2u);
  BizDataArray data;
  EXPECT_EQ(dispatch(61, ack, data), 0);
  EXPECT_EQ(data.size(), 2u);
  EXPECT_TRUE(store->GetUnsentMessages(kOwnUid).empty());
  advance(std::chrono::seconds(60));
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgSendReq).size(), 2u);
  EXPECT_FALSE(biz->sendQueueTimerRunning());
}

TEST_F(MessageHandlersTest, ADuplicateIsStoredOnceButCounted) {
  pb::ImMsgReceivedReq request;
  *request.add_msglist() = message(1, "first");
  BizDataArray data;
  EXPECT_EQ(dispatch(62, request, data), 1);
  *request.add_msglist() = message(2, "second");
  data.clear();
  EXPECT_EQ(dispatch(62, request, data), 2);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(at<ImMsgNotification>(data, 0).msgId, 2);
  EXPECT_EQ(at<ImMsgNotification>(data, 0).fromUid, kPeer);
  EXPECT_EQ(conversation().size(), 2u);
  EXPECT_EQ(store->GetUnreadMsgCountForUser(kPeer), 2);
  EXPECT_TRUE(store->IsInStrangerTable(kPeer));
  EXPECT_EQ(net->sentOf(63).size(), 2u);
}

// The shell of an application in the background: each announced message becomes a local notice.
class BackgroundShell : public DetachedShell {
 public:
  bool isAppActive() const override { return false; }
  void addLocalPushNotification(const std::string& body, const std::string&, const std::string&) override {
    bodies.push_back(body);
  }
  std::vector<std::string> bodies;
};

// One message of a delivery is announced: the last of a live one (a repeat or a voice note
// included), the first of an offline batch.
TEST_F(MessageHandlersTest, TheLastLiveMessageAndTheFirstOfflineOneAreAnnounced) {
  DBTUser buddy;
  buddy.uid = kPeer;
  buddy.nickname = "小王";
  ASSERT_TRUE(store->AddFriend(buddy));
  auto shell = std::make_shared<BackgroundShell>();
  biz->setShell(shell);
  const std::string voice = "  00:05  " + Utils::formatAudioTag("http://v.example/n.aud");
  struct Case {
    const char* name;
    int uri;
    std::vector<pb::ImMsg> messages;
    std::string announced;
  };
  const Case cases[] = {
      {"live", 62, {message(1, "A"), message(2, "B"), message(3, "C")}, "小王: C"},
      {"live ending with a repeat", 62, {message(4, "D"), message(5, "E"), message(2, "B")}, "小王: B"},
      {"live ending with a voice note", 62, {message(6, "F"), message(7, voice)}, "小王给你发送了一条语音信息"},
      {"offline", 66, {message(0, "G", "uuid-g"), message(0, "H", "uuid-h"), message(0, "I", "uuid-i")}, "小王: G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell->bodies.clear();
    pb::ZProto envelope;
    envelope.set_uri(static_cast<pb::ZProto_Type>(c.uri));
    for (const auto& m : c.messages) {
      if (c.uri == 62)
        *envelope.mutable_immsgreceivedreq()->add_msglist() = m;
      else
        *envelope.mutable_imofflinemsgreq()->add_msglist() = m;
    }
    BizDataArray data;
    dispatch(envelope, data);
    loop.runUntilIdle();
    EXPECT_EQ(shell->bodies, std::vector<std::string>{c.announced});
  }
}

TEST_F(MessageHandlersTest, AnEmptyListIsAcknowledgedLiveOrOffline) {
  BizDataArray data;
  EXPECT_EQ(dispatch(62, pb::ImMsgReceivedReq{}, data), 0);
  pb::ImOfflineMsgReq offline;
  offline.set_requestid(3);
  EXPECT_EQ(dispatch(66, offline, data), 0);
  EXPECT_TRUE(data.empty());
  const auto live = net->sentOf(63);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].immsgreceivedack().msglist_size(), 0);
  const auto acks = net->sentOf(67);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].imofflinemsgack().requestid(), 3u);
  EXPECT_EQ(acks[0].imofflinemsgack().statlist_size(), 0);
}

// A receipt names the peer as the receiver of the own message; a received message names him as
// its sender. Records are appended after those already in the array.
TEST(MessageIdRecords, OutgoingNameTheReceiverAndIncomingTheSender) {
  struct Case {
    const char* name;
    bool outgoing;
    std::uint32_t msgId, peer;
    std::int32_t state;
    std::int32_t fromUid, toUid;
  };
  const Case cases[] = {
      {"reached the server", true, 5, 77, 1, 0, 77},
      {"read by the peer", true, 6, 78, 4, 0, 78},
      {"received", false, 7, 79, 0, 79, 0},
      {"received, media missing", false, 8, 80, -1, 80, 0},
      {"an id above the signed range", false, 0x80000001u, 81, 0, 81, 0},
  };
  BizDataArray data;
  data.emplace_back(ImMsgNotification{1, 2, 3, 4});
  for (const auto& c : cases) {
    pb::ImMsgIdentifier id;
    id.set_msgid(c.msgId);
    id.set_peerid(c.peer);
    if (c.outgoing) {
      ImReceivedPakHandler::addOutgoingMsgIdToArray(id, data, c.state);
    } else {
      ImReceivedPakHandler::addIncomingMsgIdToArray(id, data, c.state);
    }
    const auto& record = at<ImMsgNotification>(data, data.size() - 1);
    EXPECT_EQ(record.fromUid, c.fromUid) << c.name;
    EXPECT_EQ(record.toUid, c.toUid) << c.name;
    EXPECT_EQ(record.msgId, static_cast<std::int32_t>(c.msgId)) << c.name;
    EXPECT_EQ(record.state, c.state) << c.name;
  }
  EXPECT_EQ(data.size(), std::size(cases) + 1);
  EXPECT_EQ(at<ImMsgNotification>(data, 0).msgId, 3) << "the records already there stay";
}

TEST_F(MessageHandlersTest, ReceiptsCarryTheMessageAndAccountKinds) {
  pb::ImMsgReceivedReq live;
  *live.add_msglist() = message(1, "plain");
  *live.add_msglist() = message(2, Utils::formatImageTag("http://p/2.jpg"));
  BizDataArray data;
  dispatch(62, live, data);
  const auto acks = net->sentOf(63);
  ASSERT_EQ(acks.size(), 1u);
  std::vector<std::vector<std::uint32_t>> records;
  for (const auto& record : acks[0].immsgreceivedack().statlist())
    records.emplace_back(record.item().begin(), record.item().end());
  EXPECT_EQ(records, (std::vector<std::vector<std::uint32_t>>{{kPeer, 0, 3}, {kPeer, 1, 3}}));
}

TEST_F(MessageHandlersTest, OfflineMessagesAreStoredLastFirstAndAcknowledgedAfter) {
  pb::ImOfflineMsgReq request;
  request.set_requestid(9);
  *request.add_msglist() = message(0, "A", "uuid-a");
  *request.add_msglist() = message(0, "B", "uuid-b");
  *request.add_msglist() = message(0, "C", "uuid-c");
  BizDataArray data;
  EXPECT_EQ(dispatch(66, request, data), 3);
  ASSERT_EQ(data.size(), 3u);
  auto rows = conversation();
  std::sort(rows.begin(), rows.end(), [](const DBTMessage& a, const DBTMessage& b) { return a.nid < b.nid; });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, "C");
  EXPECT_EQ(rows[2].text, "A");
  const auto acks = net->sentOf(67);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].imofflinemsgack().requestid(), 9u);

  // The same offline message again is known by its uuid.
  pb::ImOfflineMsgReq again;
  *again.add_msglist() = message(0, "A", "uuid-a");
  data.clear();
  EXPECT_EQ(dispatch(66, again, data), 1);
  EXPECT_TRUE(data.empty());
}

TEST_F(MessageHandlersTest, AMessageThatCannotBeStoredIsNotAcknowledged) {
  // A second connection makes the store refuse one message, as a full disk would.
  Database side;
  ASSERT_TRUE(side.open(dir.path() / "Documents" / DBCenter::AccountFileNameFor("alice").value(), false));
  ASSERT_EQ(side.exec("CREATE TRIGGER refuse_13 BEFORE INSERT ON t_message WHEN NEW.msgId = 13 "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"),
            0);
  pb::ImMsgReceivedReq live;
  for (std::uint32_t id : {12u, 13u, 14u}) *live.add_msglist() = message(id, "m" + std::to_string(id));
  BizDataArray data;
  dispatch(62, live, data);
  EXPECT_EQ(data.size(), 2u);
  auto acks = net->sentOf(63);
  ASSERT_EQ(acks.size(), 1u);
  std::vector<std::uint32_t> acknowledged;
  for (const auto& msg : acks[0].immsgreceivedack().msglist()) acknowledged.push_back(msg.msgid());
  EXPECT_EQ(acknowledged, (std::vector<std::uint32_t>{12, 14}));
  EXPECT_FALSE(store->IsMessageInDB(13, kPeer));

  pb::ImOfflineMsgReq offline;
  offline.set_requestid(4);
  *offline.add_msglist() = message(13, "m13");
  data.clear();
  dispatch(66, offline, data);
  EXPECT_TRUE(net->sentOf(67).empty()) << "nothing stored, nothing acknowledged";

  // Once the store takes it, the message sent again is stored and acknowledged.
  ASSERT_EQ(side.exec("DROP TRIGGER refuse_13;"), 0);
  data.clear();
  dispatch(66, offline, data);
  EXPECT_TRUE(store->IsMessageInDB(13, kPeer));
  ASSERT_EQ(net->sentOf(67).size(), 1u);
  EXPECT_EQ(net->sentOf(67)[0].imofflinemsgack().statlist_size(), 1);
}

TEST_F(MessageHandlersTest, MediaMessagesGoToTheDownloaderAndReachNoListener) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {62});
  handler->services().wordFilter = [](const std::string& text) { return text == "bad" ? std::string("***") : text; };
  struct Row {
    std::string text;
    int state;
    bool downloaded;
  };
  const std::vector<Row> rows = {
      {"[dyimg]http://pic/1.jpg[/dyimg]", -1, true},
      {"[dyset]act[/dyset][dyimg]http://pic/2.jpg[/dyimg]", 0, false},
      {"bad", 0, false},
  };
  std::uint32_t id = 10;
  for (const auto& row : rows) {
    pb::ImMsgReceivedReq request;
    *request.add_msglist() = message(++id, row.text);
    biz->ProtocolPakArrived(testing::envelopeWith(62, request));
    drain();
    const auto stored = store->GetMsgById(static_cast<std::int32_t>(id));
    ASSERT_TRUE(stored) << row.text;
    EXPECT_EQ(stored->state, row.state) << row.text;
    EXPECT_EQ(!fileMsg->started.empty() && fileMsg->started.back() == static_cast<std::int32_t>(id), row.downloaded);
  }
  EXPECT_EQ(store->GetMsgById(13)->text, "***");
  EXPECT_EQ(listener->calls.size(), 2u);
  EXPECT_EQ(fileMsg->rows, (std::vector<std::pair<std::int32_t, bool>>{{11, true}})) << "the downloader hears of its row";
}

// A media message the store refuses is not acknowledged, and the downloader hears that its row is
// not there (so it announces nothing); sent again once the store takes it, it hears it is.
TEST_F(MessageHandlersTest, TheDownloaderHearsWhetherTheMediaMessagesRowWasStored) {
  Database side;
  ASSERT_TRUE(side.open(dir.path() / "Documents" / DBCenter::AccountFileNameFor("alice").value(), false));
  ASSERT_EQ(side.exec("CREATE TRIGGER refuse_21 BEFORE INSERT ON t_message WHEN NEW.msgId = 21 "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"),
            0);
  pb::ImMsgReceivedReq request;
  *request.add_msglist() = message(21, "[dyimg]http://pic/21.jpg[/dyimg]");
  BizDataArray data;
  dispatch(62, request, data);
  EXPECT_EQ(fileMsg->rows, (std::vector<std::pair<std::int32_t, bool>>{{21, false}}));
  EXPECT_TRUE(net->sentOf(63).empty()) << "not acknowledged";
  ASSERT_EQ(side.exec("DROP TRIGGER refuse_21;"), 0);
  dispatch(62, request, data);
  EXPECT_EQ(fileMsg->rows, (std::vector<std::pair<std::int32_t, bool>>{{21, false}, {21, true}}));
  EXPECT_EQ(net->sentOf(63).size(), 1u);
}

// Messages waiting together are stored in one transaction, and each receipt leaves only once its
// message can be read from the file by another connection: it is committed.
TEST_F(MessageHandlersTest, ReceiptsLeaveOnlyForCommittedMessages) {
  Database reader;
  ASSERT_TRUE(reader.open(dir.path() / "Documents" / "alice", false));
  std::vector<std::int64_t> unseenWhenAcknowledged;
  net->onSend = [&](const pb::ZProto& envelope) {
    if (envelope.uri() != pb::ZProto_TypeImMsgReceivedAck) return;
    for (const auto& id : envelope.immsgreceivedack().msglist())
      if (reader.queryInt("select count(*) from t_message where msgId=?", {static_cast<std::int64_t>(id.msgid())}) != 1)
        unseenWhenAcknowledged.push_back(id.msgid());
  };
  for (std::uint32_t msgId = 1; msgId <= 30; ++msgId) {
    pb::ImMsgReceivedReq request;
    *request.add_msglist() = message(msgId, "text " + std::to_string(msgId));
    biz->ProtocolPakArrived(testing::envelopeWith(pb::ZProto_TypeImMsgReceivedReq, request));
  }
  drain();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgReceivedAck).size(), 30u);
  EXPECT_TRUE(unseenWhenAcknowledged.empty()) << unseenWhenAcknowledged.size() << " acknowledged before commit";
  EXPECT_EQ(conversation().size(), 30u);
}

// A handler failing after it stored its message: the envelope is dropped whole, so the message is
// neither kept nor acknowledged (the service sends it again); its neighbours in the batch are both.
TEST_F(MessageHandlersTest, AHandlerFailingHalfWayLeavesNeitherItsWritesNorItsReceipt) {
  class FailingOnSecond : public ImReceivedPakHandlerPort {
   public:
    void resetFetchesAfterLogin(const std::string& account) override { real_->resetFetchesAfterLogin(account); }
    explicit FailingOnSecond(std::shared_ptr<ImReceivedPakHandler> real) : real_(std::move(real)) {}
    std::int32_t toHandler(const pb::ZProto& envelope, BizDataArray& data) override {
      const auto result = real_->toHandler(envelope, data);
      if (envelope.immsgreceivedreq().msglist(0).id().msgid() == 2) throw std::runtime_error("late failure");
      return result;
    }
    std::shared_ptr<ImReceivedPakHandler> real_;
  };
  biz->setIncomingHandler(std::make_shared<FailingOnSecond>(handler));
  for (std::uint32_t msgId = 1; msgId <= 3; ++msgId) {
    pb::ImMsgReceivedReq request;
    *request.add_msglist() = message(msgId, "text " + std::to_string(msgId));
    biz->ProtocolPakArrived(testing::envelopeWith(pb::ZProto_TypeImMsgReceivedReq, request));
  }
  drain();
  std::vector<std::uint32_t> acknowledged;
  for (const auto& ack : net->sentOf(pb::ZProto_TypeImMsgReceivedAck))
    for (const auto& id : ack.immsgreceivedack().msglist()) acknowledged.push_back(id.msgid());
  EXPECT_EQ(acknowledged, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_TRUE(store->IsMessageInDB(1, kPeer));
  EXPECT_FALSE(store->IsMessageInDB(2, kPeer));
  EXPECT_TRUE(store->IsMessageInDB(3, kPeer));
}

// The disk fills while a batch of messages is handled: its commit fails and the store rolls it back.
// Nothing of it is acknowledged, and no listener hears of it; once the disk has room, the messages the
// service sends again are stored, acknowledged and shown.
class FullDiskMessagesTest : public MessageHandlersTest {
 protected:
  static void SetUpTestSuite() { test::FullDisk::install(); }
  ~FullDiskMessagesTest() override { test::FullDisk::fill(false); }
};

TEST_F(FullDiskMessagesTest, ListenersHearNothingOfABatchTheStoreRolledBack) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {pb::ZProto_TypeImMsgReceivedReq});
  const auto deliver = [&] {
    for (std::uint32_t msgId : {21u, 22u}) {
      pb::ImMsgReceivedReq request;
      *request.add_msglist() = message(msgId, "text " + std::to_string(msgId));
      biz->ProtocolPakArrived(testing::envelopeWith(pb::ZProto_TypeImMsgReceivedReq, request));
    }
    drain();
  };
  test::FullDisk::fill(true);
  deliver();
  test::FullDisk::fill(false);
  EXPECT_TRUE(listener->calls.empty()) << listener->calls.size() << " listeners told of rolled-back messages";
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImMsgReceivedAck).empty());
  EXPECT_TRUE(conversation().empty());

  deliver();
  EXPECT_EQ(listener->calls.size(), 2u);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgReceivedAck).size(), 2u);
  EXPECT_EQ(conversation().size(), 2u);
}

}  // namespace
}  // namespace zorva
