// The demonstration room's microphone on the peer's manual clock: the simulated members take turns,
// each going to the end of the line when its turn is over; they say nothing while nobody listens.
// The room names its people as the rest of the world does.
#include "tools/servicepeer/RoomWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/directorypeer/DirectoryPeer.h"
#include "tools/servicepeer/BasketballWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/FriendsWorld.h"
#include "tools/servicepeer/RecordingsWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

TEST(RoomWorld, SimulatedMembersTakeTurnsOnThePeersClock) {
  auto clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  std::atomic<int> spoken{0};
  RoomWorld::Options options;
  options.turn = 8s;
  options.speak = [&](std::uint32_t, std::uint32_t, std::uint32_t) { ++spoken; };
  RoomWorld world(peer, options);
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87101, 87102}));
  clock->advance(7s);
  peer.settle();
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87101, 87102}));
  clock->advance(1s);
  peer.settle();
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87102, 87101}));
  clock->advance(8s);
  peer.settle();
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87101, 87102}));
  EXPECT_EQ(spoken, 0) << "no client in the channel: no voice";
}

pb::ZProto roomRequest(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

std::map<std::uint32_t, std::string> namesIn(const google::protobuf::RepeatedPtrField<pb::SessionUserInfo>& users) {
  std::map<std::uint32_t, std::string> names;
  for (const auto& user : users) names[user.userinfo().uid()] = user.userinfo().nickname();
  return names;
}

// A client of the room world signed in as the demo account.
class SignedInRoomWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loop.runUntil([&] { return client.ready; }, 5s));
    auto login = roomRequest(pb::ZProto_TypeLoginReq);
    login.mutable_loginreq()->set_name("10001");
    client.send(login);
    ASSERT_TRUE(answered(pb::ZProto_TypeLoginAck));
  }
  bool answered(int uri) { return loop.runUntil([&] { return client.last(uri) != nullptr; }, 5s); }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);  // before the client's link is made on it
  ServicePeer peer{std::make_shared<ManualClock>()};
  RoomWorld world{peer, RoomWorld::Options{}};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

// The signed-in account in the member list, and a buddy, a performer or a new friend asked for by
// number, carry the names the buddy list, the recordings and the friend search give them; only a
// stranger is a numbered listener.
TEST_F(SignedInRoomWorld, NamesItsPeopleAsTheBuddyListAndTheRecordingsDo) {
  auto join = roomRequest(pb::ZProto_TypeJoinSessionReq);
  join.mutable_joinsessionreq()->set_topsid(87001);
  client.send(join);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionMicqueueNotify));

  std::map<std::uint32_t, std::string> elsewhere;  // the names the other worlds give
  for (const auto& person : BuddyListWorld::initialPeople()) elsewhere[person.uid] = person.nickname;
  for (const auto& performer : RecordingsWorld::performers()) elsewhere[performer.uid] = performer.nickname;
  for (const auto& user : FriendsWorld::initialUsers()) elsewhere[user.uid] = user.nickname;

  auto list = roomRequest(pb::ZProto_TypeSubsessionUserListReq);
  list.mutable_subsessionuserlistreq()->set_subsessionid(87001);
  client.send(list);
  ASSERT_TRUE(answered(pb::ZProto_TypeSubsessionUserListAck));
  const auto members = namesIn(client.last(pb::ZProto_TypeSubsessionUserListAck)->subsessionuserlistack().userinfolist());
  ASSERT_TRUE(members.count(10001));
  EXPECT_EQ(members.at(10001), elsewhere.at(10001));

  auto info = roomRequest(pb::ZProto_TypeSessionUserInfoReq);
  const std::uint32_t asked[] = {10001, 1001, 1008, 10002, FriendsWorld::kRequester, 424242};
  for (const auto uid : asked) info.mutable_sessionuserinforeq()->add_uidlist(uid);
  client.send(info);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionUserInfoAck));
  const auto named = namesIn(client.last(pb::ZProto_TypeSessionUserInfoAck)->sessionuserinfoack().userinfolist());
  for (const auto uid : asked) {
    SCOPED_TRACE(uid);
    ASSERT_TRUE(named.count(uid));
    EXPECT_EQ(named.at(uid), elsewhere.count(uid) ? elsewhere.at(uid) : "听众424242");
  }
}


