// The embedded world's recordings service answering the client's own requests and dispatch.
#include <gtest/gtest.h>

#include <algorithm>

#include "recordings/SocSignals.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tools/servicepeer/RecordingsWorld.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva {
namespace {

struct WorldFixture : ::testing::Test, test::RecordingsWorld {
  // Hands every request sent so far to the world and its answers to the dispatch, until quiet.
  void exchange() {
    for (int round = 0; round < 20 && !host->sent.empty(); ++round) {
      std::vector<pb::ZSoc> requests;
      requests.swap(host->sent);
      for (const pb::ZSoc& request : requests) {
        auto reply = world.answer(request, 77);
        ASSERT_TRUE(reply.has_value()) << request.uri();
        EXPECT_EQ(reply->uri(), request.uri() + 1);
        EXPECT_EQ(reply->context(), request.context());
        receive(*reply);
      }
    }
  }
  servicepeer::ServicePeer peer{clock};
  // The photos of 10001 and 10003 are served; nobody else's.
  servicepeer::RecordingsWorld world{peer, [](std::uint32_t uid) {
                                       return uid == 10001 || uid == 10003
                                                  ? "http://media/" + servicepeer::RecordingsWorld::singerPhotoName(uid)
                                                  : std::string();
                                     }};
};

TEST_F(WorldFixture, AHotPageIsServedFromAnEmptyCache) {
  auto page = test::Recorder<SignalSocHotSegNotify, std::int32_t, std::int32_t>::connect();
  biz->queryHotListDetail(0, 20, 10, true);
  exchange();
  ASSERT_EQ(page->got, (std::vector<std::tuple<std::int32_t, std::int32_t>>{{0, 0}}));
  const auto hot = files->getHotestIdList();
  ASSERT_TRUE(hot.has_value());
  EXPECT_EQ(hot->front(), 1001u);  // the most commented first
  ASSERT_GE(hot->size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_TRUE(files->getRecordingInfo((*hot)[i]).has_value()) << (*hot)[i];
  EXPECT_EQ(files->getRecordingInfo(1001)->commentCount, 2);
  EXPECT_EQ(files->getCommentInfoDict(1001)->commentInfoDict->size(), 2u);
}

TEST_F(WorldFixture, FollowingAndCommentingChangeTheWorld) {
  auto followed = test::Recorder<SignalSocFollowAddAck, bool, std::int32_t>::connect();
  auto commented = test::Recorder<SignalSocCommentCreateAck, std::int32_t, std::uint64_t>::connect();
  biz->addFollow(10003);
  biz->createComment("不错", 1004);
  biz->createComment("x", 42);  // no such recording
  exchange();
  EXPECT_EQ(followed->got, (std::vector<std::tuple<bool, std::int32_t>>{{true, 10003}}));
  EXPECT_EQ(commented->got, (std::vector<std::tuple<std::int32_t, std::uint64_t>>{{0, 1004}, {1, 42}}));
  EXPECT_EQ(biz->isUserFollowed(10003), 2);  // no list known yet: it is asked for
  exchange();
  EXPECT_EQ(files->getFollowList(77), std::vector<std::int32_t>{10003});
  EXPECT_EQ(biz->isUserFollowed(10003), 0);
  biz->queryRecentActionByFollowListFrom(0, 50);
  exchange();
  const auto recent = files->getSubscriberRecordingList(77);
  ASSERT_TRUE(recent && !recent->empty());
  EXPECT_EQ(recent->front(), 1004u);  // the newest of the followed performer's
  // What he published, and 1001, which he commented on.
  const auto& all = servicepeer::RecordingsWorld::initialRecordings();
  for (std::uint64_t id : *recent) {
    const auto r = std::find_if(all.begin(), all.end(), [id](const auto& recording) { return recording.id == id; });
    ASSERT_NE(r, all.end());
    EXPECT_TRUE(r->publisher == 10003u || id == 1001u) << id;
  }
  EXPECT_NE(std::find(recent->begin(), recent->end(), 1001u), recent->end());
}

// The photos named for an upload's card are the ones the world serves, by their full address.
TEST_F(WorldFixture, EveryPerformerAskedAboutWithAServedPhotoHasItForTheUploadsCard) {
  auto photos = test::Recorder<SignalSocSingerPhotoAck, std::string, pb::SingerPhotoAck>::connect();
  biz->querySingerPhoto({10001, 10004, 10003}, "77_5.rec");
  biz->querySingerPhoto({}, "77_6.rec");
  exchange();
  ASSERT_EQ(photos->got.size(), 2u);
  const auto& [context, ack] = photos->got[0];
  EXPECT_EQ(context, "77_5.rec");  // the upload the answer belongs to
  ASSERT_EQ(ack.singnerlist_size(), 2);
  EXPECT_EQ(ack.singnerlist(0).uid(), 10001u);
  EXPECT_EQ(ack.singnerlist(0).photourl(), "http://media/singer_10001.png");
  EXPECT_EQ(ack.singnerlist(1).uid(), 10003u);
  EXPECT_EQ(ack.singnerlist(1).photourl(), "http://media/singer_10003.png");
  EXPECT_EQ(std::get<0>(photos->got[1]), "77_6.rec");
  EXPECT_EQ(std::get<1>(photos->got[1]).singnerlist_size(), 0);
}

// A published recording keeps the card picture it was published with: its details name it.
TEST_F(WorldFixture, APublishedRecordingKeepsItsCard) {
  pb::ZSoc publish;
  publish.set_uri(static_cast<pb::SocUri>(7));
  publish.mutable_recordingpublishreq()->mutable_info()->set_title("夜里的歌");
  publish.mutable_recordingpublishreq()->mutable_info()->set_starcardurl("http://media/singer_77.png");
  const auto published = world.answer(publish, 77);
  ASSERT_TRUE(published);
  const auto id = published->recordingpublishack().info().recordingid();
  pb::ZSoc detail;
  detail.set_uri(static_cast<pb::SocUri>(17));
  detail.mutable_recordingdetailreq()->add_idlist(id);
  const auto answer = world.answer(detail, 77);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->recordingdetailack().recordinglist_size(), 1);
  EXPECT_EQ(answer->recordingdetailack().recordinglist(0).info().starcardurl(), "http://media/singer_77.png");
}

}  // namespace
}  // namespace zorva
