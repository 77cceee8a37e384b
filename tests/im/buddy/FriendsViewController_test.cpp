// The buddy list screen and its rows: the coalesced refresh, browsing and search modes, selection,
// the deletion rules, the status line and the row layout.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <fmt/format.h>

#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "im/buddy/CustomCell.h"
#include "im/buddy/FriendsViewController.h"
#include "im/buddy/Secretary.h"
#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"
#include "widgets/DBUserIcon.h"
#include "tests/support/ui/UiDriverInput.h"
#include "tests/im/buddy/BuddyListFixture.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LogTrap.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva::im::test {
namespace {

TEST_F(BuddyListTest, RefreshRequestsWithinATenthOfASecondRebuildOnce) {
  writeGroups();
  auto& list = show();
  const int before = list.rebuildCount();
  for (int i = 0; i < 3; ++i) {
    list.refreshData();
    advance(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(list.rebuildCount(), before);
  advance(std::chrono::milliseconds(70));  // 95 ms after the last call
  EXPECT_EQ(list.rebuildCount(), before);
  advance(std::chrono::milliseconds(10));
  EXPECT_EQ(list.rebuildCount(), before + 1);
  // A burst of a thousand status notices' refreshes: one rebuild.
  for (int i = 0; i < 1000; ++i) list.refreshData();
  advance(std::chrono::milliseconds(200));
  EXPECT_EQ(list.rebuildCount(), before + 2);
}

// The login again from the list is the host's (the application's one road).
TEST_F(BuddyListTest, TheListsLoginIsStartedByItsHost) {
  auto& list = show();
  list.startLogin();
  EXPECT_EQ(host.loginsStarted, 1);
}

// A guest's header has 登录 in place of the status line; it opens the login (animated).
TEST_F(BuddyListTest, AGuestsLoginButtonOpensTheLogin) {
  biz->state.is_guest = true;
  auto& list = show();
  list.refreshIndicator();
  ASSERT_FALSE(list.loginButton().hidden());
  EXPECT_TRUE(driver->tap(list.loginButton())) << driver->lastError();
  EXPECT_EQ(host.facade->opened, std::vector<std::string>{"login animated"});
  biz->state.is_guest = false;
  list.refreshIndicator();
  EXPECT_TRUE(list.loginButton().hidden());
}

TEST_F(BuddyListTest, TypingSwitchesToOneSectionOfMatchesAndBackspaceRestoresTheGroups) {
  buddy(101, "张三");
  buddy(102, "李四");
  buddy(103, "Zoe");
  writeGroups();
  auto& list = show();
  ui::UiInput input(*driver, ui::Application::shared());
  const int groupsShown = list.tableViewInController().numberOfSections();
  EXPECT_TRUE(list.searchCancelButton().hidden());
  ASSERT_TRUE(input.focus(list.searchBarInTable()));
  ASSERT_TRUE(input.type("zs"));  // pinyin initials of 张三
  EXPECT_FALSE(list.searchCancelButton().hidden());
  auto& table = list.tableViewInController();
  ASSERT_EQ(table.numberOfSections(), 1);
  ASSERT_EQ(table.numberOfRowsInSection(0), 1);
  EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}).size.height, CustomCell::kHeight);
  auto* row = dynamic_cast<CustomCell*>(table.cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->nameLabel().text(), "张三");
  input.backspace(2);
  EXPECT_EQ(table.numberOfSections(), groupsShown);
  EXPECT_TRUE(list.searchCancelButton().hidden());
  EXPECT_EQ(list.friendArrayForSearch(), nullptr);
}

// The account leaves (the facade resets the list's groups on its way to the login screen): the
// search typed over its buddies goes with them, and whoever comes next (here the guest) sees the
// whole list, not the account's search over an empty result.
TEST_F(BuddyListTest, TheAccountsSearchGoesWithItsGroups) {
  buddy(101, "张三");
  buddy(102, "李四");
  writeGroups();
  auto& list = show();
  ui::UiInput input(*driver, ui::Application::shared());
  ASSERT_TRUE(input.focus(list.searchBarInTable()));
  ASSERT_TRUE(input.type("zs"));
  auto& table = list.tableViewInController();
  ASSERT_EQ(table.numberOfSections(), 1);
  list.resetGroup();
  EXPECT_EQ(list.searchBarInTable().text(), "");
  EXPECT_TRUE(list.searchCancelButton().hidden());
  EXPECT_EQ(list.friendArrayForSearch(), nullptr);
  biz->state.is_guest = true;
  list.doRefreshData();
  ASSERT_GE(table.numberOfSections(), 1);
  ASSERT_GE(table.numberOfRowsInSection(0), 1);
  EXPECT_NE(dynamic_cast<OnTopSearchUserCell*>(table.cellForRowAtIndexPath({0, 0})), nullptr)
      << "the guest's list starts with its find-friends row";
}

// A search tells the person at the console how many buddies matched and which: those traces stay
// out of the log file that feedback uploads carry.
TEST_F(BuddyListTest, SearchHitsGoToTheConsoleNotToTheLog) {
  buddy(101, "张三");
  buddy(102, "李四");
  writeGroups();
  auto& list = show();
  zorva::test::TempDir logs;
  std::string console, file;
  {
    zorva::test::ConsoleAndFile log(logs.path() / "log");
    ui::UiInput input(*driver, ui::Application::shared());
    ASSERT_TRUE(input.focus(list.searchBarInTable()));
    ASSERT_TRUE(input.type("zs"));
    ASSERT_EQ(list.tableViewInController().numberOfRowsInSection(0), 1);
    console = log.traces();
    file = log.file();
  }
  EXPECT_NE(console.find("SearchResult Count:1\nSearchResult Matched:101\n"), std::string::npos) << console;
  EXPECT_EQ(console.find("Matched:102"), std::string::npos) << console;
  EXPECT_EQ(file.find("SearchResult"), std::string::npos) << file;
}

