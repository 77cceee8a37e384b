// The client as the program starts it, against the local service peer playing its guest world: the
// delegate's guest launch through the main window, the stored users and messages, the home tabs'
// badges they give, and the facade reaching the delegate's login state.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <string_view>

#include "app/ClientStart.h"
#include "app/browser/UserGuildController.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowAppPort.h"
#include "app/ui/TabViewController.h"
#include "channel/model/CurrentChannelInfo.h"
#include "foundation/device/DeviceInfo.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/link/SingleInstanceGuard.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/DelegateTestSupport.h"
#include "tools/servicepeer/GuestWorld.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {
namespace {

using servicepeer::GuestWorld;

// The guide's try-as-guest button somewhere in the view.
bool holdsGuide(const ui::View& view) {
  for (const auto& sub : view.subviews()) {
    auto* button = dynamic_cast<const ui::Button*>(sub.get());
    if ((button && button->currentTitle() == "先随便看看") || holdsGuide(*sub)) return true;
  }
  return false;
}

class ClientStartTest : public ::testing::Test {
 protected:
  ClientStartTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    port = peer.listen("127.0.0.1", 0);
    HttpStatisticUtil::Options reports;
    reports.documents = world.documents();
    reports.transport = [](const std::string&) { return 200; };
    options.statistics = std::make_shared<HttpStatisticUtil>(loop, std::move(reports));
    options.service = ServiceAddress{"127.0.0.1", port};
    options.installPorts = false;
  }
  ~ClientStartTest() override {
    ui::Toaster::setShared(nullptr);
    ui::Application::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  test::DelegateWorld world;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  servicepeer::ServicePeer peer;
  GuestWorld guestWorld{peer};
  std::uint16_t port = 0;
  ClientStart::Options options;
};

TEST_F(ClientStartTest, GuestLaunchSignsInAndTheTabsCountTheWorldsMessages) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  EXPECT_EQ(getStaticSwitchViewController(), &client.window());
  EXPECT_EQ(client.window().navigation().viewControllers().front(), client.window().tabController());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  ASSERT_TRUE(test::receivePeerSends(loop, peer, client.biz())) << "the guest world's notices";
  EXPECT_TRUE(client.biz().state.is_guest);
  EXPECT_EQ(client.delegate().loginUserName(), std::optional<std::string>(AppDelegate::kGuestName));
  EXPECT_EQ(world.store->mDBFileDocName(), DBCenter::kGuestName);

  // The three users by name; a guest gets no buddies, so their messages wait as a stranger's.
  for (const auto& person : GuestWorld::people()) {
    const auto row = world.store->GetUserByUid(static_cast<std::int32_t>(person.uid));
    ASSERT_TRUE(row.has_value()) << person.uid;
    EXPECT_EQ(row->nickname, person.nickname);
  }
  EXPECT_TRUE(world.store->GetAllFriends().empty());
  EXPECT_EQ(world.store->GetStrangerUnreadMsgCount(), static_cast<std::int32_t>(GuestWorld::offlineNotes().size()));

  // The buddy tab counts the group with its unread message; the channel tab the community notices.
  const auto& tabs = client.window().tabController()->viewControllers();
  EXPECT_EQ(tabs[TabViewController::kFriendTab]->tabBarItem().badgeValue, std::optional<std::string>("1"));
  EXPECT_EQ(tabs[TabViewController::kChannelTab]->tabBarItem().badgeValue,
            TabViewController::countBadge(world.store->getUnReadCommunityMessageCount()));
  EXPECT_EQ(tabs[TabViewController::kSelfSettingTab]->tabBarItem().badgeValue, std::nullopt);

  // The login screen drops the delegate's login user for a fresh one and empties its user cache.
  client.delegate().userInfo().setUser(DBTUser_UI::getDBTUser_UI(DBTUser{}, std::nullopt, client.biz()));
  client.window().switchToLoginView(false);
  EXPECT_EQ(client.delegate().userInfo().userCount(), 0u);
  ASSERT_NE(client.delegate().loginUser(), nullptr);
  EXPECT_EQ(client.delegate().loginUser()->userInfo.uid, 0);
  EXPECT_EQ(client.delegate().userInfo().loginProgressStatusText(), "正在登录....");
}

