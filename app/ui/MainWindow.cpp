#include "app/ui/MainWindow.h"

#include <any>

#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/TabViewController.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toaster.h"
#include "service/biz/BizNetCenter.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {

void PhoneCallServicePort::cleanUp() {
  Utils::log(LogModule::kPhoneCall, LogLevel::kInfo, "Phone call Service clean up");
  allowedPeer_ = 0;
}

MainWindow::MainWindow(Services services)
    : services_(std::move(services)), navigation_(std::make_shared<ui::NavigationController>()) {
  navigation_->setNavigationBarHidden(true, false);
  setRootViewController(navigation_);
}

MainWindow::~MainWindow() {
  if (getStaticSwitchViewController() == this) setStaticSwitchViewController(nullptr);
}

std::shared_ptr<TabViewController> MainWindow::makeTabs(const ScreenRegistry& screens) {
  const std::pair<const char*, const char*> tabs[] = {
      {"FriendsViewController", "我的好友"},
      {"ChannelNavController", "语音社区"},
      {"SelfSettingViewController", "我的设置"},
  };
  std::vector<std::shared_ptr<ui::ViewController>> made;
  for (const auto& [className, title] : tabs) {
    made.push_back(screens.make(className, {}));
    if (made.back()) made.back()->tabBarItem().title = title;
  }
  return std::make_shared<TabViewController>(made[0], made[1], made[2]);
}

// ---- the stack

ui::ViewController* MainWindow::getTopViewController() const { return navigation_->topViewController(); }

void MainWindow::pushView(std::shared_ptr<ui::ViewController> controller, bool animated) {
  if (!controller) return;
  const auto& stack = navigation_->viewControllers();
  if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
    navigation_->popToViewController(controller.get(), Utils::isAnimated(animated));
    return;
  }
  navigation_->pushViewController(std::move(controller), Utils::isAnimated(animated));
}

void MainWindow::popView(bool animated) { navigation_->popViewControllerAnimated(Utils::isAnimated(animated)); }

void MainWindow::switchToView(std::shared_ptr<ui::ViewController> controller) {
  if (!controller) return;
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "switchToView called dest:{}", controller->className());
  pushView(std::move(controller), true);
}

void MainWindow::switchViewAnimated(std::shared_ptr<ui::ViewController> controller, bool animated) {
  if (!controller) return;
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "switchViewAnimated called dest:{}", controller->className());
  pushView(std::move(controller), animated);
}

std::shared_ptr<ui::ViewController> MainWindow::make(const std::string& className, const std::string& nibName,
                                                     const std::function<void(SwitchableScreen&)>& before) {
  auto controller = services_.screens.make(className, ScreenInit{nibName, {}, {}, false});
  if (!controller) {
    Utils::logf(LogModule::kUserList, LogLevel::kError, "no screen registered for {}", className);
    return nullptr;
  }
  if (before) {
    if (auto* screen = dynamic_cast<SwitchableScreen*>(controller.get())) before(*screen);
  }
  return controller;
}

std::shared_ptr<ui::ViewController> MainWindow::open(const std::string& className, const std::string& nibName,
                                                     const std::function<void(SwitchableScreen&)>& before,
                                                     const std::function<void(SwitchableScreen&)>& after) {
  auto controller = make(className, nibName, before);
  if (!controller) return nullptr;
  switchViewAnimated(controller);
  if (after) {
    if (auto* screen = dynamic_cast<SwitchableScreen*>(controller.get())) after(*screen);
  }
  return controller;
}

// ---- users and chats

void MainWindow::showFriendOrStrangerInfoViewByUid(std::int32_t uid) {
  std::shared_ptr<DBTUser_UI> user = services_.user ? services_.user->getUserByUID(uid) : nullptr;
  auto store = DBCenter::ShareDBCenter();
  if (!user) {
    DBTUser row;
    row.uid = uid;
    if (auto stored = store->GetUserByUid(uid)) row = *stored;
    user = DBTUser_UI::getDBTUser_UI(row, std::nullopt, *services_.biz);
  }
  user->readDBTUser_UIIcon(false);
  if (auto info = DBMyInfo::ShareDBCenter(); info && info->uid() == uid) {
    selectTab(TabViewController::kSelfSettingTab);
    return;
  }
  if (store->IsFriend(uid)) {
    switchToFriendInfoView(user);
  } else {
    switchToStrangerInfoView(user);
  }
}

namespace {

void setChatTitle(SwitchableScreen& screen, const std::string& title) {
  if (auto* label = screen.mTitle()) {
    label->setText(title);
  } else {
    screen.setMTitleText(title);
  }
}

}  // namespace

