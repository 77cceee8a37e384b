#include <gtest/gtest.h>

#include "protocol/messages/card/Card.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

void fillCard(pb::CardBody& card) {
  card.set_name("abc");
  card.set_gender(pb::Gender1);
  card.set_brief("");
}

const MessageWireCase kCardMessagesCases[] = {
    {"card get request rides in field 140", message<pb::GetCardReq>([](auto& m) { m.set_uid(5); }), "08 05", 143,
     "08 8F 01 E2 08 02 08 05"},
    {"card with an empty brief", message<pb::CardBody>(fillCard), "0A 03 61 62 63 10 01 3A 00"},
    {"card set request", message<pb::SetCardReq>([](auto& m) { fillCard(*m.mutable_card()); }),
     "0A 09 0A 03 61 62 63 10 01 3A 00", 141, "08 8D 01 D2 08 0B 0A 09 0A 03 61 62 63 10 01 3A 00"},
    {"set answer", message<pb::SetCardAck>([](auto& m) { m.set_result(true); }), "08 01", 142,
     "08 8E 01 DA 08 02 08 01"},
    {"get answer with a full card", message<pb::GetCardAck>([](auto& m) {
       m.set_uid(1);
       pb::CardBody* c = m.mutable_card();
       c->set_name("n");
       c->set_gender(pb::Gender2);
       c->set_birthday("b");
       c->set_region("r");
       c->set_school("s");
       c->set_company("c");
       c->set_brief("x");
       c->set_other("o");
       c->set_mobile("m");
       c->set_email("e");
       c->set_qq("q");
       c->set_msn("w");
       c->set_address("a");
     }),
     "08 01 12 26 0A 01 6E 10 02 1A 01 62 22 01 72 2A 01 73 32 01 63 3A 01 78 42 01 6F 4A 01 6D 52 01 65 5A 01 "
     "71 62 01 77 6A 01 61",
     144, nullptr},
    {"exchange request rides in field 142", message<pb::CardExchangeReq>([](auto& m) {
       m.set_inviteduid(7);
       fillCard(*m.mutable_card());
       m.set_allowextension(true);
     }),
     "08 07 12 09 0A 03 61 62 63 10 01 3A 00 18 01", 145,
     "08 91 01 F2 08 0F 08 07 12 09 0A 03 61 62 63 10 01 3A 00 18 01"},
    {"exchange answer", message<pb::CardExchangeAck>([](auto& m) {
       m.set_inviteduid(7);
       m.set_response(pb::CardExchangeAck::Response3);
       m.set_invitedallowextension(false);
     }),
     "08 07 10 03 18 00", 146, nullptr},
    {"exchange response request", message<pb::CardExchangeResponseReq>([](auto& m) {
       m.set_requesteruid(3);
       fillCard(*m.mutable_card());
       m.set_requesterallowextension(true);
     }),
     "08 03 12 09 0A 03 61 62 63 10 01 3A 00 18 01", 147, nullptr},
    {"exchange response answer, all zero and present", message<pb::CardExchangeResponseAck>([](auto& m) {
       m.set_requesteruid(0);
       m.set_isaccepted(false);
       m.set_allowextension(false);
       m.set_requesterallowextension(false);
     }),
     "08 00 10 00 18 00 20 00", 148, "08 94 01 8A 09 08 08 00 10 00 18 00 20 00"},
    {"card name query, one tag per uid", message<pb::QueryCardNameReq>([](auto& m) {
       m.set_requestid(1);
       m.add_uids(5);
       m.add_uids(7);
     }),
     "08 01 10 05 10 07", 149, "08 95 01 92 09 06 08 01 10 05 10 07"},
    {"card name answer", message<pb::QueryCardNameAck>([](auto& m) {
       m.set_requestid(1);
       auto* u = m.add_uidname();
       u->set_uid(5);
       u->set_name("ab");
     }),
     "08 01 12 06 08 05 12 02 61 62", 150, nullptr},
    {"buddy mobile query is empty", message<pb::CardQueryBuddyReq>([](auto&) {}), "", 211, "08 D3 01 A2 0D 00"},
    {"buddy mobile answer, fixed32 uid", message<pb::CardQueryBuddyAck>([](auto& m) {
       auto* u = m.add_uidmobile();
       u->set_uid(1);
       u->set_mobile("9");
     }),
     "0A 08 0D 01 00 00 00 12 01 39", 212, nullptr},
    {"singer card push, three integer encodings", message<pb::SingerCardPush>([](auto& m) {
       m.set_singer(1);
       m.set_title("t");
       m.set_ticket(-1);
       m.add_gallery("a");
       m.add_gallery("b");
       m.set_level(2);
       m.set_flower(3);
     }),
     "0D 01 00 00 00 12 01 74 18 FF FF FF FF FF FF FF FF FF 01 22 01 61 22 01 62 28 02 30 03", 240,
     "08 F0 01 8A 0F 1D 0D 01 00 00 00 12 01 74 18 FF FF FF FF FF FF FF FF FF 01 22 01 61 22 01 62 28 02 30 03"},
};

