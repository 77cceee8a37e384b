#include <gtest/gtest.h>

#include "protocol/messages/channel/Channel.pb.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "tests/protocol/channel/ChannelWireCase.h"

namespace zorva {
namespace {

using namespace channeltest;

const WireCase kChannelRoomMessagesCases[] = {
    // Roles, capabilities and text limits (user 1001, channel 300, sub-channel 301).
    {"role changed", 47,
     message<pb::SessionUserRoleChanged>([](auto& m) { m.set_uid(1001); m.set_sid(300); m.set_role(pb::ChannelRole100); }),
     "08 E9 07 10 AC 02 18 64", "08 2F 82 03 08 08 E9 07 10 AC 02 18 64"},
    {"capability changed", 48,
     message<pb::SessionUserCapabilityChanged>([](auto& m) {
       m.set_uid(1001);
       m.set_sid(301);
       m.set_capability(pb::Capability1);
     }),
     "08 E9 07 10 AD 02 18 01", "08 30 8A 03 08 08 E9 07 10 AD 02 18 01"},
    {"text limit changed", 49,
     message<pb::SessionTextLimitModeChanged>([](auto& m) {
       m.set_sid(301);
       m.set_textlimitmode(pb::SessionTextLimitModeChanged::TextLimitModeNoGuests);
     }),
     "08 AD 02 10 03", "08 31 92 03 05 08 AD 02 10 03"},
    // Bulletin and broadcast.
    {"bulletin request", 217,
     message<pb::SessionBulletinReq>([](auto& m) { m.set_topsid(300); m.set_subsid(301); }),
     "0D 2C 01 00 00 15 2D 01 00 00", "08 D9 01 D2 0D 0A 0D 2C 01 00 00 15 2D 01 00 00"},
    {"bulletin request, no sub-channel", 217, message<pb::SessionBulletinReq>([](auto& m) { m.set_topsid(300); }),
     "0D 2C 01 00 00"},
    {"bulletin answer", 218,
     message<pb::SessionBulletinAck>([](auto& m) {
       m.set_result(pb::SessionBulletinAck::ResultSuccess);
       m.set_bulletin("abc");
       m.set_topsid(300);
       m.set_subsid(301);
     }),
     "08 00 12 03 61 62 63 1D 2C 01 00 00 25 2D 01 00 00",
     "08 DA 01 DA 0D 11 08 00 12 03 61 62 63 1D 2C 01 00 00 25 2D 01 00 00"},
    {"broadcast", 246,
     message<pb::SessionBroadcastSend>([](auto& m) { m.set_pkg("abc"); m.set_subsid(301); }),
     "0A 03 61 62 63 15 2D 01 00 00", "08 F6 01 BA 0F 0A 0A 03 61 62 63 15 2D 01 00 00"},
    {"broadcast, empty payload", 246, message<pb::SessionBroadcastSend>([](auto& m) { m.set_pkg(""); }), "0A 00"},
    // A user's sub-channel.
    {"user's sub-channel request", 250, message<pb::SessionUserSubsessionReq>([](auto& m) { m.set_user(1001); }),
     "0D E9 03 00 00", "08 FA 01 DA 0F 05 0D E9 03 00 00"},
    {"user's sub-channel request, empty", 250, message<pb::SessionUserSubsessionReq>([](auto&) {}), "",
     "08 FA 01 DA 0F 00"},
    {"user's sub-channel answer", 251,
     message<pb::SessionUserSubsessionAck>([](auto& m) {
       m.set_result(pb::SessionUserSubsessionAck::ResultSuccess);
       auto* info = m.mutable_info();
       info->set_uid(1001);
       info->set_topsid(300);
       info->set_subsid(301);
     }),
     "08 00 12 0F 0D E9 03 00 00 15 2C 01 00 00 1D 2D 01 00 00",
     "08 FB 01 E2 0F 13 08 00 12 0F 0D E9 03 00 00 15 2C 01 00 00 1D 2D 01 00 00"},
    // Microphone queue.
    {"queue list", 169,
     message<pb::SessionMicqueueListNotify>([](auto& m) {
       m.set_channelid(300);
       auto* info = m.mutable_micqueueinfo();
       info->set_ismute(false);
       info->set_isdisable(true);
       info->set_spendtime(25);
       info->set_totaltime(120);
       info->add_uids(1001);
       info->add_uids(1002);
     }),
     "08 AC 02 12 0E 08 00 10 01 18 19 20 78 28 E9 07 28 EA 07"},
    {"queue info", 0,
     message<pb::SessionMicqueueInfo>([](auto& m) {
       m.set_ismute(false);
       m.set_isdisable(true);
       m.set_spendtime(25);
       m.set_totaltime(120);
       m.add_uids(1001);
       m.add_uids(1002);
     }),
     "08 00 10 01 18 19 20 78 28 E9 07 28 EA 07"},
    {"queue info, zero times are written", 0,
     message<pb::SessionMicqueueInfo>([](auto& m) {
       m.set_ismute(false);
       m.set_isdisable(false);
       m.set_spendtime(0);
       m.set_totaltime(0);
     }),
     "08 00 10 00 18 00 20 00"},
    {"queue uid with all bits set", 0, message<pb::SessionMicqueueInfo>([](auto& m) { m.add_uids(0xFFFFFFFFu); }),
     "28 FF FF FF FF 0F"},
    {"queue join", 160,
     message<pb::SessionMicqueueJoin>([](auto& m) { m.set_channelid(300); m.add_uids(1001); }), "08 AC 02 10 E9 07",
     "08 A0 01 8A 0A 06 08 AC 02 10 E9 07"},
    {"queue leave", 159,
     message<pb::SessionMicqueueLeave>([](auto& m) { m.set_channelid(300); m.add_uids(1001); }), "08 AC 02 10 E9 07",
     "08 9F 01 82 0A 06 08 AC 02 10 E9 07"},
    {"queue kick", 161,
     message<pb::SessionMicqueueKick>([](auto& m) { m.set_channelid(300); m.set_adminuid(7); m.set_uid(1001); }),
     "08 AC 02 10 07 18 E9 07"},
    {"queue kick all", 162,
     message<pb::SessionMicqueueKickAll>([](auto& m) { m.set_channelid(300); m.set_adminuid(7); }), "08 AC 02 10 07"},
    {"queue kick all, zero ids are written", 162,
     message<pb::SessionMicqueueKickAll>([](auto& m) { m.set_channelid(0); m.set_adminuid(0); }), "08 00 10 00"},
    {"queue double time", 163,
     message<pb::SessionMicqueueDoubleTime>([](auto& m) {
       m.set_channelid(300);
       m.set_adminuid(7);
       m.set_uid(1001);
       m.set_time(240);
     }),
     "08 AC 02 10 07 18 E9 07 20 F0 01"},
    {"queue top", 168, message<pb::SessionMicqueueTop>([](auto& m) { m.set_channelid(5); m.set_uid(300); }),
     "08 05 10 AC 02", "08 A8 01 CA 0A 05 08 05 10 AC 02"},
    {"queue timeout", 167, message<pb::SessionMicqueueTimeout>([](auto& m) { m.set_channelid(5); m.set_uid(300); }),
     "08 05 10 AC 02", "08 A7 01 C2 0A 05 08 05 10 AC 02"},
    {"queue move", 165,
     message<pb::SessionMicqueueMove>([](auto& m) { m.set_channelid(5); m.set_uid(300); m.set_isdown(true); }),
     "08 05 10 AC 02 18 01"},
    {"queue mute", 164,
     message<pb::SessionMicqueueMute>([](auto& m) {
       m.set_channelid(5);
       m.set_uid(300);
       m.set_ismute(false);
       m.set_time(0);
     }),
     "08 05 10 AC 02 18 00 20 00"},
    {"queue turn", 166,
     message<pb::SessionMicqueueTurn>([](auto& m) { m.set_channelid(1000); m.set_uid(12345678); m.set_time(60); }),
     "08 E8 07 10 CE C2 F1 05 18 3C"},
    {"queue disable", 157,
     message<pb::SessionMicqueueDisable>([](auto& m) { m.set_channelid(5); m.set_adminuid(7); m.set_isdisable(true); }),
     "08 05 10 07 18 01", "08 9D 01 F2 09 06 08 05 10 07 18 01"},
    {"queue drag", 158,
     message<pb::SessionMicqueueDrag>([](auto& m) { m.set_channelid(5); m.set_adminuid(7); m.set_uid(300); }),
     "08 05 10 07 18 AC 02", "08 9E 01 FA 09 07 08 05 10 07 18 AC 02"},
    // Flowers.
    {"card flower count", 227,
     message<pb::CardMicqueueNotify>([](auto& m) { m.set_micqueueuid(300); m.set_flowercount(7); }),
     "0D 2C 01 00 00 15 07 00 00 00", "08 E3 01 A2 0E 0A 0D 2C 01 00 00 15 07 00 00 00"},
    {"card flower count, empty", 227, message<pb::CardMicqueueNotify>([](auto&) {}), ""},
    {"flower gift", 223,
     message<pb::FlowerGiftReq>([](auto& m) { m.set_count(1); m.set_peeruid(258); }), "0D 02 01 00 00 10 01",
     "08 DF 01 82 0E 07 0D 02 01 00 00 10 01"},
    {"flower gift, all bits", 223, message<pb::FlowerGiftReq>([](auto& m) { m.set_peeruid(0xFFFFFFFFu); }),
     "0D FF FF FF FF"},
    {"flower channel config, not allowed", 226,
     message<pb::FlowerChannelConfigNotify>([](auto& m) { m.set_isallowed(false); }), "10 00"},
    {"flower gifts", 224,
     message<pb::FlowerGiftNotify>([](auto& m) {
       auto* first = m.add_giftitems();
       first->set_peeruid(258);
       first->set_count(1);
       m.add_giftitems()->set_count(2);
     }),
     "0A 07 0D 02 01 00 00 10 01 0A 02 10 02"},
    {"flower gifts, none", 224, message<pb::FlowerGiftNotify>([](auto&) {}), ""},
    {"flower config", 222,
     message<pb::FlowerConfigNotify>([](auto& m) { m.set_currentcount(3); m.set_grownperiod(60); m.set_maxcount(10); }),
     "08 03 10 3C 18 0A"},
    // Queue status.
    {"queue status request", 303, message<pb::SessionMicqueueStatusReq>([](auto& m) { m.set_sid(258); }),
     "0D 02 01 00 00", "08 AF 02 82 13 05 0D 02 01 00 00"},
    {"queue status answer", 304,
     message<pb::SessionMicqueueStatusAck>([](auto& m) {
       m.set_sid(1);
       auto* entry = m.add_micqueuelist();
       entry->set_subsid(2);
       entry->set_topuid(3);
     }),
     "0D 01 00 00 00 12 0A 0D 02 00 00 00 15 03 00 00 00"},
    {"queue status answer, empty entry", 304,
     message<pb::SessionMicqueueStatusAck>([](auto& m) { m.add_micqueuelist(); }), "12 00"},
    {"queue status answer, empty", 304, message<pb::SessionMicqueueStatusAck>([](auto&) {}), ""},
};

TEST(ChannelRoomMessages, WriteAndReadTheirBytes) {
  for (const WireCase& c : kChannelRoomMessagesCases) checkWireCase(c);
}

TEST(ChannelRoomMessages, ValidatorsHoldExactlyTheirSets) {
  const int roles[] = {0, 20, 25, 50, 66, 88, 100, 150, 175, 200, 230, 255, 300, 1000};
  int accepted = 0;
  for (int value = -2; value <= 1100; ++value) accepted += pb::ChannelRole_IsValid(value) ? 1 : 0;
  EXPECT_EQ(accepted, 14);
  for (int role : roles) EXPECT_TRUE(pb::ChannelRole_IsValid(role)) << role;
  for (int value : {999, 1, -1, 30}) EXPECT_FALSE(pb::ChannelRole_IsValid(value)) << value;

  for (int value : {0, 1, 2, 3}) EXPECT_TRUE(pb::Capability_IsValid(value));
  for (int value : {4, -1, INT32_MIN}) EXPECT_FALSE(pb::Capability_IsValid(value));

  // The channel messages' own enumerations: the reader keeps what the generated validators accept.
  EXPECT_FALSE(pb::SessionTextLimitModeChanged_TextLimitMode_IsValid(0));
  EXPECT_TRUE(pb::SessionTextLimitModeChanged_TextLimitMode_IsValid(1));
  EXPECT_TRUE(pb::SessionTextLimitModeChanged_TextLimitMode_IsValid(3));
  EXPECT_FALSE(pb::SessionTextLimitModeChanged_TextLimitMode_IsValid(4));
  for (int value : {0, 1, 2}) {
    EXPECT_TRUE(pb::SessionBulletinAck_Result_IsValid(value));
    EXPECT_TRUE(pb::SessionUserSubsessionAck_Result_IsValid(value));
  }
  EXPECT_FALSE(pb::SessionBulletinAck_Result_IsValid(3));
  EXPECT_FALSE(pb::SessionUserSubsessionAck_Result_IsValid(-1));
}

// A value the validator refuses stays among the unknown fields and the message writes the same bytes.
TEST(ChannelRoomMessages, RefusedEnumValuesAreKept) {
  auto mode = decode<pb::SessionTextLimitModeChanged>("08 AD 02 10 00");
  EXPECT_FALSE(mode.has_textlimitmode());
  EXPECT_EQ(mode.textlimitmode(), pb::SessionTextLimitModeChanged::TextLimitModeFree);
  EXPECT_FALSE(mode.IsInitialized());
  EXPECT_EQ(hex(MessageCodec::serialize(mode)), "08 AD 02 10 00");

  for (const char* wire : {"08 01 10 02 18 E7 07", "08 01 10 02 18 01", "08 01 10 02 18 FF FF FF FF 0F"}) {
    SCOPED_TRACE(wire);
    auto role = decode<pb::SessionUserRoleChanged>(wire);
    EXPECT_FALSE(role.has_role());
    EXPECT_EQ(hex(MessageCodec::serialize(role)), hex(bytes(wire)));
  }
  EXPECT_TRUE(decode<pb::SessionUserRoleChanged>("18 E8 07").has_role());
  EXPECT_FALSE(decode<pb::SessionUserCapabilityChanged>("18 04").has_capability());
  EXPECT_FALSE(decode<pb::SessionBulletinAck>("08 03").has_result());
  EXPECT_FALSE(decode<pb::SessionUserSubsessionAck>("08 03").has_result());
}

TEST(ChannelRoomMessages, DefaultsAndPresence) {
  EXPECT_EQ(pb::SessionTextLimitModeChanged().textlimitmode(), pb::SessionTextLimitModeChanged::TextLimitModeFree);
  pb::SessionTextLimitModeChanged mode;
  mode.set_textlimitmode(pb::SessionTextLimitModeChanged::TextLimitModeManagersOnly);
  mode.clear_textlimitmode();
  EXPECT_EQ(mode.textlimitmode(), pb::SessionTextLimitModeChanged::TextLimitModeFree);

  pb::SessionBroadcastSend broadcast;
  EXPECT_FALSE(broadcast.IsInitialized());
  broadcast.set_pkg("");
  EXPECT_TRUE(broadcast.IsInitialized());

  auto ack = decode<pb::SessionUserSubsessionAck>("08 00 12 05 0D E9 03 00 00");
  EXPECT_TRUE(ack.IsInitialized());
  EXPECT_EQ(ack.info().topsid(), 0u);
  EXPECT_EQ(ack.info().subsid(), 0u);

  auto allowed = decode<pb::FlowerChannelConfigNotify>("10 00");
  EXPECT_TRUE(allowed.has_isallowed());
  EXPECT_FALSE(allowed.isallowed());

  auto entry = decode<pb::SessionMicqueueStatusAck>("12 00");
  ASSERT_EQ(entry.micqueuelist_size(), 1);
  EXPECT_FALSE(entry.micqueuelist(0).has_subsid());
}

TEST(ChannelRoomMessages, WireTypeAndRepeatRules) {
  // A bool read from varint 2 is true and is written back as 1.
  auto move = decode<pb::SessionMicqueueMove>("08 05 10 AC 02 18 02");
  EXPECT_TRUE(move.isdown());
  EXPECT_EQ(hex(MessageCodec::serialize(move)), "08 05 10 AC 02 18 01");

  // An unknown field is written again after the known ones.
  auto turn = decode<pb::SessionMicqueueTurn>("48 05 08 E8 07 10 01 18 3C");
  EXPECT_EQ(hex(MessageCodec::serialize(turn)), "08 E8 07 10 01 18 3C 48 05");

  // A known number with another wire type is not that field.
  auto wrongType = decode<pb::SessionMicqueueTop>("0A 01 05 10 AC 02");
  EXPECT_FALSE(wrongType.has_channelid());
  EXPECT_EQ(hex(MessageCodec::serialize(wrongType)), "10 AC 02 0A 01 05");
  auto varintUid = decode<pb::CardMicqueueNotify>("08 2C");
  EXPECT_FALSE(varintUid.has_micqueueuid());
  EXPECT_FALSE(decode<pb::FlowerGiftReq>("08 02").has_peeruid());
  EXPECT_FALSE(decode<pb::SessionMicqueueStatusReq>("08 02").has_sid());

  // The uid with all bits set reads back unchanged.
  EXPECT_EQ(decode<pb::SessionMicqueueInfo>("28 FF FF FF FF 0F").uids(0), 0xFFFFFFFFu);

  // Two queue records merge: scalars of the later win, its uids follow.
  auto list = decode<pb::SessionMicqueueListNotify>("08 05 12 06 18 01 20 02 28 0A 12 04 18 03 28 0B");
  EXPECT_EQ(list.micqueueinfo().spendtime(), 3u);
  EXPECT_EQ(list.micqueueinfo().totaltime(), 2u);
  ASSERT_EQ(list.micqueueinfo().uids_size(), 2);
  EXPECT_EQ(list.micqueueinfo().uids(1), 11u);

  // Two user records under one key merge.
  auto where = decode<pb::SessionUserSubsessionAck>("12 0A 0D 01 00 00 00 15 02 00 00 00 12 05 15 03 00 00 00");
  EXPECT_EQ(where.info().uid(), 1u);
  EXPECT_EQ(where.info().topsid(), 3u);

  // Merging keeps the receiver's entries first and takes the other's sid.
  auto into = decode<pb::SessionMicqueueStatusAck>("0D 01 00 00 00 12 05 0D 02 00 00 00");
  into.MergeFrom(decode<pb::SessionMicqueueStatusAck>("0D 09 00 00 00 12 05 0D 03 00 00 00"));
  EXPECT_EQ(into.sid(), 9u);
  ASSERT_EQ(into.micqueuelist_size(), 2);
  EXPECT_EQ(into.micqueuelist(0).subsid(), 2u);

  // Merging own data holding only remainTime keeps the count.
  auto mine = decode<pb::FlowerSyncMyData>("08 05 10 09");
  mine.MergeFrom(decode<pb::FlowerSyncMyData>("10 02"));
  EXPECT_EQ(mine.currentcount(), 5u);
  EXPECT_EQ(mine.remaintime(), 2u);

  // A four-byte value cut short is malformed.
  EXPECT_FALSE(MessageCodec::parse<pb::CardMicqueueNotify>(bytes("0D 2C 01")).ok());
}

}  // namespace
}  // namespace zorva
