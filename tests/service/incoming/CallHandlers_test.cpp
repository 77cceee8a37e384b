#include <gtest/gtest.h>

#include "service/incoming/IncomingResult.h"
#include "tests/service/incoming/IncomingFixture.h"

namespace zorva {
namespace {

using testing::at;
using testing::IncomingTest;

class CallHandlersTest : public IncomingTest {};

TEST_F(CallHandlersTest, AnswersReachListenersWithTheirOwnFieldAsResult) {
  BizDataArray data;
  pb::Session1On1CancelAck cancel;
  cancel.set_result(static_cast<pb::Session1On1CancelAck_Result>(3));
  cancel.set_uid(42);
  EXPECT_EQ(dispatch(115, cancel, data), 3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(at<std::int32_t>(data, 0), 42);

  pb::Session1On1CallResponse response;
  response.set_response(pb::Session1On1CallResponse_Response_Response1);
  response.set_calleeuid(7);
  data.clear();
  EXPECT_EQ(dispatch(113, response, data), 1);
  EXPECT_EQ(at<pb::Session1On1CallResponse>(data, 0).calleeuid(), 7u);

  pb::Session1On1JoinAck join;
  join.set_result(static_cast<pb::Session1On1JoinAck_Result>(2));
  data.clear();
  EXPECT_EQ(dispatch(119, join, data), 2);
  EXPECT_EQ(data.size(), 1u);

  pb::Session1On1Event event;
  event.set_event(pb::Session1On1Event_Event_Event3);
  data.clear();
  EXPECT_EQ(dispatch(122, event, data), 3);
  EXPECT_EQ(dispatch(122, pb::Session1On1Event{}, data), incoming::kNoResult);
}

// The peer's audio capability reaches the listeners whole, with result 0, and changes no record.
TEST_F(CallHandlersTest, ThePeersCapabilityIsHandedOnWhole) {
  callModel->setTimestamp(99);
  for (const bool speexMode4 : {true, false}) {
    pb::Session1On1PeerCapability notice;
    notice.set_uid(1001);
    notice.set_speexmod4(speexMode4);
    notice.set_signalframe(!speexMode4);
    BizDataArray data;
    EXPECT_EQ(dispatch(136, notice, data), 0);
    ASSERT_EQ(data.size(), 1u);
    const auto& handed = at<pb::Session1On1PeerCapability>(data, 0);
    EXPECT_EQ(handed.uid(), 1001u);
    EXPECT_EQ(handed.speexmod4(), speexMode4);
    EXPECT_EQ(handed.signalframe(), !speexMode4);
  }
  BizDataArray data;
  EXPECT_EQ(dispatch(136, pb::Session1On1PeerCapability{}, data), 0) << "an empty notice reaches the listeners too";
  EXPECT_EQ(data.size(), 1u);
  EXPECT_EQ(callModel->timestamp(), 99u);
  EXPECT_TRUE(callModel->mediaServer().empty());
}

// The call's record is not cleared between calls: ResetData keeps what the last join answer gave
// (the call service writes every field again from the next call's answer).
TEST_F(CallHandlersTest, TheCallsRecordKeepsItsJoinAnswerThroughResetData) {
  std::vector<pb::ServerInfo> first(2);
  first[0].set_ipv4(1);
  first[1].set_ipv4(2);
  callModel->setMediaServer(first);
  callModel->setTopSid(5);
  callModel->setAsid(6);
  callModel->setTimestamp(7);
  Current1On1ChannelInfo& call = *callModel;
  call.ResetData();
  EXPECT_EQ(callModel->mediaServer().size(), 2u);
  EXPECT_EQ(callModel->topSid(), 5);
  EXPECT_EQ(callModel->asid(), 6);
  EXPECT_EQ(callModel->timestamp(), 7u);
}

// The call's proxies stay those of its join answer: a media notice only stamps the time.
TEST_F(CallHandlersTest, MediaNoticesSetTheTimeStampAndLeaveTheJoinAnswersServers) {
  callModel->setTimestamp(99);
  std::vector<pb::ServerInfo> joined(1);
  joined[0].set_ipv4(7);
  callModel->setMediaServer(joined);
  pb::Session1On1MediaInfoChanged media;
  media.set_type(pb::Session1On1MediaInfoChanged_Type_Type1);
  media.add_mediaserverlist()->set_ipv4(5);
  BizDataArray data;
  EXPECT_EQ(dispatch(123, media, data), 1);
  EXPECT_EQ(callModel->timestamp(), 0u);
  ASSERT_EQ(callModel->mediaServer().size(), 1u);
  EXPECT_EQ(callModel->mediaServer()[0].ipv4(), 7u);
  EXPECT_TRUE(data.empty());

  media.set_type(pb::Session1On1MediaInfoChanged_Type_TypeMinus1);
  media.mutable_mediaserverlist(0)->set_ipv4(7);
  media.set_timestamp(8);
  EXPECT_EQ(dispatch(123, media, data), incoming::kDrop);
  EXPECT_EQ(callModel->timestamp(), 8u);
  ASSERT_EQ(callModel->mediaServer().size(), 1u);
  EXPECT_EQ(callModel->mediaServer()[0].ipv4(), 7u);
}

}  // namespace
}  // namespace zorva
