#pragma once

// The friend screens on a headless UI and the manual clock, over the real messaging core signed in
// to the local service peer (buddies 1001 and 1002) and its world of users to find and add, with a
// real account database and the documents in a temporary folder; a navigation facade that records
// what the screens open and close, and the toasts they show.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "im/buddy/MemoryBuddyListHost.h"
#include "im/friends/FriendScreensKit.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toaster.h"
#include "tests/support/ui/UiDriver.h"
#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/Window.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBook.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/widgets/ImViewFixture.h"
#include "tools/servicepeer/FriendsWorld.h"

namespace zorva::im::test {

class FriendsFacade : public ui::test::RecordingFacade {
 public:
  std::vector<std::string> opened;
  void note(const std::string& what) { opened.push_back(what); }
  int count(const std::string& what) const { return static_cast<int>(std::count(opened.begin(), opened.end(), what)); }

  void switchFromAddBuddyView() override { note("leave add buddy"); }
  void switchToAddBuddyView(std::int32_t uid) override { note("add buddy " + std::to_string(uid)); }
  void switchToTalkView(std::int32_t uid) override { note("talk " + std::to_string(uid)); }
  void showFriendOrStrangerInfoViewByUid(std::int32_t uid) override { note("profile " + std::to_string(uid)); }
  void switchToFriendInfoView(const std::shared_ptr<DBTUser_UI>& user) override {
    note("friend info " + std::to_string(user->userInfo.uid));
  }
  void switchToStrangerInfoView(const std::shared_ptr<DBTUser_UI>& user) override {
    note("stranger info " + std::to_string(user->userInfo.uid));
  }
  void switchToSearchNewFriendByZorvaView() override { note("by number"); }
  void switchToSearchNewFriendByPhoneView() override { note("by phone"); }
  void switchFromSearchNewFriendByPhone() override { note("leave by phone"); }
  void switchFromSearchNewFriendByZorva() override { note("leave by number"); }
  void switchToInvitePhonebookFriendView(const PhoneBookContact& contact) override { note("invite " + contact.phone); }
  void switchFromInvitePhonebookFriend() override { note("leave invite"); }
  void switchToBindMobileView() override { note("bind mobile"); }
  void switchToTabView(bool, bool) override { note("tabs"); }
  void switchToRegisterView(bool) override { note("register"); }
  std::shared_ptr<ui::ViewController> switchToLoginView(bool) override {
    note("login");
    return nullptr;
  }
};

// Counts what the service delivers to listeners of its uris: once it heard one, every listener of
// that uri has been told.
struct HeardProbe : ImBizNotificationToUIDelegate {
  int heard = 0;
  void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray&) override { ++heard; }
};

class FriendsToasts : public ui::Toaster {
 public:
  void showToast(ui::ToastKind kind, const std::string& text) override {
    texts.push_back(text);
    kinds.push_back(kind);
  }
  std::vector<std::string> texts;
  std::vector<ui::ToastKind> kinds;
};

inline DBTUser friendRow(std::int32_t uid, const std::string& nickname, std::int32_t imid = 0) {
  DBTUser user;
  user.uid = uid;
  user.imid = imid ? imid : uid;
  user.nickname = nickname;
  return user;
}

inline PhoneBookContact phoneContact(const std::string& name, const std::string& phone, std::int32_t uid,
                                     std::int32_t status, std::int32_t seen = 0) {
  PhoneBookContact made;
  made.name = name;
  made.phone = phone;
  made.tag = phoneTag(phone);
  made.uid = uid;
  made.userStatus = status;
  made.updatedToServer = true;
  made.isNewZorvaReaded = seen;
  return made;
}

class FriendScreensTest : public zorva::testing::PeerBizTest {
 protected:
  static constexpr std::int32_t kOwn = zorva::testing::TestStore::kOwnUid;

  static servicepeer::FriendsWorld::Options quietWorld() {
    servicepeer::FriendsWorld::Options options;
    options.requester = 0;
    options.confirmAfter = std::chrono::milliseconds(10);
    return options;
  }

