// The social side of the recordings world: a comment and a seconded comment are taken once and a
// repeat is answered as one, a follow shows in the followed person's fans, the comments of followed
// people are found, and every change a person makes is a deed.
#include "tools/servicepeer/RecordingsWorld.h"

#include <gtest/gtest.h>

#include "protocol/recordings/RecordingsSocial.pb.h"
#include "protocol/recordings/ZSocCodec.h"
#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {
namespace {

constexpr std::uint32_t kMe = 10001;

class RecordingsWorldTest : public ::testing::Test {
 protected:
  pb::ZSoc ask(const pb::ZSoc& request, std::uint32_t uid = kMe) {
    auto reply = world.answer(request, uid);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(pb::ZSoc{});
  }
  pb::ZSoc comment(std::uint64_t recording, const std::string& text) {
    pb::ZSoc request;
    request.set_uri(static_cast<pb::SocUri>(27));
    request.mutable_commentcreatereq()->set_recordingid(recording);
    request.mutable_commentcreatereq()->set_comment(text);
    return ask(request);
  }
  pb::ZSoc second(std::uint64_t recording, std::uint64_t commentId) {
    pb::ZSoc request;
    request.set_uri(static_cast<pb::SocUri>(29));
    request.mutable_commentrefercreatereq()->set_recordingid(recording);
    request.mutable_commentrefercreatereq()->set_commentid(commentId);
    return ask(request);
  }

  ServicePeer peer{std::make_shared<ManualClock>()};
  RecordingsWorld world{peer};
};

TEST_F(RecordingsWorldTest, ACommentIsTakenOnceAndShowsInThePageAndSecondingCountsOnce) {
  const auto made = comment(1002, "真好听");
  ASSERT_EQ(made.commentcreateack().result(), pb::SocResult0);
  EXPECT_TRUE(peer.did("comment on 1002 by 10001: 真好听"));
  EXPECT_EQ(comment(1002, "真好听").commentcreateack().result(), pb::SocResult3);
  EXPECT_EQ(comment(999999, "无处").commentcreateack().result(), pb::SocResult1);

  const auto id = made.commentcreateack().commentid();
  EXPECT_EQ(second(1002, id).commentrefercreateack().result(), pb::SocResult0);
  EXPECT_TRUE(peer.did("comment " + std::to_string(id) + " seconded by 10001"));
  EXPECT_EQ(second(1002, id).commentrefercreateack().result(), pb::SocResult3);
  EXPECT_EQ(second(1001, id).commentrefercreateack().result(), pb::SocResult1);  // not that recording's

  pb::ZSoc page;
  page.set_uri(static_cast<pb::SocUri>(21));
  page.mutable_commentlistwithdetailreq()->set_recordingid(1002);
  page.mutable_commentlistwithdetailreq()->set_count(20);
  const auto comments = ask(page).commentlistwithdetailack().commentlist();
  ASSERT_EQ(comments.size(), 1);
  EXPECT_EQ(comments[0].content(), "真好听");
  EXPECT_EQ(comments[0].refercount(), 1u);
}

TEST_F(RecordingsWorldTest, AFollowShowsInTheFansAndFollowedPeoplesCommentsAreFound) {
  auto fans = [&](std::uint32_t who) {
    pb::ZSoc count;
    count.set_uri(static_cast<pb::SocUri>(39));
    count.mutable_fanscountreq()->set_uid(who);
    pb::ZSoc list;
    list.set_uri(static_cast<pb::SocUri>(49));
    list.mutable_fanslistreq()->set_uid(who);
    const auto listed = ask(list).fanslistack().fanslist();
    EXPECT_EQ(ask(count).fanscountack().fanscount(), static_cast<std::uint32_t>(listed.size()));
    return std::vector<std::uint64_t>(listed.begin(), listed.end());
  };
  EXPECT_EQ(fans(10003), std::vector<std::uint64_t>{});
  pb::ZSoc follow;
  follow.set_uri(static_cast<pb::SocUri>(35));
  follow.mutable_followaddreq()->set_peer(10003);
  EXPECT_EQ(ask(follow).followaddack().result(), pb::SocResult0);
  EXPECT_TRUE(peer.did("10001 follows 10003"));
  EXPECT_EQ(fans(10003), std::vector<std::uint64_t>{kMe});

  // Without a list of people the asker's follows are asked about: 10003 said "再来一首" on 1001.
  pb::ZSoc byUid;
  byUid.set_uri(static_cast<pb::SocUri>(23));
  byUid.mutable_commentbyuidreq()->set_recordingid(1001);
  const auto items = ask(byUid).commentbyuidack().itemlist();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].uid(), 10003u);
  EXPECT_EQ(items[0].commentid(), 9002u);

  pb::ZSoc unfollow;
  unfollow.set_uri(static_cast<pb::SocUri>(37));
  unfollow.mutable_followremovereq()->set_peer(10003);
  EXPECT_EQ(ask(unfollow).followremoveack().result(), pb::SocResult0);
  EXPECT_TRUE(peer.did("10001 no longer follows 10003"));
  EXPECT_EQ(fans(10003), std::vector<std::uint64_t>{});
}