void MainWindow::switchToTalkView(std::int32_t uid) {
  if (auto* top = dynamic_cast<SwitchableScreen*>(getTopViewController());
      top && getTopViewController()->isKindOf("ConversationController") && top->mFriendUid() == uid) {
    return;
  }
  auto store = DBCenter::ShareDBCenter();
  auto row = store->GetUserByUid(uid);
  if (!row) {
    row = DBTUser{};
    row->uid = uid;
    if (!store->AddUser(*row)) {
      Utils::log(LogModule::kUserList, LogLevel::kError,
                 "Friend not in user/neighbor table,can't find userInfo,and create user failed!!! Would not switch into talk view");
      return;
    }
  }
  open("ConversationController", "ConversationView", [&](SwitchableScreen& s) {
    s.setMFriendUid(row->uid);
    setChatTitle(s, row->remark.empty() ? row->nickname : row->remark);
  });
}

void MainWindow::switchToColonyTalkView(std::int32_t colonyId) {
  if (auto* top = dynamic_cast<SwitchableScreen*>(getTopViewController());
      top && getTopViewController()->isKindOf("ColonyConversationController") && top->mColonyId() == colonyId) {
    return;
  }
  auto colony = DBCenter::ShareDBCenter()->GetColonyById(colonyId);
  if (!colony) return;
  open("ColonyConversationController", "ConversationView", [&](SwitchableScreen& s) {
    s.setMColonyId(colonyId);
    setChatTitle(s, colony->colony_name);
  });
}

// ---- login

bool MainWindow::isLoginViewOnTop() const {
  const auto* top = getTopViewController();
  return top != nullptr && top->isKindOf("NewLoginController");
}

void MainWindow::setFirstRunGuide(std::shared_ptr<ui::ViewController> guide) {
  dismissFirstRunGuide();
  if (!guide || !tabController_) return;
  tabController_->view().addSubview(guide->viewPtr());
  firstRunGuide_ = std::move(guide);
}

bool MainWindow::dismissFirstRunGuide() {
  if (!firstRunGuide_) return false;
  const auto guide = std::move(firstRunGuide_);
  if (guide->isViewLoaded()) guide->view().removeFromSuperview();
  return true;
}

std::shared_ptr<ui::ViewController> MainWindow::switchToLoginView(bool animated) {
  dismissFirstRunGuide();
  if (isLoginViewOnTop()) return navigation_->viewControllers().back();
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "Into SwitchToLoginView");
  if (services_.dropLoginState) services_.dropLoginState();
  if (services_.user) services_.user->resetUserInfoDictionary();
  if (auto* friends = tabScreen(TabViewController::kFriendTab)) friends->resetGroup();

  auto login = make("NewLoginController", "NewLoginController");
  if (login) {
    switchViewAnimated(login, animated);
    if (auto* screen = dynamic_cast<SwitchableScreen*>(login.get())) {
      screen->refreshData();
      screen->setMOpenedByRegisterBtn(false);
    }
  }
  if (services_.biz && services_.biz->imNetCenter()) services_.biz->imNetCenter()->ResetLastLoginTime();
  if (services_.user) services_.user->setLoginProgressStatusText(kLoggingInText);
  if (auto* friends = tabScreen(TabViewController::kFriendTab)) friends->showLoginProgressStatus(kLoggingInText);
  if (auto store = DBCenter::installed()) store->setNewLoginStatusText(kLoggingInText);
  return login;
}

// ---- tabs and channels

void MainWindow::addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) {
  if (auto* friends = tabScreen(TabViewController::kFriendTab)) friends->addUserToRecentGroup(uid, timestamp, type);
}

void MainWindow::reloadRecentGroup() {
  if (auto* friends = tabScreen(TabViewController::kFriendTab)) friends->reloadRecentGroup();
}

SwitchableScreen* MainWindow::tabScreen(int index) const {
  if (!tabController_) return nullptr;
  const auto& tabs = tabController_->viewControllers();
  if (index < 0 || static_cast<std::size_t>(index) >= tabs.size()) return nullptr;
  return dynamic_cast<SwitchableScreen*>(tabs[static_cast<std::size_t>(index)].get());
}

void MainWindow::selectTab(int index) {
  if (tabController_) tabController_->setSelectedIndex(index);
}

void MainWindow::switchToTabView(bool /*first*/, bool animation) {
  if (!tabController_) return;
  if (animation) {
    switchViewAnimated(tabController_);
  } else {
    switchToView(tabController_);
  }
  refreshTabView();
}

void MainWindow::switchToFriendListView(bool flag) {
  // The flag goes to the first (ignored) place: the tabs always come back animated.
  switchToTabView(flag, true);
  selectTab(TabViewController::kFriendTab);
}

