// What the program's launch installs before its first step, what the program's neighbours send for
// each statistic, and the link drop reaching the delegate's background task through the core.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "app/delegate/AppShell.h"
#include "app/delegate/DesktopSystemServices.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/ports/SystemServicesPort.h"
#include "platform/ui/Vibration.h"
#include "media/device/Wav.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/TransferPorts.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/app/DelegateTestSupport.h"
#include "tests/service/support/PeerBizFixture.h"

namespace zorva::app {
namespace {

class AppStartupInstallsTest : public test::DelegateTest {};

TEST_F(AppStartupInstallsTest, TheLaunchInstallsTheReporterStorePortToastShellAndPushService) {
  // The store as it is before the launch: holding the stand-in.
  world().store->setPort(std::make_shared<DetachedStorePort>());
  ui::Application::shared().remoteRegistrationSink = nullptr;
  auto collaborators = test::fakeCollaborators(loop, biz, window, neighbours, statistics);
  collaborators.installPorts = true;
  collaborators.settings.updateFileUrl = updateFileUrl;
  delegate = AppDelegate::create(std::move(collaborators));
  ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());

  EXPECT_EQ(HttpStatisticPort::shared(), statistics);
  EXPECT_EQ(TransferStatisticPort::shared(), statistics);
  EXPECT_NE(dynamic_cast<AttributeStorePort*>(&world().store->port()), nullptr);
  EXPECT_NE(&ui::Toaster::shared(), toaster.get()) << "the shared toast took over";
  EXPECT_EQ(&biz->shell(), delegate->shell().get());
  ASSERT_TRUE(AppDelegatePort::shared());
  EXPECT_EQ(AppDelegatePort::shared()->loginUserName(), "在线好友");
  std::weak_ptr<AppDelegate> weak = delegate;
  delegate.reset();
  EXPECT_TRUE(weak.expired()) << "no installed port keeps the delegate alive";
  EXPECT_FALSE(AppDelegatePort::shared()->loginUserName());
  EXPECT_TRUE(ui::Application::shared().remoteRegistrationSink);

