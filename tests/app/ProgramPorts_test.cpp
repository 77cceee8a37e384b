// The lower layers' ports as the program's start-up fills them, each shown through the client the
// program starts (its launch installing the ports), signed in as the guest of the local world.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>


#include "app/ClientStart.h"
#include "app/ProgramStart.h"
#include "app/account/LoginScreenFactory.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "app/delegate/ProgramPorts.h"
#include "channel/basketball/BasketballListController.h"
#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/model/ChannelModelPort.h"
#include "channel/controller/RoomController.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/RoomScreenPort.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Logger.h"
#include "foundation/net/Reachability.h"
#include "im/buddy/FriendsViewController.h"
#include "im/friends/InvitePhonbookFriend.h"
#include "foundation/net/ReachabilitySource.h"
#include "foundation/transfer/FeedbackUpload.h"
#include "foundation/transfer/TransferSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/Vibration.h"
#include "protocol/envelope/ZProto.pb.h"
#include "recordings/FileService.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/MUser.h"
#include "service/incoming/IncomingPorts.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/ChannelRecords.h"
#include "tests/app/AccountClientFixture.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/BindingWorld.h"
#include "tools/servicepeer/GuestWorld.h"
#include "tools/servicepeer/WorldUsers.h"
#include "widgets/SmileyUtil.h"
#include "widgets/richtext/RichTextPorts.h"

namespace zorva::app {
namespace {

using servicepeer::GuestWorld;

// The answers the core hands to the screens, by uri.
class SeenAnswers : public ImBizNotificationToUIDelegate {
 public:
  void BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray&) override { ++seen[uri]; }
  std::map<std::int32_t, int> seen;
};

class CountingUploads : public NoUploads {
 public:
  void startUploadingUnfinished() override { ++resumed; }
  int resumed = 0;
};

// The device's network, switched by the test: every source reads its flags, and a change reaches
// every started source.
struct SwitchableNet {
  std::uint32_t flags = ReachabilityFlag::kReachable;
  std::vector<ReachabilitySource::ChangeHandler*> watching;

  void set(std::uint32_t now) {
    flags = now;
    for (auto* handler : std::vector(watching)) (*handler)(now);
  }
};

class SwitchableSource : public ReachabilitySource {
 public:
  explicit SwitchableSource(SwitchableNet& net) : net_(net) {}
  ~SwitchableSource() override { stop(); }
  std::optional<std::uint32_t> readFlags() override { return net_.flags; }
  bool start(RunLoop&, ChangeHandler onChange) override {
    stop();
    handler_ = std::move(onChange);
    net_.watching.push_back(&handler_);
    return true;
  }
  void stop() override { std::erase(net_.watching, &handler_); }

 private:
  SwitchableNet& net_;
  ChangeHandler handler_;
};

class ProgramPortsTest : public test::AccountClientFixture {
 protected:
  ProgramPortsTest() {
    // As the program starts: the launch installs the process-wide ports.
    options.installPorts = true;
    channel::CurrentChannelInfo::setShared(nullptr);
    // The channel tab's lists fail at once instead of waiting on a name lookup.
    UserDefaults::standard().set(channel::kDirectoryHostSetting, "http://127.0.0.1:9");
    ReachabilitySource::setFactory([this](const ReachabilityTarget&) { return std::make_unique<SwitchableSource>(net); });
    Reachability::resetFirstChangePending();
  }
  ~ProgramPortsTest() override {
    client.reset();
    ReachabilitySource::setFactory(nullptr);
    test::clearProcessPorts();
    channel::CurrentChannelInfo::setShared(nullptr);
  }

  ClientStart& signedIn() {
    client = std::make_unique<ClientStart>(loop, options);
    EXPECT_TRUE(client->start());
    EXPECT_TRUE(client->waitForLogin(std::chrono::seconds(10)));
    // What the guest world sends after the login (its users, offline messages, group) handled.
    EXPECT_TRUE(test::receivePeerSends(loop, peer, client->biz()));
    return *client;
  }
  // Runs the loop until the peer has seen that many requests of a kind (for a request that names
  // nothing to tell it from another of its kind). The bound only ends a broken run.
  bool peerReceived(int uri, std::size_t count) {
    loop.runUntil([&] { return peer.receivedCount(uri) >= count; }, std::chrono::seconds(60));
    return peer.receivedCount(uri) >= count;
  }
  // Runs the loop until the peer has received a request of the kind that names what the test asked.
  bool peerReceived(int uri, const std::function<bool(const pb::ZProto&)>& names) {
    const auto seen = [&] {
      const auto received = peer.received();
      return std::any_of(received.begin(), received.end(),
                         [&](const pb::ZProto& envelope) { return envelope.uri() == uri && names(envelope); });
    };
    loop.runUntil(seen, std::chrono::seconds(60));
    return seen();
  }
  // The statistics upload that carries an act of that name.
  static std::function<bool(const pb::ZProto&)> statisticNamed(const std::string& act) {
    return [act](const pb::ZProto& envelope) {
      const auto& infos = envelope.uploadstatistics().infos();
      return std::any_of(infos.begin(), infos.end(), [&](const auto& pack) { return pack.act() == act; });
    };
  }