  explicit FriendScreensTest(servicepeer::FriendsWorld::Options options = quietWorld())
      : world(peer, std::move(options)) {
    AppFolders::setShared(std::make_shared<const AppFolders>(home.path(), AppFolders::fromEnvironment().resources()));
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    driver = std::make_unique<ui::UiDriver>(ui::Application::shared(), *clock, loop);
    ui::Toaster::setShared(toasts);
    setStaticSwitchViewController(&facade);
    ImBiz::setShared(biz);
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz));
    biz->setShell(shell);
    biz->phoneBook().setDocumentsFolder(home.path());
    host->nav = &facade;
    host->userName = "alice";
    host->me = DBTUser_UI::getDBTUser_UI(friendRow(kOwn, "我", 88500), std::nullopt, *biz);
  }
  ~FriendScreensTest() override {
    driver->settle();
    input_.reset();
    shown.reset();
    window.reset();
    biz->phoneBook().waitUntilIdle();
    ImBiz::setShared(nullptr);
    setStaticSwitchViewController(nullptr);
    ui::Toaster::setShared(nullptr);
    driver.reset();
    ui::Application::setShared(nullptr);
    AppFolders::setShared(nullptr);
  }

  struct Shell : DetachedShell {
    bool isAppActive() const override { return true; }
    std::string loginUserName() const override { return "alice"; }
  };

  void login() {
    biz->login("alice", std::string("secret"));
    ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess && store.store->IsFriend(1001); }));
    settle();
  }

  FriendServices services() {
    return FriendServices{biz, store.store, host, [this](std::int32_t uid) { pending.push_back(uid); },
                          [this] { ++badgeRefreshes; },
                          [this](ui::ViewController&) { facade.note("one-key registration"); }, {}};
  }

  // Pushes the screen as the main window would and lets it load.
  template <class Screen>
  Screen& open(std::shared_ptr<Screen> screen) {
    shown = screen;
    auto nav = std::make_shared<ui::NavigationController>(screen);
    nav->setNavigationBarHidden(true, false);
    window->setRootViewController(nav);
    facade.top = screen;
    driver->settle();
    return *screen;
  }

  // Another screen pushed over the opened one, then a memory warning: the covered screen's view is
  // unloaded. uncover() pops back to it, which loads its view again.
  void coverAndWarn(ui::ViewController& screen) {
    auto* nav = screen.navigationController();
    ASSERT_NE(nav, nullptr);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    driver->settle();
    ui::ViewController::broadcastMemoryWarning();
    ASSERT_FALSE(screen.isViewLoaded());
  }
  void uncover(ui::ViewController& screen) {
    auto* nav = screen.navigationController();
    ASSERT_NE(nav, nullptr);
    nav->popViewControllerAnimated(false);
    driver->settle();
    ASSERT_TRUE(screen.isViewLoaded());
  }

  // Moves the client's clock and runs what fell due.
  void advance(Duration step) {
    clock->advance(step);
    driver->settle();
  }
  // Waits (in real time) for what the peer answers.
  bool waitFor(const std::function<bool()>& predicate) {
    const bool ok = runUntil([&] {
      driver->settle();
      return predicate();
    });
    settle();
    return ok;
  }

  std::vector<pb::ZProto> sent(int uri) const {
    std::vector<pb::ZProto> out;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == uri) out.push_back(envelope);
    return out;
  }

  // The phone book's cache file holds these contacts, and the phone book reads it.
  void givePhoneBook(const std::vector<PhoneBookContact>& contacts) {
    PhoneBookContacts list;
    for (const auto& contact : contacts) list.phoneBookArray.push_back(std::make_shared<PhoneBookContact>(contact));
    ASSERT_TRUE(KeyedArchive::archiveRootObject(list.encode(), biz->phoneBook().cacheFile()));
    biz->phoneBook().readPhoneBookContacts();
  }

  bool hasToast(const std::string& text) const {
    return std::find(toasts->texts.begin(), toasts->texts.end(), text) != toasts->texts.end();
  }

  ui::UiInput& input() {
    if (!input_) input_ = std::make_unique<ui::UiInput>(*driver, ui::Application::shared());
    return *input_;
  }

  zorva::test::TempDir home;
  servicepeer::FriendsWorld world;
  std::shared_ptr<ui::Window> window;
  std::unique_ptr<ui::UiDriver> driver;
  FriendsFacade facade;
  std::shared_ptr<FriendsToasts> toasts = std::make_shared<FriendsToasts>();
  std::shared_ptr<Shell> shell = std::make_shared<Shell>();
  std::shared_ptr<MemoryBuddyListHost> host = std::make_shared<MemoryBuddyListHost>();
  std::vector<std::int32_t> pending;
  int badgeRefreshes = 0;
  std::shared_ptr<ui::ViewController> shown;
  std::unique_ptr<ui::UiInput> input_;
};

}  // namespace zorva::im::test