TEST(CardMessages, EncodeAndDecodeTheirBytes) {
  for (const MessageWireCase& c : kCardMessagesCases) checkMessageWireCase(c);
}

const ReencodeCase kCardReencode[] = {
    {"refused response comes after the known fields", fresh<pb::CardExchangeAck>, "08 07 10 04 18 01",
     "08 07 18 01 10 04"},
    {"response 0 is refused too", fresh<pb::CardExchangeAck>, "10 00", "10 00"},
    {"gender 3 is kept as field 2", fresh<pb::CardBody>, "0A 01 61 10 03", "0A 01 61 10 03"},
    {"varint uid of a mobile record", fresh<pb::CardQueryBuddyAck_UidMobile>, "08 01 12 00", "12 00 08 01"},
};

TEST(CardMessages, RefusedValuesAndWrongWireTypesSurvive) {
  for (const ReencodeCase& c : kCardReencode) checkReencodeCase(c);
}

TEST(CardMessages, DefaultsAndPresence) {
  auto ack = decode<pb::CardExchangeAck>("08 07 10 04 18 01");
  EXPECT_EQ(ack.inviteduid(), 7u);
  EXPECT_TRUE(ack.invitedallowextension());
  EXPECT_EQ(ack.response(), pb::CardExchangeAck::Response1);
  EXPECT_FALSE(ack.has_response());
  EXPECT_EQ(pb::CardExchangeAck().response(), pb::CardExchangeAck::Response1);

  auto get = decode<pb::GetCardAck>("08 05");
  EXPECT_FALSE(get.has_card());
  EXPECT_EQ(get.card().name(), "");
  EXPECT_EQ(get.card().gender(), pb::Gender0);
  EXPECT_TRUE(get.IsInitialized());

  auto card = decode<pb::CardBody>("10 03");
  EXPECT_FALSE(card.has_gender());
  EXPECT_EQ(card.gender(), pb::Gender0);

  auto mobile = decode<pb::CardQueryBuddyAck_UidMobile>("08 01");
  EXPECT_FALSE(mobile.has_uid());
  EXPECT_EQ(mobile.uid(), 0u);

  // A set request whose card lacks its brief is still written, without field 7 of the card.
  pb::SetCardReq set;
  set.mutable_card()->set_name("a");
  EXPECT_FALSE(set.IsInitialized());
  EXPECT_EQ(hex(MessageCodec::serialize(set)), "0A 03 0A 01 61");
}

TEST(CardMessages, CardKindsRideInFieldsThreeBelowTheirKind) {
  for (int uri = 141; uri <= 150; ++uri) {
    const ZProtoField* field = ZProtoFields::forUri(uri);
    ASSERT_NE(field, nullptr) << uri;
    EXPECT_EQ(field->fieldNumber, uri - 3) << uri;
  }
}

}  // namespace
}  // namespace zorva
