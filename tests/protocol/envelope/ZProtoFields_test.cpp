#include "tests/protocol/support/ZProtoFields.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "protocol/envelope/UriNameUtils.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "protocol/messages/common/Common.pb.h"

namespace zorva {
namespace {

// Kinds whose field is not kind + 1.
const std::map<int, int> kFieldExceptions = {
    {137, 148}, {138, 149}, {139, 150}, {140, 151}, {141, 138}, {142, 139}, {143, 140}, {144, 141},
    {145, 142}, {146, 143}, {147, 144}, {148, 145}, {149, 146}, {150, 147}, {238, 240}, {239, 239}};

// Kinds whose log name is not "ZProto_Type" followed by the class name.
const std::map<int, std::string_view> kNameExceptions = {
    {21, "ZProto_TypeSubsessionListReq"},       {22, "ZProto_TypeSubsessionListAck"},
    {23, "ZProto_TypeSubsessionListallReq"},    {24, "ZProto_TypeSubsessionListallAck"},
    {25, "ZProto_TypeSubsessionNamesReq"},      {26, "ZProto_TypeSubsessionNamesAck"},
    {27, "ZProto_TypeSubsessionDetailReq"},     {28, "ZProto_TypeSubsessionDetailAck"},
    {29, "ZProto_TypeSubsessionDetailChanged"}, {30, "ZProto_TypeVisitSubsession"},
    {31, "ZProto_TypeSubsessionChanged"},       {32, "ZProto_TypeSessionPwdReq"},
    {33, "ZProto_TypeSessionPwdAck"},           {34, "ZProto_TypeSubsessionUserListReq"},
    {35, "ZProto_TypeSubsessionUserListAck"},   {44, "ZProto_TypeIspTypeChanged"},
    {141, "ZProto_TypeCardSetReq"},             {142, "ZProto_TypeCardSetAck"},
    {143, "ZProto_TypeCardGetReq"},             {144, "ZProto_TypeCardGetAck"},
    {149, "ZProto_TypeCardQueryNameReq"},       {150, "ZProto_TypeCardQueryNameAck"},
    {169, "ZProto_TypeSessionMicqueueNotify"},  {184, "ZProto_TypeImUserPortrait1X1Req"},
    {185, "ZProto_TypeImUserPortrait1X1Ack"},   {186, "ZProto_TypeImUpdateMyPortrait1X1Req"},
    {187, "ZProto_TypeImUpdateMyPortrait1X1Ack"}, {188, "ZProto_TypeImUserPortrait1X1Changed"},
    {211, "ZProto_TypeCardQueryBuddyMobileReq"}, {212, "ZProto_TypeCardQueryBuddyMobileAck"},
    {282, "ZProto_TypeVoipProtocol"}};

bool isGap(int uri) { return uri == 3 || uri == 50 || uri == 53 || (uri >= 102 && uri <= 107) || (uri >= 283 && uri <= 291); }

// The key of a length-delimited field, as a varint.
std::string messageKey(int fieldNumber) {
  std::string key;
  unsigned value = static_cast<unsigned>(fieldNumber) << 3 | 2;
  while (value >= 0x80) {
    key.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  key.push_back(static_cast<char>(value));
  return key;
}

TEST(ZProtoFieldsTest, EveryKindHasItsFieldAndNoOther) {
  int kinds = 0;
  for (int uri = -1; uri <= 306; ++uri) {
    const ZProtoField* field = ZProtoFields::forUri(uri);
    const bool isKind = uri >= 1 && uri <= 304 && !isGap(uri);
    ASSERT_EQ(field != nullptr, isKind) << uri;
    if (!isKind) continue;
    ++kinds;
    auto exception = kFieldExceptions.find(uri);
    EXPECT_EQ(field->fieldNumber, exception != kFieldExceptions.end() ? exception->second : uri + 1) << uri;
    EXPECT_EQ(ZProtoFields::forFieldNumber(field->fieldNumber), field);
  }
  EXPECT_EQ(kinds, 286);
  EXPECT_EQ(ZProtoFields::all().size(), 286u);
  for (int number : {1, 4, 51, 54, 103, 108, 284, 292, 306}) EXPECT_EQ(ZProtoFields::forFieldNumber(number), nullptr);
}

TEST(ZProtoFieldsTest, KindNamesFollowTheClassNamesExceptTheListedOnes) {
  for (const ZProtoField& field : ZProtoFields::all()) {
    auto exception = kNameExceptions.find(field.uri);
    std::string expected = exception != kNameExceptions.end() ? std::string(exception->second)
                                                               : "ZProto_Type" + std::string(field.className);
    EXPECT_EQ(UriNameUtils::getUriName(field.uri), expected);
  }
  EXPECT_EQ(UriNameUtils::getUriName(0), "ZProto_TypeInvalidProtocol");
  EXPECT_EQ(UriNameUtils::getUriName(7), "ZProto_TypeLoginReq");
  EXPECT_EQ(UriNameUtils::getUriName(238), "ZProto_TypeUpdatePushIdEvent");
  EXPECT_EQ(UriNameUtils::getUriName(239), "ZProto_TypeUploadStatistics");
  EXPECT_EQ(UriNameUtils::getUriName(304), "ZProto_TypeSessionMicqueueStatusAck");
  EXPECT_EQ(UriNameUtils::getUriName(3), "ZProto_TypeUnknown");
}

// Each field goes out under its own number and comes back into the same field and no other.
TEST(ZProtoFieldsTest, EachFieldTravelsUnderItsOwnNumber) {
  for (const ZProtoField& field : ZProtoFields::all()) {
    pb::ZProto envelope;
    field.mutableMessage(envelope);
    ASSERT_TRUE(field.has(envelope));
    EXPECT_EQ(ZProtoCodec::serialize(envelope), messageKey(field.fieldNumber) + std::string(1, '\0')) << field.uri;

    auto parsed = ZProtoCodec::parse(messageKey(field.fieldNumber) + std::string(1, '\0'));
    ASSERT_TRUE(parsed.ok());
    for (const ZProtoField& other : ZProtoFields::all()) {
      EXPECT_EQ(other.has(parsed.value()), &other == &field) << field.uri << " vs " << other.uri;
    }
    EXPECT_TRUE(parsed.value().unknown_fields().empty());
    field.clear(envelope);
    EXPECT_FALSE(field.has(envelope));
    EXPECT_TRUE(ZProtoCodec::serialize(envelope).empty());
  }
}

TEST(ZProtoFieldsTest, MessageOfKindReadsTheFieldOfTheEnvelopesUri) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeLoginAck);
  EXPECT_EQ(ZProtoFields::messageOfKind(envelope), nullptr);
  envelope.mutable_loginack()->set_uid(5);
  envelope.mutable_loginreq();
  ASSERT_NE(ZProtoFields::messageOfKind(envelope), nullptr);
  EXPECT_EQ(ZProtoFields::messageOfKind(envelope), &envelope.loginack());
  envelope.clear_uri();
  EXPECT_EQ(ZProtoFields::messageOfKind(envelope), nullptr);
}

TEST(ZProtoFieldsTest, SetReplacesAndMergeCombinesOnlyMatchingClasses) {
  pb::ZProto envelope;
  pb::ExchangeKeyReq first;
  first.set_rsan("N");
  pb::ExchangeKeyReq second;
  second.set_rsae("E");
  ASSERT_TRUE(ZProtoFields::setMessage(envelope, 1, first));
  ASSERT_TRUE(ZProtoFields::mergeMessage(envelope, 1, second));
  EXPECT_EQ(envelope.exchangekeyreq().rsan(), "N");
  EXPECT_EQ(envelope.exchangekeyreq().rsae(), "E");
  ASSERT_TRUE(ZProtoFields::setMessage(envelope, 1, second));
  EXPECT_FALSE(envelope.exchangekeyreq().has_rsan());
  EXPECT_FALSE(ZProtoFields::setMessage(envelope, 2, first));  // kind 2 holds an ExchangeKeyAck
  EXPECT_FALSE(ZProtoFields::mergeMessage(envelope, 3, first));
  EXPECT_FALSE(ZProtoFields::setMessage(envelope, 0, first));
}

TEST(ProtocolEnums, ValidatorsAcceptExactlyTheirValues) {
  struct Case { bool (*validator)(int); std::vector<int> valid; std::vector<int> invalid; };
  const Case cases[] = {
      {pb::Gender_IsValid, {0, 1, 2}, {3, -1}},
      {pb::ChannelRole_IsValid, {0, 20, 25, 50, 66, 88, 100, 150, 175, 200, 230, 255, 300, 1000}, {21, 101, 999, -1}},
      {pb::ImState_IsValid, {0, 2}, {3, -1}},
      {pb::Capability_IsValid, {0, 3}, {4, -1}},
      {pb::BroadcastType_IsValid, {0, 2}, {3}},
      {pb::VerifyType_IsValid, {0, 4}, {5, -1}},
      {pb::IgnorePushType_IsValid, {0, 1}, {2}},
      {pb::AppType_IsValid, {0, 3}, {4, -1}},
      {pb::TransmitDataType_IsValid, {1}, {0, 2, -1}},
      {pb::ZProto_Type_IsValid, {0, 2, 4, 282, 304}, {3, 50, 53, 102, 107, 283, 291, 305, -1}},
      {pb::IspType_IsValid, {0, 1, 2, 4, 8, 16}, {3, 5, 17, 32, -1}},
  };
  for (const Case& c : cases) {
    for (int v : c.valid) EXPECT_TRUE(c.validator(v)) << v;
    for (int v : c.invalid) EXPECT_FALSE(c.validator(v)) << v;
  }
  int kinds = 0;
  for (int uri = -5; uri < 400; ++uri) kinds += pb::ZProto_Type_IsValid(uri);
  EXPECT_EQ(kinds, 287);
}

}  // namespace
}  // namespace zorva
