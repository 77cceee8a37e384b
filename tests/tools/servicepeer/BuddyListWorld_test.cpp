// The demo account's buddy list grown by a setting: the count read from its text, every buddy
// listed once in a friend group, and the presence changes walking the list but the buddy in a channel.
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/RecordingsWorld.h"
#include "tools/servicepeer/WorldUsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace zorva::servicepeer {
namespace {

TEST(BuddyListWorldSize, TheCountIsReadFromTheSetting) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  const Case cases[] = {
      {"500", 500}, {"8", 8}, {nullptr, 0}, {"", 0}, {"abc", 0}, {"50x", 0}, {"-3", 0}, {"99999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    EXPECT_EQ(BuddyListWorld::buddiesFromText(c.text), c.count);
  }
}

TEST(BuddyListWorldSize, EveryBuddyIsListedOnceInAFriendGroup) {
  auto clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{500}, std::size_t{501}}) {
    SCOPED_TRACE(count);
    const std::size_t expected = std::max(count, BuddyListWorld::initialPeople().size());
    BuddyListWorld world(peer, {.presencePeriod = std::chrono::hours(24), .messagePeriod = std::chrono::hours(24), .buddies = count});
    const auto envelopes = world.afterLogin();
    ASSERT_EQ(envelopes.size(), 3u);
    EXPECT_EQ(static_cast<std::size_t>(envelopes[0].imuserinfoack().infolist_size()), expected) << "every name";
    const auto& list = envelopes[1].imbuddylist();
    std::set<std::uint32_t> listed(list.uidlist().begin(), list.uidlist().end());
    EXPECT_EQ(listed.size(), expected);
    EXPECT_EQ(static_cast<std::size_t>(list.uidlist_size()), expected) << "no uid twice";
    std::multiset<std::uint32_t> grouped;
    for (const auto& group : list.grouplist()) grouped.insert(group.uidlist().begin(), group.uidlist().end());
    EXPECT_EQ(grouped, std::multiset<std::uint32_t>(listed.begin(), listed.end())) << "each in exactly one group";
    EXPECT_EQ(list.uidlist(0), BuddyListWorld::initialPeople().front().uid) << "the eight people first";

    // One round of presence changes flips every buddy once, whatever the count, but the one in a
    // channel: he stays online, so a chat with him shows the channel bar.
    std::multiset<std::uint32_t> flipped;
    for (std::size_t round = 0; round < 2; ++round) {
      flipped.clear();
      for (std::size_t i = 0; i + 1 < expected; ++i)
        flipped.insert(world.flipNext().imuserstatuschange().newstatus().uid());
      listed.erase(BuddyListWorld::initialPeople().front().uid);
      EXPECT_EQ(flipped, std::multiset<std::uint32_t>(listed.begin(), listed.end())) << "round " << round;
    }
  }
}

// The account that signs in learns its own name with its buddies' names: the one the recordings
// give it (its header shows it); an account the world does not know gets no name.
TEST(BuddyListWorldLogin, TheNamesAfterALoginHoldTheAccountsOwn) {
  ServicePeer peer{std::make_shared<ManualClock>()};
  BuddyListWorld world(peer);
  const auto namesAfter = [&](std::uint32_t self) {
    std::map<std::uint32_t, std::string> names;
    const auto envelopes = world.afterLogin(self);
    for (const auto& info : envelopes.front().imuserinfoack().infolist())
      names[info.userinfo().uid()] = info.userinfo().nickname();
    return names;
  };
  const auto& performers = RecordingsWorld::performers();
  const auto own = std::find_if(performers.begin(), performers.end(), [](const auto& p) { return p.uid == 10001; });
  ASSERT_NE(own, performers.end());
  const auto names = namesAfter(10001);
  ASSERT_TRUE(names.count(10001));
  EXPECT_EQ(names.at(10001), own->nickname);
  EXPECT_EQ(names.size(), BuddyListWorld::initialPeople().size() + 1);
  EXPECT_EQ(namesAfter(424242).size(), BuddyListWorld::initialPeople().size());
}