  SwitchableNet net;
  std::unique_ptr<ClientStart> client;
};

TEST_F(ProgramPortsTest, TheStartUpFillsEveryPortSlot) {
  signedIn();
  EXPECT_EQ(emptyPortSlots(false), std::vector<std::string>{});
  EXPECT_NE(dynamic_cast<ProgramStorePort*>(&world.store->port()), nullptr);
  // A hook of the hook sets left unset is named by the check.
  {
    auto& recordings = RecordingScreensHost::shared();
    const auto voice = std::exchange(recordings.channelVoice, nullptr);
    EXPECT_EQ(emptyPortSlots(false), std::vector<std::string>{"RecordingScreensHost::channelVoice"});
    recordings.channelVoice = voice;
    auto& model = channel::ChannelModelHooks::shared();
    const auto leave = std::exchange(model.refreshWhenLeave, nullptr);
    EXPECT_EQ(emptyPortSlots(false), std::vector<std::string>{"ChannelModelHooks::refreshWhenLeave"});
    model.refreshWhenLeave = leave;
  }

  // Album photos are fetched into the picture folder; a type that would leave it names no file.
  const auto paths = MediaPathPort::shared();
  ASSERT_TRUE(paths);
  const auto album = paths->getLocalAlbumFilePath(1001, 7, "small");
  ASSERT_TRUE(album);
  EXPECT_EQ(album->parent_path(), Utils::getImageDir());
  EXPECT_FALSE(paths->getLocalAlbumFilePath(1001, 7, "../../x"));
  EXPECT_EQ(paths->getLocalImageFilePath("/pic/a.jpg"), Utils::getLocalImageFilePath("/pic/a.jpg"));
  // A vibration (a comment of the recordings, an incoming call) reaches the window.
  int attention = 0;
  ui::Vibration::setAttention([&] { ++attention; });
  Utils::playVibrate();
  loop.runUntilIdle();
  ui::Vibration::setAttention(nullptr);
  EXPECT_EQ(attention, 1);
  // Text messages go through the platform's composer, which cannot send from a desktop.
  ASSERT_TRUE(im::SmsComposer::shared());
  EXPECT_FALSE(im::SmsComposer::shared()->canSendText());
  // The feedback report carries the program's version.
  ASSERT_TRUE(FeedbackPort::shared());
  EXPECT_EQ(FeedbackPort::shared()->bundleVersion(), options.settings.bundleVersion);
}

// The program's version is its bundle's, whatever the bundle says: the login names it to the
// service, and the feedback reports carry it. A version written down beside the bundle's would go
// out unchanged after a new release.
TEST_F(ProgramPortsTest, TheLoginAndTheFeedbackNameTheBundlesVersion) {
  zorva::test::TempDir resources;
  for (const auto& entry : std::filesystem::directory_iterator(AppFolders::shared().resources()))
    if (entry.path().filename() != "Info.plist")
      std::filesystem::create_symlink(entry.path(), resources / entry.path().filename().string());
  zorva::test::writeWholeFile(resources / "Info.plist", R"(<?xml version="1.0"?>
<plist version="1.0"><dict><key>CFBundleVersion</key><string>2.1.15</string></dict></plist>)");
  AppFolders::setShared(std::make_shared<const AppFolders>(world.dir.path(), resources.path()));
  options.settings = AppDelegateSettings{};  // made as the program makes them, once its folders are known
  signedIn();
  std::vector<std::string> versions;
  for (const auto& envelope : peer.received()) {
    if (envelope.uri() == pb::ZProto_TypeLoginReq) versions.push_back(envelope.loginreq().clientversion());
    if (envelope.uri() == pb::ZProto_TypeGuestLoginReq) versions.push_back(envelope.guestloginreq().clientversion());
  }
  ASSERT_FALSE(versions.empty());
  for (const auto& version : versions) EXPECT_EQ(version, "2.1.15");
  ASSERT_TRUE(FeedbackPort::shared());
  EXPECT_EQ(FeedbackPort::shared()->bundleVersion(), "2.1.15");
  client.reset();  // before the bundle's folder goes
}

// The program's preparation routes the UI toolkit's reports (here a toast with no toaster) to the
// log instead of standard error.
TEST_F(ProgramPortsTest, TheUiToolkitsReportsGoToTheLog) {
  std::mutex mutex;
  std::vector<std::string> lines;
  Logger::setShared(std::make_shared<Logger>(world.dir.path() / "logs", Clock::system(), [&](std::string_view line) {
    std::lock_guard lock(mutex);
    lines.emplace_back(line);
  }));
  prepareProgram();
  ui::Toaster::setShared(nullptr);
  ui::Toaster::showWarning("no toaster here");
  ui::setUiLogSink({});
  Logger::setShared(nullptr);
  std::lock_guard lock(mutex);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("ui: toast (warning): no toaster here") != std::string::npos;
  }));
}

