#include <gtest/gtest.h>

#include <algorithm>

#include "tests/store/StoreFixture.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LogTrap.h"

namespace zorva::test {
namespace {

DBTUser userOf(std::int32_t uid, std::string nickname = "n") {
  DBTUser user;
  user.uid = uid;
  user.nickname = std::move(nickname);
  return user;
}

std::vector<std::int32_t> uidsOf(const std::vector<DBTUser>& users) {
  std::vector<std::int32_t> uids;
  for (const auto& user : users) uids.push_back(user.uid);
  return uids;
}

TEST_F(StoreTest, AddUserRefusesUidZeroAndKnownUids) {
  EXPECT_FALSE(store->AddUser(userOf(0)));
  auto user = userOf(20, "first");
  user.height = 180;
  user.purpose = "交友";
  EXPECT_TRUE(store->AddUser(user));
  EXPECT_FALSE(store->AddUser(userOf(20, "second")));
  const auto stored = store->GetUserByUid(20);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->nickname, "first");
  EXPECT_EQ(stored->height, 180);
  EXPECT_EQ(stored->purpose, "交友");
}

TEST_F(StoreTest, UpdateFriendRewritesTheRowAsUpdateUserDoes) {
  store->AddUser(userOf(22, "before"));
  EXPECT_TRUE(store->UpdateFriend(userOf(22, "after's")));
  EXPECT_EQ(store->GetUserByUid(22)->nickname, "after's");
}

TEST_F(StoreTest, QuotesAndUnicodeSurviveUpdateUser) {
  store->AddUser(userOf(21));
  auto user = userOf(21, "O'Brien 😀 \"x\"; drop table t_user; --");
  user.remark = "it's";
  user.signature = "签名'";
  EXPECT_TRUE(store->UpdateUser(user));
  const auto stored = store->GetUserByUid(21);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->nickname, user.nickname);
  EXPECT_EQ(stored->remark, "it's");
  EXPECT_EQ(stored->signature, "签名'");
  EXPECT_TRUE(store->UpdateUserField("remark", "a'b", 21));
  EXPECT_EQ(store->GetUserByUid(21)->remark, "a'b");
  EXPECT_FALSE(store->UpdateUserField("nickname=nickname, uid", "x", 21));
  EXPECT_FALSE(store->GetUser("uid = 21 or 1", 1));
}

TEST_F(StoreTest, DisplayListShowsTheSecretaryButTheCountLeavesItOut) {
  store->AddFriend(userOf(20));
  store->AddFriend(userOf(DBCenter::kSecyUid));
  EXPECT_EQ(store->GetDisplayFriendList().size(), 2u);
  EXPECT_EQ(store->GetDisplayFriendListCount(), 1);
  EXPECT_TRUE(store->GetDisplayFriendList()[0].height == 0);
}

TEST_F(StoreTest, DisplayRecordsCarryEveryShownFieldFromItsOwnColumn) {
  DBTUser user = userOf(30, "nick");
  user.imid = 1;
  user.signature = "sig";
  user.remark = "rem";
  user.gender = 2;
  user.portraitUrl = "http://p/u";
  user.portraitFile = "u.png";
  user.distance = 3;
  user.state = 4;
  user.birthday = "1990-01-02";
  user.exp = 5;
  user.area = 6;
  user.province = 7;
  user.city = 8;
  user.version = 9;
  user.intro = "intro";
  user.timestamp = 10;
  user.unreadMessageCount = 11;
  user.latestMessage = "last";
  ASSERT_TRUE(store->AddFriend(user));
  const auto shown = store->GetDisplayFriendList();
  ASSERT_EQ(shown.size(), 1u);
  const DBTUser& r = shown[0];
  const std::vector<std::pair<std::string, std::string>> texts = {
      {r.nickname, user.nickname}, {r.signature, user.signature}, {r.remark, user.remark},
      {r.portraitUrl, user.portraitUrl}, {r.portraitFile, user.portraitFile}, {r.birthday, user.birthday},
      {r.intro, user.intro}, {r.latestMessage, user.latestMessage}};
  for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
  const std::vector<std::pair<std::int32_t, std::int32_t>> numbers = {
      {r.uid, user.uid},     {r.imid, user.imid},         {r.gender, user.gender},   {r.distance, user.distance},
      {r.state, user.state}, {r.exp, user.exp},           {r.area, user.area},       {r.province, user.province},
      {r.city, user.city},   {r.version, user.version},   {r.timestamp, user.timestamp},
      {r.unreadMessageCount, user.unreadMessageCount}};
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i].first, numbers[i].second) << "number " << i;
  // A buddy whose user row is missing is not shown; a user who is no buddy is not shown either.
  ASSERT_TRUE(store->exeSqlWith("INSERT INTO t_friend(uid) VALUES (?)", {31}));
  ASSERT_TRUE(store->AddUser(userOf(32)));
  EXPECT_EQ(uidsOf(store->GetDisplayFriendList()), (std::vector<std::int32_t>{30}));
}

