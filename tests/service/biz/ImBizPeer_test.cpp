#include <gtest/gtest.h>

#include "service/biz/ImBiz.h"
#include "foundation/device/DeviceInfo.h"
#include "foundation/digest/Digest.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/net/Reachability.h"
#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Files.h"
#include "protocol/envelope/requests/ChannelRequests.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using testing::RecordingListener;
using testing::TestStore;

// Stands in for the login and buddy-list handlers: the buddy list's uids become the records, and
// a successful login answer logs the user in and the IM login starts the send queue, as the login
// answers do.
class LoginHandlers : public ImReceivedPakHandlerPort {
 public:
  void resetFetchesAfterLogin(const std::string&) override {}  // no fetch flags here
  explicit LoginHandlers(ImBiz& biz) : biz_(biz) {}
  std::int32_t toHandler(const pb::ZProto& envelope, BizDataArray& data) override {
    if (envelope.uri() == pb::ZProto_TypeImBuddyList)
      for (auto uid : envelope.imbuddylist().uidlist()) data.emplace_back(static_cast<std::int32_t>(uid));
    if (envelope.uri() == pb::ZProto_TypeLoginAck && envelope.loginack().result() == 0)
      biz_.mainLoop().perform([this] { biz_.state.loginedSuccess = true; }, true);
    if (envelope.uri() == pb::ZProto_TypeImLoginAck) biz_.startHandleSendQueuTimer();
    return 0;
  }

 private:
  ImBiz& biz_;
};

class ImBizPeerTest : public testing::PeerBizTest {
 protected:
  ImBizPeerTest() {
    biz->setIncomingHandler(std::make_shared<LoginHandlers>(*biz));
    biz->addProtocolListener(listener, {pb::ZProto_TypeImBuddyList, pb::ZProto_TypeLoginAck});
  }

  bool heardBuddyList() {
    for (const auto& call : listener->calls)
      if (call.uri == pb::ZProto_TypeImBuddyList) return true;
    return false;
  }

  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(ImBizPeerTest, LoginReceivesTheBuddyListAndSendsTheFollowUps) {
  ASSERT_TRUE(store.ok);
  biz->login("alice", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return heardBuddyList(); }));
  EXPECT_TRUE(biz->state.loginedSuccess);
  for (const auto& call : listener->calls) {
    if (call.uri == pb::ZProto_TypeImBuddyList) {
      EXPECT_EQ(call.dataCount, 2u);
    }
  }
  // After the IM login the last confirmed detail-push setting goes out again.
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeUpdateIgnorePushReq) == 1; }));
}

// A successful login answer opens the account's own store in place of the one in use (a guest's):
// what its handler and those after it send still goes out, and what they store lands in the
// account's store. The store the client leaves had a transaction of the incoming batch open.
class StoreSwitchingLogin : public ImReceivedPakHandlerPort {
 public:
  StoreSwitchingLogin(ImBiz& biz, DBCenter& store) : biz_(biz), store_(store) {}
  void resetFetchesAfterLogin(const std::string&) override {}
  std::int32_t toHandler(const pb::ZProto& envelope, BizDataArray&) override {
    if (envelope.uri() == pb::ZProto_TypeLoginAck && envelope.loginack().result() == 0) {
      switched_ = store_.InitAndCopyDBFile(DBCenter::kTemplateName, "bob", true);
      biz_.queryUserChannel({1001});
      biz_.mainLoop().perform([this] { biz_.state.loginedSuccess = true; }, true);
    }
    if (envelope.uri() == pb::ZProto_TypeImBuddyList) {
      std::vector<std::int32_t> uids;
      for (auto uid : envelope.imbuddylist().uidlist()) uids.push_back(static_cast<std::int32_t>(uid));
      store_.UpdateFriendList(uids);
      biz_.queryFavoriteList();
    }
    return 0;
  }
  bool switched() const { return switched_; }

 private:
  ImBiz& biz_;
  DBCenter& store_;
  std::atomic<bool> switched_{false};
};

