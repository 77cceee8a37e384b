// The buddy list's groups and model: the order of the groups built from a real store, the recent
// contacts' rules, the sorting and the title counts, and the single operations.
#include <gtest/gtest.h>

#include "im/buddy/BuddyListModel.h"
#include "im/buddy/SectionInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/im/buddy/BuddyListFixture.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::im::test {
namespace {

using Titles = std::vector<std::string>;

TEST_F(BuddyListTest, GroupsStandInTheirOrderWithOnlyRecentContactsOpen) {
  struct Case {
    const char* name;
    bool colonies;
    bool recent;
    Titles titles;
  };
  const Case cases[] = {
      {"all", true, true, {"seachfriend", "最近联系人", "通讯录好友", "同学", "我的Z友", "我的群"}},
      {"no colonies, no recent", false, false, {"seachfriend", "最近联系人", "通讯录好友", "同学", "我的Z友"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.store->exeSql("delete from t_colony_list");
    groups.clear();
    buddy(101, "alice", kCommonGroup);
    buddy(102, "bob", 5);
    buddy(103, "carol", kPhoneBookGroupId);
    writeGroups({{kCommonGroup, "我的好友"}, {5, "同学"}, {kPhoneBookGroupId, "whatever"}});
    db().UpdateLastMsgTimestamp(c.recent ? 1'600'000'000 : 0, 101);
    if (c.colonies) colony(3001, "K歌群");
    show();
    EXPECT_EQ(titles(), c.titles);
    const auto& sections = screen->model().groupInfo();
    EXPECT_TRUE(sections[0]->open);
    EXPECT_EQ(sections[1]->open, c.recent);
    for (std::size_t i = 2; i < sections.size(); ++i) EXPECT_FALSE(sections[i]->open) << sections[i]->sectionTitle;
    EXPECT_EQ(ids(*sections[2]), std::vector<std::int32_t>{103});
    EXPECT_EQ(screen->model().commonSection(), sections[4].get());
  }
}

TEST_F(BuddyListTest, PendingRequestsJoinTheCommonGroupOrNoGroup) {
  DBTUser stranger;
  stranger.uid = 900;
  stranger.nickname = "pending";
  db().AddUser(stranger);
  db().AddFriendHistory(900, "hi", 1, 1);
  buddy(101, "alice", 5);
  for (const bool common : {true, false}) {
    SCOPED_TRACE(common);
    db().clearGroupInfo();
    if (common) {
      writeGroups({{kCommonGroup, "我的好友"}, {5, "同学"}});
    } else {
      writeGroups({{5, "同学"}});
    }
    show();
    EXPECT_TRUE(screen->model().isInPendingList(900));
    bool shown = false;
    for (const auto& section : screen->model().groupInfo()) shown = shown || section->holdsNumber(900);
    EXPECT_EQ(shown, common);
  }
}

TEST_F(BuddyListTest, GuestSeesTheFindFriendsRowAndTheSecretaryOnly) {
  biz->state.is_guest = true;
  buddy(101, "alice");
  writeGroups();
  show();
  ASSERT_EQ(screen->model().groupInfo().size(), 1u);
  EXPECT_EQ(ids(*screen->model().groupInfo()[0]), (std::vector<std::int32_t>{0, 10}));
}

// A guest has no recent contacts: a group's message leaves his group section as it was, one row.
TEST_F(BuddyListTest, AGuestsGroupMessageAddsNoSecondRowToHisGroups) {
  biz->state.is_guest = true;
  DBColony colony;
  colony.colony_id = 3001;
  colony.colony_name = "周末K歌群";
  colony.receive_msg_flag = 1;
  db().addColony(colony);
  writeGroups();
  show();
  auto& model = screen->model();
  model.loadColonyData();  // the groups came from the service
  ASSERT_NE(model.colonySection(), nullptr);
  EXPECT_EQ(ids(*model.colonySection()), (std::vector<std::int32_t>{3001}));
  EXPECT_EQ(model.recentSection(), nullptr);
  model.addUserToRecentGroup(3001, 1'700'000'000, 2);
  EXPECT_EQ(ids(*model.colonySection()), (std::vector<std::int32_t>{3001}));
  EXPECT_EQ(model.groupInfo().size(), 2u);
}

TEST_F(BuddyListTest, RecentContactsKeepTwentyNewestFirst) {
  writeGroups();
  show();
  auto& model = screen->model();
  const auto recent = [&] { return ids(*model.recentSection()); };
  model.addUserToRecentGroup(7, 100, 1);
  model.addUserToRecentGroup(8, 101, 1);
  // The one at the top again: nothing changes, not even its time.
  model.addUserToRecentGroup(8, 999, 1);
  EXPECT_EQ(recent(), (std::vector<std::int32_t>{8, 7}));
  EXPECT_EQ(std::get<DBRecent>(model.recentSection()->userList.front()).timestamp, 101);
  // Further down: moved to the top; a group with the same id is another conversation.
  model.addUserToRecentGroup(7, 102, 1);
  model.addUserToRecentGroup(8, 103, 2);
  EXPECT_EQ(recent(), (std::vector<std::int32_t>{8, 7, 8}));
  for (std::int32_t uid = 20; uid < 40; ++uid) model.addUserToRecentGroup(uid, 200 + uid, 1);
  EXPECT_EQ(recent().size(), BuddyListModel::kMaxRecent);
  EXPECT_EQ(recent().front(), 39);
  EXPECT_EQ(recent().back(), 20);
}

TEST_F(BuddyListTest, RecentContactsNeedTheModel) {
  BuddyListModel model(*biz, store.store, host);
  model.addUserToRecentGroup(7, 100, 1);
  EXPECT_EQ(model.recentSection(), nullptr);
}

TEST_F(BuddyListTest, SortAllPutsOnlineThenOfflineByPinyinThenUncached) {
  // [7, 3, 9]: 9 not cached, 3 online, 7 offline (as uids 107, 103, 109).
  buddy(103, "dave");
  buddy(107, "carol");
  writeGroups();
  show();
  setOnline(103, true);
  setOnline(107, false);
  SectionInfo section;
  section.userList = {107, 103, 109};
  section.sortAll(host);
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{103, 107, 109}));
  section.sortAll(host);
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{103, 107, 109}));
}

TEST_F(BuddyListTest, AddUidFromUserArrayAppendsEachUsersNumberInOrder) {
  buddy(103, "dave");
  buddy(107, "carol");
  writeGroups();
  show();
  SectionInfo section;
  section.userList = {5};
  section.addUidFromUserArray({host.getUserByUID(107), host.getUserByUID(103)});
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{5, 107, 103}));
  section.addUidFromUserArray({});
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{5, 107, 103}));
}