// The world tells one story of who is in the demo channel: the buddy the chat places there is in
// its member list, and the service's online count and the directory's both count that list.
TEST_F(SignedInRoomWorld, PresenceMembersAndOnlineCountsAgree) {

  ServicePeer buddyPeer{std::make_shared<ManualClock>()};
  const auto presence = BuddyListWorld(buddyPeer).channelAnswer().imqueryuserchannelack();
  ASSERT_EQ(presence.channeldata_size(), 1);
  const auto buddy = presence.channeldata(0).uid();
  const auto channel = presence.channeldata(0).sid();

  auto join = roomRequest(pb::ZProto_TypeJoinSessionReq);
  join.mutable_joinsessionreq()->set_topsid(channel);
  client.send(join);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionMicqueueNotify));
  // Where the buddy sits, as the follow from his chat asks: a sub-channel of that channel.
  auto where = roomRequest(pb::ZProto_TypeSessionUserSubsessionReq);
  where.mutable_sessionusersubsessionreq()->set_user(buddy);
  client.send(where);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionUserSubsessionAck));
  const auto seat = client.last(pb::ZProto_TypeSessionUserSubsessionAck)->sessionusersubsessionack();
  ASSERT_EQ(seat.result(), 0);
  EXPECT_EQ(seat.info().uid(), buddy);
  EXPECT_EQ(seat.info().topsid(), channel);

  // The member lists of the channel and its sub-channels, together.
  std::map<std::uint32_t, std::string> members;
  std::map<std::uint32_t, std::uint32_t> listedIn;  // each member list's length
  std::vector<std::uint32_t> sids{channel};
  for (const auto& sub : RoomWorld::Options{}.subs) sids.push_back(sub.sid);
  for (const auto sid : sids) {
    const auto before = client.received.size();
    auto list = roomRequest(pb::ZProto_TypeSubsessionUserListReq);
    list.mutable_subsessionuserlistreq()->set_subsessionid(sid);
    client.send(list);
    ASSERT_TRUE(loop.runUntil([&] {
      const auto* answer = client.last(pb::ZProto_TypeSubsessionUserListAck);
      return client.received.size() > before && answer && answer->subsessionuserlistack().subsessionid() == sid;
    }, 5s));
    const auto names = namesIn(client.last(pb::ZProto_TypeSubsessionUserListAck)->subsessionuserlistack().userinfolist());
    if (sid == seat.info().subsid()) {
      EXPECT_TRUE(names.count(buddy)) << "the buddy is in the member list of the sub-channel the follow names";
    }
    members.insert(names.begin(), names.end());
    listedIn[sid] = static_cast<std::uint32_t>(names.size());
  }
  EXPECT_TRUE(members.count(buddy)) << "the buddy the chat places in " << channel << " is in its member lists";

  auto count = roomRequest(pb::ZProto_TypeSessionOnlineCountReq);
  count.mutable_sessiononlinecountreq()->set_topsid(channel);
  count.mutable_sessiononlinecountreq()->add_sidlist(channel);
  client.send(count);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionOnlineCountAck));
  const auto& counted = client.last(pb::ZProto_TypeSessionOnlineCountAck)->sessiononlinecountack();
  // The channel counts everyone; each sub-channel the people its member list holds.
  ASSERT_EQ(counted.countlist_size(), static_cast<int>(sids.size()));
  EXPECT_EQ(counted.countlist(0).sid(), channel);
  EXPECT_EQ(counted.countlist(0).count(), members.size());
  for (int i = 1; i < counted.countlist_size(); ++i) {
    const auto sid = counted.countlist(i).sid();
    ASSERT_TRUE(listedIn.count(sid)) << sid;
    EXPECT_EQ(counted.countlist(i).count(), listedIn[sid]) << sid;
  }
  const auto& listed = directorypeer::DirectoryPeer::channels();
  const auto inDirectory = std::find_if(listed.begin(), listed.end(), [&](const auto& c) { return c.sid == channel; });
  ASSERT_NE(inDirectory, listed.end());
  EXPECT_EQ(static_cast<std::size_t>(inDirectory->users), members.size() - 1) << "the directory counts the room before the user came";
}

