#include <gtest/gtest.h>

#include <optional>

#include "protocol/envelope/MessageCodec.h"
#include "service/incoming/IncomingResult.h"
#include "tests/protocol/envelope/HexBytes.h"
#include "tests/service/incoming/IncomingFixture.h"

namespace zorva {
namespace {

using testing::at;
using testing::IncomingTest;
using testing::RecordingListener;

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

// Reads the inner message from its wire bytes, checks what it writes back (the fields it kept, then
// the values it set aside), and puts it into an envelope.
template <class Message>
pb::ZProto fromWire(std::int32_t uri, const std::string& inner, const std::string& rewritten) {
  auto parsed = MessageCodec::parse<Message>(testing::fromHex(inner));
  if (!parsed.ok()) {
    ADD_FAILURE() << "uri " << uri << " does not parse";
    return {};
  }
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(parsed.value())), testing::toHex(testing::fromHex(rewritten)))
      << "bytes kept";
  return testing::envelopeWith(uri, parsed.value());
}

// The callee's response, the call event and the media notice's type are enums: a value outside the
// field's set leaves the field unset, its varint kept aside (written after the known fields), and the
// listeners hear the answer as a failure (no result); -1, the media notice's remove type, reaches none.
TEST_F(CallHandlersTest, CallNumbersOutsideTheirSetAreKeptAsideAndHeardAsFailures) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {113, 122, 123});
  std::vector<pb::ServerInfo> joined(1);
  joined[0].set_ipv4(7);
  callModel->setMediaServer(joined);
  constexpr const char* kMinusOne = "08 FF FF FF FF FF FF FF FF FF 01";
  struct Case {
    std::int32_t uri;
    std::string inner;
    std::string rewritten;  // what the message writes back
    std::optional<std::int32_t> heard;
    std::size_t dataCount;
    std::uint32_t timestamp;  // the call record's after the message
  } const cases[] = {
      {113, "08 01 10 07", "08 01 10 07", 1, 1, 0},
      {113, "08 02 10 07", "10 07 08 02", incoming::kNoResult, 1, 0},
      {113, std::string(kMinusOne) + " 10 07", std::string("10 07 ") + kMinusOne, incoming::kNoResult, 1, 0},
      {122, "08 03 10 07", "08 03 10 07", 3, 1, 0},
      {122, "08 00 10 07", "10 07 08 00", incoming::kNoResult, 1, 0},
      {122, "08 05 10 07", "10 07 08 05", incoming::kNoResult, 1, 0},
      {122, std::string(kMinusOne) + " 10 07", std::string("10 07 ") + kMinusOne, incoming::kNoResult, 1, 0},
      {123, "08 05 1D 09 00 00 00", "1D 09 00 00 00 08 05", incoming::kNoResult, 0, 9},
      {123, "08 01 1D 0A 00 00 00", "08 01 1D 0A 00 00 00", 1, 0, 10},
      {123, kMinusOne, kMinusOne, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    const pb::ZProto envelope = c.uri == 113   ? fromWire<pb::Session1On1CallResponse>(c.uri, c.inner, c.rewritten)
                                : c.uri == 122 ? fromWire<pb::Session1On1Event>(c.uri, c.inner, c.rewritten)
                                               : fromWire<pb::Session1On1MediaInfoChanged>(c.uri, c.inner, c.rewritten);
    listener->calls.clear();
    biz->ProtocolPakArrived(envelope);
    drain();
    EXPECT_EQ(callModel->timestamp(), c.timestamp) << "every media notice sets the time stamp, others none";
    if (!c.heard) {
      EXPECT_TRUE(listener->calls.empty());
      continue;
    }
    ASSERT_EQ(listener->calls.size(), 1u);
    EXPECT_EQ(listener->calls[0].uri, c.uri);
    EXPECT_EQ(listener->calls[0].result, *c.heard);
    EXPECT_EQ(listener->calls[0].dataCount, c.dataCount);
    callModel->setTimestamp(0);
  }
  ASSERT_EQ(callModel->mediaServer().size(), 1u) << "a type outside the set changes no server";
  EXPECT_EQ(callModel->mediaServer()[0].ipv4(), 7u);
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
