// The black list the buddy list world keeps for an account: the user it black-listed is no buddy
// at the account's next login (the list, the groups, the presence and remark answers leave him
// out), and nothing of him reaches its links any more; another account keeps him.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/BuddyListWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBlackListed = 1006;  // 王五, online at first, in 同学
constexpr std::uint32_t kAccount = 10001;      // what the bare peer signs every link in as

class BuddyListBlackList : public ::testing::Test {
 protected:
  void logIn(PeerClient& client) {
    ASSERT_TRUE(client.logIn(loop));
    bool listed = false;
    for (int step = 0; step < 20 && !listed; ++step) {
      clock->advance(100ms);
      peer.settle();
      listed = loop.runUntil([&] { return client.last(pb::ZProto_TypeImBuddyList) != nullptr; }, 200ms);
    }
    ASSERT_TRUE(listed);
  }
  bool got(PeerClient& client, int uri, std::size_t wanted = 1) {
    return loop.runUntil([&] {
      return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                    [uri](const pb::ZProto& e) { return e.uri() == uri; })) >= wanted;
    }, 5s);
  }
  // The writers of the lines the link received.
  static std::multiset<std::uint32_t> writers(const PeerClient& client) {
    std::multiset<std::uint32_t> out;
    for (const auto& envelope : client.received) {
      if (envelope.uri() != pb::ZProto_TypeImMsgReceivedReq) continue;
      for (const auto& msg : envelope.immsgreceivedreq().msglist()) out.insert(msg.id().peerid());
    }
    return out;
  }
  static std::set<std::uint32_t> listed(const pb::ImBuddyList& list) {
    std::set<std::uint32_t> uids(list.uidlist().begin(), list.uidlist().end());
    for (const auto& group : list.grouplist()) uids.insert(group.uidlist().begin(), group.uidlist().end());
    return uids;
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  // Presence stays put; a line every second, from each online buddy in turn.
  BuddyListWorld world{peer, BuddyListWorld::Options{.presencePeriod = std::chrono::hours(100),
                                                     .messagePeriod = std::chrono::seconds(1)}};
  std::uint16_t port = peer.listen("127.0.0.1", 0);
};

TEST_F(BuddyListBlackList, TheBlackListedUserLeavesTheAccountForTheRestOfTheRun) {
  PeerClient first{loop, port};
  ASSERT_NO_FATAL_FAILURE(logIn(first));
  ASSERT_TRUE(listed(first.last(pb::ZProto_TypeImBuddyList)->imbuddylist()).count(kBlackListed));

  pb::ZProto black;
  black.set_uri(pb::ZProto_TypeImMoveToBlackReq);
  black.mutable_immovetoblackreq()->set_uid(kBlackListed);
  first.send(black);
  ASSERT_TRUE(got(first, pb::ZProto_TypeImMoveToBlackAck));
  EXPECT_EQ(first.last(pb::ZProto_TypeImMoveToBlackAck)->immovetoblackack().result(), pb::ImMoveToBlackAck_Result_Result0);
  EXPECT_TRUE(peer.did("user 1006 on the black list of 10001"));
  EXPECT_TRUE(world.onBlackList(kAccount, kBlackListed));
  EXPECT_FALSE(world.onBlackList(10002, kBlackListed)) << "another account's list is its own";

  // The next login of the account: no 王五 in the list nor in his group 同学 (fid 5).
  PeerClient again{loop, port};
  ASSERT_NO_FATAL_FAILURE(logIn(again));
  const auto& list = again.last(pb::ZProto_TypeImBuddyList)->imbuddylist();
  EXPECT_FALSE(listed(list).count(kBlackListed));
  EXPECT_EQ(listed(list).size(), BuddyListWorld::initialPeople().size() - 1);
  for (const auto& group : list.grouplist()) {
    if (group.fid() == 5) EXPECT_EQ(group.uidlist_size(), 1) << "同学 keeps 老王 alone";
  }

  // Neither presence nor remarks of every buddy name him.
  pb::ZProto status;
  status.set_uri(pb::ZProto_TypeImUserStatusReq);
  status.mutable_imuserstatusreq();
  again.send(status);
  pb::ZProto remarks;
  remarks.set_uri(pb::ZProto_TypeImBuddyRemarkReq);
  remarks.mutable_imbuddyremarkreq();
  again.send(remarks);
  ASSERT_TRUE(got(again, pb::ZProto_TypeImUserStatusAck));
  ASSERT_TRUE(got(again, pb::ZProto_TypeImBuddyRemarkAck));
  for (const auto& told : again.last(pb::ZProto_TypeImUserStatusAck)->imuserstatusack().statuslist())
    EXPECT_NE(told.uid(), kBlackListed);
  for (const auto& told : again.last(pb::ZProto_TypeImBuddyRemarkAck)->imbuddyremarkack().remarklist())
    EXPECT_NE(told.uid(), kBlackListed);

  // Two rounds of the buddies' lines: the others write to both links, he to neither.
  for (int second = 0; second < 2 * static_cast<int>(BuddyListWorld::initialPeople().size()); ++second) {
    clock->advance(1s);
    peer.settle();
  }
  ASSERT_TRUE(got(again, pb::ZProto_TypeImMsgReceivedReq, 4));
  ASSERT_TRUE(got(first, pb::ZProto_TypeImMsgReceivedReq, 4));
  EXPECT_EQ(writers(again).count(kBlackListed), 0u);
  EXPECT_EQ(writers(first).count(kBlackListed), 0u);
  EXPECT_GE(writers(again).count(1002), 1u) << "an online buddy still writes";

  // Another account still has him.
  bool stillHis = false;
  for (const auto& envelope : world.afterLogin(10002)) {
    if (envelope.uri() == pb::ZProto_TypeImBuddyList) stillHis = listed(envelope.imbuddylist()).count(kBlackListed) != 0;
  }
  EXPECT_TRUE(stillHis);
}

}  // namespace
}  // namespace zorva::servicepeer
