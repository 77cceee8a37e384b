// The friend rules the world answers: the people to find and add have their own; the world's other
// users (a channel's members, met in a room rather than found by a search) have set none, so a
// request to one of them is passed on and confirmed; a number nobody holds is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/FriendsWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

class FriendsWorldRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(client.logIn(loop)); }
  std::size_t countOf(int uri) const {
    return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                  [uri](const pb::ZProto& got) { return got.uri() == uri; }));
  }
  bool answers(int uri, std::size_t wanted) {
    return loop.runUntil([&] { return countOf(uri) >= wanted; }, 5s);
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  ServicePeer peer{std::make_shared<ManualClock>()};
  FriendsWorld world{peer, {.requester = 0, .confirmAfter = Duration::zero()}};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(FriendsWorldRulesTest, EveryUserOfTheWorldHasARule) {
  struct Case {
    std::uint32_t uid;
    int type;
  };
  const Case cases[] = {
      {30003, 2},  // takes nobody
      {30006, 4},  // asks a question
      {87101, 0},  // a channel's member: none set
      {87102, 0},
  };
  std::size_t asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeImBuddyVerifyReq);
    request.mutable_imbuddyverifyreq()->set_uid(c.uid);
    client.send(request);
    ASSERT_TRUE(answers(pb::ZProto_TypeImBuddyVerifyAck, ++asked));
    const auto& ack = client.last(pb::ZProto_TypeImBuddyVerifyAck)->imbuddyverifyack();
    EXPECT_EQ(ack.result(), 0);
    // The question's answer leaves the optional uid out, as some services do.
    EXPECT_EQ(ack.has_uid(), c.uid != 30006);
    if (ack.has_uid()) {
      EXPECT_EQ(ack.uid(), c.uid);
    }
    EXPECT_EQ(static_cast<int>(ack.verify().verifytype()), c.type);
  }
}

TEST_F(FriendsWorldRulesTest, AChannelMemberConfirmsAndAStrangerNumberIsRefused) {
  pb::ZProto request;
  request.set_uri(pb::ZProto_TypeImAddBuddyReq);
  request.mutable_imaddbuddyreq()->set_inviteduid(87101);
  request.mutable_imaddbuddyreq()->set_verify("我是晓风");
  client.send(request);
  ASSERT_TRUE(answers(pb::ZProto_TypeImAddBuddyAck, 1));
  EXPECT_EQ(client.last(pb::ZProto_TypeImAddBuddyAck)->imaddbuddyack().response(), 6) << "passed on";
  ASSERT_TRUE(answers(pb::ZProto_TypeImBuddyAdded, 1));
  const auto& added = client.last(pb::ZProto_TypeImBuddyAdded)->imbuddyadded().buddyinfo();
  EXPECT_EQ(added.userinfo().uid(), 87101u);
  EXPECT_EQ(added.userinfo().nickname(), "小雨");
  const auto deeds = peer.deeds();
  EXPECT_NE(std::find(deeds.begin(), deeds.end(), "friend request to 87101: 我是晓风"), deeds.end());

  request.mutable_imaddbuddyreq()->set_inviteduid(99999);
  client.send(request);
  ASSERT_TRUE(answers(pb::ZProto_TypeImAddBuddyAck, 2));
  EXPECT_EQ(client.last(pb::ZProto_TypeImAddBuddyAck)->imaddbuddyack().response(), 2) << "refused";
  EXPECT_EQ(countOf(pb::ZProto_TypeImBuddyAdded), 1u);
}

// A user who asks a question: a wrong answer is refused, the right one passes, and a request from
// the asker's phone book (its marker at the end; his client shows no question) passes without one.
TEST_F(FriendsWorldRulesTest, AQuestionIsAnsweredOrPassedByThePhoneBook) {
  const struct {
    const char* verify;
    int response;
  } cases[] = {{"红色", 5}, {"蓝色", 6}, {"你好\x01", 6}};
  int asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verify);
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeImAddBuddyReq);
    request.mutable_imaddbuddyreq()->set_inviteduid(30006);
    request.mutable_imaddbuddyreq()->set_verify(c.verify);
    client.send(request);
    ASSERT_TRUE(answers(pb::ZProto_TypeImAddBuddyAck, ++asked));
    EXPECT_EQ(client.last(pb::ZProto_TypeImAddBuddyAck)->imaddbuddyack().response(), c.response);
  }
}

// A search by number finds the people to add and every other user of the world (a buddy, a
// channel's member) by his number, the uid the rest of the world gives him; a number nobody holds
// is not found.
TEST_F(FriendsWorldRulesTest, ASearchByNumberFindsEveryUserOfTheWorld) {
  struct Case {
    std::uint32_t imid;
    const char* nickname;  // none: not found
  };
  const Case cases[] = {{30002, "小雪"}, {1004, "张三"}, {87101, "小雨"}, {99999, nullptr}};
  std::size_t asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imid);
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeImUserInfoFromImidReq);
    request.mutable_imuserinfofromimidreq()->set_imid(c.imid);
    client.send(request);
    ASSERT_TRUE(answers(pb::ZProto_TypeImUserInfoFromImidAck, ++asked));
    const auto& ack = client.last(pb::ZProto_TypeImUserInfoFromImidAck)->imuserinfofromimidack();
    if (!c.nickname) {
      EXPECT_EQ(ack.result(), pb::ImUserInfoFromImidAck_Result_Result3);
      continue;
    }
    EXPECT_EQ(ack.result(), pb::ImUserInfoFromImidAck_Result_Result0);
    EXPECT_EQ(ack.userinfo().userinfo().uid(), c.imid);
    EXPECT_EQ(ack.userinfo().imid(), c.imid);
    EXPECT_EQ(ack.userinfo().userinfo().nickname(), c.nickname);
  }
}

