#pragma once

// The buddy list's test bench: a real account store in a temporary folder, the messaging core over
// a recording network centre, a headless UI on the manual clock, a host that keeps the buddy cache
// and the status text, and a facade that records what the list opens.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im/buddy/BuddyListHost.h"
#include "im/buddy/FriendsViewController.h"
#include "im/buddy/MemoryBuddyListHost.h"
#include "platform/ui/Application.h"
#include "tests/support/ui/UiDriver.h"
#include "platform/ui/Window.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/widgets/ImViewFixture.h"

namespace zorva::im::test {

inline DBTUser userRow(std::int32_t uid, const std::string& nickname) {
  DBTUser user;
  user.uid = uid;
  user.nickname = nickname;
  return user;
}

class BuddyFacade : public ui::test::RecordingFacade {
 public:
  std::vector<std::string> opened;
  bool loginOnTop = false;
  bool isLoginViewOnTop() const override { return loginOnTop; }
  void switchToTalkView(std::int32_t uid) override { opened.push_back("talk " + std::to_string(uid)); }
  void switchToColonyTalkView(std::int32_t id) override { opened.push_back("colony " + std::to_string(id)); }
  void showFriendOrStrangerInfoViewByUid(std::int32_t uid) override { opened.push_back("profile " + std::to_string(uid)); }
  void switchToSearchNewFriendView() override { opened.push_back("search"); }
  void switchToFriendInfoView(const std::shared_ptr<DBTUser_UI>& user) override {
    opened.push_back("friend page " + std::to_string(user->userInfo.uid));
  }
  void switchToStrangerInfoView(const std::shared_ptr<DBTUser_UI>& user) override {
    opened.push_back("stranger page " + std::to_string(user->userInfo.uid));
  }
  std::shared_ptr<ui::ViewController> switchToLoginView(bool animated) override {
    opened.push_back(animated ? "login animated" : "login");
    return {};
  }
};

class FakeBuddyHost : public MemoryBuddyListHost {
 public:
  FakeBuddyHost() {
    userName = "10001";
    nav = facade.get();
  }
  void saveLoggedInAccount() override { ++saves; }
  bool isTabViewOnTop() const override { return tabOnTop; }
  void showWarning(const std::string& text) override { warnings.push_back(text); }
  std::int32_t nowSeconds() const override { return now; }

  int saves = 0;
  bool tabOnTop = true;
  std::shared_ptr<BuddyFacade> facade = std::make_shared<BuddyFacade>();
  std::vector<std::string> warnings;
  std::int32_t now = 1'700'000'000;
};

class BuddyListTest : public testing::BizLoopTest {
 protected:
  static constexpr std::int32_t kCommonGroup = 1;

  BuddyListTest() {
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    driver = std::make_unique<ui::UiDriver>(ui::Application::shared(), *clock, loop);
  }
  ~BuddyListTest() override {
    screen.reset();
    window.reset();
    driver.reset();
    loop.runUntilIdle();
    ui::Application::setShared(nullptr);
  }

  DBCenter& db() { return *store.store; }

  // A buddy in the store (and in the friend group when given).
  void buddy(std::int32_t uid, const std::string& nickname, std::int32_t group = kCommonGroup, const std::string& remark = {}) {
    DBTUser user;
    user.uid = uid;
    user.nickname = nickname;
    user.remark = remark;
    db().AddFriend(user);
    groups[group].push_back(uid);
  }
  // Writes the friend groups collected by buddy() (and those named) to the store.
  void writeGroups(std::map<std::int32_t, std::string> names = {{kCommonGroup, "我的好友"}}) {
    for (const auto& [id, name] : names) db().addGroupInfo(id, name, groups[id]);
  }
  // A stranger in the store who asked to be a friend (a pending request).
  void pendingRequest(std::int32_t uid, const std::string& nickname) {
    DBTUser user;
    user.uid = uid;
    user.nickname = nickname;
    db().AddUser(user);
    db().AddFriendHistory(uid, "hi", 1, 1);
  }
  void colony(std::int32_t id, const std::string& name, std::int32_t flag = 1) {
    DBColony colony;
    colony.colony_id = id;
    colony.colony_name = name;
    colony.receive_msg_flag = flag;
    db().addColony(colony);
  }
  std::shared_ptr<DBTUser_UI> cached(std::int32_t uid) { return host.getUserByUID(uid); }
  void setOnline(std::int32_t uid, bool online) {
    pb::UserStatus status;
    status.set_uid(static_cast<std::uint32_t>(uid));
    status.set_imstate(online ? pb::ImState0 : pb::ImState1);
    cached(uid)->status = status;
  }
  // The screen with its view loaded and the model built.
  FriendsViewController& show() {
    screen = FriendsViewController::make(*biz, store.store, host);
    window->setRootViewController(screen);
    screen->model().refreshFriendListFromDB();
    loop.runUntilIdle();
    return *screen;
  }
  // show() with every section open.
  FriendsViewController& showAllOpen() {
    auto& list = show();
    for (auto& section : list.model().groupInfo()) section->open = true;
    list.redraw();
    loop.runUntilIdle();
    return list;
  }
  std::vector<std::string> titles() {
    std::vector<std::string> names;
    for (const auto& section : screen->model().groupInfo()) names.push_back(section->sectionTitle);
    return names;
  }
  static std::vector<std::int32_t> ids(const SectionInfo& section) {
    std::vector<std::int32_t> out;
    for (const auto& entry : section.userList) out.push_back(SectionInfo::entryId(entry));
    return out;
  }

  testing::TestStore store;
  FakeBuddyHost host;
  std::shared_ptr<ui::Window> window;
  std::unique_ptr<ui::UiDriver> driver;
  std::shared_ptr<FriendsViewController> screen;
  std::map<std::int32_t, std::vector<std::int32_t>> groups;
};

}  // namespace zorva::im::test
