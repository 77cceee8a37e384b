#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <type_traits>

#include "protocol/envelope/requests/ImRequests.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

namespace tp = toProtobuf;
using wiretest::RequestCase;

// Stands in for the chat markup's classifier.
int messageTypeOf(std::string_view text) {
  if (text.find("[dysnd]") != std::string_view::npos) return 2;
  return text.find("[dyimg]") != std::string_view::npos ? 1 : 0;
}

const MessageStatisticsSource kNotAPhoneLogin{messageTypeOf, 3};
const std::vector<std::int32_t> kNone{};

const RequestCase kImRequests[] = {
    {"send, statistics packed", [] { return tp::toImMsgSendReq(3, 600, 900, "hi", kNotAPhoneLogin); }, 60,
     "08 3C EA 03 19 0A 0E 0A 05 08 03 10 D8 04 10 84 07 1A 02 68 69 1A 07 0A 05 D8 04 00 03 00"},
    {"local read", [] { return tp::toImMsgLocalRead(7, 5); }, 64, "08 40 8A 04 06 0A 04 08 05 10 07"},
    {"received, one message", [] { return tp::toImMsgReceivedAck(7, 5); }, 63, "08 3F 82 04 06 0A 04 08 05 10 07"},
    {"received, empty list", [] { return tp::toImMsgReceivedAckList({}, kNotAPhoneLogin); }, 63, "08 3F 82 04 00"},
    {"push ignoring", [] { return tp::toUpdateIgnorePushReq(pb::IgnorePushType0, true); }, 213, "08 D5 01 B2 0D 04 08 00 10 01"},
    {"neighbours, empty site still sent", [] { return tp::toImNeighborsReq("1", "2", 3, 4, 0, ""); }, 71,
     "08 47 C2 04 10 0A 08 0A 01 31 12 01 32 1A 00 10 03 18 04 20 00"},
    {"users' locations without site", [] { return tp::toImUsersLocationReq(kNone, "1", "2"); }, 73,
     "08 49 D2 04 08 0A 06 0A 01 31 12 01 32"},
    {"own location", [] { return tp::toImUpdateMyLocation("1", "2", 1, "s"); }, 70,
     "08 46 BA 04 0D 0A 09 0A 01 31 12 01 32 1A 01 73 10 01"},
    {"call", [] { return tp::toSession1On1CallReq(42); }, 111, "08 6F 20 01 82 07 04 08 2A 10 01", true},
    {"call 123456", [] { return tp::toSession1On1CallReq(123456); }, 111, "08 6F 20 01 82 07 06 08 C0 C4 07 10 01",
     true},
    {"accept incoming", [] { return tp::toSession1On1IncomingCallAck(pb::Session1On1IncomingCallAck_Response_Response0, 10001); }, 117, "08 75 B2 07 05 08 00 10 91 4E"},
    {"refuse incoming", [] { return tp::toSession1On1IncomingCallAck(pb::Session1On1IncomingCallAck_Response_Response1, 10001); }, 117, "08 75 B2 07 05 08 01 10 91 4E"},
    {"call ready without peer", [] { return tp::toSession1On1CallReady(5000); }, 118, "08 76 BA 07 03 08 88 27"},
    {"cancel, reason 0 written", [] { return tp::toSession1On1CancelReq(10001, 0); }, 114,
     "08 72 9A 07 05 08 91 4E 10 00"},
    {"system notice answer", [] { return tp::toSystemMessageInfo2Ack(5); }, 294, "08 A6 02 BA 12 02 08 05"},
};

TEST(ImRequests, EnvelopeBytes) {
  for (const RequestCase& c : kImRequests) wiretest::checkRequestCase(c);
}

std::vector<std::uint32_t> sentStatistics(const std::string& text) {
  pb::ZProto envelope = wiretest::parseEnvelope(tp::toImMsgSendReq(1, 1000, 2, text, kNotAPhoneLogin));
  const auto& items = envelope.immsgsendreq().statlist(0).item();
  return {items.begin(), items.end()};
}

