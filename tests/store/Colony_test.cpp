#include <gtest/gtest.h>

#include <algorithm>

#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

DBColonyMsg colonyMessage(std::int32_t colonyId, std::int32_t seq, std::int32_t sender, std::int32_t state,
                          std::int64_t uniqueId = 0, std::int32_t time = 100) {
  DBColonyMsg m;
  m.colonyId = colonyId;
  m.msgId = seq;
  m.fromUid = sender;
  m.state = state;
  m.uniqueId = uniqueId;
  m.timeStamp = time;
  m.text = "t" + std::to_string(seq);
  return m;
}

std::vector<std::int32_t> seqsOf(const std::optional<std::vector<DBColonyMsg>>& messages) {
  std::vector<std::int32_t> seqs;
  if (messages) {
    for (const auto& m : *messages) seqs.push_back(m.msgId);
  }
  return seqs;
}

TEST_F(StoreTest, AddColonyByNameInsertsRenamesOrKeeps) {
  EXPECT_TRUE(store->addColonyName(1, "one"));
  EXPECT_TRUE(store->addColonyName(1, "uno's"));
  EXPECT_EQ(store->GetColonyById(1)->colony_name, "uno's");
  EXPECT_TRUE(store->addColonyName(1, "uno's"));
  EXPECT_EQ(store->GetColonyByName("uno's")->colony_id, 1);
  DBColony colony;
  colony.colony_id = 1;
  EXPECT_FALSE(store->addColony(colony));
}

TEST_F(StoreTest, UpdateColonyRewritesEveryFieldOfItsRowOnly) {
  store->addColonyName(1, "one");
  store->addColonyName(2, "two");
  DBColony colony;
  colony.colony_id = 1;
  colony.colony_name = "O'Neil's 群 😀";
  colony.colony_icon_url = "http://host/i.png";
  colony.colony_announcement = "'; drop table t_colony_list; --";
  colony.colony_member_total = 30;
  colony.colony_member_online = 3;
  colony.colony_parent_id = 7;
  colony.receive_msg_flag = 1;
  colony.unread_msg_count = 4;
  colony.timestamp = 500;
  colony.sendtimestamp = 600;
  EXPECT_TRUE(store->updateColony(colony));
  const auto stored = store->GetColonyById(1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->colony_name, colony.colony_name);
  EXPECT_EQ(stored->colony_icon_url, colony.colony_icon_url);
  EXPECT_EQ(stored->colony_announcement, colony.colony_announcement);
  EXPECT_EQ(stored->colony_member_total, 30);
  EXPECT_EQ(stored->colony_member_online, 3);
  EXPECT_EQ(stored->colony_parent_id, 7);
  EXPECT_EQ(stored->receive_msg_flag, 1);
  EXPECT_EQ(stored->unread_msg_count, 4);
  EXPECT_EQ(stored->timestamp, 500);
  EXPECT_EQ(stored->sendtimestamp, 600);
  EXPECT_EQ(store->GetColonyById(2)->colony_name, "two");
}

TEST_F(StoreTest, ColonyMessagesPageDetectDuplicatesAndCountUnread) {
  store->addColonyName(1, "g");
  for (std::int32_t i = 1; i <= 30; ++i) store->saveColonyMessage(colonyMessage(1, i, 50, 1, i));
  EXPECT_EQ(seqsOf(store->getMessagesForColony(1, 1, 20)).size(), 10u);
  EXPECT_EQ(seqsOf(store->getMessagesForColony(1, 1, 20)).front(), 1);
  EXPECT_TRUE(store->getMessagesForColony(1, 2, 20)->empty());
  EXPECT_TRUE(store->isColonyMessageExisted(1, 50, 7));
  EXPECT_FALSE(store->isColonyMessageExisted(1, 51, 7));
  store->saveColonyMessage(colonyMessage(2, 100, 50, 0));
  store->saveColonyMessage(colonyMessage(2, 101, 51, 2));
  store->saveColonyMessage(colonyMessage(2, 102, kOwnUid, 0));
  EXPECT_EQ(store->getUnreadMsgCountForColony(2), 2);
  store->localReadAllMessageInColony(2);
  EXPECT_EQ(store->getUnreadMsgCountForColony(2), 1);
  EXPECT_EQ(store->GetLastMessageForColony(2)->msgId, 102);
  EXPECT_FALSE(store->GetLastMessageForColony(3));
  EXPECT_EQ(store->GetLastMessageForColony(2)->toUid, 2);
}