// The account that gets no animations is the deployment's setting, read at the program's start.
TEST_F(ProgramPortsTest, TheAccountWithoutAnimationsIsADeploymentSetting) {
  // The account signed in, as the application delegate tells it.
  struct SignedIn : AppDelegatePort {
    std::optional<std::string> loginUserName() const override { return "alice"; }
    std::optional<std::int32_t> loginUid() const override { return 10001; }
  };
  const auto before = AppDelegatePort::shared();
  AppDelegatePort::setShared(std::make_shared<SignedIn>());
  struct Restore {
    std::shared_ptr<AppDelegatePort> port;
    ~Restore() { AppDelegatePort::setShared(port); }
  } restore{before};
  const std::int32_t own = 10001;
  auto& defaults = UserDefaults::standard();
  defaults.remove(kNoAnimationAccountSetting);
  prepareProgram();
  EXPECT_TRUE(Utils::isAnimated(true));
  defaults.set(kNoAnimationAccountSetting, own + 1);
  prepareProgram();
  EXPECT_TRUE(Utils::isAnimated(true)) << "another account's setting";
  defaults.set(kNoAnimationAccountSetting, own);
  prepareProgram();
  EXPECT_FALSE(Utils::isAnimated(true));
  EXPECT_FALSE(Utils::isAnimated(false));
  defaults.remove(kNoAnimationAccountSetting);
  prepareProgram();
  EXPECT_TRUE(Utils::isAnimated(true));
}

// The store reads the channel the user is in and asks the service through the core.
TEST_F(ProgramPortsTest, TheStorePortAnswersFromTheChannelModelAndAsksTheService) {
  auto& started = signedIn();
  auto model = channel::CurrentChannelInfo::sharePtr();
  model->setTopSid(87001);
  model->setCurrentSid(87002);
  model->setAsid(555);
  auto& storePort = world.store->port();
  EXPECT_EQ(storePort.currentTopSid(), 87001);
  EXPECT_EQ(storePort.currentSid(), 87002);
  EXPECT_EQ(storePort.currentTopAsid(), 555);
  EXPECT_TRUE(storePort.isGuest()) << "the launch signed in as the guest";
  // The accounts file asks the same port: a guest's account is never saved.
  ASSERT_TRUE(world.accounts->InitAndCopy());
  world.accounts->setName("guest-name");
  world.accounts->setPassword("guest-password");
  EXPECT_FALSE(world.accounts->SaveMyInfo());

  // The own role is the top channel's, not channel 0's.
  ChannelRole role;
  role.uid = 1;
  role.roleAndSidDic = {{87001, 200}};
  EXPECT_EQ(storePort.getRealRoleNew(role, storePort.currentSid(), storePort.currentTopSid(), storePort.currentTopAsid()),
            200);

  const auto subChannels = peer.receivedCount(pb::ZProto_TypeSubsessionListallReq);
  storePort.queryAllSubChannels();
  storePort.queryChannelOnlineCount(87001);
  storePort.queryUserPortrait({1001});
  EXPECT_TRUE(peerReceived(pb::ZProto_TypeSubsessionListallReq, subChannels + 1));
  // The sign-in asks for counts and portraits of its own: wait for the ones naming what was asked.
  EXPECT_TRUE(peerReceived(pb::ZProto_TypeSessionOnlineCountReq,
                           [](const pb::ZProto& envelope) { return envelope.sessiononlinecountreq().topsid() == 87001; }));
  EXPECT_TRUE(peerReceived(pb::ZProto_TypeImUserPortrait1X1Req, [](const pb::ZProto& envelope) {
    const auto& uids = envelope.imuserportrait1x1req().uidlist();
    return uids.size() == 1 && uids[0] == 1001;
  }));

  // A public text line reaches the open room whole; without a room nothing happens.
  TextInPubType notice(10001, std::nullopt, "nobody listens", "(12:00:00)", ui::Color::black(), 87002);
  notice.category = TextInPubType::kNotice;
  storePort.pubTextFromServer(notice);
  std::vector<TextInPubType> shown;
  channel::ChannelModelHooks::shared().addNewTextInPub = [&](const TextInPubType& line) { shown.push_back(line); };
  notice.content = "hello room";
  storePort.pubTextFromServer(notice);
  channel::ChannelModelHooks::shared().addNewTextInPub = nullptr;
  EXPECT_EQ(shown, std::vector<TextInPubType>{notice});
  model->Reset();
  (void)started;
}