// Anyone may ask how many are in a channel before joining it, as the directory's rows do: the room
// answers for its own channel, the channel world for a directory channel whose count it holds, and
// nobody for a channel without one. Each answer is in the world's record.
TEST_F(SignedInRoomWorld, OnlineCountsAnswerAClientOutsideTheChannel) {
  ChannelWorld channels{&peer, ChannelWorld::Options{{}, {ChannelWorld::kDemoChannel, {87006, 8706, 0, 21}, {87007, 8707}}}};
  const auto ask = [&](std::uint32_t sid) {
    auto count = roomRequest(pb::ZProto_TypeSessionOnlineCountReq);
    count.mutable_sessiononlinecountreq()->set_topsid(sid);
    client.send(count);
  };
  const auto acks = [&] {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> told;
    for (const auto& envelope : client.received) {
      if (envelope.uri() != pb::ZProto_TypeSessionOnlineCountAck) continue;
      for (const auto& entry : envelope.sessiononlinecountack().countlist()) told.emplace_back(entry.sid(), entry.count());
    }
    return told;
  };
  const RoomWorld::Options room;
  const auto people = static_cast<std::uint32_t>(room.members.size() + room.listeners.size());
  ask(87007);  // no count known: unanswered
  ask(87001);
  ask(87006);
  ASSERT_TRUE(loop.runUntil([&] { return acks().size() == 2; }, 5s));
  EXPECT_EQ(acks(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{87001, people}, {87006, 21}}));
  EXPECT_TRUE(peer.did(onlineCountDeed(87001, 10001, people)));
  EXPECT_TRUE(peer.did(onlineCountDeed(87006, 10001, 21)));
}

// The basketball channels have their inside as the demonstration channel has: the fans' club
// joined straight into its lobby answers with its face, its sub-channels and its fans; a join of
// another channel takes the link out of it.
class SignedInBasketballWorld : public SignedInRoomWorld {
 protected:
  int count(int uri) const {
    const auto uris = client.uris();
    return static_cast<int>(std::count(uris.begin(), uris.end(), uri));
  }
  bool answeredTimes(int uri, int times) { return loop.runUntil([&] { return count(uri) >= times; }, 5s); }
  BasketballWorld basketball{peer};
};

// Where a user sits is answered once, by the room he sits in, or "not here" by the main room alone,
// though three rooms run on the one service.
TEST_F(SignedInBasketballWorld, WhereAUserSitsIsAnsweredOnce) {
  const std::uint32_t fan = BasketballWorld::clubFans().front().uid;
  const std::uint32_t buddy = RoomWorld::Options{}.listeners.front().uid;
  for (const std::uint32_t uid : {buddy, fan, 99999u}) {
    auto where = roomRequest(pb::ZProto_TypeSessionUserSubsessionReq);
    where.mutable_sessionusersubsessionreq()->set_user(uid);
    client.send(where);
  }
  // Answered in order on the link: once the count's answer is in, every seat answer is.
  auto howMany = roomRequest(pb::ZProto_TypeSessionOnlineCountReq);
  howMany.mutable_sessiononlinecountreq()->set_topsid(BasketballWorld::kClubChannel.topSid);
  client.send(howMany);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionOnlineCountAck));
  std::vector<std::string> seats;
  for (const auto& envelope : client.received) {
    if (envelope.uri() != pb::ZProto_TypeSessionUserSubsessionAck) continue;
    const auto& ack = envelope.sessionusersubsessionack();
    seats.push_back(std::to_string(ack.info().uid()) + ":" + std::to_string(ack.result()) + ":" +
                    std::to_string(ack.info().topsid()));
  }
  EXPECT_EQ(seats, (std::vector<std::string>{std::to_string(buddy) + ":0:87001",
                                             std::to_string(fan) + ":0:" + std::to_string(BasketballWorld::kClubChannel.topSid),
                                             "99999:1:0"}));
}

