// The group world's scripted events as the program reads them from its environment, and what it
// sends after a login.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/GroupWorld.h"

namespace zorva::servicepeer {
namespace {

TEST(GroupWorldEvents, ReadsKindAtSecondsAndLeavesOutWhatDoesNotParse) {
  using K = GroupWorld::EventKind;
  struct Case {
    std::string text;
    std::vector<std::pair<K, int>> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"bar@20", {{K::Bar, 20}}},
      {"bar@5,kick@60,dissolve@90", {{K::Bar, 5}, {K::Kick, 60}, {K::Dissolve, 90}}},
      {"kick@0", {{K::Kick, 0}}},
      {"mute@5,bar@,bar@x,bar@-3,bar@7s,kick@99999999", {}},
      {"bar@5,,kick@6", {{K::Bar, 5}, {K::Kick, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<K, int>> got;
    for (const auto& event : GroupWorld::eventsFromText(c.text))
      got.emplace_back(event.kind, static_cast<int>(event.after.count()));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(GroupWorldLogin, GroupTailAndJoinRequestEveryLoginTheNoticeOnce) {
  ServicePeer peer;
  GroupWorld world(peer);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    std::vector<int> uris;
    for (const auto& envelope : world.afterLogin(first)) uris.push_back(envelope.uri());
    std::vector<int> expected{pb::ZProto_TypeForumInfoNotify, pb::ZProto_TypeImForumTailNotify,
                              pb::ZProto_TypeImForumAddForumReq};
    if (first) expected.push_back(pb::ZProto_TypeSystemMessageInfo2Notify);
    EXPECT_EQ(uris, expected);
  }
  const auto request = world.afterLogin(false)[2].imforumaddforumreq();
  EXPECT_EQ(request.forumid(), GroupWorld::kGroupId);
  EXPECT_EQ(request.requestoruid(), GroupWorld::kApplicant);
}

// A scripted event belongs to the login that scheduled it: the guest's login and then the account's
// (on the same link, or on a new one once the guest's closed) tell the client of one ban, not two.
TEST(GroupWorldEventsAfterLogins, ALaterLoginTellsTheEventOnce) {
  using namespace std::chrono_literals;
  for (const bool sameLink : {true, false}) {
    SCOPED_TRACE(sameLink ? "the account on the guest's link" : "the account on a new link");
    RunLoop loop{std::make_shared<ManualClock>()};
    loop.bindToCurrentThread();
    auto clock = std::make_shared<ManualClock>();
    ServicePeer peer{clock};
    GroupWorld::Options options;
    options.chatterPeriod = std::chrono::hours(1);
    options.events = {{GroupWorld::EventKind::Bar, 30s}};
    GroupWorld world{peer, options};
    const auto port = peer.listen("127.0.0.1", 0);
    const auto count = [](const PeerClient& client, int uri) {
      return std::count_if(client.received.begin(), client.received.end(), [uri](const pb::ZProto& e) { return e.uri() == uri; });
    };
    // Signs in and moves the clock on until the login's groups (and its events' clocks) are out.
    const auto logIn = [&](PeerClient& client, long logins) {
      ASSERT_TRUE(loop.runUntil([&] { return client.ready; }, 5s));
      pb::ZProto login;
      login.set_uri(pb::ZProto_TypeLoginReq);
      login.mutable_loginreq()->set_name("10001");
      client.send(login);
      bool told = false;
      for (int step = 0; step < 50 && !told; ++step) {
        clock->advance(100ms);
        peer.settle();
        told = loop.runUntil([&] { return count(client, pb::ZProto_TypeImForumIdNotify) >= logins; }, 200ms);
      }
      ASSERT_TRUE(told);
    };
    auto guest = std::make_unique<PeerClient>(loop, port);
    ASSERT_NO_FATAL_FAILURE(logIn(*guest, 1));
    clock->advance(9s);
    peer.settle();
    PeerClient* account = guest.get();
    std::unique_ptr<PeerClient> second;
    if (!sameLink) {
      guest.reset();
      second = std::make_unique<PeerClient>(loop, port);
      account = second.get();
    }
    ASSERT_NO_FATAL_FAILURE(logIn(*account, sameLink ? 2 : 1));
    // Past both logins' 30 s; an answer asked afterwards comes after whatever the clocks sent.
    clock->advance(40s);
    peer.settle();
    pb::ZProto ask;
    ask.set_uri(pb::ZProto_TypeGetForumDisplayModeReq);
    account->send(ask);
    ASSERT_TRUE(loop.runUntil([&] { return account->last(pb::ZProto_TypeGetForumDisplayModeAck) != nullptr; }, 5s));
    EXPECT_EQ(count(*account, pb::ZProto_TypeImForumBannedNotify), 1);
    const auto deeds = peer.deeds();
    EXPECT_EQ(std::count(deeds.begin(), deeds.end(), "group 3001: sends barred"), 1);
  }
}

// A signed-in client of the group: what it is sent while the group's display mode is off.
class GroupWorldClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.logIn(loop));
  }
  std::size_t count(int uri) const {
    return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                  [uri](const pb::ZProto& e) { return e.uri() == uri; }));
  }
  bool got(int uri, std::size_t wanted) {
    return loop.runUntil([&] { return count(uri) >= wanted; }, std::chrono::seconds(5));
  }
  void send(pb::ZProto envelope) { client.send(envelope); }
  void saveMode(bool shown) {
    pb::ZProto mode;
    mode.set_uri(pb::ZProto_TypeSaveForumDisplayModeReq);
    mode.mutable_saveforumdisplaymodereq()->set_forumid(GroupWorld::kGroupId);
    mode.mutable_saveforumdisplaymodereq()->set_autodisplay(shown);
    send(mode);
  }
  void fetch() {
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeImForumGetUnreadMsgReq);
    request.mutable_imforumgetunreadmsgreq()->set_forumid(GroupWorld::kGroupId);
    send(request);
  }
  std::vector<std::string> liveLines() const {
    std::vector<std::string> lines;
    for (const auto& e : client.received)
      if (e.uri() == pb::ZProto_TypeImForumMsgReceivedReq) lines.push_back(e.imforummsgreceivedreq().msg().msgtext());
    return lines;
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  ServicePeer peer{std::make_shared<ManualClock>()};
  GroupWorld world{peer};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(GroupWorldClient, BlockedLinesWaitAreCountedAndFetchedOnceThenShownLiveAgain) {
  saveMode(false);
  ASSERT_TRUE(got(pb::ZProto_TypeSaveForumDisplayModeAck, 1));
  const auto& saved = client.last(pb::ZProto_TypeSaveForumDisplayModeAck)->saveforumdisplaymodeack();
  EXPECT_EQ(saved.result(), pb::SaveForumDisplayModeAck_Result_Result0);
  EXPECT_FALSE(saved.autodisplay());
  EXPECT_TRUE(peer.did("group 3001 display mode saved: blocked"));

  world.memberWrites(1002, "有人在吗");
  ASSERT_TRUE(got(pb::ZProto_TypeImForumUnreadMsgCountNotify, 1));
  world.memberWrites(1003, "今晚唱歌");
  ASSERT_TRUE(got(pb::ZProto_TypeImForumUnreadMsgCountNotify, 2));
  const auto& counted = client.last(pb::ZProto_TypeImForumUnreadMsgCountNotify)->imforumunreadmsgcountnotify();
  EXPECT_EQ(counted.forumid(), GroupWorld::kGroupId);
  EXPECT_EQ(counted.msgcount(), 2u) << "both lines wait";
  EXPECT_TRUE(liveLines().empty()) << "nothing reaches the blocked, closed group";

  fetch();
  ASSERT_TRUE(got(pb::ZProto_TypeImForumGetUnreadMsgAck, 1));
  const auto& fetched = client.last(pb::ZProto_TypeImForumGetUnreadMsgAck)->imforumgetunreadmsgack();
  ASSERT_EQ(fetched.msglist_size(), 2);
  EXPECT_EQ(fetched.msglist(0).msgtext(), "有人在吗");
  EXPECT_EQ(fetched.msglist(0).senderuid(), 1002u);
  EXPECT_EQ(fetched.msglist(1).msgtext(), "今晚唱歌");
  EXPECT_TRUE(peer.did("group 3001: 2 waiting lines fetched"));
  fetch();
  ASSERT_TRUE(got(pb::ZProto_TypeImForumGetUnreadMsgAck, 2));
  EXPECT_EQ(client.last(pb::ZProto_TypeImForumGetUnreadMsgAck)->imforumgetunreadmsgack().msglist_size(), 0)
      << "fetched lines are not handed out twice";

  saveMode(true);
  ASSERT_TRUE(got(pb::ZProto_TypeSaveForumDisplayModeAck, 2));
  world.memberWrites(1001, "来了");
  ASSERT_TRUE(loop.runUntil([&] { return !liveLines().empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(liveLines(), std::vector<std::string>{"来了"});
  EXPECT_EQ(count(pb::ZProto_TypeImForumUnreadMsgCountNotify), 2u);
}

}  // namespace
}  // namespace zorva::servicepeer