// The world's offline message is stored with the listed word masked.
TEST_F(ProgramPortsTest, IncomingTextIsStoredThroughTheSensitiveWordList) {
  const auto list = world.dir.path() / "words.txt";
  std::string bytes;
  for (char16_t unit : std::u16string(u"晚上")) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  zorva::test::writeWholeFile(list, bytes);
  ASSERT_TRUE(MUser::sharedUser()->loadFilterBy(list));
  signedIn();
  const auto& note = GuestWorld::offlineNotes()[1];
  ASSERT_NE(note.text.find("晚上"), std::string::npos);
  const auto stored = world.store->GetMsgFromSql("select * from t_message where msgId = ?", {note.msgId});
  ASSERT_TRUE(stored && stored->size() == 1);
  EXPECT_EQ(stored->front().text.find("晚上"), std::string::npos) << stored->front().text;
  EXPECT_NE(stored->front().text.find("一起进频道吗"), std::string::npos);
}

// The shell the launch gives the core: the facade made at the login resumes an interrupted upload
// when the service names its upload servers; leaving a channel forgets it; notifications show
// smileys as text.
TEST_F(ProgramPortsTest, TheCoresShellMakesTheFacadeResetsTheChannelAndConvertsSmileys) {
  auto& started = signedIn();
  auto uploads = std::make_shared<CountingUploads>();
  UploadRecordDelegatePort::install(uploads);
  pb::ZProto config;
  config.set_uri(pb::ZProto_TypeClientConfigAck);
  config.mutable_clientconfigack()->add_recordingupload("http://127.0.0.1:1/upload");
  peer.sendEnvelope(config);
  loop.runUntil([&] { return uploads->resumed > 0; }, std::chrono::seconds(60));
  EXPECT_EQ(uploads->resumed, 1);

  auto model = channel::CurrentChannelInfo::sharePtr();
  model->setTopSid(87001);
  model->setCurrentSid(87002);
  started.biz().leaveChannel(87001);
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(model->currentSid(), 0);

  const auto code = ui::SmileyUtil::GetSmileyFilename(0);
  EXPECT_EQ(started.biz().shell().convertSmileyToDisplayMode(code), ui::SmileyUtil::GetSmileyText(0));
}

// The network centre watches the net from the login on: losing it ends the login and tells the
// screens; its return signs in again.
TEST_F(ProgramPortsTest, TheReachabilityWatcherDropsTheLoginAndSignsInAgainWhenTheNetReturns) {
  auto& started = signedIn();
  ASSERT_TRUE(started.biz().state.loginedSuccess);
  net.set(ReachabilityFlag::kReachable);  // the process's first change is only logged
  loop.runUntilIdle();
  const auto logins = peer.receivedCount(pb::ZProto_TypeGuestLoginReq);

  net.set(0);
  loop.runUntilIdle();
  EXPECT_FALSE(started.biz().state.loginedSuccess);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeGuestLoginReq), logins);

  net.set(ReachabilityFlag::kReachable);
  EXPECT_TRUE(peerReceived(pb::ZProto_TypeGuestLoginReq, logins + 1));
  EXPECT_TRUE(started.waitForLogin(std::chrono::seconds(10)));
}

// Whatever still holds the core after its client ends (a screen, a port), the client's link goes
// with the client: nothing of it watches the network any more, so a change cannot sign it in again.
TEST_F(ProgramPortsTest, AnEndedClientStopsWatchingTheNetworkEvenWhileItsCoreIsHeld) {
  for (const bool holdCore : {false, true}) {
    SCOPED_TRACE(holdCore ? "the core held" : "nothing held");
    auto& started = signedIn();
    ASSERT_FALSE(net.watching.empty()) << "the signed-in link watches the network";
    const auto held = holdCore ? started.biz().shared_from_this() : nullptr;
    client.reset();
    EXPECT_TRUE(net.watching.empty());
    const auto logins = peer.receivedCount(pb::ZProto_TypeGuestLoginReq);
    net.set(0);
    net.set(ReachabilityFlag::kReachable);
    loop.runUntilIdle();
    EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeGuestLoginReq), logins);
  }
}