TEST(ImRequests, VoiceNoteLengthFromTheFirstColon) {
  struct Case { const char* text; std::vector<std::uint32_t> items; };
  const Case cases[] = {
      {"plain", {1000, 0, 3, 0}},
      {"  01:05  [dyimg][dysnd]http://h/a.aud[/dysnd][/dyimg]", {1000, 2, 3, 65}},
      {"12:34[dysnd]x[/dysnd]", {1000, 2, 3, 754}},
      {"[dyimg][dysnd]http://h/a[/dysnd][/dyimg]", {1000, 2, 3, 0}},  // the colon of an address
      {"[dysnd]x[/dysnd]", {1000, 2, 3, 0}},                          // no colon
      {"1:2[dysnd]", {1000, 2, 3, 0}},                                // too short around it
      {"-1:00[dysnd]", {1000, 2, 3, 0}},                              // no negative lengths
      {"12:34 [dyimg]x[/dyimg]", {1000, 1, 3, 0}},                    // a picture: not searched
  };
  for (const Case& c : cases) EXPECT_EQ(sentStatistics(c.text), c.items) << c.text;
}

TEST(ImRequests, AcknowledgementsFollowTheListOrder) {
  std::vector<pb::ImMsg> msgs(3);
  const char* texts[] = {"a", "[dyimg]p[/dyimg]", "  00:09[dysnd]v[/dysnd]"};
  for (int i = 0; i < 3; ++i) {
    msgs[i].mutable_id()->set_msgid(10 + i);
    msgs[i].mutable_id()->set_peerid(20 + i);
    msgs[i].mutable_id()->set_flag(1);
    msgs[i].set_msgtext(texts[i]);
  }
  const pb::ImMsgReceivedAck received =
      wiretest::parseEnvelope(tp::toImMsgReceivedAckList(msgs, kNotAPhoneLogin)).immsgreceivedack();
  ASSERT_EQ(received.msglist_size(), 3);
  ASSERT_EQ(received.statlist_size(), 3);
  const pb::ImOfflineMsgAck offline =
      wiretest::parseEnvelope(tp::toImOfflineMsgAck(4, msgs, kNotAPhoneLogin)).imofflinemsgack();
  EXPECT_EQ(offline.requestid(), 4u);
  ASSERT_EQ(offline.statlist_size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(received.msglist(i).msgid(), 10u + i);
    EXPECT_EQ(received.msglist(i).peerid(), 20u + i);
    EXPECT_FALSE(received.msglist(i).has_flag());
    const std::vector<std::uint32_t> items{20u + i, static_cast<std::uint32_t>(i), 3};
    EXPECT_EQ(std::vector<std::uint32_t>(received.statlist(i).item().begin(), received.statlist(i).item().end()), items);
    EXPECT_EQ(std::vector<std::uint32_t>(offline.statlist(i).item().begin(), offline.statlist(i).item().end()), items);
  }
  const std::vector<std::int32_t> ids{5, 6};
  const pb::ImMsgLocalRead read = wiretest::parseEnvelope(tp::toImMsgLocalReadList(7, ids)).immsglocalread();
  ASSERT_EQ(read.msglist_size(), 2);
  EXPECT_EQ(read.msglist(1).msgid(), 6u);
  EXPECT_EQ(read.msglist(1).peerid(), 7u);
}

// Requests whose kind field is required take it as its enumeration, so a plain number (possibly
// outside the set, which would leave the field out) does not compile.
static_assert(!std::is_invocable_v<decltype(&tp::toUpdateIgnorePushReq), int, bool>);
static_assert(!std::is_invocable_v<decltype(&tp::toSession1On1IncomingCallAck), int, std::int32_t>);

TEST(ImRequests, OutOfSetValuesAreNotSent) {
  EXPECT_FALSE(wiretest::parseEnvelope(tp::toSession1On1CancelReq(1, 5)).session1on1cancelreq().has_reason());
  EXPECT_FALSE(wiretest::parseEnvelope(tp::toImNeighborsReq("", "", 0, 0, 7, "")).imneighborsreq().has_gender());
}

}  // namespace
}  // namespace zorva
