#include <gtest/gtest.h>

#include "protocol/messages/channel/Channel.pb.h"
#include "tests/protocol/channel/ChannelWireCase.h"

namespace zorva {
namespace {

using namespace channeltest;

const WireCase kChannelMessagesCases[] = {
    // Joining.
    {"join, fields set out of order", 17,
     message<pb::JoinSessionReq>([](auto& m) { m.set_isrejoin(true); m.set_topsid(12345); }), "08 B9 60 20 01"},
    {"join, short form", 17,
     message<pb::JoinSessionReq>([](auto& m) { m.set_topsid(12345); m.set_clientisp(pb::IspType0); }),
     "08 B9 60 10 00", "08 11 92 01 05 08 B9 60 10 00"},
    {"join, long form", 17,
     message<pb::JoinSessionReq>([](auto& m) {
       m.set_topsid(12345);
       m.set_clientisp(pb::IspType0);
       m.set_subsessionid(678);
       m.set_isrejoin(true);
     }),
     "08 B9 60 10 00 18 A6 05 20 01"},
    {"join, rejoin false is written", 17,
     message<pb::JoinSessionReq>([](auto& m) { m.set_topsid(12345); m.set_isrejoin(false); }), "08 B9 60 20 00"},
    // Face and lists.
    {"face request", 19, message<pb::SessionFaceReq>([](auto&) {}), "", "08 13 A2 01 00"},
    {"favourites request", 11, message<pb::FavoriteReq>([](auto&) {}), "", "08 0B 62 00"},
    {"guilds request", 13, message<pb::GuildReq>([](auto&) {}), "", "08 0D 72 00"},
    {"favourites answer", 12,
     message<pb::FavoriteAck>([](auto& m) {
       m.set_result(pb::FavoriteAck::ResultSuccess);
       auto* item = m.add_favoritelist();
       item->set_sid(1001);
       item->set_asid(88);
       item->set_description("ab");
     }),
     "08 00 12 09 08 E9 07 10 58 1A 02 61 62"},
    {"favourites answer, empty", 12,
     message<pb::FavoriteAck>([](auto& m) { m.set_result(pb::FavoriteAck::ResultSuccess); }), "08 00"},
    // Passwords and members.
    {"password request", 32, message<pb::SessionPWDReq>([](auto&) {}), "", "08 20 8A 02 00"},
    {"password answer", 33,
     message<pb::SessionPWDAck>([](auto& m) {
       m.set_result(pb::SessionPWDAck::ResultSuccess);
       m.add_sessionpwds(5);
       m.add_sessionpwds(300);
     }),
     "08 00 10 05 10 AC 02"},
    {"user record", 0,
     message<pb::UserInfo>([](auto& m) { m.set_uid(123456); m.set_nickname("abc"); m.set_gender(pb::Gender1); }),
     "08 C0 C4 07 12 03 61 62 63 18 01"},
    {"channel member", 0,
     message<pb::SessionUserInfo>([](auto& m) {
       auto* user = m.mutable_userinfo();
       user->set_uid(123456);
       user->set_nickname("abc");
       user->set_gender(pb::Gender1);
       auto* role = m.add_roles();
       role->set_sid(1001);
       role->set_role(pb::ChannelRole255);
     }),
     "0A 0B 08 C0 C4 07 12 03 61 62 63 18 01 12 06 08 E9 07 10 FF 01"},
    // Sub-channel tree.
    {"all sub-channels request", 23, message<pb::SubSessionListAllReq>([](auto&) {}), "", "08 17 C2 01 00"},
    {"names request", 25,
     message<pb::SubSessionNamesReq>([](auto& m) { m.add_subsessionids(101); m.add_subsessionids(102); }),
     "08 65 08 66", "08 19 D2 01 04 08 65 08 66"},
    {"names request, empty", 25, message<pb::SubSessionNamesReq>([](auto&) {}), "", "08 19 D2 01 00"},
    // Sub-channel settings and visits.
    {"visit without password", 30,
     message<pb::VisitSubsession>([](auto& m) { m.set_targetsid(3); m.set_password(""); }), "08 03 12 00",
     "08 1E FA 01 04 08 03 12 00"},
    {"detail request", 27, message<pb::SubSessionDetailReq>([](auto& m) { m.set_sid(300); }), "08 AC 02"},
    {"sub-channel changed", 31,
     message<pb::SubSessionChanged>([](auto& m) {
       m.set_result(pb::SubSessionChanged::ResultSubChannelFull);
       m.set_newsid(7);
     }),
     "08 04 10 07"},
    // Member lists.
    {"member list request", 34, message<pb::SubSessionUserListReq>([](auto& m) { m.set_subsessionid(12345); }),
     "08 B9 60", "08 22 9A 02 03 08 B9 60"},
    {"member information request", 36,
     message<pb::SessionUserInfoReq>([](auto& m) { m.add_uidlist(1001); m.add_uidlist(1002); }),
     "08 E9 07 08 EA 07"},
    {"member information request, empty", 36, message<pb::SessionUserInfoReq>([](auto&) {}), ""},
    {"member list answer", 35,
     message<pb::SubSessionUserListAck>([](auto& m) {
       m.set_result(pb::SubSessionUserListAck::ResultSuccess);
       m.set_subsessionid(12345);
     }),
     "08 00 10 B9 60"},
    // Leaving, events, counts.
    {"quit request", 38, message<pb::QuitSessionReq>([](auto& m) { m.set_topsid(88888); }), "08 B8 B6 05",
     "08 26 BA 02 04 08 B8 B6 05"},
    {"quit request, channel 0", 38, message<pb::QuitSessionReq>([](auto& m) { m.set_topsid(0); }), "08 00"},
    {"quit request, empty", 38, message<pb::QuitSessionReq>([](auto&) {}), ""},
    {"quit answer", 39,
     message<pb::QuitSessionAck>([](auto& m) {
       m.set_result(pb::QuitSessionAck::Result3);
       m.set_topsid(88888);
     }),
     "08 03 10 B8 B6 05"},
    {"channel event", 40,
     message<pb::SessionEvent>([](auto& m) { m.set_event(pb::SessionEvent::EventKicked); m.set_sid(88888); }),
     "08 02 10 B8 B6 05"},
    {"online count request", 41,
     message<pb::SessionOnlineCountReq>([](auto& m) { m.set_topsid(5); m.add_sidlist(7); m.add_sidlist(8); }),
     "08 05 12 08 07 00 00 00 08 00 00 00"},
    {"online count request, no list", 41, message<pb::SessionOnlineCountReq>([](auto& m) { m.set_topsid(5); }),
     "08 05"},
    {"online count answer", 42,
     message<pb::SessionOnlineCountAck>([](auto& m) {
       m.set_result(pb::SessionOnlineCountAck::ResultSuccess);
       auto* first = m.add_countlist();
       first->set_sid(88888);
       first->set_count(120);
       auto* second = m.add_countlist();
       second->set_sid(88889);
       second->set_count(3);
     }),
     "08 00 12 06 08 B8 B6 05 10 78 12 06 08 B9 B6 05 10 03"},
    // Media servers and operator class.
    {"media servers added", 43,
     message<pb::SessionMediaInfoChanged>([](auto& m) {
       m.set_type(pb::SessionMediaInfoChangedTypeAdd);
       m.set_timestamp(300);
     }),
     "08 01 1D 2C 01 00 00"},
    // A negative enum is written in ten bytes (the standard form; peers read both forms).
    {"media servers removed", 43,
     message<pb::SessionMediaInfoChanged>([](auto& m) { m.set_type(pb::SessionMediaInfoChangedTypeRemove); }),
     "08 FF FF FF FF FF FF FF FF FF 01"},
    {"operator class", 44, message<pb::IspTypeChanged>([](auto& m) { m.set_type(pb::IspType4); }), "08 04"},
};

TEST(ChannelMessages, WriteAndReadTheirBytes) {
  for (const WireCase& c : kChannelMessagesCases) checkWireCase(c);
}

// Values outside an enumeration's set are kept as unknown fields, the field reads as absent at its
// default, and writing the message again gives the same bytes.
TEST(ChannelMessages, OutOfSetEnumValuesAreKeptAndWrittenBack) {
  {
    auto ack = decode<pb::JoinSessionAck>("08 09");
    EXPECT_FALSE(ack.has_result());
    EXPECT_EQ(ack.result(), pb::JoinSessionAck::ResultJoined);
    EXPECT_EQ(hex(MessageCodec::serialize(ack)), "08 09");
  }
  {
    // Written again after the known fields.
    auto ack = decode<pb::JoinSessionAck>("08 08 10 05");
    EXPECT_FALSE(ack.has_result());
    EXPECT_EQ(ack.asid(), 5u);
    EXPECT_EQ(hex(MessageCodec::serialize(ack)), "10 05 08 08");
  }
  {
    auto changed = decode<pb::SubSessionChanged>("08 06");
    EXPECT_FALSE(changed.has_result());
    EXPECT_FALSE(changed.has_newsid());
    EXPECT_EQ(changed.result(), pb::SubSessionChanged::ResultMoved);
  }
  {
    auto ack = decode<pb::SessionUserInfoAck>("08 03");
    EXPECT_FALSE(ack.has_result());
    EXPECT_EQ(hex(MessageCodec::serialize(ack)), "08 03");
  }
  {
    auto ack = decode<pb::QuitSessionAck>("08 04");
    EXPECT_FALSE(ack.has_result());
    EXPECT_EQ(ack.result(), 0);
  }
  {
    auto ack = decode<pb::SubSessionListAck>("08 03");
    EXPECT_FALSE(ack.has_result());
  }
  {
    auto media = decode<pb::SessionMediaInfoChanged>("08 02");
    EXPECT_FALSE(media.has_type());
    EXPECT_EQ(media.type(), pb::SessionMediaInfoChangedTypeRemove);
    EXPECT_EQ(hex(MessageCodec::serialize(media)), "08 02");
  }
  {
    auto isp = decode<pb::IspTypeChanged>("08 03");
    EXPECT_FALSE(isp.has_type());
    EXPECT_EQ(isp.type(), pb::IspType0);
  }
  {
    auto user = decode<pb::UserInfo>("08 01 18 03");
    EXPECT_FALSE(user.has_gender());
    EXPECT_EQ(user.gender(), pb::Gender0);
  }
  {
    auto item = decode<pb::GuildAck_GuildItem>("08 01 20 1E");
    EXPECT_FALSE(item.has_role());
    EXPECT_EQ(hex(MessageCodec::serialize(item)), "08 01 20 1E");
    EXPECT_TRUE(decode<pb::GuildAck_GuildItem>("08 01 20 00").has_role());
  }
}

TEST(ChannelMessages, DefaultsAreThoseOfTheTables) {
  pb::SessionDetail detail = decode<pb::SessionDetail>("08 05");
  EXPECT_EQ(detail.sid(), 5u);
  EXPECT_FALSE(detail.has_codec());
  EXPECT_EQ(detail.codec(), pb::SessionDetail::CodecNone);
  EXPECT_EQ(detail.style(), pb::SessionDetail::StyleFree);
  EXPECT_EQ(detail.description(), "");

  pb::SessionEvent event;
  EXPECT_FALSE(event.has_event());
  EXPECT_EQ(event.event(), pb::SessionEvent::EventUnknownError);
  EXPECT_EQ(decode<pb::SessionEvent>("08 06").event(), pb::SessionEvent::EventUnknownError);

  pb::SessionMediaInfoChanged media;
  EXPECT_EQ(media.type(), pb::SessionMediaInfoChangedTypeRemove);
  EXPECT_FALSE(media.IsInitialized());
  EXPECT_EQ(MessageCodec::serialize(media), "");
  // The five-byte form of -1 that some peers write is read as -1 too.
  pb::SessionMediaInfoChanged shortForm = decode<pb::SessionMediaInfoChanged>("08 FF FF FF FF 0F");
  EXPECT_TRUE(shortForm.has_type());
  EXPECT_EQ(shortForm.type(), pb::SessionMediaInfoChangedTypeRemove);
}

// A missing required field is never refused: the message decodes, reports itself uninitialized,
// and writes back exactly what it read.
TEST(ChannelMessages, MissingRequiredFieldsAreAcceptedAndReported) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<google::protobuf::MessageLite>()> make;
    const char* wire;
  };
  const Case cases[] = {
      {"answer without result", [] { return std::make_unique<pb::JoinSessionAck>(); }, "10 05"},
      {"media proxy without address", [] { return std::make_unique<pb::JoinSessionAck>(); }, "08 00 22 00"},
      {"favourite without id", [] { return std::make_unique<pb::FavoriteAck>(); }, "08 00 12 02 10 58"},
      {"face detail without id", [] { return std::make_unique<pb::SessionFaceAck>(); }, "08 00 22 02 12 00"},
      {"count entry without count", [] { return std::make_unique<pb::SessionOnlineCountAck>(); }, "08 00 12 02 08 05"},
      {"member without user", [] { return std::make_unique<pb::SessionUserInfoAck>(); }, "08 00 12 00"},
      {"role without role", [] { return std::make_unique<pb::SessionUserInfo>(); }, "0A 02 08 01 12 02 08 05"},
      {"media change without type", [] { return std::make_unique<pb::SessionMediaInfoChanged>(); }, "1D 2C 01 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<google::protobuf::MessageLite> message = c.make();
    ASSERT_FALSE(MessageCodec::merge(*message, bytes(c.wire)).has_value());
    EXPECT_FALSE(message->IsInitialized());
    EXPECT_EQ(hex(MessageCodec::serialize(*message)), hex(bytes(c.wire)));
  }
  // Classes without required fields are always initialized.
  EXPECT_TRUE(pb::JoinSessionReal().IsInitialized());
  EXPECT_TRUE(pb::SessionFaceReq().IsInitialized());
  EXPECT_TRUE(pb::QuitSessionReq().IsInitialized());
  EXPECT_TRUE(pb::SessionUserInfoReq().IsInitialized());
}

TEST(ChannelMessages, SessionDetailCodecRange) {
  // -1 is in the set, in either length of its varint.
  EXPECT_EQ(decode<pb::SessionDetail>("08 05 18 FF FF FF FF 0F").codec(), pb::SessionDetail::CodecNone);
  EXPECT_TRUE(decode<pb::SessionDetail>("08 05 18 FF FF FF FF FF FF FF FF FF 01").has_codec());
  for (const char* outside : {"08 05 18 0A", "08 05 18 FE FF FF FF 0F", "08 05 20 03"}) {
    SCOPED_TRACE(outside);
    pb::SessionDetail detail = decode<pb::SessionDetail>(outside);
    EXPECT_FALSE(detail.has_codec());
    EXPECT_FALSE(detail.has_style());
    EXPECT_EQ(detail.codec(), pb::SessionDetail::CodecNone);
    EXPECT_EQ(hex(MessageCodec::serialize(detail)), hex(bytes(outside)));
  }
  EXPECT_EQ(decode<pb::SessionDetail>("08 05 18 09").codec(), pb::SessionDetail::Codec9);
}

TEST(ChannelMessages, FieldNamedHasPasswordKeepsItsPresenceApart) {
  auto name = decode<pb::SubSessionNamesAck_SessionName>("08 07 18 00");
  EXPECT_TRUE(name.has_haspassword());
  EXPECT_FALSE(name.haspassword());
  EXPECT_FALSE(name.has_sessionname());
}

TEST(ChannelMessages, RepeatedAndNestedFieldsMergeAsTheyArrive) {
  // A nested record seen twice is the merge of both occurrences.
  auto member = decode<pb::SessionUserInfo>("0A 05 08 01 12 01 61 0A 03 12 01 62");
  EXPECT_EQ(member.userinfo().uid(), 1u);
  EXPECT_EQ(member.userinfo().nickname(), "b");

  // List elements keep their order when other fields stand between them.
  auto ack = decode<pb::SubSessionUserListAck>("1A 02 0A 00 10 09 1A 04 0A 02 08 02 08 00");
  ASSERT_EQ(ack.userinfolist_size(), 2);
  EXPECT_FALSE(ack.userinfolist(0).userinfo().has_uid());
  EXPECT_EQ(ack.userinfolist(1).userinfo().uid(), 2u);
  EXPECT_EQ(ack.subsessionid(), 9u);

  // A scalar seen twice keeps the last value.
  EXPECT_EQ(decode<pb::SubSessionDetailReq>("08 01 08 02").sid(), 2u);

  // Merging a two-element list onto a one-element list gives three, the receiver's first.
  pb::SessionPWDAck into = decode<pb::SessionPWDAck>("10 01");
  into.MergeFrom(decode<pb::SessionPWDAck>("10 02 10 03"));
  ASSERT_EQ(into.sessionpwds_size(), 3);
  EXPECT_EQ(into.sessionpwds(0), 1u);
  EXPECT_EQ(into.sessionpwds(2), 3u);
}

// Lists declared not packed are read in packed form too, and the packed one in unpacked form:
// every standard peer reads both, so both are taken in rather than kept as unknown fields.
TEST(ChannelMessages, ListsAreReadPackedAndUnpacked) {
  auto pwds = decode<pb::SessionPWDAck>("08 00 12 03 05 AC 02");
  ASSERT_EQ(pwds.sessionpwds_size(), 2);
  EXPECT_EQ(pwds.sessionpwds(1), 300u);

  auto uids = decode<pb::SessionUserInfoReq>("0A 04 E9 07 EA 07");
  ASSERT_EQ(uids.uidlist_size(), 2);
  EXPECT_EQ(uids.uidlist(0), 1001u);

  auto count = decode<pb::SessionOnlineCountReq>("15 07 00 00 00");
  ASSERT_EQ(count.sidlist_size(), 1);
  EXPECT_EQ(count.sidlist(0), 7u);
  // Written back in the declared form.
  EXPECT_EQ(hex(MessageCodec::serialize(uids)), "08 E9 07 08 EA 07");
}

TEST(ChannelMessages, AllThirtyTwoBitsOfIdsSurvive) {
  pb::SessionUserInfoReq request;
  request.add_uidlist(0x80000000u);
  EXPECT_EQ(hex(MessageCodec::serialize(request)), "08 80 80 80 80 08");
  EXPECT_EQ(decode<pb::SessionUserInfoReq>("08 80 80 80 80 08").uidlist(0), 0x80000000u);
}

TEST(ChannelMessages, MalformedInputIsRefused) {
  for (const char* broken : {"08", "0A 05 08 01", "12 06 08 B8 B6 05 10", "1D 2C 01", "0A FF FF FF FF 0F"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(MessageCodec::parse<pb::SubSessionUserListAck>(bytes(broken)).ok());
  }
  // A packed fixed32 block whose length is not a multiple of four ends inside an element.
  EXPECT_FALSE(MessageCodec::parse<pb::SessionOnlineCountReq>(bytes("12 03 07 00 00")).ok());
}

}  // namespace
}  // namespace zorva