// A user's channel change reaches the delegate's cached user, which the chat header's channel bar
// reads.
TEST_F(ProgramPortsTest, AUsersChannelChangeReachesTheCachedUser) {
  auto& started = signedIn();
  DBTUser row;
  row.uid = 1001;
  auto user = DBTUser_UI::getDBTUser_UI(row, std::nullopt, started.biz());
  started.delegate().userInfo().setUser(user);
  pb::ZProto notice;
  notice.set_uri(pb::ZProto_TypeImUserChannelChanged);
  notice.mutable_imuserchannelchanged()->set_uid(1001);
  notice.mutable_imuserchannelchanged()->set_sid(87001);
  notice.mutable_imuserchannelchanged()->set_description("语音大厅");
  peer.sendEnvelope(notice);
  loop.runUntil([&] { return user->curChannelId == 87001; }, std::chrono::seconds(60));
  EXPECT_EQ(user->curChannelId, 87001);
  EXPECT_EQ(user->curChannelName, "语音大厅");
}

// The account operations that need no login each open a link of their own to the service and
// send their one request there; the service's answer reaches the screens. The binding side of the
// world answers the service numbers and the account query, as in the embedded world.
TEST_F(ProgramPortsTest, TheAccountOperationsReachTheServiceOnALinkOfTheirOwn) {
  servicepeer::AccountScript script;
  script.onlyBindingRequests = true;
  servicepeer::BindingWorld bindings(peer, script);
  auto& started = signedIn();
  auto answers = std::make_shared<SeenAnswers>();
  started.biz().addProtocolListener(answers, {pb::ZProto_TypeImPhoneVerifyAck, pb::ZProto_TypeChangePasswordAck,
                                              pb::ZProto_TypeClientConfigAck, pb::ZProto_TypeQueryUserPassAck});
  struct Case {
    const char* what;
    std::function<void(ImBiz&)> ask;
    int request, answer;
    std::function<void(const pb::ZProto&)> check;
  };
  const Case cases[] = {
      {"a registration's verify code", [](ImBiz& core) { core.GetImPhoneVerifyFor("13900000001", pb::ImPhoneVerifyReqOpReg); },
       pb::ZProto_TypeImPhoneVerifyReq, pb::ZProto_TypeImPhoneVerifyAck,
       [](const pb::ZProto& request) {
         EXPECT_EQ(request.imphoneverifyreq().phonenumber(), "13900000001");
         EXPECT_EQ(request.imphoneverifyreq().op(), pb::ImPhoneVerifyReqOpReg);
       }},
      {"a password reset", [](ImBiz& core) { core.ResetPassword("n3w-pass", "13800000000", servicepeer::AccountWorld::kVerifyCode); },
       pb::ZProto_TypeChangePasswordReq, pb::ZProto_TypeChangePasswordAck,
       [](const pb::ZProto& request) {
         EXPECT_EQ(request.changepasswordreq().mobile(), "13800000000");
         EXPECT_EQ(request.changepasswordreq().verify(), servicepeer::AccountWorld::kVerifyCode);
       }},
      {"the service numbers", [](ImBiz& core) { core.QueryRegisterSPNumber(); }, pb::ZProto_TypeClientConfigReq,
       pb::ZProto_TypeClientConfigAck, [](const pb::ZProto& request) { EXPECT_TRUE(request.clientconfigreq().spnum()); }},
      {"a one-key registration's account",
       [](ImBiz& core) {
         core.setUsedSpNum("10657500000001");
         core.QueryUserPass(1700000000);
       },
       pb::ZProto_TypeQueryUserPassReq, pb::ZProto_TypeQueryUserPassAck,
       [](const pb::ZProto& request) {
         EXPECT_EQ(request.queryuserpassreq().spnum(), "10657500000001");
         EXPECT_EQ(request.queryuserpassreq().timestamp(), "1700000000");
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const auto links = peer.acceptedCount();
    const auto requests = peer.receivedCount(row.request);
    row.ask(started.biz());
    ASSERT_TRUE(peerReceived(row.request, requests + 1));
    EXPECT_GT(peer.acceptedCount(), links) << "a link of its own";
    const auto received = peer.received();
    const auto last = std::find_if(received.rbegin(), received.rend(), [&](const pb::ZProto& envelope) {
      return envelope.uri() == row.request;
    });
    row.check(*last);
    loop.runUntil([&] { return answers->seen[row.answer] > 0; }, std::chrono::seconds(60));
    EXPECT_EQ(answers->seen[row.answer], 1);
  }
  started.biz().removeListener(answers.get());
}

// The verify-code request by purpose: each sends the number with its operation on a link of its own.
TEST_F(ProgramPortsTest, TheVerifyCodeRequestsByPurposeCarryTheirOperation) {
  auto& started = signedIn();
  struct Case {
    void (ImBiz::*ask)(const std::string&);
    const char* number;
    pb::ImPhoneVerifyReqOp op;
  };
  const Case cases[] = {{&ImBiz::GetImPhoneVerifyForReg, "13900000001", pb::ImPhoneVerifyReqOpReg},
                        {&ImBiz::GetImPhoneVerifyForBind, "13900000002", pb::ImPhoneVerifyReqOpBind},
                        {&ImBiz::GetImPhoneVerifyForReset, "13900000003", pb::ImPhoneVerifyReqOpReset},
                        {&ImBiz::GetImPhoneVerifyForReBind, "13900000004", pb::ImPhoneVerifyReqOpReBind}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.number);
    const auto requests = peer.receivedCount(pb::ZProto_TypeImPhoneVerifyReq);
    (started.biz().*row.ask)(row.number);
    ASSERT_TRUE(peerReceived(pb::ZProto_TypeImPhoneVerifyReq, requests + 1));
    const auto received = peer.received();
    const auto last = std::find_if(received.rbegin(), received.rend(), [](const pb::ZProto& envelope) {
      return envelope.uri() == pb::ZProto_TypeImPhoneVerifyReq;
    });
    ASSERT_NE(last, received.rend());
    EXPECT_EQ(last->imphoneverifyreq().phonenumber(), row.number);
    EXPECT_EQ(last->imphoneverifyreq().op(), row.op);
  }
}

// Statistics name the service server the link is connected to ("fip").
TEST_F(ProgramPortsTest, StatisticsNameTheServerOfTheLink) {
  auto& started = signedIn();
  EXPECT_EQ(started.biz().getFrontIp(), std::optional<std::string>("127.0.0.1"));
  HttpStatisticUtil::setShared(options.statistics);
  options.statistics->joinChannelError(87001, 3);
  options.statistics->waitUntilIdle();
  HttpStatisticUtil::setShared(nullptr);
  // The sign-in's own statistics may still be on their way: wait for the one with this act.
  ASSERT_TRUE(peerReceived(pb::ZProto_TypeUploadStatistics, statisticNamed("sjzorvachanerror")));
  std::optional<std::string> fip;
  for (const auto& envelope : peer.received()) {
    if (envelope.uri() != pb::ZProto_TypeUploadStatistics) continue;
    for (const auto& pack : envelope.uploadstatistics().infos())
      if (pack.act() == "sjzorvachanerror" && pack.has_fip()) fip = pack.fip();
  }
  EXPECT_EQ(fip, std::optional<std::string>("127.0.0.1"));
}

// The link drops while the window is in the background: the application keeps a background task
// until the relogin is through.
TEST_F(ProgramPortsTest, ALinkDropInTheBackgroundHoldsABackgroundTaskUntilTheRelogin) {
  auto& started = signedIn();
  ui::Application::shared().setApplicationState(ui::AppState::Background);
  loop.runUntilIdle();
  ASSERT_EQ(started.delegate().bgTask(), ui::Application::InvalidTask);
  const auto logins = peer.receivedCount(pb::ZProto_TypeGuestLoginReq);
  // The relogin's answer waits until the task has been read: answered at once, the whole relogin
  // can pass within one turn of the loop, between two readings.
  auto held = servicepeer::AccountWorld::behaviour();
  held.answerLogin = false;
  peer.setBehaviour(held);
  peer.closeAll();
  ASSERT_TRUE(peerReceived(pb::ZProto_TypeGuestLoginReq, logins + 1));
  loop.runUntilIdle();
  EXPECT_NE(started.delegate().bgTask(), ui::Application::InvalidTask) << "the relogin is under way";
  const auto sessions = peer.sessions();
  ASSERT_FALSE(sessions.empty());
  pb::ZProto ack;
  ack.set_uri(pb::ZProto_TypeGuestLoginAck);
  auto* login = ack.mutable_guestloginack();
  login->set_result(pb::GuestLoginAckResultSuccess);
  login->set_uid(servicepeer::kGuestUid);
  servicepeer::addMediaUrls(*login, servicepeer::AccountWorld::behaviour());
  login->set_cookie("relogin!");
  peer.send(sessions.back(), ack);
  loop.runUntil([&] { return started.delegate().bgTask() == ui::Application::InvalidTask; }, std::chrono::seconds(10));
  EXPECT_EQ(started.delegate().bgTask(), ui::Application::InvalidTask) << "the relogin ends the task";
  ui::Application::shared().setApplicationState(ui::AppState::Active);
}

// When no server answers, the login failure's report goes to the feedback service with the log.
TEST_F(ProgramPortsTest, AFailedServerSelectionSendsItsReportToTheFeedbackService) {
  zorva::test::LoopbackHttpServer feedback;
  std::mutex mutex;
  std::vector<std::string> bodies;
  feedback.server().Post("/post.action", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    bodies.push_back(request.has_file("feedback") ? request.get_file_value("feedback").content : request.body);
    response.status = 200;
  });
  feedback.start();
  auto settings = TransferSettings::defaults();
  settings.feedbackHost = feedback.hostPort();
  TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
  options.service.port = static_cast<std::uint16_t>(zorva::test::unusedLoopbackPort());
  client = std::make_unique<ClientStart>(loop, options);
  ASSERT_TRUE(client->start());
  const auto reported = [&] {
    std::lock_guard lock(mutex);
    return !bodies.empty();
  };
  loop.runUntil(reported, std::chrono::seconds(10));
  // The upload's answer comes back to the loop, where the upload lets itself go.
  ASSERT_TRUE(loop.runUntil([] { return httpAction::pendingCount() == 0; }, std::chrono::seconds(10)));
  TransferSettings::setShared(nullptr);
  std::lock_guard lock(mutex);
  ASSERT_FALSE(bodies.empty());
  // It names the carrier: a desktop tells none, which reports as "uninet".
  EXPECT_NE(bodies.front().find("[LoginFail]uninet;"), std::string::npos) << bodies.front().substr(0, 200);
}