TEST_F(StoreTest, DisplayListPutsUnreadFirstThenNewest) {
  for (std::int32_t uid : {20, 21, 22}) store->AddFriend(userOf(uid));
  store->UpdateLastMsgTimestamp(300, 20);
  store->UpdateLastMsgTimestamp(100, 21);
  store->UpdateLastMsgTimestamp(200, 22);
  store->UpdateUnreadMsgCount(2, 21);
  EXPECT_EQ(uidsOf(store->GetDisplayFriendList()), (std::vector<std::int32_t>{21, 20, 22}));
}

// The buddy screen's read holds every buddy above uid 9 that has a user row, unread first, then newest.
TEST_F(StoreTest, TheDisplayListHoldsTheBuddiesWithAUserRowInItsOrder) {
  for (std::int32_t uid : {9, 20, 21, 22, 23}) store->AddFriend(userOf(uid, "n" + std::to_string(uid)));
  ASSERT_TRUE(store->exeSqlWith("INSERT INTO t_friend(uid) VALUES (?)", {31}));  // no user row
  ASSERT_TRUE(store->AddUser(userOf(32)));                                        // no buddy
  store->UpdateLastMsgTimestamp(300, 22);
  store->UpdateUnreadMsgCount(2, 23);
  const auto list = store->GetDisplayFriendList();
  const auto uids = uidsOf(list);
  ASSERT_EQ(uids.size(), 4u);
  EXPECT_EQ(uids[0], 23) << "unread first";
  EXPECT_EQ(uids[1], 22) << "then the newest";
  EXPECT_EQ(list[1].timestamp, 300);
  EXPECT_EQ(list[0].unreadMessageCount, 2);
  for (std::int32_t uid : {20, 21, 22, 23}) EXPECT_NE(std::find(uids.begin(), uids.end(), uid), uids.end()) << uid;
  for (std::int32_t uid : {9, 31, 32}) EXPECT_EQ(std::find(uids.begin(), uids.end(), uid), uids.end()) << uid;
}

TEST_F(StoreTest, AddFriendRefusesTheOwnUser) {
  EXPECT_FALSE(store->AddFriend(userOf(kOwnUid)));
  EXPECT_TRUE(store->IsFriend(DBCenter::kSecyUid));
  EXPECT_TRUE(store->IsAddedFriend(DBCenter::kSecyUid));
  EXPECT_FALSE(store->IsFriend(20));
}

// The fixed contacts are written as buddies at every open of the store: adding a buddy again
// updates the user and is no failure.
TEST_F(StoreTest, AddingABuddyAgainIsNoFailure) {
  auto user = userOf(20);
  ASSERT_TRUE(store->AddFriend(user));
  user.nickname = "又一次";
  EXPECT_TRUE(store->AddFriend(user));
  EXPECT_TRUE(store->IsFriend(20));
  EXPECT_EQ(store->GetUserByUid(20)->nickname, "又一次");
}