  AppDelegatePort::setShared(nullptr);
  TransferStatisticPort::setShared(nullptr);
  ui::Toaster::setShared(toaster);
}

// The program plays the group-message chime: the launch installs the desktop's device services,
// the chime is shipped with the program, and the shell's sound reaches the speakers' output. A
// vibration marks the window and buzzes through the same sounds, and so does a local notification.
TEST_F(AppStartupInstallsTest, TheGroupMessageChimeIsShippedAndPlaysThroughTheInstalledServices) {
  SystemServicesPort::setShared(nullptr);
  auto collaborators = test::fakeCollaborators(loop, biz, window, neighbours, statistics);
  collaborators.installPorts = true;
  collaborators.settings.updateFileUrl = updateFileUrl;
  delegate = AppDelegate::create(std::move(collaborators));
  ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
  EXPECT_NE(dynamic_cast<DesktopSystemServices*>(SystemServicesPort::shared().get()), nullptr);

  const auto chime = AppFolders::shared().resource("message.wav");
  ASSERT_FALSE(chime.empty()) << "message.wav is shipped";
  const auto read = media::wav_read_file(chime.string());
  ASSERT_TRUE(read.wav) << read.error;
  const double seconds = static_cast<double>(read.wav->samples.size()) / read.wav->format.channels / read.wav->format.rate;
  EXPECT_GT(seconds, 0.1);
  EXPECT_LT(seconds, 2.0) << "a short chime";

  std::mutex mutex;
  std::vector<std::filesystem::path> played;
  auto sounds = std::make_shared<SoundEffects>([&](const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    played.push_back(file);
    return true;
  });
  SystemServicesPort::setShared(std::make_shared<DesktopSystemServices>(loop, sounds));
  delegate->shell()->playVoice("message", "wav");
  sounds->drain();
  EXPECT_EQ(played, std::vector<std::filesystem::path>{chime});

  // A vibration marks the window and plays the shipped buzz, a short sound.
  const auto buzz = AppFolders::shared().resource("vibrate.wav");
  ASSERT_FALSE(buzz.empty()) << "vibrate.wav is shipped";
  const auto buzzRead = media::wav_read_file(buzz.string());
  ASSERT_TRUE(buzzRead.wav) << buzzRead.error;
  EXPECT_LT(static_cast<double>(buzzRead.wav->samples.size()) / buzzRead.wav->format.rate, 1.0);
  std::static_pointer_cast<DesktopSystemServices>(SystemServicesPort::shared())->installVibrationBuzz();
  int attention = 0;
  ui::Vibration::setAttention([&] { ++attention; });
  Utils::playVibrate();
  loop.runUntilIdle();
  sounds->drain();
  ui::Vibration::setBuzz(nullptr);
  EXPECT_EQ(attention, 1);
  EXPECT_EQ(played, (std::vector<std::filesystem::path>{chime, buzz}));

  // A local notification reaches the application, as the desktop shows it: the window asks for
  // attention and the notification's sound plays.
  SystemServicesPort::shared()->scheduleLocalNotification("新消息", "查看", "message.wav", 3);
  loop.runUntilIdle();
  sounds->drain();
  ui::Vibration::setAttention(nullptr);
  ASSERT_FALSE(ui::Application::shared().presentedLocalNotifications().empty());
  EXPECT_EQ(ui::Application::shared().presentedLocalNotifications().back().alertBody, "新消息");
  EXPECT_EQ(attention, 2);
  EXPECT_EQ(played, (std::vector<std::filesystem::path>{chime, buzz, chime}));
  // Addresses go to the desktop's browser, only web ones: nothing else is handed over.
  ASSERT_TRUE(ui::Application::shared().openURLSink);
  EXPECT_FALSE(ui::Application::shared().openURL("file:///etc/passwd"));
  EXPECT_FALSE(ui::Application::shared().openURL("javascript:alert(1)"));
  SystemServicesPort::setShared(nullptr);
  AppDelegatePort::setShared(nullptr);
  TransferStatisticPort::setShared(nullptr);
  ui::Toaster::setShared(toaster);
}

// The statistics' sources, answering fixed facts and keeping the service-link reports.
class FixedSources : public StatisticSources {
 public:
  std::int32_t ownUid() const override { return 500; }
  std::string macAddress() const override { return "020000000001"; }
  std::string deviceDisplayName() const override { return "Linux"; }
  std::optional<std::string> carrierName() const override { return std::nullopt; }
  bool isGuest() const override { return false; }
  bool registeredByPhone() const override { return false; }
  int netMediaType() const override { return 1; }
  std::optional<std::string> frontIp() const override { return std::nullopt; }
  std::optional<std::string> loginName() const override { return std::nullopt; }
  std::string bundleVersion() const override { return "1.0.0"; }
  std::optional<std::string> channelStatString() override { return std::nullopt; }
  void sendStatMsg(const Value& report) override {
    std::lock_guard lock(mutex);
    reports.push_back(report);
  }
  std::mutex mutex;
  std::vector<Value> reports;
};

TEST_F(AppStartupInstallsTest, EachStatisticOfTheLaunchAndExitTakesItsRoad) {
  auto sources = std::make_shared<FixedSources>();
  std::mutex mutex;
  std::vector<std::string> requests;
  HttpStatisticUtil::Options options;
  options.sources = sources;
  options.documents = world().documents();
  options.transport = [&](const std::string& address) {
    std::lock_guard lock(mutex);
    requests.push_back(address);
    return 200;
  };
  auto reporter = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
  ProgramNeighbours program(reporter);
  struct Case {
    AppStatistic event;
    const char* act;
    bool overHttp;
  };
  const Case cases[] = {{AppStatistic::AppStart, "sjzorvasm", true},
                        {AppStatistic::AppCrash, "sjzorvacr", true},
                        {AppStatistic::Update, "update", true},
                        {AppStatistic::ExitZorva, "sjzorvabex", false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.act);
    program.sendStatistic(row.event);
    reporter->waitUntilIdle();
    std::lock_guard lock(mutex);
    std::lock_guard reportLock(sources->mutex);
    if (row.overHttp) {
      ASSERT_FALSE(requests.empty());
      EXPECT_NE(requests.back().find(std::string("act=") + row.act), std::string::npos) << requests.back();
    } else {
      ASSERT_FALSE(sources->reports.empty());
      EXPECT_EQ(sources->reports.back()["act"], row.act);
    }
  }
}

TEST_F(AppStartupInstallsTest, ALinkDropInTheBackgroundStartsTheBackgroundTask) {
  makeDelegate();
  biz->setShell(delegate->shell());
  auto bridge = zorva::testing::bridgeToPeer(*biz, 1);
  ui::Application::shared().setApplicationState(ui::AppState::Background);
  static_cast<ImBizLink&>(*bridge).startBackgroundDaemon();
  EXPECT_NE(delegate->bgTask(), ui::Application::InvalidTask);
  EXPECT_EQ(ui::Application::shared().backgroundTaskCount(), 1u);
  biz->setNetCenter(traceNet);
}

// The program wires the delegate into the core's incoming handler; the two must still go when
// their owners let them go (a delegate left behind would answer notifications with a dead loop).
TEST_F(AppStartupInstallsTest, TheDelegateAndTheCoreDoNotKeepEachOtherAlive) {
  auto core = std::make_shared<ImBiz>(loop, traceNet);
  auto made = AppDelegate::create(test::fakeCollaborators(loop, core, window, neighbours, statistics));
  IncomingServices services;
  services.app = made;
  core->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*core, services));
  core->setShell(made->shell());
  // The user shown as "me" leaves the core's listeners as it goes, unless the core itself is going.
  made->setLoginUser(DBTUser_UI::getDBTUser_UI(DBTUser{}, std::nullopt, *core));
  std::weak_ptr<AppDelegate> weakDelegate = made;
  std::weak_ptr<ImBiz> weakCore = core;
  services.app.reset();
  made.reset();
  core.reset();
  loop.runUntilIdle();
  EXPECT_TRUE(weakCore.expired());
  EXPECT_TRUE(weakDelegate.expired());
}

}  // namespace
}  // namespace zorva::app