// The channel grid's "new" mark on the recordings entry: shown when the channel tab comes into view
// with unseen news in the own recordings profile (the tab's enter notice goes out each time), and
// hidden by the recordings list once they are seen.
TEST_F(ProgramPortsTest, TheChannelGridsNewMarkFollowsTheOwnRecordingsProfile) {
  auto& started = signedIn();
  auto nav = channel::ChannelNavController::installed();
  ASSERT_TRUE(nav) << "the channel tab is made at start";
  nav->view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& grid = root->grid();
  int entered = 0;
  const int observer = 0;
  NotificationCenter::defaultCenter().addObserver(&observer, "kEnterChannelNavController", nullptr,
                                                  [&](const Notification&) { ++entered; });
  const auto files = FileService::shareFileService();
  ASSERT_TRUE(files);
  const auto uid = DBMyInfo::ShareDBCenter()->uid();
  const auto showChannelTab = [&](bool news) {
    PersonProfile profile = files->getPersonProfile(uid).value_or(PersonProfile{});
    profile.hasNewMsg = news;
    files->savePersonProfile(profile, uid);
    started.window().tabController()->setSelectedIndex(TabViewController::kFriendTab);
    started.window().tabController()->setSelectedIndex(TabViewController::kChannelTab);
  };
  showChannelTab(true);
  EXPECT_TRUE(grid.newRecordingTipShown());
  EXPECT_EQ(entered, 1);
  showChannelTab(false);
  EXPECT_FALSE(grid.newRecordingTipShown());
  EXPECT_EQ(entered, 2);
  NotificationCenter::defaultCenter().removeObserver(&observer);

  RecordingScreensHost::shared().showHideNewRecordingTip(true);
  EXPECT_TRUE(grid.newRecordingTipShown());
  RecordingScreensHost::shared().showHideNewRecordingTip(false);
  EXPECT_FALSE(grid.newRecordingTipShown());
}

