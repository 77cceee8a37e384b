// The buddy tab inside the running client against the local service peer's buddy-list world: after
// an account login the tab shows the account's own name and the world's users in their friend
// groups with presence, the offline messages' senders lead the recent contacts with their unread
// counts, and a presence notice reorders the group.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ClientStart.h"
#include "app/account/LoginController.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "im/buddy/FriendsViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "tests/app/AccountClientFixture.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/DelegateTestSupport.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/GuestWorld.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::app {
namespace {

class BuddyTabInClientTest : public test::AccountClientFixture {
 protected:
  // Lets the list's coalesced refresh run.
  void settle() {
    clock->advance(std::chrono::milliseconds(150));
    loop.runUntilIdle();
  }

  // The buddy tab's list (null when the first tab is not one).
  static im::FriendsViewController* buddyList(TabViewController& tabs) {
    return dynamic_cast<im::FriendsViewController*>(tabs.viewControllers()[TabViewController::kFriendTab].get());
  }

  // The world's own timers are left out: the test sends the presence notice itself.
  servicepeer::BuddyListWorld buddies{peer, {std::chrono::hours(24), std::chrono::hours(24)}};
};

TEST_F(BuddyTabInClientTest, AccountLoginShowsTheWorldsBuddiesWithPresenceAndUnreadMessages) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  ASSERT_TRUE(test::receivePeerSends(loop, peer, client.biz())) << "the guest world's notices";
  auto opened = client.window().switchToLoginView(false);
  loop.runUntilIdle();
  auto* login = dynamic_cast<NewLoginController*>(opened.get());
  ASSERT_NE(login, nullptr);
  login->userNameTextField->setText("10001");
  login->passTextField->setText("zorva123");
  login->onBtnLoginWithUserPass();
  ASSERT_TRUE(runUntil([&] { return client.window().getTopViewController() != login; }));

  auto& tabs = *client.window().tabController();
  auto* list = buddyList(tabs);
  ASSERT_NE(list, nullptr);
  auto& model = list->model();
  const auto ready = [&] {
    settle();
    const auto user = model.host().getUserByUID(1001);
    return model.commonSection() && model.commonSection()->userList.size() == 4 && user && user->status;
  };
  ASSERT_TRUE(runUntil(ready)) << "groups " << model.groupInfo().size() << ", status asked " << peer.receivedCount(171)
                               << ", cached " << model.host().cachedUsers().size();
  // The list's cache is the delegate's user dictionary; the rebuild left no old one behind.
  const auto& cache = client.delegate().userInfo();
  ASSERT_EQ(cache.getUserInfoDictionary().count(1001), 1u);
  EXPECT_EQ(cache.getUserInfoDictionary().at(1001), model.host().getUserByUID(1001));
  EXPECT_FALSE(cache.getOldUserInfoDictionary().has_value());
  std::vector<std::string> titles;
  for (const auto& section : model.groupInfo()) titles.push_back(section->sectionTitle);
  EXPECT_EQ(titles, (std::vector<std::string>{"seachfriend", "最近联系人", "同学", "家人", "我的Z友"}));
  tabs.setSelectedIndex(TabViewController::kFriendTab);  // the tab's view comes on screen
  EXPECT_EQ(list->loginProgressStatusLabel().text(), "iPhone在线");
  // The header names the account as the world does, once its own record has come with the buddies'.
  EXPECT_TRUE(runUntil([&] {
    settle();
    return list->userNameLabel().text() == servicepeer::worldUser(10001).nickname;
  })) << list->userNameLabel().text();
  EXPECT_GT(list->tableViewInController().numberOfSections(), 2);

  // The offline messages' senders lead the recent contacts; their unread counts are on the buddies.
  ASSERT_TRUE(runUntil([&] {
    settle();
    return model.recentSection() && model.recentSection()->userList.size() >= 2;
  }));
  std::vector<std::int32_t> recent;
  for (const auto& entry : model.recentSection()->userList) recent.push_back(im::SectionInfo::entryId(entry));
  EXPECT_NE(std::find(recent.begin(), recent.end(), 1002), recent.end());
  EXPECT_NE(std::find(recent.begin(), recent.end(), 1005), recent.end());
  EXPECT_EQ(world.store->GetUnreadMsgCountForUser(1005), 2);