TEST_F(ImBizPeerTest, ALoginAnswerThatOpensTheAccountsStoreLosesNoRequestOfItsBatch) {
  ASSERT_TRUE(store.store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName, true));
  auto handlers = std::make_shared<StoreSwitchingLogin>(*biz, *store.store);
  biz->setIncomingHandler(handlers);
  biz->login("bob", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImQueryUserChannelReq) == 1; }))
      << "the login answer's own request was held back";
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeFavoriteReq) == 1; }))
      << "the buddy list's request was held back";
  EXPECT_TRUE(handlers->switched());
  EXPECT_EQ(store.store->mDBFileDocName(), "bob");
  EXPECT_EQ(store.store->GetAllFriends().size(), 2u);
}

// The account operations that wait for a link of their own: what reaches the service is what the
// bridge built for the link.
TEST_F(ImBizPeerTest, AccountOperationsSendTheirOwnRequestsOnANewLink) {
  auto lastOf = [&](pb::ZProto_Type uri) {
    pb::ZProto found;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == uri) found = envelope;
    return found;
  };
  biz->setUsedSpNum("10690001");
  biz->QueryUserPass(1234);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeQueryUserPassReq) == 1; }));
  const auto query = lastOf(pb::ZProto_TypeQueryUserPassReq).queryuserpassreq();
  EXPECT_EQ(query.timestamp(), "1234");
  EXPECT_EQ(query.spnum(), "10690001");
  // The same device identity as the registration SMS carried.
  EXPECT_EQ(query.imei(), Utils::getMacAddress());

  biz->QueryRegisterSPNumber();
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeClientConfigReq) == 1; }));
  const auto config = lastOf(pb::ZProto_TypeClientConfigReq).clientconfigreq();
  EXPECT_TRUE(config.has_spnum() && config.spnum());
  EXPECT_TRUE(config.has_recordingupload() && !config.recordingupload());
  EXPECT_TRUE(config.has_recordingdownload() && !config.recordingdownload());
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeQueryUserPassReq), 1u);

  biz->ResetPassword("n3w", "13800000000", "4321");
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeChangePasswordReq) == 1; }));
  const auto reset = lastOf(pb::ZProto_TypeChangePasswordReq).changepasswordreq();
  EXPECT_EQ(reset.mobile(), "13800000000");
  EXPECT_EQ(reset.verify(), "4321");
  EXPECT_EQ(reset.newpassword(), Utils::getSHA1Hashed("n3w"));
  EXPECT_TRUE(reset.has_lanip());
  EXPECT_EQ(reset.lanip(), static_cast<std::uint32_t>(biz->getIntLocalIp()));
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLoginReq), 0u);
}

// A route whose flags the test fixes: the device on Wi-Fi or on a cellular network.
class FixedRoute : public ReachabilitySource {
 public:
  explicit FixedRoute(std::uint32_t flags) : flags_(flags) {}
  std::optional<std::uint32_t> readFlags() override { return flags_; }
  bool start(RunLoop&, ChangeHandler) override { return true; }
  void stop() override {}

 private:
  std::uint32_t flags_;
};

// The network type the device has when the link connects is the one the core keeps, and the
// login names it: "zorvamip,w" on Wi-Fi, "zorvamip,2" on any other network.
TEST_F(ImBizPeerTest, TheLoginNamesTheNetworkTheLinkConnectedOn) {
  struct Case {
    std::uint32_t flags;
    const char* from;
  };
  const Case cases[] = {{ReachabilityFlag::kReachable, "zorvamip,w"},
                        {ReachabilityFlag::kReachable | ReachabilityFlag::kIsWWAN, "zorvamip,2"}};
  struct RestoreRoute {
    ~RestoreRoute() { ReachabilitySource::setFactory(nullptr); }
  } restore;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.from);
    ReachabilitySource::setFactory([flags = row.flags](const ReachabilityTarget&) { return std::make_unique<FixedRoute>(flags); });
    const auto logins = peer.receivedCount(pb::ZProto_TypeLoginReq);
    biz->login("alice", std::string("secret"));
    ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeLoginReq) == logins + 1; }));
    std::string from;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == pb::ZProto_TypeLoginReq) from = envelope.loginreq().from();
    EXPECT_EQ(from, row.from);
    biz->logout();
    ASSERT_TRUE(runUntil([&] { return biz->taskQueue().operationCount() == 0; }));
  }
}