TEST_F(BuddyListTest, TheAdditionalFriendsAreThePendingRequestsAndOneRowSitsOnTop) {
  DBTUser stranger;
  stranger.uid = 900;
  stranger.nickname = "pending";
  db().AddUser(stranger);
  db().AddFriendHistory(900, "hi", 1, 1);
  writeGroups();
  show();
  auto& pending = screen->model().getAdditionalFriendArray();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending.front()->userInfo.uid, 900);
  screen->model().deleteFriendInPendingList(900);
  EXPECT_TRUE(screen->model().getAdditionalFriendArray().empty());
  EXPECT_EQ(BuddyListModel::getOnTopUserCount(), 1);
}

TEST_F(BuddyListTest, SortingComparesDisplayNamesByPinyinWithoutCase) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> names;  // nickname, remark
    std::vector<std::int32_t> order;
  };
  const Case cases[] = {
      {{{"b", ""}, {"A", ""}, {"c", ""}}, {12, 11, 13}},
      // 张 (zhang) after 李 (li); the remark is the display name.
      {{{"张三", ""}, {"李四", ""}, {"zz", "阿"}}, {13, 12, 11}},
  };
  for (const auto& c : cases) {
    host.cache.clear();
    SectionInfo section;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      DBTUser user;
      user.uid = static_cast<std::int32_t>(11 + i);
      user.nickname = c.names[i].first;
      user.remark = c.names[i].second;
      host.putUser(DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz));
      section.userList.emplace_back(user.uid);
    }
    section.sortAll(host);
    EXPECT_EQ(ids(section), c.order);
  }
}

