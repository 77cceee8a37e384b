#pragma once

// The main window over a real account database, a fake network centre, a recording toaster and a
// recording notification service, with the home tabs pushed as the first screen.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/account/OneKeyRegController.h"
#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "foundation/ports/SystemServicesPort.h"
#include "platform/ui/Application.h"
#include "service/contacts/MUser.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/StandInScreen.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva::app {

inline void PrintTo(const StandInCall& call, std::ostream* os) {
  *os << "{\"" << call.text << "\", " << (call.pushed ? "pushed" : "not pushed") << "}";
}

}  // namespace zorva::app

namespace zorva::app::test {

// Records the local notifications scheduled.
class RecordingSystemServices : public SystemServicesPort {
 public:
  void cancelAllLocalNotifications() override {}
  void scheduleLocalNotification(const std::string& body, const std::string& action, const std::string&,
                                 int) override {
    notifications.push_back(body + "|" + action);
  }
  void playSystemSound(const std::filesystem::path&) override {}
  void playVibrate(int) override {}
  bool canSendText() const override { return false; }
  std::vector<std::string> notifications;
};

// The built profile, Me tab, feedback and recordings social screens as stand-ins that note the
// facade's calls.
namespace standin {
#define ZORVA_TEST_STAND_IN(Name)            \
  class Name : public StandInScreen {        \
    ZORVA_UI_CLASS(Name, StandInScreen)      \
   public:                                   \
    using StandInScreen::StandInScreen;      \
  };
ZORVA_TEST_STAND_IN(BuddyInfoViewController)
ZORVA_TEST_STAND_IN(SelfSettingViewController)
ZORVA_TEST_STAND_IN(FeedbackController)
ZORVA_TEST_STAND_IN(RemarkViewController)
ZORVA_TEST_STAND_IN(MySettingController)
ZORVA_TEST_STAND_IN(TakePictureViewController)
ZORVA_TEST_STAND_IN(PhotoAlbumViewController)
ZORVA_TEST_STAND_IN(AntiDisturbMainViewController)
ZORVA_TEST_STAND_IN(LocalRecordingListViewController)
ZORVA_TEST_STAND_IN(MyFollowedListViewController)
ZORVA_TEST_STAND_IN(RecordingDetailViewController)
ZORVA_TEST_STAND_IN(AboutViewController)
ZORVA_TEST_STAND_IN(SeleterGenderViewController)
ZORVA_TEST_STAND_IN(SetPushViewController)
ZORVA_TEST_STAND_IN(AntiDisturbLowestExpViewController)
ZORVA_TEST_STAND_IN(AntiDisturbQuestionViewController)
ZORVA_TEST_STAND_IN(RecordingListViewController)
ZORVA_TEST_STAND_IN(HisRecordingListViewController)
#undef ZORVA_TEST_STAND_IN
}  // namespace standin

class MainWindowTest : public testing::BizLoopTest {
 protected:
  MainWindowTest() {
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    ImBiz::setShared(biz);  // the core the built screens use
    ui::Toaster::setShared(toaster);
    MUser::setShared(std::make_shared<MUser>());
    SystemServicesPort::setShared(system);
    ImBiz::setShared(biz);  // the login screen's core
    MainWindow::Services services;
    services.biz = biz.get();
    services.user = &user;
    services.dropLoginState = [this] { ++loginStateDrops; };
    window = std::make_shared<MainWindow>(std::move(services));
    window->makeKeyAndVisible();
    // The buddy tab as a stand-in that notes the facade's calls.
    window->screens().add("FriendsViewController", [](const ScreenInit& init) { return std::make_shared<StandInScreen>(init); });
    // The channel tab as a stand-in that notes the facade's calls.
    window->screens().add("ChannelNavController", [](const ScreenInit&) { return std::make_shared<ChannelTabStandIn>(); });
    noteWith<standin::BuddyInfoViewController>("BuddyInfoViewController");
    noteWith<standin::SelfSettingViewController>("SelfSettingViewController");
    noteWith<standin::FeedbackController>("FeedbackController");
    noteWith<standin::RemarkViewController>("RemarkViewController");
    noteWith<standin::MySettingController>("MySettingController");
    noteWith<standin::TakePictureViewController>("TakePictureViewController");
    noteWith<standin::PhotoAlbumViewController>("PhotoAlbumViewController");
    noteWith<standin::AntiDisturbMainViewController>("AntiDisturbMainViewController");
    noteWith<standin::LocalRecordingListViewController>("LocalRecordingListViewController");
    noteWith<standin::MyFollowedListViewController>("MyFollowedListViewController");
    noteWith<standin::RecordingDetailViewController>("RecordingDetailViewController");
    noteWith<standin::HisRecordingListViewController>("HisRecordingListViewController");
    noteWith<standin::AboutViewController>("AboutViewController");
    noteWith<standin::SeleterGenderViewController>("SeleterGenderViewController");
    noteWith<standin::SetPushViewController>("SetPushViewController");
    noteWith<standin::AntiDisturbLowestExpViewController>("AntiDisturbLowestExpViewController");
    noteWith<standin::AntiDisturbQuestionViewController>("AntiDisturbQuestionViewController");
    window->setTabController(MainWindow::makeTabs(window->screens()));
    window->switchToTabView(true, false);
    settle();
  }
  ~MainWindowTest() override {
    window.reset();
    loop.runUntilIdle();
    OneKeyRegController::setShared(nullptr);  // a register opener made it over this core
    ImBiz::setShared(nullptr);
    SystemServicesPort::setShared(nullptr);
    MUser::setShared(nullptr);
    ui::Toaster::setShared(nullptr);
    ImBiz::reset();
    ui::Application::setShared(nullptr);
  }

  template <class Screen>
  void noteWith(const char* className) {
    window->screens().add(className, [](const ScreenInit& init) { return std::make_shared<Screen>(init); });
  }

  // Lets every slide end.
  void settle() { advance(std::chrono::seconds(1)); }
  // The home tabs with the Me tab chosen, as its tab button chooses it.
  void openMeTab() {
    window->switchToTabView(true, true);
    window->tabController()->setSelectedIndex(TabViewController::kSelfSettingTab);
    settle();
  }
  std::vector<std::string> stackClasses() const {
    std::vector<std::string> names;
    for (const auto& c : window->navigation().viewControllers()) names.push_back(c->className());
    return names;
  }
  StandInScreen* top() const { return dynamic_cast<StandInScreen*>(window->getTopViewController()); }
  StandInScreen& tab(int index) const {
    return dynamic_cast<StandInScreen&>(*window->tabController()->viewControllers().at(static_cast<std::size_t>(index)));
  }
  void addUser(std::int32_t uid, const std::string& nickname, const std::string& remark = {}) {
    DBTUser row;
    row.uid = uid;
    row.nickname = nickname;
    row.remark = remark;
    store.store->AddUser(row);
  }

  testing::TestStore store;
  std::shared_ptr<RecordingToaster> toaster = std::make_shared<RecordingToaster>();
  std::shared_ptr<RecordingSystemServices> system = std::make_shared<RecordingSystemServices>();
  UserInfoRegistry user{*biz};
  int loginStateDrops = 0;
  std::shared_ptr<MainWindow> window;
};

}  // namespace zorva::app::test