// The login and the guest login name the program's version as its bundle gives it, whatever the
// bundle says: a version written beside the bundle's would go out unchanged after a new release.
TEST_F(ImBizPeerTest, BothLoginsCarryTheBundlesVersion) {
  zorva::test::TempDir resources;
  zorva::test::writeWholeFile(resources / "Info.plist", R"(<?xml version="1.0"?>
<plist version="1.0"><dict><key>CFBundleVersion</key><string>2.1.15</string></dict></plist>)");
  AppFolders::setShared(std::make_shared<const AppFolders>(resources / "home", resources.path()));
  struct RestoreFolders {
    ~RestoreFolders() { AppFolders::setShared(nullptr); }
  } restore;
  struct Case {
    const char* name;
    std::optional<std::string> password;
    int uri;
  };
  const Case cases[] = {{"login", std::string("secret"), pb::ZProto_TypeLoginReq},
                        {"guest login", std::nullopt, pb::ZProto_TypeGuestLoginReq}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    biz->state.is_guest = !row.password;
    biz->login("alice", row.password);
    ASSERT_TRUE(runUntil([&] { return peer.receivedCount(row.uri) == 1; }));
    for (const auto& envelope : peer.received()) {
      if (envelope.uri() == pb::ZProto_TypeLoginReq) {
        EXPECT_EQ(envelope.loginreq().clientversion(), "2.1.15");
      }
      if (envelope.uri() == pb::ZProto_TypeGuestLoginReq) {
        EXPECT_EQ(envelope.guestloginreq().clientversion(), "2.1.15");
      }
    }
    biz->logout();
    ASSERT_TRUE(runUntil([&] { return biz->taskQueue().operationCount() == 0; }));
  }
}

TEST_F(ImBizPeerTest, MessageWrittenOfflineGoesOutAfterTheNextLogin) {
  ASSERT_TRUE(store.ok);
  DBTMessage message = DBTMessage::allocWithContent("hello", 1001, TestStore::kOwnUid, 1001);
  message.state = MessageState::kWaitingSend;
  ASSERT_TRUE(store.store->AddMsg(message));
  biz->SendMsg(1001);
  loop.runUntilIdle();
  EXPECT_FALSE(biz->sendQueueTimerRunning()) << "a run while logged out stops the timer";
  EXPECT_EQ(store.store->GetMsgById(message.msgId)->retryCount, 0);

  biz->login("alice", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgSendReq) == 1; }));
  pb::ZProto sent;
  for (const auto& envelope : peer.received())
    if (envelope.uri() == pb::ZProto_TypeImMsgSendReq) sent = envelope;
  ASSERT_EQ(sent.immsgsendreq().msglist_size(), 1);
  EXPECT_EQ(sent.immsgsendreq().msglist(0).id().msgid(), static_cast<std::uint32_t>(message.msgId));
  EXPECT_EQ(sent.immsgsendreq().msglist(0).msgtext(), "hello");
  EXPECT_FALSE(sent.immsgsendreq().has_retrycount());
  ASSERT_EQ(sent.immsgsendreq().statlist_size(), 1);
  const auto& items = sent.immsgsendreq().statlist(0).item();
  EXPECT_EQ(std::vector<std::uint32_t>(items.begin(), items.end()), (std::vector<std::uint32_t>{1001, 0, 3, 0}));
  EXPECT_EQ(store.store->GetMsgById(message.msgId)->retryCount, 1);
}

// The own account's upload servers: one proxy on the local HTTP server.
class UploadAccount : public MyInfoPort {
 public:
  explicit UploadAccount(std::string proxy) : proxy_(std::move(proxy)) {}
  std::int32_t uid() const override { return TestStore::kOwnUid; }
  std::int64_t imid() const override { return 0; }
  std::string name() const override { return "alice"; }
  std::string password() const override { return {}; }
  std::string cookie() const override { return {}; }
  std::vector<std::string> imageDownloadUrlList() const override { return {}; }
  std::vector<std::string> voiceDownloadUrlList() const override { return {}; }
  std::vector<std::string> pictureDownloadUrlList() const override { return {}; }
  std::vector<std::string> imageUploadUrlList() const override { return {proxy_}; }
  std::vector<std::string> voiceUploadUrlList() const override { return {proxy_}; }
  std::vector<std::string> recordUploadUrlList() const override { return {}; }
  std::vector<std::string> pictureUploadUrlList() const override { return {}; }

 private:
  std::string proxy_;
};