// The world keeps what it accepted: the buddies an account made (a request it accepted, a request
// confirmed) are in its buddy list at its next login, and the user whose request it accepted does
// not ask again.
class KeptFriendsTest : public ::testing::Test {
 protected:
  // Signs in as 10001 on a new link and waits for the buddy list of the login.
  std::unique_ptr<PeerClient> logIn() {
    auto client = std::make_unique<PeerClient>(loop, port);
    EXPECT_TRUE(client->logIn(loop));
    bool listed = false;
    for (int step = 0; step < 20 && !listed; ++step) {
      clock->advance(100ms);
      peer.settle();
      listed = loop.runUntil([&] { return client->last(pb::ZProto_TypeImBuddyList) != nullptr; }, 200ms);
    }
    EXPECT_TRUE(listed);
    return client;
  }
  // Lets the world's time pass until the link has `wanted` envelopes of the uri (or 3 s went by).
  bool received(PeerClient& client, int uri, std::size_t wanted) {
    const auto count = [&] {
      return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                    [uri](const pb::ZProto& got) { return got.uri() == uri; }));
    };
    for (int step = 0; step < 30 && count() < wanted; ++step) {
      clock->advance(100ms);
      peer.settle();
      loop.runUntil([&] { return count() >= wanted; }, 100ms);
    }
    return count() >= wanted;
  }
  static std::vector<std::uint32_t> buddiesOf(const PeerClient& client) {
    const auto& list = client.last(pb::ZProto_TypeImBuddyList)->imbuddylist().uidlist();
    return {list.begin(), list.end()};
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  BuddyListWorld buddies{peer, BuddyListWorld::Options{.presencePeriod = std::chrono::hours(1),
                                                       .messagePeriod = std::chrono::hours(1)}};
  FriendsWorld friends{peer, {.requestAfter = 1s,
                              .confirmAfter = 1s,
                              .befriended = [this](std::uint32_t account, const FriendsWorld::User& user) {
                                buddies.addBuddy(account, {user.uid, user.nickname, user.signature, 0, false});
                              }}};
  std::uint16_t port = peer.listen("127.0.0.1", 0);
};

TEST_F(KeptFriendsTest, TheBuddiesMadeAreThereAtTheNextLogin) {
  auto first = logIn();
  const auto before = buddiesOf(*first);
  ASSERT_TRUE(received(*first, pb::ZProto_TypeImAddBuddyResponseReq, 1));  // 30005 asks
  pb::ZProto accept;
  accept.set_uri(pb::ZProto_TypeImAddBuddyResponseAck);
  accept.mutable_imaddbuddyresponseack()->set_requesteruid(FriendsWorld::kRequester);
  accept.mutable_imaddbuddyresponseack()->set_isaccepted(true);
  first->send(accept);
  pb::ZProto add;
  add.set_uri(pb::ZProto_TypeImAddBuddyReq);
  add.mutable_imaddbuddyreq()->set_inviteduid(30001);
  add.mutable_imaddbuddyreq()->set_verify("我是10001");
  first->send(add);
  ASSERT_TRUE(received(*first, pb::ZProto_TypeImBuddyAdded, 2));
  first.reset();
  peer.settle();

  auto second = logIn();
  auto after = buddiesOf(*second);
  ASSERT_EQ(after.size(), before.size() + 2);
  EXPECT_EQ(std::vector<std::uint32_t>(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size())), before);
  EXPECT_EQ(after[before.size()], FriendsWorld::kRequester);
  EXPECT_EQ(after[before.size() + 1], 30001u);
  // In the first friend group, with their names.
  const auto& groups = second->last(pb::ZProto_TypeImBuddyList)->imbuddylist().grouplist();
  ASSERT_GT(groups.size(), 0);
  const auto& first_group = groups[0].uidlist();
  EXPECT_NE(std::find(first_group.begin(), first_group.end(), 30001u), first_group.end());
  bool named = false;
  for (const auto& info : second->last(pb::ZProto_TypeImUserInfoAck)->imuserinfoack().infolist())
    named |= info.userinfo().uid() == FriendsWorld::kRequester && info.userinfo().nickname() == "陈晓雨";
  EXPECT_TRUE(named);
  // 30005 is a buddy now: no request from him again.
  EXPECT_FALSE(received(*second, pb::ZProto_TypeImAddBuddyResponseReq, 1));
}

}  // namespace
}  // namespace zorva::servicepeer