TEST_F(SignedInBasketballWorld, TheClubAnswersWithItsFaceSubChannelsAndFansUntilAnotherJoin) {
  auto join = roomRequest(pb::ZProto_TypeJoinSessionReq);
  join.mutable_joinsessionreq()->set_topsid(BasketballWorld::kClubChannel.topSid);
  join.mutable_joinsessionreq()->set_subsessionid(BasketballWorld::kClubSubChannel);
  client.send(join);
  ASSERT_TRUE(answered(pb::ZProto_TypeSubsessionChanged));  // told it is in the lobby
  EXPECT_EQ(client.last(pb::ZProto_TypeSubsessionChanged)->subsessionchanged().newsid(), BasketballWorld::kClubSubChannel);

  client.send(roomRequest(pb::ZProto_TypeSessionFaceReq));
  ASSERT_TRUE(answeredTimes(pb::ZProto_TypeSessionFaceAck, 1));
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionFaceAck)->sessionfaceack().topdetail().description(), BasketballWorld::kClubTitle);

  client.send(roomRequest(pb::ZProto_TypeSubsessionListallReq));
  ASSERT_TRUE(answered(pb::ZProto_TypeSubsessionListallAck));
  std::vector<std::uint32_t> subs;
  for (const auto& pair : client.last(pb::ZProto_TypeSubsessionListallAck)->subsessionlistallack().idlist()) subs.push_back(pair.sid());
  EXPECT_EQ(subs, (std::vector<std::uint32_t>{BasketballWorld::kClubSubChannel, BasketballWorld::kClubTalkSubChannel,
                                              BasketballWorld::kPlayFillSubChannel}));

  auto detail = roomRequest(pb::ZProto_TypeSubsessionDetailReq);
  detail.mutable_subsessiondetailreq()->set_sid(BasketballWorld::kClubSubChannel);
  client.send(detail);
  ASSERT_TRUE(answered(pb::ZProto_TypeSubsessionDetailAck));
  EXPECT_EQ(client.last(pb::ZProto_TypeSubsessionDetailAck)->subsessiondetailack().sessiondetail().description(),
            BasketballWorld::kClubLobby);

  auto list = roomRequest(pb::ZProto_TypeSubsessionUserListReq);
  list.mutable_subsessionuserlistreq()->set_subsessionid(BasketballWorld::kClubSubChannel);
  client.send(list);
  ASSERT_TRUE(answered(pb::ZProto_TypeSubsessionUserListAck));
  const auto members = namesIn(client.last(pb::ZProto_TypeSubsessionUserListAck)->subsessionuserlistack().userinfolist());
  for (const auto& fan : BasketballWorld::clubFans()) EXPECT_EQ(members.count(fan.uid), 1u) << fan.nickname;
  EXPECT_EQ(members.count(10001), 1u) << "the user, in the lobby joined";
  // The club's online count counts the lobby's people as its member list holds them, the user too.
  auto howMany = roomRequest(pb::ZProto_TypeSessionOnlineCountReq);
  howMany.mutable_sessiononlinecountreq()->set_topsid(BasketballWorld::kClubChannel.topSid);
  client.send(howMany);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionOnlineCountAck));
  std::map<std::uint32_t, std::uint32_t> told;
  for (const auto& entry : client.last(pb::ZProto_TypeSessionOnlineCountAck)->sessiononlinecountack().countlist())
    told[entry.sid()] = entry.count();
  EXPECT_EQ(told[BasketballWorld::kClubChannel.topSid], members.size());
  EXPECT_EQ(told[BasketballWorld::kClubSubChannel], members.size());
  EXPECT_EQ(told[BasketballWorld::kClubTalkSubChannel], 0u);

  // Into the demonstration channel: only its room answers the face now.
  join.mutable_joinsessionreq()->set_topsid(87001);
  join.mutable_joinsessionreq()->clear_subsessionid();
  client.send(join);
  ASSERT_TRUE(answered(pb::ZProto_TypeSessionMicqueueNotify));
  client.send(roomRequest(pb::ZProto_TypeSessionFaceReq));
  ASSERT_TRUE(answeredTimes(pb::ZProto_TypeSessionFaceAck, 2));
  // The answers come in the order the world took the questions: past the next one, every answer to
  // the face is in.
  client.send(roomRequest(pb::ZProto_TypeSubsessionListallReq));
  ASSERT_TRUE(answeredTimes(pb::ZProto_TypeSubsessionListallAck, 2));
  EXPECT_EQ(count(pb::ZProto_TypeSessionFaceAck), 2);
  EXPECT_EQ(client.last(pb::ZProto_TypeSessionFaceAck)->sessionfaceack().topdetail().description(), "语音大厅");
}

}  // namespace
}  // namespace zorva::servicepeer

