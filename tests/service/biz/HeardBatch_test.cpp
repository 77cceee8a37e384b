// Envelopes that arrive together and that a listener hears (the buddy list always listens to the
// buddy messages): each listener finds the store, even through a connection of its own, as that
// envelope left it, none of the later ones handled; and what the client sends in answer (the
// receipts, and a listener's own request while it hears) leaves only once a power cut could no
// longer take the messages it names away.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <any>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "service/biz/BizNotifications.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/PowerCutVfs.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

constexpr std::uint32_t kPeer = 321;

pb::ZProto buddyMessage(std::uint32_t msgId) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImMsgReceivedReq);
  auto* message = envelope.mutable_immsgreceivedreq()->add_msglist();
  message->mutable_id()->set_msgid(msgId);
  message->mutable_id()->set_peerid(kPeer);
  message->set_sendtime(1'700'000'000 + msgId);
  message->set_msgtext("hello " + std::to_string(msgId));
  return envelope;
}

// A receipt of a message the user sent: handled and stored, heard by nobody here.
pb::ZProto reachedServer(std::uint32_t msgId) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImMsgReachedServer);
  auto* id = envelope.mutable_immsgreachedserver()->add_msglist();
  id->set_msgid(msgId);
  id->set_peerid(kPeer);
  return envelope;
}

// The ids of the peer's messages in the store's files, opened with a connection of their own.
std::set<std::uint32_t> storedMessages(const std::filesystem::path& file, const char* vfs) {
  std::set<std::uint32_t> ids;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, vfs) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select msgId from t_message where fromUid=?", -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(stmt, 1, static_cast<int>(kPeer));
      while (sqlite3_step(stmt) == SQLITE_ROW) ids.insert(static_cast<std::uint32_t>(sqlite3_column_int(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close_v2(db);
  return ids;
}

class HeardBatchTest : public testing::BizLoopTest {
 protected:
  HeardBatchTest() { biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz)); }
  ~HeardBatchTest() override { biz->setIncomingHandler(nullptr); }

  std::filesystem::path file() const { return store.dir.path() / "alice"; }

  // The peer's messages a power cut now would leave.
  std::set<std::uint32_t> afterPowerCut() {
    test::TempDir cut;
    test::writeWholeFile(cut / "alice", vfs.imageAfterPowerCut(file()));
    test::writeWholeFile(cut / "alice-wal", vfs.imageAfterPowerCut(file().string() + "-wal"));
    return storedMessages(cut / "alice", vfs.baseName());
  }

  // The worker waits at a gate until every envelope is queued: one batch takes them all.
  void arriveTogether(std::vector<pb::ZProto> envelopes) {
    std::promise<void> gate;
    biz->taskQueue().add([opened = gate.get_future().share()] { opened.wait(); });
    for (auto& envelope : envelopes) biz->ProtocolPakArrived(std::move(envelope));
    gate.set_value();
    drain();
  }

  // Installed before the store opens its files, gone after it closed them.
  test::PowerCutVfs vfs;
  testing::TestStore store;
};

// A listener of the buddy messages, as the buddy list is: it reads the store through a connection
// of its own and marks each message read, as an open chat does.
struct ReadingListener : ImBizNotificationToUIDelegate {
  ReadingListener(ImBiz& biz, std::filesystem::path file, const char* vfs) : biz(biz), file(std::move(file)), vfs(vfs) {}
  void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray& data) override {
    seen.push_back(storedMessages(file, vfs).size());
    for (const auto& element : data)
      if (const auto* message = std::any_cast<ImMsgNotification>(&element))
        biz.sendMessageReadNotification(message->fromUid, message->msgId);
  }
  ImBiz& biz;
  std::filesystem::path file;
  const char* vfs;
  std::vector<std::size_t> seen;
};