TEST_F(StoreTest, UnsentColonyMessagesInStorageOrderWhateverTheGroup) {
  store->saveColonyMessage(colonyMessage(1, 1, kOwnUid, -9));
  store->saveColonyMessage(colonyMessage(2, 2, kOwnUid, -10));
  store->saveColonyMessage(colonyMessage(1, 3, kOwnUid, 1));
  store->saveColonyMessage(colonyMessage(1, 4, 50, -9));
  EXPECT_EQ(seqsOf(store->GetUnsentColonyMessagesForUser(kOwnUid)), (std::vector<std::int32_t>{1, 2}));
  store->updateColonyMessgeWithRetryCount(1, 4);
  store->updateColonyMessgeFromUser(1, kOwnUid, 1);
  EXPECT_EQ(seqsOf(store->GetUnsentColonyMessagesForUser(kOwnUid)), (std::vector<std::int32_t>{2}));
}

// The group's time is its newest message's: an older message stored late (an unread answer after a
// newer push) neither sets it back nor drops the group below one with older news.
TEST_F(StoreTest, SavingAMessageMovesTheGroupUpOnlyForward) {
  store->addColonyName(1, "g");
  store->addColonyName(2, "h");
  store->saveColonyMessage(colonyMessage(1, 1, 50, 0, 1, 500));
  store->saveColonyMessage(colonyMessage(2, 1, 50, 0, 1, 400));
  EXPECT_EQ(store->GetColonyById(1)->timestamp, 500);
  store->saveColonyMessage(colonyMessage(1, 2, 50, 0, 2, 300));
  EXPECT_EQ(store->GetColonyById(1)->timestamp, 500);
  const auto recent = store->getRecentColonys();
  ASSERT_TRUE(recent);
  ASSERT_EQ(recent->size(), 2u);
  EXPECT_EQ((*recent)[0].uid, 1);
  EXPECT_EQ((*recent)[1].uid, 2);
}

TEST_F(StoreTest, DeleteAllColoniesNotListed) {
  for (std::int32_t id : {1, 2, 3}) store->addColonyName(id, "g");
  store->deleteAllColonyNotIn({2});
  ASSERT_EQ(store->GetColonyList().size(), 1u);
  EXPECT_EQ(store->GetColonyList()[0].colony_id, 2);
  store->deleteAllColonyNotIn({});
  EXPECT_TRUE(store->GetColonyList().empty());
}

TEST_F(StoreTest, JoinRequestsReadUpdateAndCount) {
  DBColonyInvite invite;
  invite.uid = 7;
  invite.colony_id = 3;
  invite.inviteMsg = "let me in";
  invite.time = 10;
  ASSERT_TRUE(store->addColonyInvite(invite));
  auto stored = store->GetColonyInviteByUid(7, 3);
  ASSERT_TRUE(stored);
  stored->inviteMsg = "please, it's me";
  stored->time = 20;
  EXPECT_TRUE(store->updateColonyInvite(*stored));
  ASSERT_EQ(store->GetColonyInviteList().size(), 1u);
  EXPECT_EQ(store->GetColonyInviteList()[0].inviteMsg, "please, it's me");
  EXPECT_EQ(store->getUnReadColonyInviteCount(), 1);
  store->markAllColonyInvite2Readed();
  EXPECT_EQ(store->getUnReadColonyInviteCount(), 0);
}

TEST_F(StoreTest, BasketballTeamsAreMirroredInMemory) {
  EXPECT_TRUE(store->mDicBasketballInfo().empty());
  store->WriteBasketballInfo({5, "Bulls", "u1", 1});
  store->WriteBasketballInfo({5, "Bull's", "u2", 2});
  const auto teams = store->mDicBasketballInfo();
  ASSERT_EQ(teams.size(), 1u);
  EXPECT_EQ(teams.at(5).name, "Bull's");
  EXPECT_EQ(teams.at(5).type, 2);
}

TEST_F(StoreTest, PhotoAlbumFollowsTheServiceList) {
  store->UpdatePhotoAlbumByUid(20, {{1, 0}, {5, 0}, {6, 1}});
  EXPECT_EQ(store->GetPhotoAlbumByUid(20).size(), 2u);
  store->UpdatePhotoAlbumByUid(20, {});
  EXPECT_TRUE(store->GetPhotoAlbumByUid(20).empty());
  store->UpdatePhotoAlbumByUid(20, {{5, 3}});
  const auto pictures = store->GetPhotoAlbumByUid(20);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].verificationStatus, 3);
}

