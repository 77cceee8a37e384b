#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "store/generateID.h"
#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

constexpr std::int32_t kPeer = 20;

DBTMessage incoming(std::int32_t msgId, std::int32_t state, std::string text = "hi") {
  DBTMessage m;
  m.conversationId = kPeer;
  m.fromUid = kPeer;
  m.toUid = StoreTest::kOwnUid;
  m.msgId = msgId;
  m.state = state;
  m.text = std::move(text);
  return m;
}

DBTMessage outgoing(std::int32_t msgId, std::int32_t state, std::int32_t timeStamp = 0) {
  DBTMessage m;
  m.conversationId = kPeer;
  m.fromUid = StoreTest::kOwnUid;
  m.toUid = kPeer;
  m.msgId = msgId;
  m.state = state;
  m.timeStamp = timeStamp;
  return m;
}

std::vector<std::int32_t> msgIdsOf(const std::vector<DBTMessage>& messages) {
  std::vector<std::int32_t> ids;
  for (const auto& m : messages) ids.push_back(m.msgId);
  return ids;
}

std::vector<std::int32_t> range(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> ids;
  for (auto i = first; i <= last; ++i) ids.push_back(i);
  return ids;
}

TEST_F(StoreTest, PagesHoldTheNewestFirstAndAreOldestFirstInside) {
  for (std::int32_t i = 1; i <= 25; ++i) ASSERT_TRUE(store->AddMsg(incoming(i, 1)));
  EXPECT_EQ(msgIdsOf(store->GetMsgByConversationId(kPeer, 0, 10)), range(16, 25));
  EXPECT_EQ(msgIdsOf(store->GetMsgByConversationId(kPeer, 1, 10)), range(6, 15));
  EXPECT_EQ(msgIdsOf(store->GetMsgByConversationId(kPeer, 2, 10)), range(1, 5));
  EXPECT_TRUE(store->GetMsgByConversationId(kPeer, 3, 10).empty());
  EXPECT_EQ(store->GetMsgCountByConversationId(kPeer), 25);
  EXPECT_EQ(store->GetLastMessageForUser(kPeer)->msgId, 25);
  EXPECT_FALSE(store->GetLastMessageForUser(99));
}

TEST_F(StoreTest, DuplicatesAreToldApartBySender) {
  store->AddMsg(incoming(7, 0));
  store->AddMsg(outgoing(8, -9));
  EXPECT_TRUE(store->IsMessageInDB(7, kPeer));
  EXPECT_FALSE(store->IsMessageInDB(8, kPeer));
  EXPECT_TRUE(store->IsMessageInDB(8, kOwnUid));
  auto offline = incoming(9, 0);
  offline.uuid = "u-'1'";
  store->AddMsg(offline);
  EXPECT_TRUE(store->IsOfflineMessageInDB("u-'1'"));
  EXPECT_FALSE(store->IsOfflineMessageInDB("u-2"));
}