TEST_F(BuddyListTest, TitlesCountOnlineEntries) {
  for (std::int32_t uid = 1; uid <= 5; ++uid) buddy(100 + uid, "u" + std::to_string(uid));
  writeGroups();
  show();
  setOnline(101, true);
  setOnline(102, true);
  setOnline(103, false);
  struct Case {
    std::int32_t groupId;
    std::vector<SectionEntry> entries;
    std::string title;
  };
  const Case cases[] = {
      {1, {101, 102, 103, 104, 105}, "friends (2/5)"},
      {0, {DBRecent{101, 1, 1}, DBRecent{103, 1, 1}, DBRecent{3001, 1, 2}, DBRecent{3002, 1, 2}}, "friends (3/4)"},
      {kColonySectionId, {1, 2, 3}, "friends (3)"},
  };
  for (const auto& c : cases) {
    SectionInfo section;
    section.groupId = c.groupId;
    section.userList = c.entries;
    section.headerView = makeSectionHeaderView(ui::Rect::make(0, 0, 320, 38), "friends", 2, false, {});
    section.resetTitle(host);
    EXPECT_EQ(section.headerView->titleLabel().text(), c.title);
  }
}

TEST_F(BuddyListTest, ReorderUserSortsOnlyGroupsHoldingTheUid) {
  buddy(103, "b");
  buddy(107, "a");
  writeGroups();
  show();
  SectionInfo section;
  section.userList = {103, 107};
  EXPECT_FALSE(section.reorderUser(99, true, false, host));
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{103, 107}));
  EXPECT_TRUE(section.reorderUser(107, true, false, host));
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{107, 103}));
}

// The alphabetical sort of the older interface changes nothing: the group keeps sortAll's order,
// which puts an online buddy before an offline one whatever their names.
TEST_F(BuddyListTest, TheAlphabeticalSortLeavesTheGroupsOrder) {
  buddy(103, "b");
  buddy(107, "a");
  writeGroups();
  show();
  setOnline(103, true);
  setOnline(107, false);
  SectionInfo section;
  section.userList = {107, 103};
  section.sortUserListByAlphaSequence(section.userList);
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{107, 103}));
  section.sortAll(host);
  ASSERT_EQ(ids(section), (std::vector<std::int32_t>{103, 107}));
  section.sortUserListByAlphaSequence(section.userList);
  section.sortUserListByAlphaSequence({});
  EXPECT_EQ(ids(section), (std::vector<std::int32_t>{103, 107}));
}

class HeaderDelegate : public SectionHeaderViewDelegate {
 public:
  void sectionHeaderViewSectionOpened(SectionHeaderView&, int section) override { calls.push_back(section); }
  void sectionHeaderViewSectionClosed(SectionHeaderView&, int section) override { calls.push_back(-section); }
  std::vector<int> calls;
};

TEST_F(BuddyListTest, HeaderTapAndArrowToggleAlike) {
  auto delegate = std::make_shared<HeaderDelegate>();
  auto header = makeSectionHeaderView(ui::Rect::make(0, 0, 320, 38), "同学", 4, false, delegate);
  window->addSubview(header);
  ASSERT_TRUE(driver->tap(*header));
  header->disclosureButton().sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(delegate->calls, (std::vector<int>{4, -4}));
  header->toggleOpenWithUserAction(false);
  EXPECT_TRUE(header->disclosureButton().selected());
  EXPECT_EQ(delegate->calls.size(), 2u);
}

// A group's header that goes says so on the console, with its group's name (not in the log file).
TEST_F(BuddyListTest, AHeaderThatGoesIsToldOnTheConsole) {
  const zorva::test::TempDir logs;
  zorva::test::ConsoleAndFile console(logs.path());
  auto header = makeSectionHeaderView(ui::Rect::make(0, 0, 320, 38), "同学", 4, false, {});
  EXPECT_EQ(console.traces(), "");
  header.reset();
  EXPECT_EQ(console.traces(), "dealloc section header view=同学\n");
  EXPECT_EQ(console.file().find("dealloc section header"), std::string::npos);
}

TEST_F(BuddyListTest, AddBuddyGoesToTheTopOfTheCommonGroupAndTheRecentContacts) {
  buddy(101, "alice");
  DBTUser newcomer;
  newcomer.uid = 900;
  newcomer.nickname = "newcomer";
  db().AddUser(newcomer);
  db().AddFriendHistory(900, "hi", 1, 1);
  writeGroups();
  show();
  auto& model = screen->model();
  EXPECT_EQ(ids(*model.commonSection()), (std::vector<std::int32_t>{101, 900}));
  db().AddFriend(newcomer);
  model.addBuddy(900, 77);
  EXPECT_EQ(ids(*model.commonSection()), (std::vector<std::int32_t>{900, 101}));
  EXPECT_FALSE(model.isInPendingList(900));
  EXPECT_NE(cached(900), nullptr);
  EXPECT_EQ(ids(*model.recentSection()), std::vector<std::int32_t>{900});
  EXPECT_EQ(std::get<DBRecent>(model.recentSection()->userList.front()).timestamp, host.now);
}