class LocalPictures : public MediaPathPort {
 public:
  explicit LocalPictures(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::optional<std::filesystem::path> getLocalImageFilePath(const std::string& url) const override {
    return folder_ / url.substr(url.rfind('/') + 1);
  }
  std::optional<std::filesystem::path> getLocalAudioFilePath(const std::string& url) const override {
    return getLocalImageFilePath(url);
  }
  std::optional<std::filesystem::path> getLocalAlbumFilePath(std::int32_t, std::int32_t, const std::string&) const override {
    return std::nullopt;
  }

 private:
  std::filesystem::path folder_;
};

TEST_F(ImBizPeerTest, APictureIsUploadedBeforeItsMessageIsSent) {
  test::LoopbackHttpServer http;
  std::atomic<int> uploads{0};
  std::atomic<std::size_t> sendsSeenAtUpload{99};
  http.server().Post("/proxy", [&](const httplib::Request&, httplib::Response& response) {
    sendsSeenAtUpload = peer.receivedCount(pb::ZProto_TypeImMsgSendReq);
    ++uploads;
    response.set_content("ok", "text/plain");
  });
  http.start();
  struct Ports {
    Ports(ImBiz& biz, const std::string& proxy, const std::filesystem::path& folder, RunLoop& loop) : loop(loop) {
      MyInfoPort::setShared(std::make_shared<UploadAccount>(proxy));
      MediaPathPort::setShared(std::make_shared<LocalPictures>(folder));
      NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
      biz.installPorts();
    }
    ~Ports() {
      loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
      NetworkTaskMgr2::setShared(nullptr);
      MediaPathPort::setShared(nullptr);
      MyInfoPort::setShared(nullptr);
      OutgoingMessagePort::setShared(nullptr);
      ImBizPort::setShared(nullptr);
    }
    RunLoop& loop;
  } ports(*biz, http.url("/proxy"), store.dir.path(), loop);
  const std::string address = "http://img.example/photo1.jpg";
  auto local = Utils::getLocalImageFilePath(address);
  ASSERT_TRUE(local);
  ASSERT_TRUE(files::createDirectories(local->parent_path()));
  ASSERT_TRUE(files::writeAtomically(*local, "\x89PNG local picture"));

  DBTMessage message =
      DBTMessage::allocWithContent("[dyimg]" + address + "[/dyimg]", 1001, TestStore::kOwnUid, 1001);
  message.state = MessageState::kWaitingUpload;
  ASSERT_TRUE(store.store->AddMsg(message));
  biz->login("alice", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgSendReq) >= 1; }));
  EXPECT_EQ(uploads.load(), 1);
  EXPECT_EQ(sendsSeenAtUpload.load(), 0u) << "the message went out only after its picture";
  EXPECT_EQ(store.store->GetMsgById(message.msgId)->state, MessageState::kWaitingSend);
}

TEST_F(ImBizPeerTest, LoggingOutDuringALoginStaysLoggedOut) {
  biz->setAutoRelogin(true);
  biz->login("alice", std::string("secret"));
  biz->logout();
  loop.runUntil([] { return false; }, 300ms);
  EXPECT_FALSE(biz->state.loginedSuccess);
  EXPECT_FALSE(biz->getAutoLogin());
  EXPECT_FALSE(heardBuddyList());

  // A login answer that still reaches the core is dropped and does not log the user in.
  biz->state.loginedSuccess = true;
  pb::ZProto late;
  late.set_uri(pb::ZProto_TypeLoginAck);
  bridge->ProtocolPakArrived(std::make_shared<pb::ZProto>(std::move(late)));
  loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, 1s);
  loop.runUntilIdle();
  EXPECT_FALSE(biz->state.loginedSuccess);
  EXPECT_TRUE(listener->calls.empty());
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

// The logout request is the link's last frame: the link is let go of right after it is queued,
// and the service still reads it, together with a request queued just before it.
TEST_F(ImBizPeerTest, LogoutRequestReachesTheServiceBeforeTheLinkCloses) {
  biz->login("alice", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return heardBuddyList(); }));
  ASSERT_TRUE(biz->state.loginedSuccess);
  const std::size_t accepted = peer.acceptedCount();
  biz->send(toProtobuf::toQuitSessionReq(4001));
  biz->logout();
  EXPECT_FALSE(biz->state.loginedSuccess);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeLogoutReq) == 1; }));
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeQuitSessionReq), 1u);
  EXPECT_EQ(peer.acceptedCount(), accepted) << "the logout opens no new link";
}

}  // namespace
}  // namespace zorva