TEST_F(StoreTest, UnreadCountsTextsAndUnplayedVoiceOnly) {
  store->AddMsg(incoming(1, 0));
  store->AddMsg(incoming(2, 2));
  store->AddMsg(incoming(3, -1));
  store->AddMsg(incoming(4, 1));
  store->AddMsg(outgoing(5, 0));
  EXPECT_EQ(store->GetUnreadMsgCountForUser(kPeer), 2);
  EXPECT_EQ(msgIdsOf(store->GetMsgsNeedDownloadMedia()), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(msgIdsOf(store->GetMsgByStateWithFromUid(0, kPeer)), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(store->GetMsgNumByState(0, kPeer), 1);
  EXPECT_EQ(store->GetMsgNumByState(0, kOwnUid), 1);
  EXPECT_EQ(store->GetMsgNumByState(7, kPeer), 0);
}

// Messages by a column of the table and a value; the value is bound whatever it holds, and a name
// that is no column of the messages finds nothing.
TEST_F(StoreTest, MessagesByColumnStateAndSender) {
  store->AddMsg(incoming(1, 0, "O'Neil — 你好"));
  store->AddMsg(incoming(2, 1));
  store->AddMsg(outgoing(3, 0));
  auto withUuid = incoming(4, 0);
  withUuid.uuid = "u-'4'";
  store->AddMsg(withUuid);

  EXPECT_EQ(store->GetMsg("msgId", 2)->msgId, 2);
  EXPECT_EQ(store->GetMsg("MSGID", 2)->msgId, 2) << "column names in any case";
  EXPECT_EQ(store->GetMsg("uuid", std::string("u-'4'"))->msgId, 4);
  EXPECT_FALSE(store->GetMsg("msgId", 99));
  EXPECT_EQ(msgIdsOf(store->GetMsgArray("text", std::string("O'Neil — 你好"))), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(msgIdsOf(store->GetMsgArray("state", 0)), (std::vector<std::int32_t>{1, 3, 4}));
  for (const char* bad : {"text = text or 1", "1", "", "nosuch"}) {
    EXPECT_TRUE(store->GetMsgArray(bad, 1).empty()) << bad;
    EXPECT_FALSE(store->GetMsg(bad, 1)) << bad;
  }
  EXPECT_EQ(msgIdsOf(store->GetMsgByState(0)), (std::vector<std::int32_t>{1, 3, 4}));
  EXPECT_EQ(msgIdsOf(store->GetMsgByState(1)), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(msgIdsOf(store->GetMsgByFriendUid(kPeer)), (std::vector<std::int32_t>{1, 2, 4}));
  EXPECT_EQ(msgIdsOf(store->GetMsgByFriendUid(kOwnUid)), (std::vector<std::int32_t>{3}));
  // The general readers: the rows a statement selects, none for a statement that does not prepare.
  for (auto reader : {&DBCenter::GetMsgFromSql, &DBCenter::GetMsgsBySQL}) {
    const auto rows = (*store.*reader)("select * from t_message where state = ? order by msgId", {0});
    ASSERT_TRUE(rows);
    EXPECT_EQ(msgIdsOf(*rows), (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_FALSE((*store.*reader)("select * from no_such_table", {}));
  }
}

// The unread count is kept in step with the store once counted: after every kind of change of the
// messages, the count answered is the one the messages give. Each case has a sender of its own with
// two unread messages and one read, counted before the change.
TEST_F(StoreTest, TheUnreadCountFollowsEveryChangeOfTheMessages) {
  using Store = DBCenter;
  const auto from = [](std::int32_t peer, std::int32_t msgId, std::int32_t state) {
    auto m = incoming(msgId, state);
    m.fromUid = peer;
    m.conversationId = peer;
    m.timeStamp = msgId;
    return m;
  };
  const struct {
    const char* name;
    std::function<void(Store&, std::int32_t peer)> change;
    std::int32_t expected;
  } cases[] = {
      {"an unread text added", [&](Store& s, std::int32_t peer) { s.AddMsg(from(peer, 10, 0)); }, 3},
      {"an unplayed voice note added", [&](Store& s, std::int32_t peer) { s.AddMsg(from(peer, 10, 2)); }, 3},
      {"a read text added", [&](Store& s, std::int32_t peer) { s.AddMsg(from(peer, 10, 1)); }, 2},
      {"another sender's text added", [&](Store& s, std::int32_t peer) { s.AddMsg(from(peer + 1, 10, 0)); }, 2},
      {"one marked read", [](Store& s, std::int32_t peer) { s.UpdateIncomingMsgState(1, "", 1, peer, kOwnUid); }, 1},
      {"the read one marked unread",
       [](Store& s, std::int32_t peer) { s.UpdateIncomingMsgState(3, "", 0, peer, kOwnUid); }, 3},
      {"one deleted", [](Store& s, std::int32_t peer) { s.DelFriendMsgWithMsgId(peer, 2, 2); }, 1},
      {"the conversation deleted", [](Store& s, std::int32_t peer) { s.DelFriendMsg(peer); }, 0},
      {"a statement of its own", [](Store& s, std::int32_t peer) {
         s.unsafeExeSql("update t_message set state=1 where fromUid=" + std::to_string(peer));
       }, 0},
      {"an unread text added in a unit undone", [&](Store& s, std::int32_t peer) {
         ASSERT_TRUE(s.BeginTransaction());
         ASSERT_TRUE(s.BeginUnit());
         s.AddMsg(from(peer, 10, 0));
         EXPECT_EQ(s.GetUnreadMsgCountForUser(peer), 3);
         s.EndUnit(false);
         EXPECT_TRUE(s.EndAllTransactions());
       }, 2},
      {"an unread text added in a transaction rolled back", [&](Store& s, std::int32_t peer) {
         ASSERT_TRUE(s.BeginTransaction());
         s.AddMsg(from(peer, 10, 0));
         EXPECT_EQ(s.GetUnreadMsgCountForUser(peer), 3);
         s.unsafeExeSql("rollback");
         s.EndAllTransactions();
       }, 2},
      {"another account's store opened", [](Store& s, std::int32_t) {
         ASSERT_TRUE(s.InitAndCopyDBFile(DBCenter::kTemplateName, "bob"));
       }, 0},
  };
  std::int32_t peer = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer += 10;
    ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
    ASSERT_TRUE(store->AddMsg(from(peer, 1, 0)));
    ASSERT_TRUE(store->AddMsg(from(peer, 2, 0)));
    ASSERT_TRUE(store->AddMsg(from(peer, 3, 1)));
    ASSERT_EQ(store->GetUnreadMsgCountForUser(peer), 2);
    c.change(*store, peer);
    EXPECT_EQ(store->GetUnreadMsgCountForUser(peer), c.expected);
    const auto counted = store->getIntArrayFromSql(
        "SELECT count(*) FROM t_message where (state=0 or state=2) and fromUid=?", {peer});
    ASSERT_TRUE(counted && counted->size() == 1u);
    EXPECT_EQ(counted->front(), c.expected);
  }
}

TEST_F(StoreTest, SummaryCountsAndTexts) {
  DBTUser friendUser;
  friendUser.uid = kPeer;
  store->AddFriend(friendUser);
  store->AddStrangerIfNeeded(30);
  store->UpdateUnreadMsgCount(3, kPeer);
  store->UpdateUnreadMsgCount(4, 30);
  EXPECT_EQ(store->GetFriendUnreadMsgCount(), 3);
  EXPECT_EQ(store->GetStrangerUnreadMsgCount(), 4);
  store->UpdateLastMsg(std::string("it's 好"), kPeer, 12);
  EXPECT_EQ(store->GetUserByUid(kPeer)->latestMessage, "12,it's 好");
  EXPECT_EQ(port->cachedLatest[kPeer], "12,it's 好");
  store->UpdateLastMsg(std::nullopt, kPeer, 12);
  EXPECT_EQ(store->GetUserByUid(kPeer)->latestMessage, "");
}

TEST_F(StoreTest, ReceiptsNeverMoveADeliveryStateBackwards) {
  store->AddMsg(outgoing(5, -9));
  store->UpdateOutgoingMsgState(5, 4, kOwnUid, kPeer);
  store->UpdateOutgoingMsgState(5, 3, kOwnUid, kPeer);
  store->UpdateOutgoingMsgState(5, 1, kOwnUid, kPeer);
  EXPECT_EQ(store->GetMsgById(5)->state, 4);
  store->AddMsg(outgoing(6, -9));
  store->UpdateOutgoingMsgState(6, 1, kOwnUid, kPeer);
  store->UpdateOutgoingMsgState(6, 3, kOwnUid, kPeer);
  EXPECT_EQ(store->GetMsgById(6)->state, 3);
}

TEST_F(StoreTest, ALaterSuccessReplacesAFailureTheClientDecided) {
  struct Case {
    std::int32_t stored, retries, update, state, retriesAfter;
  };
  const Case cases[] = {
      {MessageState::kFailed, 10, 3, 3, 0},    // the receipt of a message given up
      {MessageState::kFailed, 10, 1, 1, 0},
      {MessageState::kFailed, 10, -9, -9, 0},  // its upload finished: sent again with a fresh count
      {-10, 4, -9, -9, 4},                     // an upload finishing in time
      {4, 2, -9, 4, 2},                        // a read message never goes back to unsent
      {3, 2, 1, 3, 2},
  };
  std::int32_t msgId = 100;
  for (const auto& c : cases) {
    auto message = outgoing(++msgId, c.stored);
    message.retryCount = c.retries;
    ASSERT_TRUE(store->AddMsg(message));
    store->UpdateOutgoingMsgState(msgId, c.update, kOwnUid, kPeer);
    const auto after = store->GetMsgById(msgId);
    EXPECT_EQ(after->state, c.state) << "stored " << c.stored << " update " << c.update;
    EXPECT_EQ(after->retryCount, c.retriesAfter) << "stored " << c.stored << " update " << c.update;
  }
}

TEST_F(StoreTest, AMessageWithoutUuidIsStoredWithAnEmptyOneSoReceiptsMatch) {
  auto message = incoming(7, 0);
  store->AddMsg(message);
  EXPECT_EQ(store->GetMsgById(7)->uuid, "");
  store->UpdateIncomingMsgState(7, "", 1, kPeer, kOwnUid);
  EXPECT_EQ(store->GetMsgById(7)->state, 1);
  EXPECT_EQ(DBTMessage::allocWithContent("x", 1, 2, 1).uuid, "");
}

TEST_F(StoreTest, UpdateMsgKeepsTheTextWhenItIsEmpty) {
  store->AddMsg(incoming(7, 0, "O'Neil — 你好 😀"));
  auto stored = *store->GetMsgById(7);
  EXPECT_EQ(stored.text, "O'Neil — 你好 😀");
  stored.text.clear();
  stored.state = 1;
  stored.retryCount = 3;
  EXPECT_TRUE(store->UpdateMsg(stored));
  const auto after = *store->GetMsgById(7);
  EXPECT_EQ(after.text, "O'Neil — 你好 😀");
  EXPECT_EQ(after.state, 1);
  EXPECT_EQ(after.retryCount, 3);
}

TEST_F(StoreTest, UnsentMessagesComeInSendTimeOrder) {
  store->AddMsg(outgoing(1, -9, 300));
  store->AddMsg(outgoing(2, -10, 100));
  store->AddMsg(outgoing(3, 1, 50));
  store->AddMsg(outgoing(4, -9, 200));
  EXPECT_EQ(msgIdsOf(store->GetUnsentMessages(kOwnUid)), (std::vector<std::int32_t>{2, 4, 1}));
}

TEST_F(StoreTest, DeletingAConversationRemovesItsMediaAndKeepsTheUser) {
  DBTUser user;
  user.uid = kPeer;
  user.timestamp = 50;
  store->AddUser(user);
  store->UpdateUnreadMsgCount(2, kPeer);
  store->AddMsg(incoming(1, 0, "[img]a.jpg[/img]"));
  store->AddMsg(incoming(2, 0, "[voice]b.amr[/voice]"));
  EXPECT_TRUE(store->DelFriendMsg(kPeer));
  EXPECT_EQ(store->GetMsgCountByConversationId(kPeer), 0);
  EXPECT_EQ(port->removedMedia.size(), 2u);
  const auto after = store->GetUserByUid(kPeer);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->timestamp, 50);
  EXPECT_EQ(after->unreadMessageCount, 2);
}

TEST(GenerateId, IdsRiseByOneAndStayUniqueAcrossThreads) {
  std::vector<std::int32_t> first(2000), second(2000);
  std::thread a([&] {
    for (auto& id : first) id = generateID::getMsgID();
  });
  std::thread b([&] {
    for (auto& id : second) id = generateID::getMsgID();
  });
  a.join();
  b.join();
  std::set<std::int32_t> all(first.begin(), first.end());
  all.insert(second.begin(), second.end());
  EXPECT_EQ(all.size(), 4000u);
  const auto x = generateID::getMsgID();
  EXPECT_EQ(generateID::getMsgID(), x + 1);
}

TEST(GenerateId, IdsStayAboveTheStoredOnesAfterARestart) {
  const auto now = generateID::getMsgID();
  generateID::reserveAbove(now + 500);
  EXPECT_EQ(generateID::getMsgID(), now + 501);
}

TEST(GenerateId, FirstIdFollowsTheClockAndBroadcastIdsPackTheUid) {
  const auto id = generateID::getMsgID();
  EXPECT_GE(id, static_cast<std::int32_t>(generateID::secondsSinceReferenceDate() - 259200000 - 100000));
  EXPECT_EQ(generateID::getBroadcastID(1, 300000000), 4294967296LL + 300000000LL);
  EXPECT_EQ(generateID::getBroadcastID(0x1234567800000005LL, 7), 0x0000000500000007LL) << "the uid's low word only";
  const auto now = generateID::getBroadcastID(5);
  EXPECT_EQ(now >> 32, 5);
  EXPECT_NEAR(static_cast<double>(now & 0xFFFFFFFF), static_cast<double>(generateID::secondsSinceReferenceDate()), 5);
}

TEST(MessageRecords, StateTexts) {
  DBTMessage m;
  for (const auto& [state, text] : std::vector<std::pair<int, std::string>>{
           {-10, "上传中"}, {-9, "待发"}, {1, "已发"}, {2, "已发"}, {3, "送达"}, {4, "已读"}, {5, "上传失败"},
           {6, "未知"}, {-1, "未知"}, {0, "未知"}}) {
    m.state = state;
    EXPECT_EQ(m.getStringFromState(), text) << state;
    EXPECT_EQ(m.strState(), text) << state;
  }
  const auto group = DBColonyMsg::allocWithContent("t", "n", 5, 77);
  EXPECT_EQ(group.getUid(), 77) << "a group message answers its group";
}

TEST(StoreRestart, MessageIdsOfAStoredAccountAreNeverReissued) {
  TempDir dir;
  const auto port = std::make_shared<FakeStorePort>();
  const auto future = generateID::getMsgID() + 100000;
  {
    DBCenter store(dir.path(), storeDataDir(), port);
    ASSERT_TRUE(store.InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
    store.AddMsg(outgoing(future, 1));
  }
  DBCenter store(dir.path(), storeDataDir(), port);
  ASSERT_TRUE(store.InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  EXPECT_GT(generateID::getMsgID(), future);
}

}  // namespace
}  // namespace zorva::test