TEST_F(StoreTest, FriendListReplacement) {
  store->AddStrangerIfNeeded(20);
  ASSERT_TRUE(store->IsInStrangerTable(20));
  store->AddFriend(userOf(40));
  EXPECT_TRUE(store->UpdateFriendList({20, 30}));
  const auto friends = [&] { return *store->getIntArrayFromSql("select uid from t_friend order by uid"); };
  EXPECT_EQ(friends(), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_FALSE(store->IsInStrangerTable(20));
  EXPECT_TRUE(store->UpdateFriendList({20, 210371277}));
  EXPECT_EQ(friends(), (std::vector<std::int32_t>{20, 210371277}));
}

TEST_F(StoreTest, StrangersAreAddedOnceAndAskForAPortrait) {
  store->AddFriend(userOf(20));
  for (std::int32_t uid : {0, kOwnUid, 20, DBCenter::kSecyUid}) store->AddStrangerIfNeeded(uid);
  EXPECT_TRUE(port->portraitRequests.empty());
  store->AddStrangerIfNeeded(30);
  store->AddStrangerIfNeeded(30);
  EXPECT_EQ(port->portraitRequests, (std::vector<std::int32_t>{30}));
  EXPECT_TRUE(store->IsUserInDB(30));
  EXPECT_TRUE(store->IsInStrangerTable(30));
}

// A stranger the store cannot write is told on the console, for each of the two tables.
TEST_F(StoreTest, AStrangerThatCannotBeStoredIsToldOnTheConsole) {
  ASSERT_TRUE(store->exeSql("DROP TABLE t_stranger"));
  ASSERT_TRUE(store->exeSql("DROP TABLE t_user"));
  test::ConsoleAndFile console(dir.path() / "log");
  store->AddStrangerIfNeeded(30);
  EXPECT_EQ(console.traces(), "Add stranger:30 to db failed\nAdd stranger:30 to db failed at 2\n");
  EXPECT_EQ(port->portraitRequests, (std::vector<std::int32_t>{30})) << "the portrait is asked for first";
}

TEST_F(StoreTest, ChangedUsersAreRememberedOnce) {
  EXPECT_TRUE(store->addDetailChangedUid(5));
  EXPECT_FALSE(store->addDetailChangedUid(5));
  store->addDetailChangedUid(6);
  {
    test::ConsoleAndFile console(dir.path() / "log");
    EXPECT_EQ(store->GetDetailChangedUidArray(), (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(console.traces(), "uids=(5,6)\n") << "the read list is told on the console";
    EXPECT_EQ(console.file().find("uids="), std::string::npos);
  }
  store->clearChangedUserByUid(5);
  EXPECT_EQ(store->GetDetailChangedUidArray(), (std::vector<std::int32_t>{6}));
  store->clearChangedUidArray();
  EXPECT_TRUE(store->GetDetailChangedUidArray()->empty());
}

TEST_F(StoreTest, InvitationsListUnreadFirstAndCountOnlyStrangers) {
  store->AddUser(userOf(20));
  store->AddUser(userOf(21));
  store->AddStrangerIfNeeded(21);
  EXPECT_FALSE(store->AddInvite(0, "x", 1));
  store->AddInvite(20, "old", 100);
  store->AddInvite(20, "it's new", 200);
  store->AddInvite(21, "b", 150);
  store->markAllInvite2Readed();
  store->AddInvite(20, "again", 300);
  EXPECT_EQ(uidsOf(store->GetDisplayInviteUserList()), (std::vector<std::int32_t>{20, 21}));
  EXPECT_EQ(store->GetInvitesList()->size(), 2u);
  EXPECT_EQ(store->GetInvitesCount(), 1);
  EXPECT_EQ(store->GetUnReadInvitesCount(), 0);
  EXPECT_EQ(store->GetInviteInfoForUser(20)->inviteMsg, "again");
  EXPECT_FALSE(store->GetInviteInfoForUser(99));
}

TEST_F(StoreTest, FriendHistory) {
  store->AddUser(userOf(20));
  store->AddUser(userOf(21));
  EXPECT_FALSE(store->AddFriendHistory(0, "x", 1, 1));
  store->AddFriendHistory(20, "let's talk", 5, 1);
  store->AddFriendHistory(21, "hi", 6, 1);
  store->AddFriendHistory(22, "other", 7, 0);
  store->AddFriend(userOf(21));
  EXPECT_EQ(uidsOf(store->GetUserInFriendHistoryByMeAndNotApproved()), (std::vector<std::int32_t>{20}));
  EXPECT_EQ(store->GetFriendHistoryByMe()->front().inviteText, "let's talk");
  EXPECT_EQ(store->GetFriendHistoryByOther()->size(), 1u);
  EXPECT_TRUE(store->IsAddedFriend(20));
  EXPECT_TRUE(store->DelFriendHistory(20));
  EXPECT_FALSE(store->IsAddedFriend(20));
}

}  // namespace
}  // namespace zorva::test