TEST_F(BuddyListTest, PhoneBookGroupIsMadeWhenNeededAndStoredAnyway) {
  writeGroups();
  BuddyListModel bare(*biz, store.store, host);
  bare.resetGroup();
  bare.groupInfo().push_back(std::make_shared<SectionInfo>());
  bare.groupInfo().push_back(std::make_shared<SectionInfo>());
  bare.addFriendToContactGroup(55, true);
  EXPECT_EQ(bare.groupInfo().size(), 2u);
  EXPECT_EQ(db().getFriendListByGroupId(kPhoneBookGroupId).value_or(std::vector<std::int32_t>{}), std::vector<std::int32_t>{55});

  show();
  auto& model = screen->model();
  const auto before = model.groupInfo().size();
  auto header = makeSectionHeaderView({}, "我的Z友", 2, false, {});
  model.groupInfo()[2]->headerView = header;
  model.addFriendToContactGroup(56, false);
  ASSERT_EQ(model.groupInfo().size(), before + 1);
  EXPECT_EQ(model.groupInfo()[2]->sectionTitle, "通讯录好友");
  EXPECT_EQ(ids(*model.groupInfo()[2]), std::vector<std::int32_t>{56});
  EXPECT_EQ(header->section(), 3);
}

// A colony notice can come before the list first builds its groups: nothing to load yet (logged as
// an error), and the build shows the colony.
TEST_F(BuddyListTest, AColonyNoticeBeforeTheGroupsLoadsNothingAndTheBuildShowsTheColony) {
  writeGroups();
  colony(3001, "K歌群");
  zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  screen = FriendsViewController::make(*biz, store.store, host);
  screen->model().loadColonyData();
  EXPECT_TRUE(screen->model().groupInfo().empty());
  const std::string logged = trap.everything();
  EXPECT_NE(logged.find("[COLONY:ERROR] groupInfo is nil when loading colony data"), std::string::npos) << logged;
  window->setRootViewController(screen);
  screen->model().refreshFriendListFromDB();
  loop.runUntilIdle();
  ASSERT_NE(screen->model().colonySection(), nullptr);
  EXPECT_EQ(ids(*screen->model().colonySection()), std::vector<std::int32_t>{3001});
}

TEST_F(BuddyListTest, ColonySectionFollowsTheStoreButSurvivesAnEmptyList) {
  writeGroups();
  colony(3001, "K歌群");
  colony(3002, "球迷群");
  show();
  auto& model = screen->model();
  ASSERT_NE(model.colonySection(), nullptr);
  EXPECT_EQ(ids(*model.colonySection()), (std::vector<std::int32_t>{3001, 3002}));
  store.store->exeSql("delete from t_colony_list");
  model.loadColonyData();
  EXPECT_EQ(ids(*model.colonySection()), (std::vector<std::int32_t>{3001, 3002}));
}