  // Presence: the online buddies of the common group first; a notice moves one down.
  settle();
  const auto order = [&] {
    std::vector<std::int32_t> ids;
    for (const auto& entry : model.commonSection()->userList) ids.push_back(im::SectionInfo::entryId(entry));
    return ids;
  };
  EXPECT_EQ(order(), (std::vector<std::int32_t>{1005, 1002, 1001, 1004}));  // 李四, 小红, 小明 online; 张三 not
  // The world's presence walk passes over 小明, who stays online in his channel.
  peer.sendEnvelope(buddies.flipNext());  // 张三 comes online
  peer.sendEnvelope(buddies.flipNext());  // 赵六 (another group) comes online
  peer.sendEnvelope(buddies.flipNext());  // 小红 goes offline
  ASSERT_TRUE(runUntil([&] { return !model.host().getUserByUID(1002)->isOnline(); }));
  EXPECT_TRUE(model.host().getUserByUID(1004)->isOnline());
  EXPECT_TRUE(model.host().getUserByUID(1001)->isOnline());
  EXPECT_EQ(order(), (std::vector<std::int32_t>{1005, 1001, 1004, 1002}));
}

// The launch builds the buddy tab's groups from the store at once, before any later refresh: the
// guest's list holds the find-friends row and the secretary.
TEST_F(BuddyTabInClientTest, TheLaunchBuildsTheBuddyListAtOnce) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  auto& tabs = *client.window().tabController();
  auto* list = buddyList(tabs);
  ASSERT_NE(list, nullptr);
  const auto& groups = list->model().groupInfo();
  ASSERT_EQ(groups.size(), 1u);
  std::vector<std::int32_t> entries;
  for (const auto& entry : groups[0]->userList) entries.push_back(im::SectionInfo::entryId(entry));
  EXPECT_EQ(entries, (std::vector<std::int32_t>{0, 10}));
}

// A user asked to be a buddy shows on the buddy tab as pending: the tab screen hands him to its list.
TEST_F(BuddyTabInClientTest, TheTabScreenPutsAnAskedUserOnTheListAsPending) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  // Signed in (as the guest), the store is the one the list reads and no request is left waiting.
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  ASSERT_TRUE(test::receivePeerSends(loop, peer, client.biz())) << "the guest world's notices";
  auto& tabs = *client.window().tabController();
  auto* list = buddyList(tabs);
  ASSERT_NE(list, nullptr);
  auto store = DBCenter::installed();
  ASSERT_NE(store, nullptr);
  DBTUser asked;
  asked.uid = 30002;
  asked.nickname = "小雪";
  ASSERT_TRUE(store->AddUser(asked));
  ASSERT_EQ(list->model().pendingUser(asked.uid), nullptr);
  tabs.addPendingFriend(asked.uid);
  const auto pending = list->model().pendingUser(asked.uid);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->userInfo.nickname, "小雪");
}

// The buddy tab's login again (the launch's road, and the kick-off's "重新登录"): automatic relogin
// on, "正在登录...." on the tab at once, and a login the service receives.
TEST_F(BuddyTabInClientTest, TheTabsLoginShowsItsProgressAndLogsInAgain) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  ASSERT_TRUE(test::receivePeerSends(loop, peer, client.biz())) << "the guest world's notices";
  auto& tabs = *client.window().tabController();
  auto* list = buddyList(tabs);
  ASSERT_NE(list, nullptr);
  tabs.setSelectedIndex(TabViewController::kFriendTab);
  const auto logins = peer.receivedCount(pb::ZProto_TypeGuestLoginReq);
  client.biz().setAutoRelogin(false);
  list->startLogin();
  EXPECT_EQ(list->loginProgressStatusLabel().text(), "正在登录....");
  EXPECT_TRUE(client.biz().getAutoLogin());
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeGuestLoginReq) > logins; }));
  ASSERT_TRUE(runUntil([&] { return list->loginProgressStatusLabel().text() == "iPhone在线"; }))
      << list->loginProgressStatusLabel().text();
}

}  // namespace
}  // namespace zorva::app
