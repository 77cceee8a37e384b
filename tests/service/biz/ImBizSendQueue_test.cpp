#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/ports/AppDelegatePort.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/UploadTaskInfos.h"
#include "platform/NotificationCenter.h"
#include "foundation/files/FileOps.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "service/biz/ImBiz.h"
#include "tests/foundation/transfer/TransferFakes.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using testing::BizLoopTest;
using testing::TestStore;

class PushShell : public DetachedShell {
 public:
  bool isAppActive() const override { return active; }
  void playVoice(const std::string& name, const std::string&) override { sounds.push_back(name); }
  void addLocalPushNotification(const std::string& body, const std::string&, const std::string&) override {
    notifications.push_back(body);
  }
  void setApplicationIconBadgeNumber(std::int32_t count) override { badges.push_back(count); }
  std::int32_t lastPushUserId() const override { return lastPush; }
  void setLastPushUserId(std::int32_t uid) override { lastPush = uid; }

  bool active = false;
  std::int32_t lastPush = 0;
  std::vector<std::string> sounds, notifications;
  std::vector<std::int32_t> badges;
};

class ImBizSendQueueTest : public BizLoopTest {
 protected:
  ImBizSendQueueTest() {
    biz->setShell(shell);
    biz->state.loginedSuccess = true;
  }

  DBTMessage storeBuddyMessage(const std::string& text, std::int32_t retries = 0,
                               std::int32_t state = MessageState::kWaitingSend) {
    DBTMessage message = DBTMessage::allocWithContent(text, 1001, TestStore::kOwnUid, 1001);
    message.state = state;
    message.retryCount = retries;
    EXPECT_TRUE(store.store->AddMsg(message));
    return message;
  }
  void storeGroupMessages(int count) {
    for (int i = 0; i < count; ++i) {
      DBColonyMsg message = DBColonyMsg::allocWithContent("hi " + std::to_string(i), "me", TestStore::kOwnUid, 77);
      message.msgId = 100 + i;
      message.state = MessageState::kWaitingSend;
      ASSERT_TRUE(store.store->saveColonyMessage(message));
    }
  }

  TestStore store;
  std::shared_ptr<PushShell> shell = std::make_shared<PushShell>();
};

TEST_F(ImBizSendQueueTest, TheTimerResendsEverySixtySecondsAndRaisesTheRetryCount) {
  auto message = storeBuddyMessage("hello");
  biz->SendMsg(1001);
  loop.runUntilIdle();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgSendReq).size(), 1u);
  advance(60s);
  auto sent = net->sentOf(pb::ZProto_TypeImMsgSendReq);
  ASSERT_EQ(sent.size(), 2u);
  // The attempt number stays with the client: the request never carries it.
  EXPECT_FALSE(sent[1].immsgsendreq().has_retrycount());
  EXPECT_EQ(store.store->GetMsgById(message.msgId)->retryCount, 2);

  // The receipt takes the message out of the queue; the next run finds nothing and stops.
  store.store->UpdateOutgoingMsgState(message.msgId, 1, TestStore::kOwnUid, 1001);
  advance(60s);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgSendReq).size(), 2u);
  EXPECT_FALSE(biz->sendQueueTimerRunning());
}

class LoginName : public AppDelegatePort {
 public:
  explicit LoginName(std::string name) : name_(std::move(name)) {}
  std::optional<std::string> loginUserName() const override { return name_; }
  std::optional<std::int32_t> loginUid() const override { return std::nullopt; }

 private:
  std::string name_;
};

TEST_F(ImBizSendQueueTest, AChatRequestCarriesTheMessageAndAccountKindsAndNoAttemptNumber) {
  struct Case {
    std::string text;
    std::string loginName;
    std::uint32_t kind, account, seconds;
  };
  const std::string voice = "  01:05  " + Utils::formatAudioTag("http://v/1.amr");
  const std::vector<Case> cases = {
      {"hello", "alice", 0, 3, 0},
      {"hello", "13800000000", 0, 1, 0},
      {Utils::formatImageTag("http://p/1.jpg"), "1380000000x", 1, 3, 0},
      {voice, "13800000000", 2, 1, 65},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text + " / " + row.loginName);
    AppDelegatePort::setShared(std::make_shared<LoginName>(row.loginName));
    net->sent.clear();
    // Attachments are on the server already: the message itself goes out.
    auto message = storeBuddyMessage(row.text, 0, kMessageStateWaitingToSend);
    biz->SendMsg(1001);
    loop.runUntilIdle();
    const auto sent = net->sentOf(pb::ZProto_TypeImMsgSendReq);
    ASSERT_EQ(sent.size(), 1u);
    pb::ImMsgSendReq expected;
    auto* item = expected.add_msglist();
    item->mutable_id()->set_msgid(static_cast<std::uint32_t>(message.msgId));
    item->mutable_id()->set_peerid(1001);
    item->set_sendtime(static_cast<std::uint32_t>(message.timeStamp));
    item->set_msgtext(row.text);
    auto* record = expected.add_statlist();
    for (std::uint32_t value : {1001u, row.kind, row.account, row.seconds}) record->add_item(value);
    EXPECT_EQ(sent[0].immsgsendreq().SerializeAsString(), expected.SerializeAsString())
        << sent[0].immsgsendreq().ShortDebugString();
    store.store->UpdateOutgoingMsgState(message.msgId, 1, TestStore::kOwnUid, 1001);
  }
  AppDelegatePort::setShared(nullptr);
}

