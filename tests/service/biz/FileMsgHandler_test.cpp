#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "service/biz/FileMsgHandler.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using testing::BizLoopTest;
using testing::RecordingListener;
using testing::TestStore;

class TempMediaPaths : public MediaPathPort {
 public:
  explicit TempMediaPaths(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::optional<std::filesystem::path> getLocalImageFilePath(const std::string& url) const override {
    return folder_ / url.substr(url.rfind('/') + 1);
  }
  std::optional<std::filesystem::path> getLocalAudioFilePath(const std::string& url) const override {
    return folder_ / url.substr(url.rfind('/') + 1);
  }
  std::optional<std::filesystem::path> getLocalAlbumFilePath(std::int32_t, std::int32_t, const std::string&) const override {
    return std::nullopt;
  }

 private:
  std::filesystem::path folder_;
};

class FileMsgHandlerTest : public BizLoopTest {
 protected:
  FileMsgHandlerTest() {
    MediaPathPort::setShared(std::make_shared<TempMediaPaths>(store.dir.path()));
    NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
    server.server().Get(R"(/(\w+)\.(jpg|amr))", [this](const httplib::Request&, httplib::Response& response) {
      ++requests;
      if (hold) gate.wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
      response.set_content("\x89PNG picture", "image/png");
    });
    server.start();
    biz->addProtocolListener(listener, {pb::ZProto_TypeImMsgReceivedReq});
    DBTUser sender;
    sender.uid = 1001;
    sender.nickname = "sender";
    store.store->AddFriend(sender);
  }
  ~FileMsgHandlerTest() override {
    releaseHeld();
    loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
    loop.runUntilIdle();
    NetworkTaskMgr2::setShared(nullptr);
    MediaPathPort::setShared(nullptr);
    server.stop();
  }

  DBTMessage incoming(std::int32_t msgId, const std::string& text) {
    DBTMessage message;
    message.msgId = msgId;
    message.fromUid = 1001;
    message.toUid = TestStore::kOwnUid;
    message.conversationId = 1001;
    message.text = text;
    message.state = MessageState::kMediaMissing;
    return message;
  }
  std::string picture(const std::string& name) { return "[dyimg]" + server.url("/" + name + ".jpg") + "[/dyimg]"; }
  std::int32_t stateOf(std::int32_t msgId) { return store.store->GetMsgById(msgId)->state; }
  // Lets the held downloads answer.
  void releaseHeld() {
    if (hold.exchange(false)) released.set_value();
  }
  // Every download has ended and what it set off on the main loop has run.
  bool downloadsEnded() {
    const bool ended = loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
    loop.runUntilIdle();
    return ended;
  }

