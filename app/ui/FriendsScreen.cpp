#include "app/ui/FriendsScreen.h"

#include "app/delegate/AppDelegate.h"
#include "app/delegate/UserInfoRegistry.h"
#include "im/buddy/MemoryBuddyListHost.h"
#include "im/buddy/FriendsViewController.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {
namespace {

// The buddy list's view of the application delegate; keeps the cache and the status text itself
// while no delegate is published (a screen made alone, e.g. for pictures).
class AppBuddyListHost : public im::MemoryBuddyListHost {
 public:
  std::shared_ptr<DBTUser_UI> getUserByUID(std::int32_t uid) const override {
    if (auto* d = delegate()) return d->userInfo().getUserByUID(uid);
    return MemoryBuddyListHost::getUserByUID(uid);
  }
  std::vector<std::shared_ptr<DBTUser_UI>> cachedUsers() const override {
    if (auto* d = delegate()) return d->userInfo().users();
    return MemoryBuddyListHost::cachedUsers();
  }
  void putUser(const std::shared_ptr<DBTUser_UI>& user) override {
    if (auto* d = delegate()) return d->userInfo().setUser(user);
    MemoryBuddyListHost::putUser(user);
  }
  void removeUser(std::int32_t uid) override {
    if (auto* d = delegate()) return d->userInfo().removeUser(uid);
    MemoryBuddyListHost::removeUser(uid);
  }
  void replaceUsers(const std::vector<std::shared_ptr<DBTUser_UI>>& users) override {
    if (auto* d = delegate()) {
      // The current cache is the old one while the new one is filled, then there is none.
      auto& cache = d->userInfo();
      cache.setOldUserInfoDictionary(cache.getUserInfoDictionary());
      UserInfoRegistry::UserInfoDictionary fresh;
      for (const auto& user : users) {
        if (user) fresh[user->userInfo.uid] = user;
      }
      cache.setUserInfoDictionary(std::move(fresh));
      cache.setOldUserInfoDictionary(std::nullopt);
      return;
    }
    MemoryBuddyListHost::replaceUsers(users);
  }
  std::string loginProgressStatusText() const override {
    if (auto* d = delegate()) return d->userInfo().loginProgressStatusText();
    return MemoryBuddyListHost::loginProgressStatusText();
  }
  void setLoginProgressStatusText(const std::string& text) override {
    if (auto* d = delegate()) return d->userInfo().setLoginProgressStatusText(text);
    MemoryBuddyListHost::setLoginProgressStatusText(text);
  }
  std::string loginUserName() const override {
    if (auto* d = delegate()) return d->loginUserName().value_or(std::string{});
    return MemoryBuddyListHost::loginUserName();
  }
  std::shared_ptr<DBTUser_UI> loginUser() const override {
    if (auto* d = delegate()) return d->loginUser();
    return MemoryBuddyListHost::loginUser();
  }
  // The own record as the service sends it is the "me" the whole program shows (the store holds
  // it already).
  void setLoginUserInfo(const DBTUser& user) override {
    auto* d = delegate();
    if (!d) return MemoryBuddyListHost::setLoginUserInfo(user);
    if (d->loginUser()) {
      d->loginUser()->userInfo = user;
    } else {
      d->loadLoginUserInfoFromDB();
    }
  }
  void startLogin() override {
    if (auto* d = delegate()) d->loginHeldAccount();
  }
  void saveLoggedInAccount() override {
    auto* d = delegate();
    if (!d) return;
    if (auto accounts = DBMyInfo::ShareDBCenter()) {
      accounts->InitAndCopy();
      accounts->setName(d->loginUserName());
      accounts->setPassword(d->loginPassword());
      accounts->SaveMyInfo();
    }
    d->loadLoginUserInfoFromDB();
  }
  bool isTabViewOnTop() const override {
    auto* nav = navigator();
    const auto* top = nav ? nav->getTopViewController() : nullptr;
    return top && top->isKindOf("TabViewController");
  }
  SwitchViewPort* navigator() const override { return getStaticSwitchViewController(); }
  void showWarning(const std::string& text) override { ui::Toaster::showWarning(text); }

 private:
  static AppDelegate* delegate() { return AppDelegate::getStaticSwitchViewController(); }
};

// The screen owns its host.
class AppFriendsViewController : public im::FriendsViewController {
 public:
  AppFriendsViewController(std::unique_ptr<AppBuddyListHost> host, ImBiz& biz, std::shared_ptr<DBCenter> store)
      : FriendsViewController(biz, std::move(store), *host), host_(std::move(host)) {}

 private:
  std::unique_ptr<AppBuddyListHost> host_;
};

}  // namespace

std::shared_ptr<im::BuddyListHost> appBuddyListHost() { return std::make_shared<AppBuddyListHost>(); }

ScreenRegistry::Factory friendsScreenFactory() {
  return [](const ScreenInit&) -> std::shared_ptr<ui::ViewController> {
    auto biz = ImBiz::shareImBiz();
    auto screen = std::make_shared<AppFriendsViewController>(std::make_unique<AppBuddyListHost>(), *biz,
                                                             DBCenter::ShareDBCenter());
    screen->attach();
    return screen;
  };
}

}  // namespace zorva::app