// A sensitive word is masked on the wire only: the stored message keeps what the user wrote, and a
// voice note's or a picture's text goes out as stored.
TEST_F(ImBizSendQueueTest, ASensitiveWordIsMaskedOnTheWireAndKeptInTheStore) {
  biz->setTextFilter([](const std::string& text) {
    std::string masked = text;
    for (auto at = masked.find("bad"); at != std::string::npos; at = masked.find("bad", at)) masked.replace(at, 3, "***");
    return masked;
  });
  struct Case {
    std::string stored, sent;
  };
  const std::string voice = "  00:03  " + Utils::formatAudioTag("http://v/bad.amr");
  const std::string picture = Utils::formatImageTag("http://p/bad.jpg");
  for (const auto& c : {Case{"so bad", "so ***"}, Case{voice, voice}, Case{picture, picture}}) {
    SCOPED_TRACE(c.stored);
    net->sent.clear();
    const auto message = storeBuddyMessage(c.stored, 0, kMessageStateWaitingToSend);
    biz->SendMsg(1001);
    loop.runUntilIdle();
    const auto sent = net->sentOf(pb::ZProto_TypeImMsgSendReq);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].immsgsendreq().msglist(0).msgtext(), c.sent);
    EXPECT_EQ(store.store->GetMsgById(message.msgId)->text, c.stored);
    store.store->UpdateOutgoingMsgState(message.msgId, 1, TestStore::kOwnUid, 1001);
  }
}

// A message waits in the queue until its receipt comes, sent again every minute with its count of
// attempts growing: there is no last attempt after which it is given up (and lost: nothing sends a
// given-up message again).
TEST_F(ImBizSendQueueTest, AMessageIsResentEveryMinuteUntilItsReceiptWithNoUpperBound) {
  auto buddy = storeBuddyMessage("hello");
  storeGroupMessages(1);
  biz->SendMsg(1001);
  loop.runUntilIdle();
  constexpr int kRuns = 25;
  for (int run = 1; run < kRuns; ++run) advance(60s);
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeImMsgSendReq).size(), static_cast<std::size_t>(kRuns));
  const auto group = net->sentOf(pb::ZProto_TypeImForumMsgSendReq);
  ASSERT_EQ(group.size(), static_cast<std::size_t>(kRuns));
  EXPECT_EQ(group.back().imforummsgsendreq().retrynum(), static_cast<std::uint32_t>(kRuns - 1));

  const auto stored = store.store->GetMsgById(buddy.msgId);
  EXPECT_EQ(stored->state, MessageState::kWaitingSend);
  EXPECT_EQ(stored->retryCount, kRuns);
  EXPECT_EQ(stored->getStringFromState(), "待发");
  const auto waiting = store.store->GetUnsentColonyMessagesForUser(TestStore::kOwnUid);
  ASSERT_TRUE(waiting && waiting->size() == 1u);
  EXPECT_EQ(waiting->front().state, MessageState::kWaitingSend) << "a group row keeps a state of the group table";
  EXPECT_EQ(waiting->front().retryCount, kRuns);
  EXPECT_TRUE(biz->sendQueueTimerRunning());

  // The receipts end it.
  store.store->UpdateOutgoingMsgState(buddy.msgId, 1, TestStore::kOwnUid, 1001);
  store.store->updateColonyMessgeFromUser(100, TestStore::kOwnUid, 1);
  advance(60s);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgSendReq).size(), static_cast<std::size_t>(kRuns));
  EXPECT_FALSE(biz->sendQueueTimerRunning());
}