void MainWindow::switchToSelfSettingView() {
  switchToTabView(true, true);
  selectTab(TabViewController::kSelfSettingTab);
}

void MainWindow::switchToChannelTabView(bool first, bool animation) {
  switchToTabView(first, animation);
  selectTab(TabViewController::kChannelTab);
  if (tabController_ && tabController_->viewControllers().size() > TabViewController::kChannelTab) {
    auto& channelTab = tabController_->viewControllers()[TabViewController::kChannelTab];
    if (auto* nav = dynamic_cast<ui::NavigationController*>(channelTab.get())) {
      nav->popToRootViewControllerAnimated(false);
      if (!nav->viewControllers().empty()) {
        if (auto* root = dynamic_cast<SwitchableScreen*>(nav->viewControllers().front().get())) {
          root->popContentNavigatorToRoot();
        }
      }
    }
  }
  if (auto room = MUser::sharedUser()->attr(kChannelRoomAttr)) {
    if (const auto* weak = std::any_cast<std::weak_ptr<ui::ViewController>>(&*room)) {
      if (auto controller = weak->lock(); controller && controller->isViewLoaded()) {
        for (const auto& subview : controller->view().subviews()) {
          if (subview->tag() == kChannelRoomOverlayTag) {
            subview->removeFromSuperview();
            break;
          }
        }
      }
    }
  }
}

bool MainWindow::openChannel(std::int32_t sid) {
  switchToChannelTabView(true, false);
  if (!tabController_ || tabController_->viewControllers().size() <= TabViewController::kChannelTab) return false;
  auto& channelTab = tabController_->viewControllers()[TabViewController::kChannelTab];
  if (sid == kSpecialPageChannel) {
    if (auto* nav = dynamic_cast<SwitchableScreen*>(channelTab.get())) nav->shouldJoinChannel(sid);
    return false;
  }
  MUser::sharedUser()->setAttr(std::int32_t{11}, kChannelCategoryAttr);
  if (auto* nav = dynamic_cast<ui::NavigationController*>(channelTab.get()); nav && !nav->viewControllers().empty()) {
    if (auto* root = dynamic_cast<SwitchableScreen*>(nav->viewControllers().front().get())) {
      root->showNotLoginSuccess(sid);
    }
  }
  return true;
}

void MainWindow::switchToChannelWithSidFollowUid(std::int32_t sid, std::int32_t uid) {
  if (sid == 0 || sid == -1) return;
  if (!openChannel(sid)) return;
  if (uid > 0 && services_.biz) services_.biz->queryFriendSubsession(uid);
}

void MainWindow::switchToChannelWithSidAndSubSid(std::int32_t sid, std::int32_t subSid) {
  if (sid == 0 || subSid == -1) return;
  if (!openChannel(sid)) return;
  MUser::sharedUser()->setAttr(subSid, kFollowSubSidAttr);
  MUser::sharedUser()->setAttr(sid, kFollowSidAttr);
}

// ---- calls

bool MainWindow::allowDial(std::int32_t uid) {
  if (!services_.biz || !services_.biz->IsOnline(true)) return false;
  if (services_.user) {
    if (auto peer = services_.user->getUserByUID(uid); peer && peer->userInfo.state == 2) {
      ui::Toaster::showWarning(kPeerOfflineText);
      return false;
    }
  }
  auto& calls = *services_.callService;
  if (const auto allowed = calls.mAllowedPeerId(); allowed != 0) {
    services_.biz->Session1On1CancelReq(allowed, 2);
    calls.cleanUp();
  }
  Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "set allowed outgoing call peer uid={}", uid);
  calls.setMAllowedPeerId(uid);
  return true;
}

void MainWindow::switchToCallView(std::int32_t uid, bool isDial) {
  if (isDial && !allowDial(uid)) return;
  auto* top = getTopViewController();
  const bool onTop = top && top->isKindOf("PhoneCallController");
  const ScreenInit init{"PhoneCallController", {}, {}, isDial};
  auto controller = services_.screens.make("PhoneCallController", init);
  if (!controller) return;
  if (auto* screen = dynamic_cast<SwitchableScreen*>(controller.get())) screen->setMFriendUid(uid);
  if (onTop) {
    popView(true);
    pushView(controller, true);
  } else {
    switchViewAnimated(controller);
    if (!isDial && ui::Application::shared().applicationState() != ui::AppState::Active) {
      std::string text = "来电";
      if (auto row = DBCenter::ShareDBCenter()->GetUserByUid(uid)) {
        text = (row->remark.empty() ? row->nickname : row->remark) + "来电";
      }
      Utils::addLocalPushNotification(text, "查看", "");
    }
  }
  setMIsPhoneCallViewOnTop(true);
}

}  // namespace zorva::app