TEST_F(HeardBatchTest, EachHeardMessageIsCommittedAloneAndAnsweredOnlyOnceAPowerCutKeepsIt) {
  ASSERT_TRUE(store.ok);
  ASSERT_TRUE(vfs.tracks(file()));
  auto listener = std::make_shared<ReadingListener>(*biz, file(), vfs.baseName());
  biz->addProtocolListener(listener, {pb::ZProto_TypeImMsgReceivedReq});

  // Each receipt and each read mark, checked at the moment it leaves (on whichever thread sends it).
  std::mutex mutex;
  std::set<std::uint32_t> acknowledged, markedRead, answeredBeforeSafe;
  net->onSend = [&](const pb::ZProto& envelope) {
    const bool receipt = envelope.uri() == pb::ZProto_TypeImMsgReceivedAck;
    const bool read = envelope.uri() == pb::ZProto_TypeImMsgLocalRead;
    if (!receipt && !read) return;
    const auto& ids = receipt ? envelope.immsgreceivedack().msglist() : envelope.immsglocalread().msglist();
    const auto safe = afterPowerCut();
    std::lock_guard lock(mutex);
    for (const auto& id : ids) {
      (receipt ? acknowledged : markedRead).insert(id.msgid());
      if (safe.count(id.msgid()) == 0) answeredBeforeSafe.insert(id.msgid());
    }
  };

  std::vector<pb::ZProto> envelopes;
  for (std::uint32_t msgId = 1; msgId <= 5; ++msgId) {
    envelopes.push_back(buddyMessage(msgId));
    envelopes.push_back(reachedServer(100 + msgId));
  }
  arriveTogether(std::move(envelopes));

  EXPECT_EQ(listener->seen, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  const std::set<std::uint32_t> all{1, 2, 3, 4, 5};
  std::lock_guard lock(mutex);
  EXPECT_EQ(acknowledged, all);
  EXPECT_EQ(markedRead, all);
  EXPECT_TRUE(answeredBeforeSafe.empty()) << answeredBeforeSafe.size() << " messages answered before they were synced";
  EXPECT_EQ(afterPowerCut(), all);
  biz->removeListener(listener.get());
  net->onSend = nullptr;
}

// The shell of a client in front: each message sound is checked against the messages committed at
// that moment, read through a connection of its own.
struct CommittedAtSound : DetachedShell {
  CommittedAtSound(std::filesystem::path file, const char* vfs) : file(std::move(file)), vfs(vfs) {}
  bool isAppActive() const override { return true; }
  void playVoice(const std::string& name, const std::string&) override {
    if (name == "message") committedAtSound.push_back(storedMessages(file, vfs));
  }
  std::filesystem::path file;
  const char* vfs;
  std::vector<std::set<std::uint32_t>> committedAtSound;
};

// A buddy's message sounds once it is in the store, not while the batch that holds it is still
// open: the main loop, which plays it, may come to it before the batch commits (here while the
// handler of the next envelope waits for the main loop).
TEST_F(HeardBatchTest, AMessageSoundsOnlyOnceItIsCommitted) {
  ASSERT_TRUE(store.ok);
  ASSERT_TRUE(store.store->UpdateFriendList({static_cast<std::int32_t>(kPeer)}));
  auto shell = std::make_shared<CommittedAtSound>(file(), vfs.baseName());
  biz->setShell(shell);

  pb::ZProto channelChanged;
  channelChanged.set_uri(pb::ZProto_TypeImUserChannelChanged);
  channelChanged.mutable_imuserchannelchanged()->set_uid(kPeer);
  channelChanged.mutable_imuserchannelchanged()->set_sid(87001);
  arriveTogether({buddyMessage(1), std::move(channelChanged), buddyMessage(2)});

  EXPECT_EQ(shell->committedAtSound, (std::vector<std::set<std::uint32_t>>{{1, 2}, {1, 2}}));
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgReceivedAck).size(), 2u);
}

// With nobody listening the batch is one transaction: its receipts leave after its one commit, and
// that commit is synced.
TEST_F(HeardBatchTest, UnheardMessagesAreAnsweredOnlyOnceAPowerCutKeepsThem) {
  ASSERT_TRUE(store.ok);
  std::mutex mutex;
  std::size_t acknowledged = 0, answeredBeforeSafe = 0;
  net->onSend = [&](const pb::ZProto& envelope) {
    if (envelope.uri() != pb::ZProto_TypeImMsgReceivedAck) return;
    const auto safe = afterPowerCut();
    std::lock_guard lock(mutex);
    for (const auto& id : envelope.immsgreceivedack().msglist()) {
      ++acknowledged;
      answeredBeforeSafe += safe.count(id.msgid()) == 0 ? 1 : 0;
    }
  };
  arriveTogether({buddyMessage(1), reachedServer(101), buddyMessage(2), buddyMessage(3)});
  std::lock_guard lock(mutex);
  EXPECT_EQ(acknowledged, 3u);
  EXPECT_EQ(answeredBeforeSafe, 0u);
  net->onSend = nullptr;
}

}  // namespace
}  // namespace zorva