// The group-notices entry of the channel grid carries the stored community-message count: read
// when the grid is made, redrawn when a new count is pushed, hidden at 0.
TEST_F(ProgramPortsTest, TheChannelGridsGroupNoticesEntryShowsTheStoredCommunityMessageCount) {
  signedIn();
  auto nav = channel::ChannelNavController::installed();
  ASSERT_TRUE(nav) << "the channel tab is made at start";
  channel::ChannelNavController::pushSheQuXiaoXiCount(3);  // before the grid is drawn: stored only
  nav->view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& tip = root->grid().tipView();
  EXPECT_FALSE(tip.label->hidden());
  EXPECT_EQ(tip.label->text(), "3");
  channel::ChannelNavController::pushSheQuXiaoXiCount(12);
  EXPECT_EQ(tip.label->text(), "12");
  EXPECT_EQ(channel::ChannelNavController::getSheQuXiaoXiCount(), 12);
  channel::ChannelNavController::pushSheQuXiaoXiCount(0);
  EXPECT_TRUE(tip.label->hidden());
  EXPECT_TRUE(tip.bgView->hidden());
}

// The window's room, however it is opened (a grid cell or the search: the list page's join; a
// chat's channel bar: the window's channel opener), is driven by the channel tab's navigator: its
// clocks are the navigator's, and leaving drops it there.
TEST_F(ProgramPortsTest, TheWindowsRoomIsNavigatedByTheChannelTab) {
  auto& started = signedIn();
  auto nav = channel::ChannelNavController::installed();
  ASSERT_TRUE(nav) << "the channel tab is made at start";
  nav->view();
  const std::pair<const char*, std::function<void()>> opens[] = {
      {"from the list page", [&] { nav->listPage().joinChannel(87001); }},
      {"from a chat's channel bar", [&] { started.window().switchToChannelWithSidFollowUid(87001, 0); }},
  };
  for (const auto& [from, open] : opens) {
    SCOPED_TRACE(from);
    open();
    auto* room = nav->room();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(&room->nav(), nav->roomNavigation().get());
    room->nav().startGuajiTimer(1);
    EXPECT_TRUE(nav->timerRunning("guaji"));
    room->nav().stopGuajiTimer();
    EXPECT_FALSE(nav->timerRunning("guaji"));
    room->nav().leaveChannel();
    EXPECT_EQ(nav->room(), nullptr);
  }
}

