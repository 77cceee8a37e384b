#pragma once

// The application delegate's test bed: application folders, user defaults and both databases in a
// temporary folder, the main loop on a manual clock, the messaging core over a recording network
// centre, and a main window and neighbours that write what they are asked into one trace.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "app/delegate/AppDelegate.h"
#include "app/ui/TabViewController.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/DBCenterPort.h"
#include "foundation/ports/HttpStatisticPort.h"
#include "foundation/ports/ImBizPort.h"
#include "foundation/ports/SystemServicesPort.h"
#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "im/friends/InvitePhonbookFriend.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/Vibration.h"
#include "service/contacts/AttributeStorePort.h"
#include "tests/service/support/AttributeOnlyStorePort.h"
#include "service/contacts/MUser.h"
#include "service/incoming/IncomingPorts.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/app/AppTestSupport.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva::app::test {

using Trace = std::vector<std::string>;

// Empties every process-wide port slot the program's launch fills, as in a fresh process.
inline void clearProcessPorts() {
  AppDelegatePort::setShared(nullptr);
  DBCenterPort::setShared(nullptr);
  FeedbackPort::setShared(nullptr);
  HttpStatisticPort::setShared(nullptr);
  ImBizPort::setShared(nullptr);
  MediaPathPort::setShared(nullptr);
  MyInfoPort::setShared(nullptr);
  OutgoingMessagePort::setShared(nullptr);
  SystemServicesPort::setShared(nullptr);
  TransferStatisticPort::setShared(nullptr);
  UploadRecordDelegatePort::install(nullptr);
  ui::Vibration::setBuzz(nullptr);
  im::SmsComposer::setShared(nullptr);
}

// The folders, defaults and databases of one test. Uninstalls everything it installed.
struct DelegateWorld {
  DelegateWorld() {
    const std::filesystem::path resources =
        std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
    AppFolders::setShared(std::make_shared<AppFolders>(dir.path(), resources));
    UserDefaults::setStandard(std::make_shared<UserDefaults>(dir.path() / "defaults.plist"));
    MUser::setShared(std::make_shared<MUser>());
    const auto documents = AppFolders::shared().documents();
    store = std::make_shared<DBCenter>(documents, resources, std::make_shared<zorva::test::AttributeOnlyStorePort>());
    DBCenter::setShared(store);
    accounts = std::make_shared<DBMyInfo>(documents, resources, std::make_shared<zorva::test::AttributeOnlyStorePort>());
    DBMyInfo::setShared(accounts);
  }
  ~DelegateWorld() {
    DBCenter::setShared(nullptr);
    DBMyInfo::setShared(nullptr);
    MUser::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
    AppFolders::setShared(nullptr);
  }

  // A saved account, marked as the one saved last.
  void saveAccount(std::int32_t uid, const std::string& name, const std::string& password) {
    ASSERT_TRUE(accounts->InitAndCopy());
    accounts->setUid(uid);
    accounts->setName(name);
    accounts->setPassword(password);
    ASSERT_TRUE(accounts->SaveMyInfo());
    accounts->setUid(0);
  }
  std::filesystem::path documents() const { return AppFolders::shared().documents(); }

  zorva::test::TempDir dir;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<DBMyInfo> accounts;
};

// The main window as the delegate sees it; every call goes into the trace.
class FakeWindow : public AppWindowPort {
 public:
  explicit FakeWindow(Trace& trace) : trace_(trace) {}

  void makeKeyAndVisible() override { trace_.push_back("window shown"); }
  void switchToTabView(bool first, bool animated) override {
    trace_.push_back(std::string("tab view") + (first ? " first" : "") + (animated ? " animated" : ""));
  }
  void showFirstRunGuide() override { trace_.push_back("guide"); }
  TabViewController* tabController() override { return tabs.get(); }
  bool hasFriendListView() const override { return friendList; }
  void refreshFriendIndicator() override { trace_.push_back("buddy indicator"); }
  void firstLoadFriendView() override { trace_.push_back("buddy list loaded"); }
  void showAlert(AlertRequest alert) override {
    trace_.push_back("alert " + alert.title);
    alerts.push_back(std::move(alert));
  }
  bool isCallScreenOnTop() const override { return callOnTop; }
  void switchToFriendListView(bool) override { trace_.push_back("open buddy list"); }
  void switchToTalkView(std::int32_t uid) override { trace_.push_back("open talk " + std::to_string(uid)); }

  // Presses a button of the alert with the title, by the button's title; false when none.
  bool press(const std::string& title, const std::string& button) {
    for (auto& alert : alerts) {
      if (alert.title != title) continue;
      for (std::size_t i = 0; i < alert.buttons.size(); ++i)
        if (alert.buttons[i] == button) {
          if (alert.onButton) alert.onButton(static_cast<int>(i));
          return true;
        }
    }
    return false;
  }

  std::shared_ptr<TabViewController> tabs = std::make_shared<TabViewController>(
      std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(),
      std::make_shared<ui::ViewController>(), [] { return UnreadCounts{}; });
  bool friendList = true;
  bool callOnTop = false;
  std::vector<AlertRequest> alerts;

 private:
  Trace& trace_;
};

class FakeNeighbours : public AppNeighbours {
 public:
  explicit FakeNeighbours(Trace& trace) : trace_(trace) {}