TEST_F(BuddyListTest, RemovingAUserReportsRowsOfOpenGroupsOnly) {
  buddy(101, "alice");
  buddy(102, "bob");
  writeGroups();
  db().UpdateLastMsgTimestamp(1'600'000'000, 102);
  show();
  auto& model = screen->model();
  const auto paths = model.removeUserFromGroup(102);
  // The recent group is open (row 0 of section 1); the common group is closed.
  EXPECT_EQ(paths, (std::vector<ui::IndexPath>{{1, 0}}));
  EXPECT_EQ(ids(*model.commonSection()), std::vector<std::int32_t>{101});
}

TEST_F(BuddyListTest, RebuildKeepsTheCachedBuddiesState) {
  buddy(101, "alice");
  writeGroups();
  show();
  auto before = cached(101);
  setOnline(101, true);
  before->curChannelName = "频道";
  screen->model().refreshFriendListFromDB();
  EXPECT_EQ(cached(101), before);
  EXPECT_TRUE(cached(101)->isOnline());
  EXPECT_EQ(cached(101)->curChannelName, "频道");
}

// The group section with the title in the list as built last, if any.
SectionInfo* sectionOf(BuddyListModel& model, const std::string& title) {
  for (const auto& section : model.groupInfo())
    if (section->sectionTitle == title) return section.get();
  return nullptr;
}

TEST_F(BuddyListTest, ARebuildKeepsTheGroupsThePersonOpenedAndOnlyThose) {
  buddy(101, "alice", kCommonGroup);
  buddy(102, "bob", 5);
  writeGroups({{kCommonGroup, "我的好友"}, {5, "同学"}});
  colony(3001, "K歌群");
  show();
  const auto sectionTitled = [&](const std::string& title) { return sectionOf(screen->model(), title); };
  ASSERT_NE(sectionTitled("同学"), nullptr);
  sectionTitled("同学")->open = true;
  sectionTitled("我的群")->open = true;
  // A buddy's news and a fetched list build the groups again from the store.
  screen->model().loadGroupDataModel();
  screen->model().refreshFriendListFromDB();
  EXPECT_TRUE(sectionTitled("同学")->open);
  EXPECT_TRUE(sectionTitled("我的群")->open);
  EXPECT_FALSE(sectionTitled("我的Z友")->open);
}

// A login's list update clears the stored groups and writes them again; a build in between finds
// none. The group the person opened is open again once it is back.
TEST_F(BuddyListTest, AGroupOpenedStaysOpenThroughABuildThatFoundNoGroups) {
  buddy(101, "alice", kCommonGroup);
  buddy(102, "bob", 5);
  writeGroups({{kCommonGroup, "我的好友"}, {5, "同学"}});
  show();
  const auto sectionTitled = [&](const std::string& title) { return sectionOf(screen->model(), title); };
  ASSERT_NE(sectionTitled("同学"), nullptr);
  sectionTitled("同学")->open = true;
  db().clearGroupInfo();
  screen->model().loadGroupDataModel();
  EXPECT_EQ(sectionTitled("同学"), nullptr);
  writeGroups({{kCommonGroup, "我的好友"}, {5, "同学"}});
  screen->model().loadGroupDataModel();
  ASSERT_NE(sectionTitled("同学"), nullptr);
  EXPECT_TRUE(sectionTitled("同学")->open);
  EXPECT_FALSE(sectionTitled("我的Z友")->open);
}

// The screen reads the buddies as the store lists them for display: those with unread messages
// first, then the latest conversation first.
TEST_F(BuddyListTest, TheScreenReadsTheBuddiesUnreadFirstThenNewest) {
  for (const auto& [uid, name] : std::vector<std::pair<std::int32_t, std::string>>{
           {101, "alice"}, {102, "bob"}, {103, "carol"}, {104, "dave"}})
    buddy(uid, name);
  writeGroups();
  db().UpdateLastMsgTimestamp(100, 101);
  db().UpdateLastMsgTimestamp(400, 102);
  db().UpdateLastMsgTimestamp(300, 103);
  db().UpdateLastMsgTimestamp(200, 104);
  db().UpdateUnreadMsgCount(3, 101);
  db().UpdateUnreadMsgCount(1, 104);
  show();
  std::vector<std::int32_t> uids;
  for (const auto& record : screen->model().getDisplayFriendList()) uids.push_back(record.uid);
  EXPECT_EQ(uids, (std::vector<std::int32_t>{104, 101, 102, 103}));
}

TEST_F(BuddyListTest, ARecordNamingAnotherPortraitDropsTheOldPictureSoTheNewOneIsFetched) {
  buddy(101, "alice");
  buddy(102, "bob");
  writeGroups();
  show();
  for (const std::int32_t uid : {101, 102}) {
    ASSERT_TRUE(cached(uid));
    cached(uid)->userInfo.portraitUrl = "http://pictures.invalid/portrait_" + std::to_string(uid) + "_1.png";
    cached(uid)->iconImage = std::string("old picture");
    cached(uid)->portraitFetched = true;
    cached(uid)->alreadyStartDownloadPortrait = true;
  }
  auto records = db().GetDisplayFriendList();
  for (auto& record : records) {
    record.portraitUrl = "http://pictures.invalid/portrait_" + std::to_string(record.uid) + (record.uid == 101 ? "_2.png" : "_1.png");
  }
  screen->model().copyFriendArray(std::move(records));
  // alice's record names a new portrait: the old picture goes and the row will fetch the new one.
  EXPECT_FALSE(cached(101)->iconImage);
  EXPECT_FALSE(cached(101)->portraitFetched);
  EXPECT_FALSE(cached(101)->alreadyStartDownloadPortrait);
  // bob's is the same: his picture stays.
  EXPECT_EQ(cached(102)->iconImage, std::string("old picture"));
  EXPECT_TRUE(cached(102)->portraitFetched);
}

}  // namespace
}  // namespace zorva::im::test
