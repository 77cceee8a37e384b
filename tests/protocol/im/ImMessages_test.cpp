#include <gtest/gtest.h>

#include "protocol/messages/im/Im.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using wiretest::decode;
using wiretest::message;
using wiretest::MessageWireCase;

void joinAck(pb::Session1On1JoinAck& m) {
  m.set_result(pb::Session1On1JoinAck::Result0);
  m.set_asid(7);
  m.set_topsid(5000);
  m.set_timestamp(100);
  m.set_peerid(10001);
}

const MessageWireCase kImCases[] = {
    {"call request", message<pb::Session1On1CallReq>([](auto& m) {
       m.set_calleeuid(123456);
       m.set_version(1);
     }),
     "08 C0 C4 07 10 01"},
    {"accept incoming call", message<pb::Session1On1IncomingCallAck>([](auto& m) {
       m.set_response(pb::Session1On1IncomingCallAck::Response0);
       m.set_calleruid(10001);
     }),
     "08 00 10 91 4E"},
    {"cancel with reason 0", message<pb::Session1On1CancelReq>([](auto& m) {
       m.set_calleeuid(10001);
       m.set_reason(pb::Session1On1CancelReq::Reason0);
     }),
     "08 91 4E 10 00"},
    {"largest uid", message<pb::Session1On1CancelAck>([](auto& m) {
       m.set_result(pb::Session1On1CancelAck::Result0);
       m.set_uid(4294967295u);
     }),
     "08 00 10 FF FF FF FF 0F"},
    {"call ready", message<pb::Session1On1CallReady>([](auto& m) { m.set_topsid(5000); }), "08 88 27"},
    {"join answer", message<pb::Session1On1JoinAck>(joinAck), "08 00 10 07 18 88 27 2D 64 00 00 00 35 11 27 00 00"},
    {"join answer with a proxy", message<pb::Session1On1JoinAck>([](auto& m) {
       joinAck(m);
       pb::ServerInfo* proxy = m.add_mediaproxy();
       proxy->set_ipv4(0x0100000A);
       proxy->mutable_tcpports()->add_port(8000);
     }),
     "08 00 10 07 18 88 27 22 0B 0D 0A 00 00 01 12 04 0A 02 C0 3E 2D 64 00 00 00 35 11 27 00 00"},
    {"busy event", message<pb::Session1On1Event>([](auto& m) {
       m.set_event(pb::Session1On1Event::Event4);
       m.set_peeruid(10001);
     }),
     "08 04 10 91 4E"},
    {"peer capability", message<pb::Session1On1PeerCapability>([](auto& m) {
       m.set_uid(10001);
       m.set_speexmod4(true);
       m.set_signalframe(false);
     }),
     "08 91 4E 10 01 18 00"},
    {"transfer request", message<pb::Session1On1TransReq>([](auto& m) {
       m.set_peerid(10001);
       m.set_type(pb::Session1On1TransReq::Type0);
     }),
     "08 91 4E 10 00"},
    // The standard form of -1: ten bytes.
    {"media servers removed", message<pb::Session1On1MediaInfoChanged>([](auto& m) {
       m.set_type(pb::Session1On1MediaInfoChanged::TypeMinus1);
       m.set_timestamp(1);
     }),
     "08 FF FF FF FF FF FF FF FF FF 01 1D 01 00 00 00"},
    {"history request", message<pb::ImMsgHistoryReq>([](auto& m) {
       m.set_requestid(7);
       m.add_uids(10001);
       m.add_uids(5);
     }),
     "08 07 10 91 4E 10 05"},
    {"open conversation, packed uids", message<pb::OpenConversationReq>([](auto& m) {
       m.set_conversationtag("ab");
       m.add_sortedalluids(1);
       m.add_sortedalluids(300);
     }),
     "0A 02 61 62 12 03 01 AC 02"},
    {"empty conversation request", message<pb::OpenConversationReq>([](auto&) {}), ""},
    {"empty tag is written", message<pb::OpenConversationReq>([](auto& m) { m.set_conversationtag(""); }), "0A 00"},
    {"conversation error", message<pb::CurConversationError>([](auto& m) { m.set_reason(4294967295u); }),
     "10 FF FF FF FF 0F"},
    {"push ignoring", message<pb::UpdateIgnorePushReq>([](auto& m) {
       m.set_type(pb::IgnorePushType0);
       m.set_isignore(true);
     }),
     "08 00 10 01", 213, "08 D5 01 B2 0D 04 08 00 10 01"},
    {"system notice", message<pb::SystemMessageInfo2Notify>([](auto& m) {
       m.set_id(5);
       m.set_message("m");
     }),
     "08 05 1A 01 6D", 249, "08 F9 01 D2 0F 05 08 05 1A 01 6D"},
    {"user location", message<pb::UserLocation>([](auto& m) {
       m.set_uid(5);
       m.mutable_location()->set_longitude("1");
       m.mutable_location()->set_latitude("2");
       m.set_distance(9);
     }),
     "08 05 12 06 0A 01 31 12 01 32 18 09"},
    {"message with id only", message<pb::ImMsg>([](auto& m) { m.mutable_id()->set_msgid(3); }), "0A 02 08 03"},
};