  void cleanDataWhenVersionIsNotEqual() override { trace_.push_back("channel caches checked"); }
  void clearCallAllowedPeer() override { trace_.push_back("call peer cleared"); }
  void channelFrameChanged() override { trace_.push_back("channel frame"); }
  void channelLoginUserChanged() override { trace_.push_back("channel user changed"); }
  void channelUserLoggedOut() override { trace_.push_back("channel logout"); }
  void initAudio() override { trace_.push_back("audio init"); }
  void audioEnterBackground() override { trace_.push_back("audio background"); }
  void audioEnterForeground() override { trace_.push_back("audio foreground"); }
  void clearAudio() override { trace_.push_back("audio cleared"); }
  void sendStatistic(AppStatistic event) override {
    static const char* const names[] = {"appCrash", "appStart", "update", "exitZorva"};
    trace_.push_back(std::string("statistic ") + names[static_cast<int>(event)]);
  }
  void uploadLog(const std::string& tag) override { trace_.push_back("log upload " + tag); }

 private:
  Trace& trace_;
};

// The foundation's installation report.
class InstallReport : public HttpStatisticPort {
 public:
  explicit InstallReport(Trace& trace) : trace_(trace) {}
  void install() override { trace_.push_back("statistic install"); }

 private:
  Trace& trace_;
};

// Records each login the core starts: "login <name> <password>" or "login <name> as guest".
class TraceNetCenter : public testing::FakeNetCenter {
 public:
  explicit TraceNetCenter(Trace& trace) : trace_(trace) {}
  void loginAs(const std::string& name, const std::optional<std::string>& password) override {
    FakeNetCenter::loginAs(name, password);
    trace_.push_back("login " + name + (password ? " " + *password : " as guest"));
  }

 private:
  Trace& trace_;
};

// What a test's delegate is made of: the fakes, and no ports installed.
inline AppDelegate::Collaborators fakeCollaborators(RunLoop& loop, std::shared_ptr<ImBiz> biz,
                                                    std::shared_ptr<AppWindowPort> window,
                                                    std::shared_ptr<AppNeighbours> neighbours,
                                                    std::shared_ptr<HttpStatisticUtil> statistics) {
  AppDelegate::Collaborators collaborators;
  collaborators.loop = &loop;
  collaborators.application = &ui::Application::shared();
  collaborators.biz = std::move(biz);
  collaborators.window = std::move(window);
  collaborators.neighbours = std::move(neighbours);
  collaborators.statistics = std::move(statistics);
  collaborators.installPorts = false;
  return collaborators;
}

// The delegate over the fakes, on the main loop of BizLoopTest, with its ports left alone.
class DelegateTest : public testing::BizLoopTest {
 public:
  DelegateTest() {
    biz->setNetCenter(traceNet);
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    ui::Toaster::setShared(toaster);
    HttpStatisticPort::setShared(std::make_shared<InstallReport>(trace));
    NetworkTaskMgr2::setShared(transfers);
    makeStatistics();
  }
  ~DelegateTest() override {
    // A running download hands its result to the main loop and waits: the manager goes on another
    // thread while this one runs the loop.
    NetworkTaskMgr2::setShared(nullptr);
    std::atomic<bool> gone{false};
    std::thread closer([&] {
      transfers.reset();
      gone = true;
    });
    loop.runUntil([&] { return gone.load(); }, std::chrono::seconds(30));
    closer.join();
    delegate.reset();
    window.reset();
    statistics.reset();
    clearProcessPorts();
    ui::Toaster::setShared(nullptr);
    ui::Application::setShared(nullptr);
  }

  // A new device: fresh folders and databases, a new core, no delegate, an empty trace.
  void restart() {
    delegate.reset();
    window->alerts.clear();
    worldHolder.reset();
    worldHolder = std::make_unique<DelegateWorld>();
    drain();
    biz = std::make_shared<ImBiz>(loop, traceNet);
    biz->setNetworkProbeUrl("http://127.0.0.1:9/");
    traceNet->logins.clear();
    makeStatistics();
    trace.clear();
  }
  void makeStatistics() {
    HttpStatisticUtil::Options options;
    options.documents = world().documents();
    options.transport = [](const std::string&) { return 200; };
    statistics = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
  }
  DelegateWorld& world() { return *worldHolder; }

  // The update file comes from updateFileUrl (a closed loopback port unless a test serves it).
  std::shared_ptr<AppDelegate> makeDelegate(AppDelegateSettings settings = {}) {
    settings.updateFileUrl = updateFileUrl;
    auto collaborators = fakeCollaborators(loop, biz, window, neighbours, statistics);
    collaborators.settings = std::move(settings);
    delegate = AppDelegate::create(std::move(collaborators));
    return delegate;
  }
  // Launches a delegate made with the settings and returns the trace of the launch.
  Trace launch(AppDelegateSettings settings = {}) {
    makeDelegate(std::move(settings));
    trace.clear();
    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions());
    return trace;
  }

  std::unique_ptr<DelegateWorld> worldHolder = std::make_unique<DelegateWorld>();
  Trace trace;
  std::shared_ptr<TraceNetCenter> traceNet = std::make_shared<TraceNetCenter>(trace);
  std::shared_ptr<RecordingToaster> toaster = std::make_shared<RecordingToaster>();
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(trace);
  std::shared_ptr<FakeNeighbours> neighbours = std::make_shared<FakeNeighbours>(trace);
  std::shared_ptr<HttpStatisticUtil> statistics;
  std::shared_ptr<NetworkTaskMgr2> transfers = std::make_shared<NetworkTaskMgr2>();
  std::string updateFileUrl =
      "http://127.0.0.1:" + std::to_string(zorva::test::unusedLoopbackPort()) + "/m/iphone_update";
  std::shared_ptr<AppDelegate> delegate;
};

}  // namespace zorva::app::test