  TestStore store;
  test::LoopbackHttpServer server;
  std::atomic<int> requests{0};
  std::atomic<int> delayMs{0};
  // While set, the picture downloads wait for releaseHeld().
  std::atomic<bool> hold{false};
  std::promise<void> released;
  std::shared_future<void> gate = released.get_future().share();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(FileMsgHandlerTest, AMessageWithThreePicturesIsAnnouncedOnceAfterTheLast) {
  auto message = incoming(11, picture("a") + picture("b") + picture("c"));
  ASSERT_TRUE(store.store->AddMsg(message));
  auto handler = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
  EXPECT_EQ(handler->requestCount(), 3);
  ASSERT_TRUE(loop.runUntil([&] { return !listener->calls.empty(); }, 5s));
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(requests.load(), 3);
  EXPECT_EQ(stateOf(11), MessageState::kUnread);
  EXPECT_EQ(store.store->GetUnreadMsgCountForUser(1001), 1);
}

TEST_F(FileMsgHandlerTest, AVoiceNoteIsTheOnlyDownloadOfItsMessage) {
  auto message = incoming(12, "3\" [dyimg][dysnd]" + server.url("/v.amr") + "[/dysnd][/dyimg]" + picture("x"));
  ASSERT_TRUE(store.store->AddMsg(message));
  auto handler = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
  EXPECT_EQ(handler->requestCount(), 1);
  ASSERT_TRUE(loop.runUntil([&] { return !listener->calls.empty(); }, 5s));
  EXPECT_EQ(requests.load(), 1);
}

TEST_F(FileMsgHandlerTest, ASecondMessageWithTheSamePictureWaitsForTheNextFetch) {
  delayMs = 300;
  auto first = incoming(21, picture("shared"));
  auto second = incoming(22, picture("shared"));
  ASSERT_TRUE(store.store->AddMsg(first));
  ASSERT_TRUE(store.store->AddMsg(second));
  FileMsgHandler::start(*biz, first, pb::ZProto_TypeImMsgReceivedReq);
  auto refused = FileMsgHandler::start(*biz, second, pb::ZProto_TypeImMsgReceivedReq);
  EXPECT_EQ(refused->requestCount(), 0);
  ASSERT_TRUE(loop.runUntil([&] { return !listener->calls.empty(); }, 5s));
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(stateOf(21), MessageState::kUnread);
  EXPECT_EQ(stateOf(22), MessageState::kMediaMissing);

  // After the next IM login every message still waiting gets a handler again.
  listener->calls.clear();
  biz->FetchMsgPicture();
  ASSERT_TRUE(loop.runUntil([&] { return !listener->calls.empty(); }, 5s));
  EXPECT_EQ(stateOf(22), MessageState::kUnread);
}

TEST_F(FileMsgHandlerTest, TheEndWaitsForWordOfTheRowTheQueueIsStillStoring) {
  auto message = incoming(31, picture("late"));
  FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
  ASSERT_TRUE(downloadsEnded());
  EXPECT_EQ(requests.load(), 1);
  advance(10s);  // however long the row takes
  EXPECT_TRUE(listener->calls.empty()) << "announced before its row was stored";
  ASSERT_TRUE(store.store->AddMsg(message));
  FileMsgHandler::rowStored(*biz, message, true);
  ASSERT_TRUE(loop.runUntil([&] { return !listener->calls.empty(); }, 5s));
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(stateOf(31), MessageState::kUnread);
  EXPECT_EQ(biz->liveFileMsgHandlers()->size(), 0u);
}

// A message whose row the store refused is not acknowledged, so the service sends it again: the
// first copy is never announced (its row does not exist), and the copy that is stored is
// announced once, whether it comes after the first copy's media is in or while it is on its way.
TEST_F(FileMsgHandlerTest, ARefusedRowIsNotAnnouncedAndItsRepeatIsAnnouncedOnce) {
  struct Case {
    const char* name;
    std::int32_t msgId;
    bool repeatWhileFetching;
  };
  for (const auto& c : {Case{"the repeat comes after the media is in", 51, false},
                        Case{"the repeat comes while the media is on its way", 52, true}}) {
    SCOPED_TRACE(c.name);
    listener->calls.clear();
    requests = 0;
    hold = c.repeatWhileFetching;
    auto message = incoming(c.msgId, picture("refused" + std::to_string(c.msgId)));
    auto first = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
    FileMsgHandler::rowStored(*biz, message, false);
    std::shared_ptr<FileMsgHandler> repeat;
    if (c.repeatWhileFetching) {
      ASSERT_TRUE(loop.runUntil([&] { return requests.load() == 1; }, 5s));
      repeat = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
      EXPECT_EQ(repeat, first) << "the running handler takes the repeat over";
      ASSERT_TRUE(store.store->AddMsg(message));
      FileMsgHandler::rowStored(*biz, message, true);
      releaseHeld();
    } else {
      ASSERT_TRUE(downloadsEnded());
      advance(10s);
      EXPECT_TRUE(listener->calls.empty()) << "a row that does not exist was announced";
      EXPECT_EQ(biz->liveFileMsgHandlers()->size(), 0u) << "the refused handler left";
      repeat = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
      ASSERT_TRUE(store.store->AddMsg(message));
      FileMsgHandler::rowStored(*biz, message, true);
    }
    ASSERT_TRUE(loop.runUntil([&] { return !listener->calls.empty(); }, 5s));
    ASSERT_TRUE(downloadsEnded());
    EXPECT_EQ(listener->calls.size(), 1u);
    EXPECT_EQ(stateOf(c.msgId), MessageState::kUnread);
    EXPECT_EQ(store.store->GetUnreadMsgCountForUser(1001), 1);
    EXPECT_EQ(biz->liveFileMsgHandlers()->size(), 0u);
    store.store->UpdateIncomingMsgState(c.msgId, "", MessageState::kRead, 1001, TestStore::kOwnUid);
  }
}

TEST_F(FileMsgHandlerTest, AHandlerStillFetchingGoesWithItsBiz) {
  delayMs = 1500;  // the picture is still on its way when the program closes
  auto message = incoming(41, picture("slow"));
  ASSERT_TRUE(store.store->AddMsg(message));
  std::weak_ptr<FileMsgHandler> handler = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
  ASSERT_TRUE(loop.runUntil([&] { return requests.load() == 1; }, 5s));
  EXPECT_EQ(biz->liveFileMsgHandlers()->size(), 1u);
  EXPECT_FALSE(handler.expired());
  biz = std::make_shared<ImBiz>(loop, net);  // the close-down drops the old biz
  EXPECT_TRUE(handler.expired()) << "the handler holds itself after its biz is gone";
  EXPECT_TRUE(listener->calls.empty());
}

TEST_F(FileMsgHandlerTest, AnAnnouncedMessagesHandlerLeavesTheLiveOnes) {
  auto message = incoming(42, picture("quick"));
  ASSERT_TRUE(store.store->AddMsg(message));
  std::weak_ptr<FileMsgHandler> handler = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
  ASSERT_TRUE(loop.runUntil([&] { return !listener->calls.empty(); }, 5s));
  loop.runUntilIdle();
  EXPECT_EQ(biz->liveFileMsgHandlers()->size(), 0u);
  EXPECT_TRUE(handler.expired());
}

TEST_F(FileMsgHandlerTest, AnUploadCountsDownAndLetsTheHandlerGoWithoutAnnouncing) {
  delayMs = 300;
  auto message = incoming(43, picture("up"));
  ASSERT_TRUE(store.store->AddMsg(message));
  std::weak_ptr<FileMsgHandler> handler = FileMsgHandler::start(*biz, message, pb::ZProto_TypeImMsgReceivedReq);
  ASSERT_EQ(biz->liveFileMsgHandlers()->size(), 1u);
  handler.lock()->UploadFinished(true, Value());
  EXPECT_EQ(biz->liveFileMsgHandlers()->size(), 0u) << "the last count lets the handler go";
  loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
  loop.runUntilIdle();
  EXPECT_TRUE(listener->calls.empty()) << "an upload announces nothing";
  EXPECT_EQ(stateOf(43), MessageState::kMediaMissing);
}

TEST(FileMsgHandlerTextTest, TheOldVersionNoticeIsCutFromVoiceNotes) {
  const std::string voice = "[dyimg][dysnd]http://h/v.amr[/dysnd][/dyimg]";
  const std::string notice = "收到了语音留言，请升级版本进行收听。";
  EXPECT_EQ(FileMsgHandler::preprocessMessage("3\" " + notice + voice), "  3\"  " + voice);
  EXPECT_EQ(FileMsgHandler::preprocessMessage("plain " + notice), "plain " + notice) << "not a voice note";
  EXPECT_EQ(FileMsgHandler::preprocessMessage(voice), voice);
}

}  // namespace
}  // namespace zorva