TEST(ImMessages, WireCases) {
  for (const MessageWireCase& c : kImCases) wiretest::checkMessageWireCase(c);
}

TEST(ImMessages, NonZeroDefaultsAndBothFormsOfMinusOne) {
  pb::Session1On1MediaInfoChanged changed = decode<pb::Session1On1MediaInfoChanged>("1D 01 00 00 00");
  EXPECT_FALSE(changed.has_type());
  EXPECT_EQ(changed.type(), pb::Session1On1MediaInfoChanged::TypeMinus1);
  changed = decode<pb::Session1On1MediaInfoChanged>("08 FF FF FF FF 0F");
  EXPECT_TRUE(changed.has_type());
  EXPECT_EQ(changed.type(), pb::Session1On1MediaInfoChanged::TypeMinus1);
  EXPECT_EQ(decode<pb::Session1On1Event>("10 05").event(), pb::Session1On1Event::Event1);
}

TEST(ImMessages, OutOfSetValuesAreKeptAside) {
  pb::Session1On1CallAck callAck = decode<pb::Session1On1CallAck>("08 04 10 05");
  EXPECT_FALSE(callAck.has_result());
  EXPECT_EQ(callAck.calleeuid(), 5u);
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(callAck)), "10 05 08 04");

  pb::ImMsgHistoryAck history = decode<pb::ImMsgHistoryAck>("08 04");
  EXPECT_FALSE(history.has_result());
  pb::OpenConversationAck open = decode<pb::OpenConversationAck>("08 07");
  EXPECT_FALSE(open.has_result());
  EXPECT_FALSE(pb::SystemMessageInfo_Type_IsValid(2));
  EXPECT_TRUE(pb::SystemMessageInfo_Type_IsValid(4));
}

TEST(ImMessages, HistoryAnswerWithAnEmptyRecord) {
  pb::ImMsgHistoryAck history = decode<pb::ImMsgHistoryAck>("08 00 10 07 1A 00");
  EXPECT_TRUE(history.has_result());
  EXPECT_EQ(history.requestid(), 7u);
  ASSERT_EQ(history.history_size(), 1);
  EXPECT_FALSE(history.history(0).has_peeruid());
}

TEST(ImMessages, RepeatedNumbersInTheOtherFormAreReadAndWrittenInTheDeclaredOne) {
  // The standard runtime reads both packed and unpacked runs (an accepted deviation) and writes
  // each field in its declared form.
  pb::ImMsgHistoryReq request = decode<pb::ImMsgHistoryReq>("12 02 05 07");
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(request)), "10 05 10 07");
  pb::OpenConversationReq open = decode<pb::OpenConversationReq>("12 01 01 12 01 02");
  ASSERT_EQ(open.sortedalluids_size(), 2);
  EXPECT_EQ(open.sortedalluids(1), 2u);
  open = decode<pb::OpenConversationReq>("10 05");
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(open)), "12 01 05");
}

}  // namespace
}  // namespace zorva
