#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/messages/common/Common.pb.h"
#include "protocol/messages/login/Login.pb.h"
#include "tests/protocol/envelope/HexBytes.h"

namespace zorva {
namespace {

using google::protobuf::MessageLite;
using testing::fromHex;
using testing::toHex;

// A message filled by `fill` encodes to `hex`.
struct EncodeCase {
  const char* name;
  std::function<std::unique_ptr<MessageLite>()> make;
  const char* hex;
};

template <class T>
std::function<std::unique_ptr<MessageLite>()> filled(std::function<void(T&)> fill) {
  return [fill] {
    auto message = std::make_unique<T>();
    fill(*message);
    return std::unique_ptr<MessageLite>(std::move(message));
  };
}

constexpr std::uint32_t kAddress192_168_1_5 = 0x0501A8C0;  // first octet in the low byte

TEST(LoginMessagesTest, EncodeVectors) {
  const EncodeCase cases[] = {
      {"EmptyTransmitDataSend", filled<pb::TransmitDataSend>([](auto&) {}), ""},
      {"TransmitDataSend", filled<pb::TransmitDataSend>([](auto& m) { m.set_type(pb::TransmitDataType1); m.set_data("abc"); }),
       "08 01 12 03 61 62 63"},
      {"LoginReqName", filled<pb::LoginReq>([](auto& m) { m.set_name("abc"); }), "0A 03 61 62 63"},
      {"LoginReqFlags", filled<pb::LoginReq>([](auto& m) { m.set_name("abc"); m.set_supportforum(true); m.set_supportsocialnotice(true); }),
       "0A 03 61 62 63 78 01 80 01 01"},
      {"LoginReqAddress", filled<pb::LoginReq>([](auto& m) { m.set_localipv4(kAddress192_168_1_5); }), "3D C0 A8 01 05"},
      {"LoginReqFalseFlagIsWritten", filled<pb::LoginReq>([](auto& m) { m.set_ignorebuddylist(false); }), "60 00"},
      {"GuestLoginReq", filled<pb::GuestLoginReq>([](auto& m) { m.set_imei("abc"); m.set_supportsocialnotice(true); }),
       "0A 03 61 62 63 38 01"},
      {"GuestLoginAddress", filled<pb::GuestLoginReq>([](auto& m) { m.set_localipv4(kAddress192_168_1_5); }), "15 C0 A8 01 05"},
      {"ChangePasswordMobileAndAddress",
       filled<pb::ChangePasswordReq>([](auto& m) { m.set_mobile("123"); m.set_lanip(kAddress192_168_1_5); }),
       "12 03 31 32 33 20 C0 D1 86 28"},
      {"ChangePasswordHighAddress", filled<pb::ChangePasswordReq>([](auto& m) { m.set_lanip(0xC800000Au); }),
       "20 8A 80 80 C0 0C"},
      {"ChangePasswordEmptyMobile", filled<pb::ChangePasswordReq>([](auto& m) { m.set_mobile(""); }), "12 00"},
      {"SendEmailReq", filled<pb::SendEmailReq>([](auto& m) { m.set_address("a"); m.set_subject("b"); m.set_body("c"); }),
       "0A 01 61 12 01 62 1A 01 63"},
      {"StatisticsInfo", filled<pb::StatisticsInfo>([](auto& m) { m.add_item(5); m.add_item(300); }), "0A 03 05 AC 02"},
      {"StatisticsInfoEmpty", filled<pb::StatisticsInfo>([](auto&) {}), ""},
      {"StatisticsInfoMinusOne", filled<pb::StatisticsInfo>([](auto& m) { m.add_item(static_cast<std::uint32_t>(-1)); }),
       "0A 05 FF FF FF FF 0F"},
      {"StatisticsPack", filled<pb::StatisticsPack>([](auto& m) { m.set_act("abc"); m.set_ctp(3); }), "0A 03 61 62 63 10 03"},
      {"UploadStatistics",
       filled<pb::UploadStatistics>([](auto& m) { auto* p = m.add_infos(); p->set_act("abc"); p->set_ctp(3); }),
       "0A 07 0A 03 61 62 63 10 03"},
      {"PackSid", filled<pb::StatisticsPack>([](auto& m) { m.set_sid(1000); }), "1D E8 03 00 00"},
      {"PackTts4", filled<pb::StatisticsPack>([](auto& m) { m.set_tts4(7); }), "98 02 07"},
      {"PackNegativeTts", filled<pb::StatisticsPack>([](auto& m) { m.set_tts(static_cast<std::uint32_t>(-1)); }),
       "98 01 FF FF FF FF 0F"},
      {"SpeedTestReq", filled<pb::SpeedTestReq>([](auto& m) { m.set_bytecount(300); }), "08 AC 02"},
      {"SpeedTestAck", filled<pb::SpeedTestAck>([](auto& m) { m.set_data("abc"); }), "0A 03 61 62 63"},
      {"ServerInfo",
       filled<pb::ServerInfo>([](auto& m) {
         m.set_ipv4(0x0100000A);
         m.mutable_tcpports()->add_port(8080);
         m.mutable_tcpports()->add_port(443);
         m.set_isptype(pb::IspType4);
       }),
       "0D 0A 00 00 01 12 06 0A 04 90 3F BB 03 20 04"},
      // A negative enum takes ten bytes here (five in older encoders); both forms are read.
      {"NegativeEnumResult", filled<pb::QueryUserPassAck>([](auto& m) { m.set_result(pb::QueryUserPassAckResultMinus8); }),
       "08 F8 FF FF FF FF FF FF FF FF 01"},
  };
  for (const EncodeCase& c : cases) {
    auto message = c.make();
    EXPECT_EQ(toHex(MessageCodec::serialize(*message)), toHex(fromHex(c.hex))) << c.name;
  }
}

// Bytes decode into a message that `check` accepts and that encodes to `reencoded`.
struct DecodeCase {
  const char* name;
  std::function<std::unique_ptr<MessageLite>()> make;
  const char* input;
  std::function<void(const MessageLite&)> check;
  const char* reencoded;
};

template <class T>
std::function<void(const MessageLite&)> expect(std::function<void(const T&)> check) {
  return [check](const MessageLite& m) { check(static_cast<const T&>(m)); };
}

template <class T>
std::function<std::unique_ptr<MessageLite>()> freshLoginMessage() {
  return [] { return std::unique_ptr<MessageLite>(new T()); };
}

TEST(LoginMessagesTest, DecodeVectors) {
  const DecodeCase cases[] = {
      {"ExchangeKeyAckInvalidResult", freshLoginMessage<pb::ExchangeKeyAck>(), "08 07",
       expect<pb::ExchangeKeyAck>([](const auto& m) {
         EXPECT_FALSE(m.has_result());
         EXPECT_EQ(m.result(), 0);
         EXPECT_FALSE(m.IsInitialized());
       }),
       "08 07"},
      {"LoginAckResult10", freshLoginMessage<pb::LoginAck>(), "08 0A",
       expect<pb::LoginAck>([](const auto& m) { EXPECT_EQ(m.result(), pb::LoginAckResultVersionTooOld); }), "08 0A"},
      {"LoginAckResult13IsUnknown", freshLoginMessage<pb::LoginAck>(), "08 0D",
       expect<pb::LoginAck>([](const auto& m) {
         EXPECT_FALSE(m.has_result());
         EXPECT_EQ(m.result(), pb::LoginAckResultSuccess);
       }),
       "08 0D"},
      {"LoginAckMinusOneIsUnknown", freshLoginMessage<pb::LoginAck>(), "08 FF FF FF FF 0F",
       expect<pb::LoginAck>([](const auto& m) { EXPECT_FALSE(m.has_result()); }), "08 FF FF FF FF 0F"},
      {"LoginAckAddressLists", freshLoginMessage<pb::LoginAck>(), "08 00 32 01 61 32 01 62",
       expect<pb::LoginAck>([](const auto& m) {
         ASSERT_EQ(m.imagedownloadurllist_size(), 2);
         EXPECT_EQ(m.imagedownloadurllist(0), "a");
         EXPECT_EQ(m.imagedownloadurllist(1), "b");
       }),
       "08 00 32 01 61 32 01 62"},
      {"LoginAckInvalidIsp", freshLoginMessage<pb::LoginAck>(), "08 00 28 03",
       expect<pb::LoginAck>([](const auto& m) { EXPECT_FALSE(m.has_clientisp()); }), "08 00 28 03"},
      {"LoginAckIsp16", freshLoginMessage<pb::LoginAck>(), "08 00 28 10",
       expect<pb::LoginAck>([](const auto& m) { EXPECT_EQ(m.clientisp(), pb::IspType16); }), "08 00 28 10"},
      {"LoginAckIncompleteProxy", freshLoginMessage<pb::LoginAck>(), "08 00 6A 00",
       expect<pb::LoginAck>([](const auto& m) {
         EXPECT_EQ(m.mediaproxyentry_size(), 1);
         EXPECT_FALSE(m.IsInitialized());
       }),
       "08 00 6A 00"},
      {"GuestLoginAckResult5", freshLoginMessage<pb::GuestLoginAck>(), "08 05",
       expect<pb::GuestLoginAck>([](const auto& m) { EXPECT_EQ(m.result(), pb::GuestLoginAckResultVersionTooOld); }), "08 05"},
      {"GuestLoginAckResult7IsUnknown", freshLoginMessage<pb::GuestLoginAck>(), "08 07",
       expect<pb::GuestLoginAck>([](const auto& m) { EXPECT_FALSE(m.has_result()); }), "08 07"},
      {"MyInfoReqKeepsUnknown", freshLoginMessage<pb::MyInfoReq>(), "08 01", expect<pb::MyInfoReq>([](const auto&) {}), "08 01"},
      {"MyInfoAckWithoutDetail", freshLoginMessage<pb::MyInfoAck>(), "08 00",
       expect<pb::MyInfoAck>([](const auto& m) {
         EXPECT_FALSE(m.has_mydetail());
         EXPECT_TRUE(m.IsInitialized());
       }),
       "08 00"},
      {"MyInfoAckEmptyDetail", freshLoginMessage<pb::MyInfoAck>(), "08 00 12 00",
       expect<pb::MyInfoAck>([](const auto& m) {
         EXPECT_TRUE(m.has_mydetail());
         EXPECT_FALSE(m.IsInitialized());
       }),
       "08 00 12 00"},
      {"LoginEventDefaultsToOne", freshLoginMessage<pb::LoginEvent>(), "",
       expect<pb::LoginEvent>([](const auto& m) {
         EXPECT_FALSE(m.has_event());
         EXPECT_EQ(m.event(), pb::LoginEventEvent1);
       }),
       ""},
      {"LoginEventZeroIsUnknown", freshLoginMessage<pb::LoginEvent>(), "08 00",
       expect<pb::LoginEvent>([](const auto& m) { EXPECT_EQ(m.event(), pb::LoginEventEvent1); }), "08 00"},
      {"ClientConfigReqDefaultsToTrue", freshLoginMessage<pb::ClientConfigReq>(), "",
       expect<pb::ClientConfigReq>([](const auto& m) { EXPECT_TRUE(m.spnum()); }), ""},
      {"QueryUserPassReqDefaultsToOne", freshLoginMessage<pb::QueryUserPassReq>(), "",
       expect<pb::QueryUserPassReq>([](const auto& m) { EXPECT_EQ(m.from(), pb::QueryUserPassReqFrom1); }), ""},
      {"QueryUserPassAckAbsentReadsSuccess", freshLoginMessage<pb::QueryUserPassAck>(), "",
       expect<pb::QueryUserPassAck>([](const auto& m) { EXPECT_EQ(m.result(), pb::QueryUserPassAckResultSuccess); }), ""},
      // Both the five-byte and the ten-byte form of a negative enum are read.
      {"QueryUserPassAckMinus8Short", freshLoginMessage<pb::QueryUserPassAck>(), "08 F8 FF FF FF 0F",
       expect<pb::QueryUserPassAck>([](const auto& m) { EXPECT_EQ(m.result(), pb::QueryUserPassAckResultMinus8); }),
       "08 F8 FF FF FF FF FF FF FF FF 01"},
      {"QueryUserPassAckMinus2IsUnknown", freshLoginMessage<pb::QueryUserPassAck>(), "08 FE FF FF FF 0F",
       expect<pb::QueryUserPassAck>([](const auto& m) { EXPECT_FALSE(m.has_result()); }), "08 FE FF FF FF 0F"},
      {"TransmitDataNotifyBadTypeReadsOne", freshLoginMessage<pb::TransmitDataNotify>(), "08 02 12 01 61",
       expect<pb::TransmitDataNotify>([](const auto& m) {
         EXPECT_FALSE(m.has_type());
         EXPECT_EQ(m.type(), pb::TransmitDataType1);
       }),
       "12 01 61 08 02"},
      {"ChangePasswordAckResult5IsUnknown", freshLoginMessage<pb::ChangePasswordAck>(), "08 05",
       expect<pb::ChangePasswordAck>([](const auto& m) { EXPECT_FALSE(m.has_result()); }), "08 05"},
      {"StatisticsInfoRuns", freshLoginMessage<pb::StatisticsInfo>(), "0A 03 05 AC 02 0A 01 07",
       expect<pb::StatisticsInfo>([](const auto& m) { EXPECT_EQ(m.item_size(), 3); }), "0A 04 05 AC 02 07"},
      {"StatisticsInfoEmptyRun", freshLoginMessage<pb::StatisticsInfo>(), "0A 00",
       expect<pb::StatisticsInfo>([](const auto& m) { EXPECT_EQ(m.item_size(), 0); }), ""},
      // The standard runtime reads a packed field sent unpacked as items too (older decoders kept
      // them as unknown fields) and writes them back packed.
      {"StatisticsInfoUnpackedAccepted", freshLoginMessage<pb::StatisticsInfo>(), "08 05 08 AC 02",
       expect<pb::StatisticsInfo>([](const auto& m) { EXPECT_EQ(m.item_size(), 2); }), "0A 03 05 AC 02"},
      {"UploadStatisticsPackWithoutAct", freshLoginMessage<pb::UploadStatistics>(), "0A 02 10 03",
       expect<pb::UploadStatistics>([](const auto& m) {
         ASSERT_EQ(m.infos_size(), 1);
         EXPECT_FALSE(m.infos(0).has_act());
         EXPECT_EQ(m.infos(0).ctp(), 3u);
       }),
       "0A 02 10 03"},
      {"SpeedTestAckEmptyData", freshLoginMessage<pb::SpeedTestAck>(), "0A 00",
       expect<pb::SpeedTestAck>([](const auto& m) { EXPECT_TRUE(m.has_data()); }), "0A 00"},
      {"ServerInfoInvalidIsp", freshLoginMessage<pb::ServerInfo>(), "0D 0A 00 00 01 12 06 0A 04 90 3F BB 03 20 03",
       expect<pb::ServerInfo>([](const auto& m) {
         EXPECT_FALSE(m.has_isptype());
         EXPECT_EQ(m.tcpports().port_size(), 2);
       }),
       "0D 0A 00 00 01 12 06 0A 04 90 3F BB 03 20 03"},
      {"ServerInfoPortsMerge", freshLoginMessage<pb::ServerInfo>(), "12 03 0A 01 01 12 03 0A 01 02",
       expect<pb::ServerInfo>([](const auto& m) {
         ASSERT_EQ(m.tcpports().port_size(), 2);
         EXPECT_EQ(m.tcpports().port(1), 2u);
       }),
       "12 04 0A 02 01 02"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = c.make();
    ASSERT_FALSE(MessageCodec::merge(*message, fromHex(c.input)).has_value());
    c.check(*message);
    EXPECT_EQ(toHex(MessageCodec::serialize(*message)), toHex(fromHex(c.reencoded)));
  }
}

TEST(LoginMessagesTest, MergeAppendsListsAndMergesMessages) {
  pb::LoginAck first;
  first.add_imageuploadurllist("a");
  first.add_imageuploadurllist("b");
  pb::LoginAck second;
  for (const char* url : {"c", "d", "e"}) second.add_imageuploadurllist(url);
  second.set_uid(7);
  first.MergeFrom(second);
  ASSERT_EQ(first.imageuploadurllist_size(), 5);
  EXPECT_EQ(first.imageuploadurllist(0), "a");
  EXPECT_EQ(first.uid(), 7u);

  pb::MyInfoAck detailed;
  detailed.mutable_mydetail()->set_city(3);
  pb::MyInfoAck other;
  other.mutable_mydetail()->set_intro("hi");
  detailed.MergeFrom(other);
  EXPECT_EQ(detailed.mydetail().city(), 3u);
  EXPECT_EQ(detailed.mydetail().intro(), "hi");
}

TEST(LoginMessagesTest, ClearPutsBackTheDefault) {
  pb::TransmitDataSend send;
  send.set_type(pb::TransmitDataType1);
  send.clear_type();
  EXPECT_FALSE(send.has_type());
  EXPECT_EQ(send.type(), pb::TransmitDataType1);

  pb::ClientConfigReq config;
  config.set_spnum(false);
  config.clear_spnum();
  EXPECT_TRUE(config.spnum());

  pb::MyInfoAck ack;
  ack.mutable_mydetail()->set_city(3);
  ack.clear_mydetail();
  EXPECT_FALSE(ack.has_mydetail());
  EXPECT_EQ(ack.mydetail().city(), 0u);
}

}  // namespace
}  // namespace zorva