// The account's own record after a login is the account world's, with what its profile updates
// kept, when one is given; the table's otherwise.
TEST(BuddyListWorldLogin, TheOwnRecordAfterALoginIsTheKeptOne) {
  ServicePeer peer{std::make_shared<ManualClock>()};
  BuddyListWorld::Options options;
  options.ownRecord = [](std::uint32_t uid) -> std::optional<pb::ImUserInfo> {
    if (uid != 10001) return std::nullopt;
    pb::ImUserInfo info;
    info.mutable_userinfo()->set_uid(uid);
    info.mutable_userinfo()->set_nickname("风子");
    info.set_signature("今晚一起唱歌");
    return info;
  };
  BuddyListWorld world(peer, options);
  const auto ownOf = [&](std::uint32_t self) -> std::optional<pb::ImUserInfo> {
    const auto envelopes = world.afterLogin(self);
    for (const auto& info : envelopes.front().imuserinfoack().infolist())
      if (info.userinfo().uid() == self) return info;
    return std::nullopt;
  };
  const auto kept = ownOf(10001);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->userinfo().nickname(), "风子");
  EXPECT_EQ(kept->signature(), "今晚一起唱歌");
  const auto other = ownOf(20001);
  ASSERT_TRUE(other) << "a uid the account world has no record of: the table's";
  EXPECT_EQ(other->userinfo().nickname(), worldUser(20001).nickname);
}

// A buddy is in a channel when the client asks, so a chat with him shows the channel bar at once.
TEST(BuddyListWorldSize, TheFirstBuddyIsInAChannel) {
  auto clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  BuddyListWorld world(peer, {.presencePeriod = std::chrono::hours(24), .messagePeriod = std::chrono::hours(24), .buddies = 0});
  const auto answer = world.channelAnswer();
  ASSERT_EQ(answer.uri(), pb::ZProto_TypeImQueryUserChannelAck);
  ASSERT_EQ(answer.imqueryuserchannelack().channeldata_size(), 1);
  const auto& channel = answer.imqueryuserchannelack().channeldata(0);
  EXPECT_EQ(channel.uid(), BuddyListWorld::initialPeople().front().uid);
  EXPECT_TRUE(BuddyListWorld::initialPeople().front().online);
  EXPECT_EQ(channel.sid(), BuddyListWorld::kChannelOfFirst);
  EXPECT_EQ(channel.description(), BuddyListWorld::kChannelName);

  // The chat's join button follows him there: the channel world has that channel.
  ChannelWorld channels(nullptr, {});
  pb::ZProto join;
  join.set_uri(pb::ZProto_TypeJoinSessionReq);
  join.mutable_joinsessionreq()->set_topsid(channel.sid());
  const auto answers = channels.answer(join);
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.front().joinsessionack().result(), pb::JoinSessionAck_Result_ResultJoined);
}

// The remarks the service keeps per account: an empty request asks for every buddy's (an empty
// remark too, so a cleared one travels), a list for those listed; another account's stay its own.
TEST(BuddyListWorldRemarks, AnEmptyRequestAnswersEveryBuddyAListOnlyThoseListed) {
  ServicePeer peer{std::make_shared<ManualClock>()};
  BuddyListWorld world(peer);
  world.setRemarkElsewhere(10001, 1001, "老班长");
  world.setRemarkElsewhere(20001, 1002, "别人的备注");
  const auto remarks = [&](std::uint32_t account, std::vector<std::uint32_t> uids) {
    pb::ImBuddyRemarkReq request;
    for (const auto uid : uids) request.add_uidlist(uid);
    std::map<std::uint32_t, std::string> out;
    const auto answer = world.remarksAnswer(account, request);
    for (const auto& record : answer.imbuddyremarkack().remarklist()) out[record.uid()] = record.remark();
    return out;
  };
  const auto all = remarks(10001, {});
  EXPECT_EQ(all.size(), BuddyListWorld::initialPeople().size());
  EXPECT_EQ(all.at(1001), "老班长");
  EXPECT_EQ(all.at(1002), "") << "another account's remark";
  EXPECT_EQ(remarks(10001, {1002, 1001}), (std::map<std::uint32_t, std::string>{{1001, "老班长"}, {1002, ""}}));
  EXPECT_EQ(world.remarkOf(20001, 1002), "别人的备注");
}

}  // namespace
}  // namespace zorva::servicepeer