// Every new message runs the queue, which sends every waiting message again: a burst of sends before
// the first receipts come must not use up an earlier message's chances.
TEST_F(ImBizSendQueueTest, ABurstOfSendsBeforeTheReceiptsLosesNoEarlierMessage) {
  auto first = storeBuddyMessage("first");
  biz->SendMsg(1001);
  loop.runUntilIdle();
  for (int i = 0; i < 14; ++i) {
    storeBuddyMessage("burst " + std::to_string(i));
    biz->SendMsg(1001);
    loop.runUntilIdle();
  }
  const auto sent = net->sentOf(pb::ZProto_TypeImMsgSendReq);
  const auto firstSends = std::count_if(sent.begin(), sent.end(), [&](const pb::ZProto& envelope) {
    return envelope.immsgsendreq().msglist(0).id().msgid() == static_cast<std::uint32_t>(first.msgId);
  });
  EXPECT_EQ(firstSends, 15);
  EXPECT_EQ(store.store->GetMsgById(first.msgId)->state, MessageState::kWaitingSend);
  EXPECT_EQ(store.store->GetUnsentMessages(TestStore::kOwnUid).size(), 15u);
  // Its receipt, however late, still finds it waiting.
  store.store->UpdateOutgoingMsgState(first.msgId, 3, TestStore::kOwnUid, 1001);
  EXPECT_EQ(store.store->GetMsgById(first.msgId)->state, 3);
}

// A row an earlier version of the client gave up (state 5) waits for no queue run; its finished upload
// brings it back, and its receipt wins over the old failure.
TEST_F(ImBizSendQueueTest, AMessageGivenUpByAnEarlierVersionIsSentAgainWhenItsUploadFinishes) {
  auto message = storeBuddyMessage("voice", 10, MessageState::kFailed);
  biz->SendMsg(1001);
  loop.runUntilIdle();
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImMsgSendReq).empty());
  // The upload task reports its success through the outgoing-message port.
  biz->UpdateOutgoingMsgState(message.msgId, MessageState::kWaitingSend, TestStore::kOwnUid, 1001);
  biz->SendMsg(1001);
  loop.runUntilIdle();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMsgSendReq).size(), 1u);
  biz->UpdateOutgoingMsgState(message.msgId, 3, TestStore::kOwnUid, 1001);
  EXPECT_EQ(store.store->GetMsgById(message.msgId)->state, 3);
}

TEST_F(ImBizSendQueueTest, AGroupMessageGivenUpByAnEarlierVersionIsSentAgainWhenItsUploadFinishes) {
  DBColonyMsg message = DBColonyMsg::allocWithContent("picture", "me", TestStore::kOwnUid, 77);
  message.msgId = 300;
  message.state = MessageState::kFailed;
  message.retryCount = 10;
  ASSERT_TRUE(store.store->saveColonyMessage(message));
  biz->sendColonyMsg();
  loop.runUntilIdle();
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImForumMsgSendReq).empty());
  biz->updateColonyMessge(300, TestStore::kOwnUid, MessageState::kWaitingSend);
  biz->sendColonyMsg();
  loop.runUntilIdle();
  const auto sent = net->sentOf(pb::ZProto_TypeImForumMsgSendReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].imforummsgsendreq().retrynum(), 0u) << "its count of attempts starts afresh";
}

TEST_F(ImBizSendQueueTest, GroupMessagesAreLimitedToFiftyFivePerWindow) {
  storeGroupMessages(70);
  biz->sendColonyMsg();
  loop.runUntilIdle();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImForumMsgSendReq).size(), 55u);
  for (int i = 0; i < 55; ++i) store.store->updateColonyMessgeFromUser(100 + i, TestStore::kOwnUid, 1);
  advance(60s);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImForumMsgSendReq).size(), 55u) << "the window is not over yet";
  advance(1s);  // the timer is due again only after 60 s; force the run at 61 s
  biz->sendColonyMsg();
  loop.runUntilIdle();
  auto sent = net->sentOf(pb::ZProto_TypeImForumMsgSendReq);
  ASSERT_EQ(sent.size(), 70u);
  EXPECT_EQ(sent[55].imforummsgsendreq().seqid(), 155u);
  EXPECT_EQ(sent[55].imforummsgsendreq().retrynum(), 0u);
}

TEST_F(ImBizSendQueueTest, ALoggedOutRunStopsTheTimerAndKeepsTheMessages) {
  biz->state.loginedSuccess = false;
  auto message = storeBuddyMessage("later");
  biz->SendMsg(1001);
  loop.runUntilIdle();
  EXPECT_FALSE(biz->sendQueueTimerRunning());
  EXPECT_EQ(net->sentCount(), 0u);
  EXPECT_EQ(store.store->GetMsgById(message.msgId)->state, MessageState::kWaitingSend);
}