TEST_F(RecordingsWorldTest, AReportIsRecordedAndAnUnknownRecordingIsRefused) {
  pb::ZSoc report;
  report.set_uri(static_cast<pb::SocUri>(45));
  report.mutable_reportrecordingreq()->set_recordingid(1004);
  report.mutable_reportrecordingreq()->set_reason("不是原唱");
  EXPECT_EQ(ask(report).reportrecordingack().result(), pb::SocResult0);
  EXPECT_TRUE(peer.did("recording 1004 reported by 10001: 不是原唱"));
  report.mutable_reportrecordingreq()->set_recordingid(424242);
  EXPECT_EQ(ask(report).reportrecordingack().result(), pb::SocResult1);
}

// Held answers of one kind wait, as a deed, while later answers of other kinds go out; let go, the
// waiting ones go out in the order they were asked, and the kind is answered at once again.
TEST(RecordingsWorldHold, AHeldKindWaitsUntilLetGoAndOthersPassIt) {
  using namespace std::chrono_literals;
  RunLoop loop{std::make_shared<ManualClock>()};
  loop.bindToCurrentThread();
  ServicePeer peer{std::make_shared<ManualClock>()};
  RecordingsWorld world{peer};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
  ASSERT_TRUE(client.logIn(loop));
  const auto ask = [&](int uri, std::uint32_t owner) {
    pb::ZSoc request;
    request.set_uri(static_cast<pb::SocUri>(uri));
    if (uri == 51) {
      request.mutable_recordingquerybyownerreq()->set_owneruid(owner);
      request.mutable_recordingquerybyownerreq()->set_count(20);
    } else {
      request.mutable_taglistreq();
    }
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeTransmitDataSend);
    envelope.mutable_transmitdatasend()->set_type(pb::TransmitDataType1);
    envelope.mutable_transmitdatasend()->set_data(ZSocCodec::serialize(request));
    client.send(envelope);
  };
  // The answers read so far: kind and, for an owner's list, its owner.
  const auto answers = [&] {
    std::vector<std::pair<int, std::uint32_t>> out;
    for (const auto& envelope : client.received) {
      if (envelope.uri() != pb::ZProto_TypeTransmitDataNotify) continue;
      auto soc = ZSocCodec::parse(envelope.transmitdatanotify().data());
      if (!soc.ok()) continue;
      out.emplace_back(soc.value().uri(), soc.value().uri() == 52 ? soc.value().recordingquerybyownerack().owneruid() : 0);
    }
    return out;
  };
  using Answers = std::vector<std::pair<int, std::uint32_t>>;

  world.holdAnswers(51, true);
  ask(51, 10001);
  ask(51, 10002);
  ask(31, 0);
  ASSERT_TRUE(loop.runUntil([&] { return answers().size() == 1; }, 5s));
  EXPECT_EQ(answers(), (Answers{{32, 0}})) << "the tag list passes the held lists";
  EXPECT_TRUE(peer.did("recordings answer 51 held for 10001"));

  world.holdAnswers(51, false);
  ASSERT_TRUE(loop.runUntil([&] { return answers().size() == 3; }, 5s));
  EXPECT_EQ(answers(), (Answers{{32, 0}, {52, 10001}, {52, 10002}}));
  ask(51, 10003);
  ASSERT_TRUE(loop.runUntil([&] { return answers().size() == 4; }, 5s));
  EXPECT_EQ(answers().back(), (std::pair<int, std::uint32_t>{52, 10003}));
}

}  // namespace
}  // namespace zorva::servicepeer
