#include "app/ui/FriendSearchScreenTable.h"

#include "app/account/OneKeyRegController.h"
#include "app/ui/FriendsScreen.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "im/friends/AddBuddyViewController.h"
#include "im/friends/InvitePhonbookFriend.h"
#include "im/friends/SearchNewFriendByPhoneViewController.h"
#include "im/friends/SearchNewFriendByZorvaViewController.h"
#include "im/friends/SearchNewFriendViewController.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace zorva::app {

namespace {

MainWindow* friendsMainWindow() { return dynamic_cast<MainWindow*>(getStaticSwitchViewController()); }

im::FriendServices appFriendServices() {
  im::FriendServices services;
  services.biz = ImBiz::shareImBiz();
  services.store = DBCenter::ShareDBCenter();
  services.host = appBuddyListHost();
  services.addPendingFriend = [](std::int32_t uid) {
    if (auto* window = friendsMainWindow(); window && window->tabController()) window->tabController()->addPendingFriend(uid);
  };
  services.tabBar = []() -> ui::TabBar* {
    auto* window = friendsMainWindow();
    return window && window->tabController() ? &window->tabController()->tabBar() : nullptr;
  };
  services.popOneKeyReg = [](ui::ViewController& over) { OneKeyRegController::popOneKeyRegView(&over); };
  services.refreshMessageCountData = [] {
    if (auto* window = friendsMainWindow(); window && window->tabController()) window->tabController()->refreshMessageCountData();
  };
  return services;
}

template <class Screen>
ScreenRegistry::Factory friendScreen() {
  return [](const ScreenInit&) { return std::make_shared<Screen>(appFriendServices()); };
}

}  // namespace

void registerFriendSearchScreens(ScreenRegistry& r) {
  r.add("SearchNewFriendViewController", friendScreen<im::SearchNewFriendViewController>());
  r.add("SearchNewFriendByZorvaViewController", friendScreen<im::SearchNewFriendByZorvaViewController>());
  r.add("SearchNewFriendByPhoneViewController", friendScreen<im::SearchNewFriendByPhoneViewController>());
  r.add("InvitePhonbookFriend", friendScreen<im::InvitePhonbookFriend>());
  r.add("AddBuddyViewController", friendScreen<im::AddBuddyViewController>());
}

}  // namespace zorva::app
