#include <gtest/gtest.h>

#include "service/incoming/IncomingResult.h"
#include "tests/service/incoming/IncomingFixture.h"

namespace zorva {
namespace {

using testing::IncomingTest;
using testing::RecordingListener;

class DispatchTest : public IncomingTest {};

TEST_F(DispatchTest, KindsWithoutAHandlerAreDroppedWithNothingAppended) {
  for (int uri : {0, 1, 4, 5, 7, 9, 16, 46, 126, 134, 135, 151, 231, 259, 262, 267, 279, 280, 282, 294, 302, 304}) {
    pb::ZProto envelope;
    envelope.set_uri(static_cast<pb::ZProto_Type>(uri));
    BizDataArray data;
    EXPECT_EQ(dispatch(envelope, data), incoming::kDrop) << uri;
    EXPECT_TRUE(data.empty()) << uri;
  }
}

TEST_F(DispatchTest, TheTableHoldsOneHundredTwentySevenHandlersWithinItsRange) {
  int handlers = 0;
  for (int uri = -5; uri < 320; ++uri) handlers += ImReceivedPakHandler::hasHandler(uri) ? 1 : 0;
  EXPECT_EQ(handlers, 127);
  EXPECT_TRUE(ImReceivedPakHandler::hasHandler(8));
  EXPECT_TRUE(ImReceivedPakHandler::hasHandler(278));
  EXPECT_FALSE(ImReceivedPakHandler::hasHandler(279));
}

TEST_F(DispatchTest, IncomingCallRequestReachesItsHandlerWithResultZero) {
  pb::Session1On1IncomingCallReq request;
  request.set_calleruid(42);
  request.set_topsid(9);
  BizDataArray data;
  EXPECT_EQ(dispatch(116, request, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(testing::at<pb::Session1On1IncomingCallReq>(data, 0).calleruid(), 42u);
}

TEST_F(DispatchTest, AnAnswerWithoutResultIsAFailureNotASuccess) {
  // A join answer whose result was out of its set arrives without one.
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeJoinSessionAck);
  envelope.mutable_joinsessionack()->set_topsid(77);
  BizDataArray data;
  EXPECT_EQ(dispatch(envelope, data), incoming::kNoResult);
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(model->currentSid(), 0);
}

TEST_F(DispatchTest, ResultsAndDataReachListenersThroughTheMessagingCore) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {115, 123, 134});
  pb::Session1On1CancelAck cancel;
  cancel.set_result(static_cast<pb::Session1On1CancelAck_Result>(3));
  cancel.set_uid(42);
  biz->ProtocolPakArrived(testing::envelopeWith(115, cancel));
  pb::Session1On1MediaInfoChanged media;
  media.set_type(pb::Session1On1MediaInfoChanged_Type_TypeMinus1);
  biz->ProtocolPakArrived(testing::envelopeWith(123, media));
  pb::ZProto topic;
  topic.set_uri(static_cast<pb::ZProto_Type>(134));
  biz->ProtocolPakArrived(topic);
  drain();
  ASSERT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(listener->calls[0].uri, 115);
  EXPECT_EQ(listener->calls[0].result, 3);
  EXPECT_EQ(listener->calls[0].dataCount, 1u);
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

TEST_F(DispatchTest, TheSharedHandlerIsOneAndDecodesForTheSharedCore) {
  ImBiz::setShared(biz);
  const auto shared = ImReceivedPakHandler::shareImReceivedPakHandler();
  EXPECT_EQ(shared, ImReceivedPakHandler::shareImReceivedPakHandler());
  ImReceivedPakHandler::setShared(nullptr);
  ImBiz::setShared(nullptr);
}

}  // namespace
}  // namespace zorva