TEST_F(ImBizSendQueueTest, LocalMessagesAreStoredAndAnnounced) {
  int posted = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(this, "kLocalMessageAddedNotification", nullptr,
                                                               [&](const Notification&) { ++posted; });
  biz->addLocalMessage("call ended", 1001, 1001, TestStore::kOwnUid, 1);
  NotificationCenter::defaultCenter().removeObserverToken(token);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(store.store->GetMsgCountByConversationId(1001), 1);
  EXPECT_EQ(net->sentCount(), 0u);
}

TEST_F(ImBizSendQueueTest, BackgroundAnnouncementsTrackTheirSender) {
  DBTUser friendA, friendB;
  friendA.uid = 21;
  friendA.nickname = "A";
  friendB.uid = 22;
  friendB.remark = "B";
  ASSERT_TRUE(store.store->AddFriend(friendA));
  ASSERT_TRUE(store.store->AddFriend(friendB));
  biz->notifyNewMessagesArrived("hi", 30, 1);  // not a friend
  EXPECT_TRUE(shell->notifications.empty());
  biz->notifyNewMessagesArrived("hi", 21, 1);
  biz->notifyNewMessagesArrived("again", 21, 2);
  EXPECT_EQ(shell->lastPush, 21);
  biz->notifyNewMessagesArrived("[dyimg]http://h/p.jpg[/dyimg]", 22, 3);
  EXPECT_EQ(shell->lastPush, -1);
  ASSERT_EQ(shell->notifications.size(), 3u);
  EXPECT_EQ(shell->notifications[0], "A: hi");
  EXPECT_EQ(shell->notifications[2], "B给你发送了一张图片");
  shell->active = true;
  biz->notifyNewMessagesArrived("hi", 21, 4);
  EXPECT_EQ(shell->sounds, std::vector<std::string>{"message"});
}