// The screens ask the started program whether to animate: never for the deployment's one account
// without animations while it is the login user; as asked for anyone else.
TEST_F(ProgramPortsTest, AnimationsAreOffOnlyForTheConfiguredAccountWhileItIsTheLoginUser) {
  auto& started = signedIn();
  started.delegate().loadLoginUserInfoFromDB();  // the own row the login brought
  const auto uid = started.delegate().loginUid();
  ASSERT_TRUE(uid && *uid != 0);
  Utils::setNoAnimationAccount(*uid + 1);
  EXPECT_TRUE(Utils::isAnimated(true));
  EXPECT_FALSE(Utils::isAnimated(false));
  Utils::setNoAnimationAccount(*uid);
  EXPECT_FALSE(Utils::isAnimated(true));
  Utils::setNoAnimationAccount(std::nullopt);
  EXPECT_TRUE(Utils::isAnimated(true));
}

// After a phone registration the login screen names the new user on the buddy tab.
TEST_F(ProgramPortsTest, TheLoginScreensHostNamesTheUserOnTheBuddyTab) {
  auto& started = signedIn();
  auto* friends = dynamic_cast<im::FriendsViewController*>(started.window().tabController()->viewControllers().front().get());
  ASSERT_NE(friends, nullptr);
  friends->view();
  AppDelegateLoginHost host;
  host.showFriendsTabUserName("13800000000");
  EXPECT_EQ(friends->userNameLabel().text(), "13800000000");
}

// A text said in a room is reported over the service link with its top channel and the
// sub-channel's mode.
TEST_F(ProgramPortsTest, TheRoomsTextStatisticReachesTheService) {
  signedIn();
  HttpStatisticUtil::setShared(options.statistics);
  channel::makeStandardRoomScreenPort()->textSentStatistic(87001, 3);
  options.statistics->waitUntilIdle();
  HttpStatisticUtil::setShared(nullptr);
  EXPECT_TRUE(peerReceived(pb::ZProto_TypeUploadStatistics, statisticNamed("sjzorvaInFreeChan")));
}

}  // namespace
}  // namespace zorva::app

namespace zorva::app {
namespace {

// Every open of an account database loads the basketball game list again, asking with the stamp
// of the list in hand.
TEST_F(ProgramPortsTest, AnAccountsOpenLoadsTheBasketballGameListWithItsStamp) {
  channel::BasketballListController::resetShared();
  zorva::test::LoopbackHttpServer pages;
  std::mutex mutex;
  std::vector<std::string> asked;
  pages.server().Get("/basketball/gamelist", [&](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex);
      asked.push_back(request.get_header_value("If-Modified-Since"));
    }
    response.set_header("Last-Modified", "Sun, 13 Dec 2026 08:05:00 GMT");
    response.set_content(R"({"playfill":[88009],"games":[]})", "application/json");
  });
  pages.start();
  UserDefaults::standard().set(channel::kDirectoryHostSetting, pages.url(""));
  auto& started = signedIn();
  const auto list = channel::BasketballListController::share();
  ASSERT_TRUE(loop.runUntil([&] { return list->isDownloadPlayFill(); }, std::chrono::seconds(10)));
  EXPECT_EQ(list->getPlayFillArray(), std::vector<std::int32_t>{88009});
  EXPECT_EQ(DBCenter::installed()->ReadParam(channel::BasketballListController::kStampKey),
            std::optional<std::string>("Sun, 13 Dec 2026 08:05:00 GMT"));

  world.store->port().reloadBasketballList();
  ASSERT_TRUE(loop.runUntil(
      [&] {
        std::lock_guard lock(mutex);
        return !asked.empty() && asked.back() == "Sun, 13 Dec 2026 08:05:00 GMT";
      },
      std::chrono::seconds(10)));
  channel::BasketballListController::resetShared();
  (void)started;
}

}  // namespace
}  // namespace zorva::app