// The program's --login on a fresh home: the first-run guide comes first and stays over the tabs;
// the login screen opens once the person leaves it, by its log-in button or by trying the client
// as a guest, and closes onto the tabs without the guide.
TEST_F(ClientStartTest, OpeningTheLoginOnTheFirstStartWaitsUntilTheGuideIsLeft) {
  for (const char* leave : {"登录", "先随便看看"}) {
    SCOPED_TRACE(leave);
    std::filesystem::remove(world.documents() / "secysend.log");  // a fresh home each time
    ClientStart client(loop, options);
    ASSERT_TRUE(client.start());
    auto& tabs = client.window().tabController()->view();
    const auto guideShown = [&] { return holdsGuide(tabs); };
    ASSERT_TRUE(guideShown()) << "a fresh home shows the guide";
    client.windowPort().openLoginScreen(false);
    loop.runUntilIdle();
    EXPECT_TRUE(guideShown()) << "the guide is met first";
    EXPECT_FALSE(client.window().isLoginViewOnTop());
    auto* guide = dynamic_cast<UserGuildController*>(client.window().firstRunGuide().get());
    ASSERT_NE(guide, nullptr);
    ui::Button& button = std::string_view(leave) == "登录" ? guide->loginButton() : guide->tryButton();
    button.sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    loop.runUntilIdle();
    EXPECT_TRUE(client.window().isLoginViewOnTop());
    EXPECT_FALSE(guideShown());
    EXPECT_EQ(client.window().navigation().viewControllers().size(), 2u) << "one login screen";
    client.window().popAndShowViewFromStack();
    clock->advance(std::chrono::seconds(1));
    loop.runUntilIdle();
    EXPECT_EQ(client.window().getTopViewController(), client.window().tabController().get());
    EXPECT_FALSE(guideShown()) << "the tabs are left without the guide";
  }
}

// The guide greets the first start only: a login screen opened by another road than its own
// button (the kick-off prompt's, a guest's sheet in a room) takes it off the tabs for good, and it
// is not laid over them a second time in the run.
TEST_F(ClientStartTest, TheFirstRunGuideGoesWithAnyLoginScreenAndComesOnce) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  auto& tabs = client.window().tabController()->view();
  ASSERT_TRUE(holdsGuide(tabs)) << "a fresh home shows the guide";
  client.window().switchToLoginView(false);
  loop.runUntilIdle();
  EXPECT_FALSE(holdsGuide(tabs));
  client.window().popAndShowViewFromStack();
  clock->advance(std::chrono::seconds(1));
  loop.runUntilIdle();
  EXPECT_EQ(client.window().getTopViewController(), client.window().tabController().get());
  EXPECT_FALSE(holdsGuide(tabs)) << "the tabs come back without the guide";
  client.windowPort().showFirstRunGuide();
  EXPECT_FALSE(holdsGuide(tabs)) << "a second time in the run";
}

// The login carries this machine's own id; the service's name is looked up and kept in the
// account's database, and that kept answer finds the service when the lookup fails on a later start;
// the service's heartbeat challenge is answered through the process's instance guard.
TEST_F(ClientStartTest, TheLoginCarriesThisDevicesIdAndTheKeptLookupFindsTheService) {
  // Kept under the network type the selection started on (none known yet before the first link).
  const auto kept = [&] {
    auto wifi = world.store->ReadParam("LastDNSResult_WIFI");
    return wifi ? wifi : world.store->ReadParam("LastDNSResult_WWAN");
  };
  // Nothing listens on this loopback address: only the looked-up one reaches the service.
  options.service = ServiceAddress{"127.0.0.3", port};
  options.serviceHostName = "localhost";
  {
    ClientStart client(loop, options);
    ASSERT_TRUE(client.start());
    ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
    std::vector<std::string> imeis;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == pb::ZProto_TypeGuestLoginReq) imeis.push_back(envelope.guestloginreq().imei());
    ASSERT_EQ(imeis.size(), 1u);
    EXPECT_EQ(imeis.front(), Utils::getMacAddress());
    EXPECT_NE(imeis.front(), "02:00:00:00:00:01");
    EXPECT_EQ(kept(), std::optional<std::string>("127.0.0.1"));

    const int guardRuns = SingleInstanceGuard::process().runs();
    peer.sendHeartbeatRequest(std::string("challenge"));
    ASSERT_TRUE(loop.runUntil([&] { return peer.verifiedAnswers() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(SingleInstanceGuard::process().runs(), guardRuns + 1);
  }
  // A name that does not resolve: the kept answer stands in.
  options.serviceHostName = "no-such-host.invalid";
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  EXPECT_EQ(kept(), std::optional<std::string>("127.0.0.1"));
}

// The audio manager asks the link whether the user is online: with the service not answering, a
// recording neither cached nor downloaded is not streamed, and no "not logged in" toast stands in.
// (A service that takes the connection and says nothing: the login is still under way when the test
// ends, so no failed selection sends its report to the feedback host meanwhile.)
TEST_F(ClientStartTest, OfflineARecordingThatIsNotKeptIsNotStreamed) {
  options.service = ServiceAddress{"127.0.0.1", peer.openBlackhole("127.0.0.1")};
  options.voiceNotes = true;
  options.soundDevice = "null";
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  auto toaster = std::make_shared<test::RecordingToaster>();
  ui::Toaster::setShared(toaster);
  auto audio = RecordingScreensHost::shared().audio;
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->startPlayUrl("http://127.0.0.1:1/recordings/absent.m4a", nullptr, 0, 7));
  EXPECT_EQ(audio->getSoundId(), 0);
  loop.runUntilIdle();
  // (The failed login may say so on its own.)
  for (const auto& [kind, text] : toaster->shown) EXPECT_NE(text, "播放URL不存在,请确认是否成功登录");
}

// A display record that asks for a user's microphone status sends the query and hears the answer
// that the recordings reply dispatch hands on (the guest world itself answers no such query).
TEST_F(ClientStartTest, TheMicrophoneStatusAnswerReachesTheDisplayRecordThatAskedForIt) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  struct Screen : DBTUser_UI_Delegate {
    void micStatusFetched(DBTUser_UI&) override { ++fetched; }
    int fetched = 0;
  };
  auto screen = std::make_shared<Screen>();
  DBTUser user;
  user.uid = 1002;
  auto record = DBTUser_UI::getDBTUser_UI(user, std::nullopt, client.biz());
  record->startFetchUserInfo(screen, false, false, false, false, false, true);
  EXPECT_TRUE(record->micStatusFetching);

  pb::MicqueueStatusAck_MicqueueStatus status;
  status.set_peer(1002);
  status.set_sid(87001);
  status.set_micqueue(3);
  SignalSocMicqueueStatusAck::defaultInstance().emit(true, {status});
  loop.runUntilIdle();
  EXPECT_EQ(screen->fetched, 1);
  EXPECT_TRUE(record->micStatusFetched);
  EXPECT_EQ(record->micStatus.sid, 87001);
  EXPECT_EQ(record->micStatus.micqueue, 3);
  DBTUserUIRegistry::shared().clear();
}