namespace zorva::servicepeer {
namespace {

// The singers' cards: a client that joins during a singer's turn is pushed his card, and the whole
// channel the next singer's when his turn begins; a singer without a card pushes none.
TEST(RoomWorldSingerCards, PushedAtTheJoinAndAtEachTurnOfASingerWithACard) {
  RunLoop loop{std::make_shared<ManualClock>()};
  loop.bindToCurrentThread();
  auto clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  RoomWorld::Options options;
  options.turn = 8s;
  options.singerCard = [](std::uint32_t uid) {
    return uid == 87101 ? std::vector<std::string>{"http://cards/87101_1.png", "http://cards/87101_2.png"}
                        : std::vector<std::string>{};
  };
  RoomWorld world(peer, options);
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
  ASSERT_TRUE(loop.runUntil([&] { return client.ready; }, 5s));
  const auto cards = [&] {
    std::vector<pb::SingerCardPush> got;
    for (const auto& e : client.received)
      if (e.uri() == pb::ZProto_TypeSingerCardPush) got.push_back(e.singercardpush());
    return got;
  };
  const auto turns = [&] {
    return std::count_if(client.received.begin(), client.received.end(),
                         [](const pb::ZProto& e) { return e.uri() == pb::ZProto_TypeSessionMicqueueTurn; });
  };
  pb::ZProto login;
  login.set_uri(pb::ZProto_TypeLoginReq);
  login.mutable_loginreq()->set_name("10001");
  client.send(login);
  ASSERT_TRUE(loop.runUntil([&] { return client.last(pb::ZProto_TypeLoginAck) != nullptr; }, 5s));
  pb::ZProto join;
  join.set_uri(pb::ZProto_TypeJoinSessionReq);
  join.mutable_joinsessionreq()->set_topsid(87001);
  client.send(join);
  ASSERT_TRUE(loop.runUntil([&] { return !cards().empty(); }, 5s)) << "87101 holds the microphone at the join";
  const auto atJoin = cards().front();
  EXPECT_EQ(atJoin.singer(), 87101u);
  EXPECT_EQ(atJoin.title(), worldUser(87101).nickname);
  EXPECT_EQ(std::vector<std::string>(atJoin.gallery().begin(), atJoin.gallery().end()),
            (std::vector<std::string>{"http://cards/87101_1.png", "http://cards/87101_2.png"}));
  EXPECT_TRUE(peer.did("singer card of 87101 pushed to 10001"));

  // 87102's turn: he has no card.
  clock->advance(8s);
  peer.settle();
  ASSERT_TRUE(loop.runUntil([&] { return turns() >= 1; }, 5s));
  // 87101's turn again: the channel is pushed his card.
  clock->advance(8s);
  peer.settle();
  ASSERT_TRUE(loop.runUntil([&] { return cards().size() >= 2; }, 5s));
  EXPECT_EQ(turns(), 2);
  EXPECT_EQ(cards().size(), 2u);
  EXPECT_EQ(cards()[1].singer(), 87101u);
  EXPECT_TRUE(peer.did("singer card of 87101 pushed to the channel"));
}

}  // namespace
}  // namespace zorva::servicepeer