// The list scrolled down, then a search: its matches show from the top, not at the old offset.
TEST_F(BuddyListTest, SearchResultsStartAtTheTop) {
  for (std::int32_t uid = 200; uid < 240; ++uid) buddy(uid, "好友" + std::to_string(uid));
  buddy(101, "张三");
  writeGroups();
  auto& list = show();
  auto& table = list.tableViewInController();
  table.setContentOffset(ui::Point{0, 600});
  ASSERT_GT(table.contentOffset().y, 0);
  ui::UiInput input(*driver, ui::Application::shared());
  ASSERT_TRUE(input.focus(list.searchBarInTable()));
  ASSERT_TRUE(input.type("zs"));
  ASSERT_EQ(table.numberOfRowsInSection(0), 1);
  EXPECT_EQ(table.contentOffset().y, -table.contentInset().top);
  input.backspace(2);
  // The group headers stay over the rows scrolling under them: no row shows through.
  for (int section = 1; section < table.numberOfSections(); ++section) {
    const auto header = list.viewForHeaderInSection(table, section);
    if (header) {
      EXPECT_EQ(header->backgroundColor().alpha, 1.0) << section;
    }
  }
}

// A tap on the header's icon or name opens the recent contacts and shows them from the top.
TEST_F(BuddyListTest, TheHeaderShowsTheRecentContacts) {
  buddy(101, "张三");
  writeGroups();
  db().UpdateLastMsgTimestamp(1'600'000'000, 101);
  auto& list = show();
  auto* recent = list.model().recentSection();
  ASSERT_NE(recent, nullptr);
  ASSERT_FALSE(recent->userList.empty());
  if (recent->open) {
    ASSERT_NE(recent->headerView, nullptr);
    recent->headerView->toggleOpenWithUserAction(true);  // closed as a person would
  }
  ASSERT_FALSE(recent->open);
  list.tableViewInController().setContentOffset(ui::Point{0, 200});
  ASSERT_TRUE(driver->tap(list.selfInfoButton())) << driver->lastError();
  EXPECT_TRUE(recent->open);
  EXPECT_GT(list.tableViewInController().numberOfRowsInSection(1), 0);
}

// A conversation started elsewhere (a message sent from a chat) joins the recent contacts while the
// list is scrolled with their header pinned: the table shows as many rows as the header counts.
TEST_F(BuddyListTest, ARecentContactAddedWhileScrolledGetsItsRow) {
  const std::vector<std::pair<std::int32_t, std::string>> people{{101, "张三"}, {102, "李四"}, {103, "王五"}, {104, "小红"}};
  for (const auto& [uid, name] : people) buddy(uid, name);
  for (std::int32_t uid = 105; uid <= 120; ++uid) buddy(uid, "u" + std::to_string(uid));
  writeGroups();
  for (std::int32_t uid = 101; uid <= 103; ++uid) db().UpdateLastMsgTimestamp(1'600'000'000 + uid, uid);
  auto& list = show();
  auto* recent = list.model().recentSection();
  ASSERT_NE(recent, nullptr);
  if (!recent->open) {
    ASSERT_NE(recent->headerView, nullptr);
    recent->headerView->toggleOpenWithUserAction(true);
  }
  ASSERT_EQ(recent->userList.size(), 3u);
  auto& table = list.tableViewInController();
  table.layoutIfNeeded();
  table.setContentOffset(ui::Point{0, table.rectForHeaderInSection(1).minY() + 10});  // the header pins
  table.layoutIfNeeded();

  list.addUserToRecentGroup(104, 1'700'000'000, 1);
  table.layoutIfNeeded();
  ASSERT_EQ(recent->userList.size(), 4u);
  EXPECT_EQ(table.numberOfRowsInSection(1), 4);
  for (int row = 0; row < 4; ++row) {
    auto* cell = dynamic_cast<CustomCell*>(table.cellForRowAtIndexPath({1, row}));
    ASSERT_NE(cell, nullptr) << "row " << row;
    EXPECT_EQ(cell->frame(), table.rectForRowAtIndexPath({1, row})) << "row " << row;
    EXPECT_EQ(cell->userInfoUI ? cell->userInfoUI->userInfo.uid : 0, SectionInfo::entryId(recent->userList[static_cast<std::size_t>(row)]))
        << "row " << row;
  }
  EXPECT_EQ(table.rectForHeaderInSection(2).minY(), table.rectForRowAtIndexPath({1, 3}).maxY())
      << "the next header comes after the new row";
}

TEST_F(BuddyListTest, SearchFindsNewBuddiesAfterARebuild) {
  buddy(101, "alice");
  writeGroups();
  auto& list = show();
  list.doSearch("bo");
  EXPECT_TRUE(list.friendArrayForSearch()->empty());
  buddy(102, "bob");
  writeGroups();
  list.refreshData();
  advance(std::chrono::milliseconds(150));
  list.doSearch("bo");
  ASSERT_EQ(list.friendArrayForSearch()->size(), 1u);
  EXPECT_EQ(list.friendArrayForSearch()->front()->userInfo.uid, 102);
}

// A remark written into the cached buddy with no word to the list (the remark screen writes it
// before the service answers, and keeps it when the service refuses): the next search finds him
// by the remark his row shows, and no longer by the old one.
TEST_F(BuddyListTest, SearchFollowsARemarkWrittenIntoTheCache) {
  buddy(101, "alice", kCommonGroup, "carol");
  buddy(102, "bob");
  writeGroups();
  auto& list = show();
  list.doSearch("ca");
  ASSERT_EQ(list.friendArrayForSearch()->size(), 1u);
  cached(101)->userInfo.remark = "dave";
  struct Case {
    const char* typed;
    std::vector<std::int32_t> found;
  };
  const Case cases[] = {{"da", {101}}, {"ca", {}}, {"al", {101}}, {"bo", {102}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    list.doSearch(c.typed);
    std::vector<std::int32_t> found;
    for (const auto& user : *list.friendArrayForSearch()) found.push_back(user->userInfo.uid);
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(BuddyListTest, PlaceholderCountsBuddiesButNotTheBuiltInContacts) {
  initFixedContacts(db());
  for (std::int32_t uid = 101; uid <= 112; ++uid) buddy(uid, "u" + std::to_string(uid));
  writeGroups();
  auto& list = show();
  EXPECT_EQ(list.searchBarInTable().placeholder(), "在12个好友中查找");
}

// A full refresh writes the placeholder with the model's own count of the buddies, whatever the store
// holds by then: strangers, a pending request and the built-in contacts are left out.
TEST_F(BuddyListTest, AFullRefreshCountsThePlaceholderByTheModelsBuddyCount) {
  initFixedContacts(db());
  for (std::int32_t uid = 101; uid <= 103; ++uid) buddy(uid, "u" + std::to_string(uid));
  writeGroups();
  auto& list = show();
  struct Case {
    const char* name;
    std::function<void()> change;
    std::int32_t count;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, 3},
      {"a buddy added", [&] { buddy(104, "u104"); }, 4},
      {"a stranger and a pending request", [&] {
         db().AddUser(userRow(700, "stranger"));
         pendingRequest(900, "asker");
       }, 4},
      {"a buddy removed", [&] { db().DelFriend(101); }, 3},
      {"every buddy removed", [&] {
         for (std::int32_t uid : {102, 103, 104}) db().DelFriend(uid);
       }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const int before = list.rebuildCount();
    list.refreshData();
    advance(std::chrono::milliseconds(200));
    ASSERT_EQ(list.rebuildCount(), before + 1);
    EXPECT_EQ(list.model().getDisplayFriendListCount(), c.count);
    EXPECT_EQ(list.searchBarInTable().placeholder(), fmt::format("在{}个好友中查找", c.count));
  }
}

// alice (101) in the friend group and recent contacts, a pending request of 900 and the group
// K歌群 (3001), every section open.
// A buddy's portrait that arrives after the list was drawn: the list redraws and his row shows the
// picture in place of the placeholder.
TEST_F(BuddyListTest, APortraitArrivingLateShowsInTheBuddysRow) {
  DBTUser record;
  record.uid = 101;
  record.nickname = "alice";
  record.portraitUrl = "http://pictures.invalid/alice.png";
  db().AddFriend(record);
  groups[kCommonGroup].push_back(101);
  writeGroups();
  auto& list = showAllOpen();
  auto& table = list.tableViewInController();
  const auto aliceRow = [&]() -> CustomCell* {
    table.layoutIfNeeded();
    for (int section = 0; section < table.numberOfSections(); ++section)
      for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
        auto* cell = dynamic_cast<CustomCell*>(table.cellForRowAtIndexPath({section, row}));
        if (cell && cell->userInfoUI && cell->userInfoUI->userInfo.uid == 101) return cell;
      }
    return nullptr;
  };
  auto* row = aliceRow();
  ASSERT_NE(row, nullptr);
  const auto placeholder = row->userImageImageView().image();
  ASSERT_NE(placeholder, nullptr);
  ui::Bitmap picture(40, 40);
  picture.fill(0x3080E0FF);
  ASSERT_NE(placeholder->size(), (ui::Size{40, 40}));

  // The portrait's download ends: the buddy's record holds the picture and the list is told.
  auto user = row->userInfoUI;
  user->iconImage = picture.encodePng().value_or(std::string());
  list.portraitFetched(*user);
  loop.runUntilIdle();
  row = aliceRow();
  ASSERT_NE(row, nullptr);
  const auto shown = row->userImageImageView().image();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, placeholder);
  EXPECT_EQ(shown->size(), (ui::Size{40, 40})) << "the buddy's own picture";
}

class BuddyRowsTest : public BuddyListTest {
 protected:
  BuddyRowsTest() {
    buddy(101, "alice");
    pendingRequest(900, "pending");
    colony(3001, "K歌群");
    writeGroups();
    db().UpdateLastMsgTimestamp(1'600'000'000, 101);
    common = static_cast<int>(showAllOpen().model().groupInfo().size()) - 2;
    colonies = common + 1;
  }
  FriendsViewController& list() { return *screen; }
  ui::TableView& table() { return screen->tableViewInController(); }

  int common = 0;    // the friend group's section: alice, then the request
  int colonies = 0;  // the groups' section
};

TEST_F(BuddyRowsTest, SelectionOpensChatsProfilesAndTheFriendSearch) {
  ASSERT_EQ(list().model().groupInfo()[static_cast<std::size_t>(colonies)]->groupId, kColonySectionId);
  for (const auto path : {ui::IndexPath{0, 0}, ui::IndexPath{1, 0}, ui::IndexPath{common, 0}, ui::IndexPath{common, 1},
                          ui::IndexPath{colonies, 0}})
    list().didSelectRowAtIndexPath(table(), path);
  EXPECT_EQ(host.facade->opened,
            (std::vector<std::string>{"search", "talk 101", "talk 101", "profile 900", "colony 3001"}));
}

// A tap on a row's portrait opens the person's page (the friend's or, for a pending request, the
// stranger's) instead of what the row opens; a group's portrait opens nothing.
TEST_F(BuddyRowsTest, APortraitTapOpensThePersonsPageNotTheRow) {
  for (const auto path : {ui::IndexPath{1, 0}, ui::IndexPath{common, 0}, ui::IndexPath{common, 1}, ui::IndexPath{colonies, 0}}) {
    table().scrollToRowAtIndexPath(path, ui::ScrollPosition::Middle, false);
    driver->settle();
    auto* row = dynamic_cast<CustomCell*>(table().cellForRowAtIndexPath(path));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(driver->tap(row->userImageImageView())) << driver->lastError();
  }
  EXPECT_EQ(host.facade->opened,
            (std::vector<std::string>{"friend page 101", "friend page 101", "stranger page 900"}));
}

// Swiping away a pending request (a stranger's): it leaves the list and the strangers, the service is
// not asked and no sign-in is needed; the buddy beside it stays.
TEST_F(BuddyRowsTest, DeletingAPendingRequestDropsTheStrangerWithoutTheService) {
  db().AddStrangerIfNeeded(900);
  ASSERT_TRUE(db().IsInStrangerTable(900));
  ASSERT_EQ(ids(*list().model().commonSection()), (std::vector<std::int32_t>{101, 900}));
  const auto sent = net->sentCount();
  list().commitEditingStyle(table(), ui::CellEditingStyle::Delete, {common, 1});
  EXPECT_EQ(ids(*list().model().commonSection()), std::vector<std::int32_t>{101});
  EXPECT_EQ(table().numberOfRowsInSection(common), 1);
  EXPECT_FALSE(db().IsInStrangerTable(900));
  EXPECT_EQ(net->sentCount(), sent);
  EXPECT_TRUE(host.warnings.empty());
  EXPECT_TRUE(db().IsFriend(101));
}

// A swipe on a row makes room for its delete button: the name 60 points wider, the unread badge and
// its count 60 to the right, the time hidden; when the swipe ends the row is drawn as before.
TEST_F(BuddyRowsTest, ASwipedRowMakesRoomForItsDeleteButtonAndComesBack) {
  cached(101)->userInfo.unreadMessageCount = 3;
  list().redraw();
  driver->settle();
  for (const auto path : {ui::IndexPath{1, 0}, ui::IndexPath{common, 0}}) {
    SCOPED_TRACE(path.section);
    auto* row = dynamic_cast<CustomCell*>(table().cellForRowAtIndexPath(path));
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(row->unreadMessageBackGroundImage().hidden()) << "the badge shows the unread count";
    const auto name = row->nameLabel().frame();
    const auto badge = row->unreadMessageBackGroundImage().frame();
    list().willBeginEditingRowAtIndexPath(table(), path);
    EXPECT_EQ(row->nameLabel().frame(), ui::Rect::make(name.minX(), name.minY(), name.size.width + 60, name.size.height));
    EXPECT_EQ(row->unreadMessageBackGroundImage().frame(), badge.offsetBy(60, 0));
    EXPECT_EQ(row->totalMessageLabel().frame(), badge.offsetBy(60, 0));
    EXPECT_TRUE(row->lastTimeLabel().hidden());
    list().didEndEditingRowAtIndexPath(table(), path);
    EXPECT_EQ(row->nameLabel().frame(), name);
    EXPECT_EQ(row->unreadMessageBackGroundImage().frame(), badge);
    EXPECT_EQ(row->totalMessageLabel().frame(), badge);
    EXPECT_FALSE(row->lastTimeLabel().hidden());
  }
}

TEST_F(BuddyListTest, DeletionRules) {
  initFixedContacts(db());
  buddy(101, "alice");
  buddy(10, "Zorva小秘书");
  colony(3001, "K歌群");
  writeGroups();
  db().UpdateLastMsgTimestamp(1'600'000'000, 101);
  auto& list = showAllOpen();
  auto& table = list.tableViewInController();
  auto& model = list.model();
  const int common = static_cast<int>(model.groupInfo().size()) - 2;
  const int colonies = common + 1;
  // No delete for the find-friends row or a group chat; the secretary offers one but stays.
  EXPECT_EQ(list.editingStyleForRowAtIndexPath(table, {0, 0}), ui::CellEditingStyle::None);
  EXPECT_EQ(list.editingStyleForRowAtIndexPath(table, {colonies, 0}), ui::CellEditingStyle::None);
  const auto secretaryRow = ids(*model.commonSection())[0] == 10 ? 0 : 1;
  EXPECT_EQ(list.editingStyleForRowAtIndexPath(table, {common, secretaryRow}), ui::CellEditingStyle::Delete);
  list.commitEditingStyle(table, ui::CellEditingStyle::Delete, {common, secretaryRow});
  EXPECT_TRUE(model.commonSection()->holdsNumber(10));

  // Logged out: a warning, nothing removed.
  const int aliceRow = 1 - secretaryRow;
  list.commitEditingStyle(table, ui::CellEditingStyle::Delete, {common, aliceRow});
  EXPECT_EQ(host.warnings, std::vector<std::string>{"你未登录，请登录后再试"});
  EXPECT_TRUE(model.commonSection()->holdsNumber(101));

  // A recent conversation: only that row goes, and the store forgets its time.
  const auto recentBefore = ids(*model.recentSection());
  const auto aliceRecent = std::find(recentBefore.begin(), recentBefore.end(), 101) - recentBefore.begin();
  list.commitEditingStyle(table, ui::CellEditingStyle::Delete, {1, static_cast<int>(aliceRecent)});
  EXPECT_EQ(ids(*model.recentSection()).size(), recentBefore.size() - 1);
  EXPECT_FALSE(std::get<DBRecent>(model.recentSection()->userList.empty() ? SectionEntry{DBRecent{}}
                                                                          : model.recentSection()->userList.front()).uid == 101);
  EXPECT_EQ(table.numberOfRowsInSection(1), static_cast<int>(recentBefore.size()) - 1);
  EXPECT_TRUE(model.commonSection()->holdsNumber(101));
  EXPECT_EQ(db().GetUserByUid(101)->timestamp, 0);

  // Logged in: the service is asked, the buddy leaves the cache and its rows.
  biz->state.loginedSuccess = true;
  const auto sent = net->sentCount();
  list.commitEditingStyle(table, ui::CellEditingStyle::Delete, {common, aliceRow});
  EXPECT_EQ(net->sentCount(), sent + 1);
  EXPECT_FALSE(model.commonSection()->holdsNumber(101));
  EXPECT_EQ(cached(101), nullptr);
  EXPECT_EQ(table.numberOfRowsInSection(common), 1);
}

// A group chat's recent row goes like a buddy's: the store forgets the group's time, and the group
// keeps its row among the groups.
TEST_F(BuddyListTest, DeletingARecentGroupChatForgetsItsTimeOnly) {
  buddy(101, "alice");
  colony(3001, "K歌群");
  writeGroups();
  db().UpdateLastMsgTimestamp(1'500'000'000, 101);
  db().updateTimestamp(1'600'000'000, 3001);
  auto& list = showAllOpen();
  auto& table = list.tableViewInController();
  auto& model = list.model();
  const auto& recent = model.recentSection()->userList;
  ASSERT_EQ(recent.size(), 2u);
  const auto groupRow = std::find_if(recent.begin(), recent.end(),
                                     [](const SectionEntry& entry) { return std::get<DBRecent>(entry).type == 2; }) -
                        recent.begin();
  ASSERT_LT(groupRow, 2);
  list.commitEditingStyle(table, ui::CellEditingStyle::Delete, {1, static_cast<int>(groupRow)});
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(std::get<DBRecent>(recent.front()).uid, 101);
  EXPECT_EQ(table.numberOfRowsInSection(1), 1);
  EXPECT_EQ(db().GetColonyById(3001)->timestamp, 0);
  EXPECT_EQ(db().GetUserByUid(101)->timestamp, 1'500'000'000) << "the buddy's time stays";
  EXPECT_TRUE(model.groupInfo().back()->holdsNumber(3001)) << "the group keeps its row among the groups";
}

TEST_F(BuddyListTest, StatusLineForAccountsAndGuests) {
  struct Case {
    bool guest;
    std::string text;
    bool indicator, status, login;
    double nameY, nameHeight;
  };
  const Case cases[] = {
      {false, "正在登录....", true, true, false, 7, 22},
      {false, "iPhone在线", false, true, false, 7, 22},
      {true, "正在登录....", false, false, true, 0, 44},
  };
  writeGroups();
  auto& list = show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.guest ? " guest" : ""));
    biz->state.is_guest = c.guest;
    host.status = c.text;
    list.refreshIndicator();
    EXPECT_EQ(list.loginProgressStatusLabel().text(), c.text);
    EXPECT_EQ(list.loginProgressStatusIndicator().hidden(), !c.indicator);
    EXPECT_EQ(list.loginProgressStatusLabel().hidden(), !c.status);
    EXPECT_EQ(list.loginButton().hidden(), !c.login);
    EXPECT_EQ(list.userNameLabel().frame(), ui::Rect::make(57, c.nameY, 207, c.nameHeight));
  }
}

// The search field's background keeps its rounded left end (20 points) and stretches the rest.
TEST_F(BuddyListTest, TheSearchFieldsBackgroundStretchesPastItsLeftEnd) {
  writeGroups();
  auto& list = show();
  const auto background = list.searchBackgroundImageView().image();
  ASSERT_NE(background, nullptr);
  EXPECT_TRUE(background->isStretchable());
  EXPECT_EQ(background->leftCapWidth(), 20);
  EXPECT_EQ(background->topCapHeight(), 0);
}

// ---- rows

class RowTest : public BuddyListTest {
 protected:
  std::shared_ptr<CustomCell> row(std::string search = {}) {
    CustomCellContext context;
    context.store = store.store;
    context.cache = &host;
    context.searchText = [search] { return search; };
    auto cell = std::make_shared<CustomCell>(context);
    window->addSubview(cell);
    return cell;
  }
  std::shared_ptr<DBTUser_UI> user(std::int32_t uid, const std::string& nickname, const std::string& remark = {}) {
    DBTUser record;
    record.uid = uid;
    record.nickname = nickname;
    record.remark = remark;
    record.signature = "签名";
    record.portraitUrl = "http://pictures.invalid/p.png";
    auto made = DBTUser_UI::getDBTUser_UI(record, std::string("x"), *biz);
    host.putUser(made);
    return made;
  }
};

TEST_F(RowTest, UnreadBadgeIsCappedAtNinetyNine) {
  const std::pair<int, const char*> cases[] = {{5, "5"}, {99, "99"}, {100, "99"}, {250, "99"}, {0, nullptr}};
  for (const auto& [count, text] : cases) {
    auto cell = row();
    cell->userInfoUI = user(101, "alice");
    cell->userInfoUI->userInfo.unreadMessageCount = count;
    cell->refreshData();
    EXPECT_EQ(cell->totalMessageLabel().hidden(), text == nullptr) << count;
    EXPECT_EQ(cell->unreadMessageBackGroundImage().hidden(), text == nullptr) << count;
    if (text) {
      EXPECT_EQ(cell->totalMessageLabel().text(), text);
    }
  }
}

// The badge stands right after the name's text, at most 222 points of it, from the name's x of 70.
TEST_F(RowTest, UnreadBadgeFollowsTheNameUpToItsWidth) {
  const std::string longName(60, 'W');
  for (const auto& name : {std::string("alice"), longName}) {
    auto cell = row();
    cell->userInfoUI = user(101, name);
    cell->userInfoUI->userInfo.unreadMessageCount = 3;
    cell->refreshData();
    const double nameWidth = ui::TextMetrics::shared().width(name, cell->nameLabel().font());
    const double x = name == longName ? 292 : nameWidth + 70;
    if (name == longName) {
      ASSERT_GT(nameWidth, 222);
    }
    EXPECT_EQ(cell->totalMessageLabel().frame().origin.x, x) << name;
    EXPECT_EQ(cell->unreadMessageBackGroundImage().frame().origin.x, x) << name;
  }
}

// More buddies than the rows keep decoded portraits for: every row still shows its own picture.
TEST_F(RowTest, EveryBuddyOfALongListShowsItsPortrait) {
  ui::Bitmap picture(8, 8);
  picture.fill(0x3080E0FF);
  const std::string png = picture.encodePng().value_or(std::string());
  auto cell = row();
  for (std::int32_t uid = 20000; uid < 20600; ++uid) {
    cell->userInfoUI = user(uid, "buddy");
    cell->userInfoUI->iconImage = png;
    setOnline(uid, true);
    cell->refreshData();
    ASSERT_NE(cell->userImageImageView().image(), nullptr) << uid;
    ASSERT_EQ(cell->userImageImageView().image()->size(), (ui::Size{8, 8})) << uid;
  }
}

// A buddy's cached portrait that does not decode is logged and deleted; the row shows the default
// portrait and the picture is fetched again: by a new request, or by the fetch already under way.
TEST_F(RowTest, ABuddysCachedPortraitThatDoesNotDecodeIsDeletedAndFetchedAgain) {
  zorva::test::TempDir home;
  AppFolders::setShared(std::make_shared<const AppFolders>(home.path(), AppFolders::fromEnvironment().resources()));
  std::filesystem::create_directories(Utils::getImageDir());
  biz->state.loginedSuccess = true;
  for (const bool fetching : {false, true}) {
    SCOPED_TRACE(fetching);
    DBTUser record;
    record.uid = fetching ? 102 : 101;
    record.nickname = "alice";
    record.gender = 1;
    record.portraitUrl = "http://pictures.invalid/portrait_" + std::to_string(record.uid) + ".png";
    const auto file = Utils::getLocalImageFilePath(record.portraitUrl);
    ASSERT_TRUE(file);
    ASSERT_TRUE(files::writeAtomically(*file, std::string("<html>not a picture</html>")));
    auto buddyUser = DBTUser_UI::getDBTUser_UI(record, std::nullopt, *biz);
    buddyUser->portraitFetching = fetching;
    host.putUser(buddyUser);
    setOnline(record.uid, true);
    const auto requestsBefore = net->sentOf(pb::ZProto_TypeImUserPortrait1X1Req).size();

    auto cell = row();
    cell->userInfoUI = buddyUser;
    std::string logged;
    {
      zorva::test::LogTrap trap(home.path() / ("log" + std::to_string(record.uid)));
      cell->refreshData();
      drain();
      logged = trap.everything();
    }
    EXPECT_FALSE(files::exists(*file)) << "the broken picture is deleted";
    EXPECT_FALSE(buddyUser->iconImage) << "the buddy's record holds no broken picture";
    EXPECT_NE(logged.find("[USERLIST:ERROR] failed to decode image:" + record.portraitUrl), std::string::npos) << logged;
    ASSERT_NE(cell->userImageImageView().image(), nullptr);
    EXPECT_EQ(cell->userImageImageView().image()->resourceName(), ui::DBUserIcon::defaultPortrait(1)->resourceName());
    EXPECT_EQ(net->sentOf(pb::ZProto_TypeImUserPortrait1X1Req).size(), requestsBefore + (fetching ? 0 : 1));
  }
  AppFolders::setShared(nullptr);
}

TEST_F(RowTest, NameShowsTheRemarkAndTheNicknameWhileSearching) {
  struct Case {
    std::string remark, search, name;
  };
  const Case cases[] = {{"老同学", "", "老同学"}, {"老同学", "a", "老同学(alice)"}, {"", "a", "alice"}, {"", "", "alice"}};
  for (const auto& c : cases) {
    auto cell = row(c.search);
    cell->userInfoUI = user(101, "alice", c.remark);
    cell->refreshData();
    EXPECT_EQ(cell->nameLabel().text(), c.name);
  }
}

// The channel shows unless a status says the buddy is offline: a buddy whose status has not arrived
// yet shows his channel, as his chat's header does.
TEST_F(RowTest, SecondLineShowsTheChannelOfABuddyNoStatusSaysIsOffline) {
  struct Case {
    const char* name;
    std::optional<bool> online;  // none: no status has arrived
    std::int32_t sid;
    std::string line;
    ui::Color color;
    bool channel;
  };
  const Case cases[] = {{"online, sports", true, 96, "     TA正在听体育直播", CustomCell::kChannel, true},
                        {"online", true, 1234, "     欢乐频道", CustomCell::kChannel, true},
                        {"offline", false, 1234, "签名", CustomCell::kOffline, false},
                        {"no status yet", std::nullopt, 1234, "     欢乐频道", CustomCell::kChannel, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = row();
    cell->userInfoUI = user(101, "alice");
    cell->userInfoUI->status.reset();
    if (c.online) setOnline(101, *c.online);
    cell->userInfoUI->curChannelId = c.sid;
    cell->userInfoUI->curChannelName = "欢乐频道";
    cell->refreshData();
    EXPECT_EQ(cell->detailLabel().text(), c.line);
    EXPECT_EQ(cell->detailLabel().textColor(), c.color);
    EXPECT_EQ(cell->typeTipImageView().hidden(), !c.channel);
  }
}

// A group's logo not on the device is fetched while its row shows the default one, and shows once
// fetched; a stored logo that does not decode is deleted and fetched again.
TEST_F(RowTest, AGroupLogoMissingOrUnreadableIsFetched) {
  zorva::test::TempDir home;
  AppFolders::setShared(std::make_shared<const AppFolders>(home.path(), AppFolders::fromEnvironment().resources()));
  std::filesystem::create_directories(Utils::getImageDir());
  zorva::test::LoopbackHttpServer http;
  std::atomic<int> hits{0};
  ui::Bitmap logo(45, 45);
  logo.fill(0x3080E0FF);
  const std::string png = logo.encodePng().value_or(std::string());
  // The answer for the unreadable logo is held until the test has seen the bad file gone.
  std::mutex holdMutex;
  std::condition_variable holdChanged;
  bool released = false;
  const auto release = [&] {
    std::lock_guard lock(holdMutex);
    released = true;
    holdChanged.notify_all();
  };
  http.server().Get(R"(/.*)", [&](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/broken.png") {
      std::unique_lock lock(holdMutex);
      holdChanged.wait(lock, [&] { return released; });
    }
    ++hits;
    response.set_content(png, "image/png");
  });
  http.start();
  NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
  struct Release {
    std::function<void()> run;
    ~Release() { run(); }
  } releaseAtEnd{release};

  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable);
    const std::string address = http.url(unreadable ? "/broken.png" : "/logo.png");
    const auto file = Utils::getLocalImageFilePath(address);
    ASSERT_TRUE(file);
    if (unreadable) {
      ASSERT_TRUE(files::writeAtomically(*file, std::string("not a picture")));
    }
    DBColony group;
    group.colony_id = unreadable ? 3002 : 3001;
    group.colony_name = "K歌群";
    group.colony_icon_url = address;
    group.receive_msg_flag = 1;
    db().addColony(group);
    const int before = hits.load();
    auto colonyRow = row();
    colonyRow->colonyInfo = db().GetColonyById(group.colony_id);
    colonyRow->refreshColonyData();
    ASSERT_NE(colonyRow->userImageImageView().image(), nullptr);
    EXPECT_EQ(colonyRow->userImageImageView().image()->resourceName(), "icon_conv_qun_logo.png");
    if (unreadable) {
      EXPECT_FALSE(files::exists(*file)) << "the picture that does not decode is deleted";
      release();
    }
    ASSERT_TRUE(loop.runUntil([&] { return hits.load() == before + 1 && files::exists(*file); }, std::chrono::seconds(10)));
    ASSERT_TRUE(loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; },
                              std::chrono::seconds(10)));
    ASSERT_TRUE(ui::Image::fromFile(*file)) << "the fetched logo replaced what was there";
    colonyRow->refreshColonyData();
    ASSERT_NE(colonyRow->userImageImageView().image(), nullptr);
    EXPECT_EQ(colonyRow->userImageImageView().image()->resourceName(), "") << "the fetched logo shows";
    EXPECT_EQ(hits.load(), before + 1);
  }
  NetworkTaskMgr2::setShared(nullptr);
  AppFolders::setShared(nullptr);
}

TEST_F(RowTest, RowLayoutByKind) {
  colony(3001, "K歌群", 0);
  colony(3002, "球迷群", 1);
  auto buddyRow = row();
  buddyRow->userInfoUI = user(101, "alice");
  buddyRow->refreshData();
  EXPECT_EQ(buddyRow->nameLabel().frame(), ui::Rect::make(70, 5, 222, 29));
  EXPECT_EQ(buddyRow->detailLabel().frame(), ui::Rect::make(70, 32, 222, 29));
  for (const auto& [id, muted] : {std::pair{3001, true}, std::pair{3002, false}}) {
    auto colonyRow = row();
    colonyRow->colonyInfo = db().GetColonyById(id);
    colonyRow->refreshColonyData();
    EXPECT_EQ(colonyRow->nameLabel().frame(), ui::Rect::make(70, 18, 222, 29));
    EXPECT_EQ(colonyRow->detailLabel().text(), "");
    EXPECT_EQ(colonyRow->channelIcon().hidden(), !muted) << id;
  }
  // A pending request (not in the cache) says so on its second line.
  auto pendingRow = row();
  DBTUser stranger;
  stranger.uid = 900;
  stranger.nickname = "stranger";
  pendingRow->userInfoUI = DBTUser_UI::getDBTUser_UI(stranger, std::nullopt, *biz);
  pendingRow->refreshData();
  EXPECT_EQ(pendingRow->detailLabel().text(), "好友请求待确认");
}

TEST_F(RowTest, RecentRowShowsTheLastMessageKind) {
  struct Case {
    std::string text;
    bool own;
    std::string line;
    bool icon, state;
  };
  const Case cases[] = {
      {"[dyset]2[/dyset]通话", true, "     呼入电话", true, false},
      {"[dyset]3[/dyset]通话", false, "     呼出电话", true, false},
      {"[dyimg]http://p.invalid/a.jpg[/dyimg]", false, "图片消息", false, false},
      {"晚上见", true, "晚上见", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    db().DelFriendMsg(101);
    auto message = DBTMessage::allocWithContent(c.text, 101, c.own ? db().ownUid() : 101, c.own ? 101 : db().ownUid());
    message.state = 2;
    db().AddMsg(message);
    auto cell = row();
    cell->userInfoUI = user(101, "alice");
    cell->refreshRecentCell();
    EXPECT_EQ(cell->detailLabel().text(), c.line);
    EXPECT_EQ(cell->typeTipImageView().hidden(), !c.icon);
    EXPECT_EQ(cell->msgStateLabel().hidden(), !c.state);
    EXPECT_EQ(cell->detailLabel().frame().size.width, c.state ? 190 : 222);
    EXPECT_EQ(cell->nameLabel().frame(), ui::Rect::make(70, 8, 180, 29));
  }
}

TEST_F(RowTest, ARecentRowStaysARecentRowWhenTheNameOrPortraitArrives) {
  // The row asks for the portrait it lacks; the answer must not turn the conversation's last line
  // into the buddy's signature.
  auto message = DBTMessage::allocWithContent("晚上见", 101, 101, db().ownUid());
  message.state = 2;
  db().AddMsg(message);
  for (const auto fetched : {&CustomCell::infoFetched, &CustomCell::detailFetched, &CustomCell::portraitFetched}) {
    auto cell = row();
    cell->userInfoUI = user(101, "alice");
    cell->refreshRecentCell();
    ASSERT_EQ(cell->detailLabel().text(), "晚上见");
    ((*cell).*fetched)(*cell->userInfoUI);
    EXPECT_EQ(cell->detailLabel().text(), "晚上见");
    EXPECT_FALSE(cell->lastTimeLabel().hidden());
  }
  // A buddy row stays a buddy row.
  auto cell = row();
  cell->userInfoUI = user(101, "alice");
  cell->refreshData();
  cell->portraitFetched(*cell->userInfoUI);
  EXPECT_EQ(cell->detailLabel().text(), "签名");
}

TEST_F(RowTest, SearchHighlightCoversTheMatchAsWrittenInTheName) {
  auto cell = row("ALI");
  cell->userInfoUI = user(101, "Malice");
  cell->refreshData();
  cell->highlightSearchKeyWord(std::string("ALI"));
  auto& overlay = cell->nameLabelSearchMatchedLabel();
  EXPECT_FALSE(overlay.hidden());
  EXPECT_EQ(overlay.text(), "ali");
  EXPECT_GT(overlay.frame().origin.x, cell->nameLabel().frame().origin.x);
  cell->highlightSearchKeyWord(std::string("zzz"));
  EXPECT_TRUE(overlay.hidden());
  // A match that starts beyond the name line is not highlighted.
  cell->userInfoUI = user(102, std::string(80, 'w') + "tail");
  cell->refreshData();
  cell->highlightSearchKeyWord(std::string("tail"));
  EXPECT_TRUE(overlay.hidden());
}

TEST_F(RowTest, OfflineBuddiesLookGreyButTheSecretaryNever) {
  for (const auto& [uid, online] : {std::pair{101, false}, std::pair{101, true}, std::pair{10, false}}) {
    auto cell = row();
    cell->userInfoUI = user(uid, "name");
    if (uid != 10) setOnline(uid, online);
    cell->refreshData();
    const bool looksOnline = online || uid == 10;
    EXPECT_EQ(cell->nameLabel().textColor(), looksOnline ? CustomCell::kOnlineName : CustomCell::kOffline) << uid;
  }
}

}  // namespace
}  // namespace zorva::im::test