TEST_F(StoreTest, BuddyGroupsKeepAMemberInItsFirstGroup) {
  store->addGroupInfo(1, "family's", {20, 21});
  store->addGroupInfo(2, "work", {21, 22});
  EXPECT_EQ(store->getFriendListByGroupId(1), (std::vector<std::int32_t>{20, 21}));
  EXPECT_EQ(store->getFriendListByGroupId(2), (std::vector<std::int32_t>{22}));
  EXPECT_EQ(store->getGroupInfo()->at("family's"), 1);
  // The one-pass read of every group gives each group's members as its own read does (ascending
  // uid, whatever order they were added in).
  store->addGroupInfo(3, "team", {40, 30, 35});
  const auto all = store->getFriendListsByGroup();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 3u);
  for (const std::int32_t gid : {1, 2, 3}) EXPECT_EQ(all->at(gid), store->getFriendListByGroupId(gid)) << "group " << gid;
  EXPECT_EQ(all->at(3), (std::vector<std::int32_t>{30, 35, 40}));
  store->clearGroupInfo();
  EXPECT_TRUE(store->getFriendListsByGroup()->empty());
  EXPECT_TRUE(store->getGroupInfo()->empty());
}

// The buddies come from the timestamp index walked from the latest: users who are no buddy and
// buddies without a conversation are passed over, and the walk stops at the 20th buddy.
TEST_F(StoreTest, RecentBuddiesAreTheTwentyLatestBuddiesOnly) {
  for (std::int32_t i = 1; i <= 25; ++i) {
    DBTUser user;
    user.uid = 100 + i;
    store->AddFriend(user);
    store->UpdateLastMsgTimestamp(1000 + 10 * ((i * 7) % 25), 100 + i);  // not in uid order
  }
  DBTUser stranger;
  stranger.uid = 300;
  store->AddUser(stranger);
  store->UpdateLastMsgTimestamp(9000, 300);
  DBTUser silent;
  silent.uid = 301;
  store->AddFriend(silent);
  const auto recent = store->getRecentContacts();
  ASSERT_TRUE(recent);
  std::vector<std::int32_t> got;
  for (const auto& entry : *recent) {
    EXPECT_EQ(entry.type, 1);
    got.push_back(entry.uid);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> byTime;  // timestamp, uid
  for (std::int32_t i = 1; i <= 25; ++i) byTime.emplace_back(1000 + 10 * ((i * 7) % 25), 100 + i);
  std::sort(byTime.rbegin(), byTime.rend());
  std::vector<std::int32_t> want;
  for (std::size_t i = 0; i < 20; ++i) want.push_back(byTime[i].second);
  EXPECT_EQ(got, want);
}

TEST_F(StoreTest, RecentContactsMergeTwentyBuddiesAndTwentyGroups) {
  for (std::int32_t i = 1; i <= 25; ++i) {
    DBTUser user;
    user.uid = 100 + i;
    store->AddFriend(user);
    store->UpdateLastMsgTimestamp(1000 + 2 * i, 100 + i);
    DBColony colony;
    colony.colony_id = i;
    colony.receive_msg_flag = i == 25 ? 3 : 1;
    colony.timestamp = 1001 + 2 * i;
    store->addColony(colony);
  }
  DBColony muted;
  muted.colony_id = 99;
  muted.timestamp = 5000;
  store->addColony(muted);
  const auto recent = store->getRecentContacts();
  ASSERT_TRUE(recent);
  ASSERT_EQ(recent->size(), 40u);
  EXPECT_EQ((*recent)[0].uid, 25);  // flag word 3 has the receive bit
  EXPECT_EQ((*recent)[0].type, 2);
  for (std::size_t i = 1; i < recent->size(); ++i) EXPECT_GE((*recent)[i - 1].timestamp, (*recent)[i].timestamp);
  const auto colonys = store->getRecentColonys();
  ASSERT_TRUE(colonys);
  EXPECT_EQ(colonys->size(), 20u) << "twenty groups at most";
  EXPECT_EQ(colonys->front().uid, 99);
  EXPECT_EQ(colonys->front().type, 2);
  for (std::size_t i = 1; i < colonys->size(); ++i) EXPECT_GE((*colonys)[i - 1].timestamp, (*colonys)[i].timestamp);
}

}  // namespace
}  // namespace zorva::test
