#include "app/ui/FriendsScreen.h"

#include <chrono>
#include <map>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/UserInfoRegistry.h"
#include "im/buddy/BuddyListHost.h"
#include "im/buddy/FriendsViewController.h"
#include "platform/Clock.h"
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
class AppBuddyListHost : public im::BuddyListHost {
 public:
  std::shared_ptr<DBTUser_UI> getUserByUID(std::int32_t uid) const override {
    if (auto* d = delegate()) return d->userInfo().getUserByUID(uid);
    const auto found = cache_.find(uid);
    return found == cache_.end() ? nullptr : found->second;
  }
  std::vector<std::shared_ptr<DBTUser_UI>> cachedUsers() const override {
    if (auto* d = delegate()) return d->userInfo().users();
    std::vector<std::shared_ptr<DBTUser_UI>> all;
    for (const auto& [uid, user] : cache_) all.push_back(user);
    return all;
  }
  void putUser(const std::shared_ptr<DBTUser_UI>& user) override {
    if (auto* d = delegate()) return d->userInfo().setUser(user);
    cache_[user->userInfo.uid] = user;
  }
  void removeUser(std::int32_t uid) override {
    if (auto* d = delegate()) return d->userInfo().removeUser(uid);
    cache_.erase(uid);
  }
  void replaceUsers(const std::vector<std::shared_ptr<DBTUser_UI>>& users) override {
    if (auto* d = delegate()) {
      d->userInfo().resetUserInfoDictionary();
      for (const auto& user : users) d->userInfo().setUser(user);
      return;
    }
    cache_.clear();
    for (const auto& user : users) cache_[user->userInfo.uid] = user;
  }
  std::string loginProgressStatusText() const override {
    if (auto* d = delegate()) return d->userInfo().loginProgressStatusText();
    return statusText_;
  }
  void setLoginProgressStatusText(const std::string& text) override {
    if (auto* d = delegate()) return d->userInfo().setLoginProgressStatusText(text);
    statusText_ = text;
  }
  std::string loginUserName() const override {
    if (auto* d = delegate()) return d->loginUserName().value_or(std::string{});
    return {};
  }
  std::string loginPassword() const override {
    if (auto* d = delegate()) return d->loginPassword().value_or(std::string{});
    return {};
  }
  std::shared_ptr<DBTUser_UI> loginUser() const override {
    if (auto* d = delegate()) return d->loginUser();
    return nullptr;
  }
  void setLoginUserInfo(const DBTUser& user) override {
    if (auto own = loginUser()) own->userInfo = user;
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
  std::int32_t nowSeconds() const override {
    const auto now = Clock::system()->wallNow().time_since_epoch();
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  }

 private:
  static AppDelegate* delegate() { return AppDelegate::getStaticSwitchViewController(); }
  std::map<std::int32_t, std::shared_ptr<DBTUser_UI>> cache_;
  std::string statusText_;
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