// A group line that lands while the app is in the background sets the badge to the buddies' unread
// lines plus the groups with unread lines (strangers' lines not counted); nothing is announced, and
// nothing happens for a group not stored or while the app is active.
TEST_F(ImBizSendQueueTest, AGroupLineInTheBackgroundSetsTheBadgeToUnreadBuddyLinesAndGroups) {
  DBTUser buddyA, buddyB;
  buddyA.uid = 21;
  buddyB.uid = 22;
  ASSERT_TRUE(store.store->AddFriend(buddyA));
  ASSERT_TRUE(store.store->AddFriend(buddyB));
  store.store->AddStrangerIfNeeded(31);
  ASSERT_TRUE(store.store->UpdateUnreadMsgCount(3, 21));
  ASSERT_TRUE(store.store->UpdateUnreadMsgCount(2, 22));
  store.store->UpdateUnreadMsgCount(4, 31);
  for (const auto& [id, unread] : {std::pair{77, 5}, std::pair{78, 0}, std::pair{79, 1}}) {
    DBColony colony;
    colony.colony_id = id;
    colony.colony_name = "group " + std::to_string(id);
    colony.unread_msg_count = unread;
    ASSERT_TRUE(store.store->addColony(colony));
  }

  struct Case {
    const char* name;
    bool active;
    std::int32_t colonyId;
    std::vector<std::int32_t> badges;
  };
  const Case cases[] = {
      {"a stored group in the background", false, 78, {3 + 2 + 2}},
      {"a group not stored", false, 90, {}},
      {"the app active", true, 77, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell->badges.clear();
    shell->active = c.active;
    biz->notifyNewColonyMessagesArrived("hi all", c.colonyId, 1);
    EXPECT_EQ(shell->badges, c.badges);
  }
  EXPECT_TRUE(shell->sounds.empty());
  EXPECT_TRUE(shell->notifications.empty());
}

// A message waiting for its media goes to the upload instead of the service, with the transfer
// manager and its ports installed over a loopback server that keeps the parts of every upload.
class SendQueueUploadTest : public ImBizSendQueueTest {
 protected:
  SendQueueUploadTest() {
    server.server().Post(R"(/up.*)", [this](const httplib::Request& request, httplib::Response& response) {
      // The form's parts, as the server parsed them.
      std::string parts = request.body;
      for (const auto& [name, part] : request.files) parts += name + "=" + part.content + "\n";
      {
        std::lock_guard lock(mutex);
        bodies.push_back(std::move(parts));
      }
      response.set_content("ok", "text/plain");
    });
    server.start();
    info->imageUpload = {server.url("/up")};
    info->voiceUpload = {server.url("/up")};
    TransferSettings::setShared(std::make_shared<const TransferSettings>(TransferSettings::defaults()));
    MyInfoPort::setShared(info);
    TransferStatisticPort::setShared(stats);
    OutgoingMessagePort::setShared(messages);
    NetworkTaskMgr2::setShared(manager);
  }
  ~SendQueueUploadTest() override {
    loop.runUntil([this] { return manager->pendingTaskCount() == 0; }, std::chrono::seconds(20));
    NetworkTaskMgr2::setShared(nullptr);
    manager.reset();
    server.stop();
    OutgoingMessagePort::setShared(nullptr);
    TransferStatisticPort::setShared(nullptr);
    MyInfoPort::setShared(nullptr);
    TransferSettings::setShared(nullptr);
  }
  static void writeMedia(const std::filesystem::path& path, const std::string& bytes) {
    files::createDirectories(path.parent_path());
    ASSERT_TRUE(files::writeAtomically(path, bytes));
  }
  bool waitFor(zorva::test::DeliveryRecorder& recorder, std::size_t n) {
    return loop.runUntil([&] { return recorder.count() >= n; }, std::chrono::seconds(20));
  }
  std::vector<std::string> received() {
    std::lock_guard lock(mutex);
    return bodies;
  }

  zorva::test::LoopbackHttpServer server;
  std::mutex mutex;
  std::vector<std::string> bodies;
  std::shared_ptr<zorva::test::FakeMyInfo> info = std::make_shared<zorva::test::FakeMyInfo>();
  std::shared_ptr<zorva::test::FakeStats> stats = std::make_shared<zorva::test::FakeStats>();
  std::shared_ptr<zorva::test::FakeMessages> messages = std::make_shared<zorva::test::FakeMessages>();
  std::shared_ptr<NetworkTaskMgr2> manager = std::make_shared<NetworkTaskMgr2>();
};

// The duration written before a voice note's marks goes with its upload, blanks trimmed; a note
// without one uploads with none (which the statistic counts as 0 seconds).
TEST_F(SendQueueUploadTest, AVoiceNoteUploadsWithTheDurationWrittenBeforeIt) {
  struct Case {
    const char* name;
    std::string prefix;
    const char* counted;
  };
  const Case cases[] = {
      {"minutes and seconds", "  1:05  ", "uploadVoiceMsg failed=0 duration=65"},
      {"no duration", "", "uploadVoiceMsg failed=0 duration=0"},
  };
  zorva::test::DeliveryRecorder results({"kUploadImAudioNotification"});
  std::size_t uploads = 0;
  int note = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string address = "http://media.example/note" + std::to_string(++note) + ".aud";
    const auto path = Utils::getLocalAudioFilePath(address);
    ASSERT_TRUE(path);
    writeMedia(*path, "VOICE" + std::to_string(note));
    const auto message = storeBuddyMessage(c.prefix + Utils::formatAudioTag(address), 0, MessageState::kWaitingUpload);
    biz->SendMsg(1001);
    loop.runUntilIdle();
    ASSERT_TRUE(waitFor(results, ++uploads));
    EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImMsgSendReq).empty()) << "the upload comes first";
    EXPECT_EQ(stats->snapshot().back(), c.counted);
    const auto bodies = received();
    ASSERT_EQ(bodies.size(), uploads);
    EXPECT_NE(bodies.back().find("VOICE" + std::to_string(note)), std::string::npos);
    store.store->UpdateOutgoingMsgState(message.msgId, 3, TestStore::kOwnUid, 1001);
  }
}

// Of several pictures in one message only the first is uploaded.
TEST_F(SendQueueUploadTest, OnlyTheFirstPictureOfAMessageIsUploaded) {
  const std::string first = "http://media.example/first.jpg";
  const std::string second = "http://media.example/second.jpg";
  writeMedia(*Utils::getLocalImageFilePath(first), "FIRSTPICTURE");
  writeMedia(*Utils::getLocalImageFilePath(second), "SECONDPICTURE");
  zorva::test::DeliveryRecorder results({"kUploadImImageNotification"});
  storeBuddyMessage(Utils::formatImageTag(first) + Utils::formatImageTag(second), 0, MessageState::kWaitingUpload);
  biz->SendMsg(1001);
  loop.runUntilIdle();
  ASSERT_TRUE(waitFor(results, 1));
  EXPECT_EQ(results.all().at(0).values["key_result"], "result_ok");
  ASSERT_TRUE(loop.runUntil([this] { return manager->pendingTaskCount() == 0; }, std::chrono::seconds(20)));
  const auto bodies = received();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0].find("FIRSTPICTURE"), std::string::npos);
  EXPECT_EQ(bodies[0].find("SECONDPICTURE"), std::string::npos);
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImMsgSendReq).empty()) << "the upload comes first";
}

}  // namespace
}  // namespace zorva