// A notice the client received but had not handled yet when it ends (its worker still busy) is
// handled and stored before the close-down logs out: the service sends it only once.
TEST_F(ClientStartTest, ANoticeReceivedJustBeforeTheCloseDownIsStored) {
  const auto uid = static_cast<std::int32_t>(GuestWorld::people().front().uid);
  const std::string address = "http://127.0.0.1:1/get/portrait_new.png";
  std::latch release(1);
  {
    ClientStart client(loop, options);
    ASSERT_TRUE(client.start());
    ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
    ASSERT_TRUE(test::receivePeerSends(loop, peer, client.biz())) << "the guest world's notices";
    ASSERT_TRUE(world.store->GetUserByUid(uid).has_value());
    // The worker is busy while the notice arrives, and goes on only once the main loop runs again.
    client.biz().taskQueue().add([&release] { release.wait(); });
    pb::ZProto notice;
    notice.set_uri(pb::ZProto_TypeImUserPortraitChanged);
    notice.mutable_imuserportraitchanged()->mutable_portrait()->set_uid(static_cast<std::uint32_t>(uid));
    notice.mutable_imuserportraitchanged()->mutable_portrait()->set_portraiturl(address);
    client.biz().ProtocolPakArrived(std::move(notice));
    loop.post([&release] { release.count_down(); });
  }
  const auto stored = world.store->GetUserByUid(uid);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->portraitUrl, address);
}

// The incoming handlers' services come with stand-ins for runs without a window (no delegate, no
// directory, no chat media); the client's start replaces each with its own part.
TEST_F(ClientStartTest, TheIncomingHandlersReachTheClientsOwnPartsNotTheStandIns) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  auto* handler = dynamic_cast<ImReceivedPakHandler*>(client.biz().incomingHandler().get());
  ASSERT_NE(handler, nullptr);
  const IncomingServices& services = handler->services();
  EXPECT_EQ(services.app.get(), static_cast<ZorvaIPhoneAppDelegate*>(&client.delegate()));
  EXPECT_EQ(dynamic_cast<DetachedAppDelegate*>(services.app.get()), nullptr);
  EXPECT_EQ(dynamic_cast<NoMediaDownloads*>(services.fileMsg.get()), nullptr);
  EXPECT_EQ(dynamic_cast<NoDirectoryCounts*>(services.channelNav.get()), nullptr);
  EXPECT_EQ(services.channel, channel::CurrentChannelInfo::sharePtr());
  ASSERT_TRUE(services.fetchMsgPicture && services.wordFilter && services.random && services.transfer && services.audio);
}

TEST(GuestWorldTest, UserInformationIsAnsweredForKnownUsersOnly) {
  pb::ImUserInfoReq request;
  request.add_uidlist(1002);
  request.add_uidlist(4242);
  request.add_uidlist(1001);
  const auto answer = GuestWorld::userInfoAnswer(request);
  ASSERT_EQ(answer.imuserinfoack().infolist_size(), 2);
  EXPECT_EQ(answer.imuserinfoack().infolist(0).userinfo().nickname(), "小红");
  EXPECT_EQ(answer.imuserinfoack().infolist(1).userinfo().nickname(), "小明");
}

}  // namespace
}  // namespace zorva::app
