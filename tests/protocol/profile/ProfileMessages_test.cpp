#include <gtest/gtest.h>

#include "protocol/messages/profile/Profile.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using wiretest::decode;
using wiretest::message;
using wiretest::MessageWireCase;

void portrait300a(pb::ImUserPortrait& p) {
  p.set_uid(300);
  p.set_portraiturl("a");
}

const MessageWireCase kProfileCases[] = {
    {"lookup of number 0 still carries it", message<pb::ImUserInfoFromImidReq>([](auto& m) { m.set_imid(0); }),
     "08 00"},
    {"portrait record", message<pb::ImUserPortrait>(portrait300a), "08 AC 02 12 01 61"},
    {"portrait changed", message<pb::ImUserPortraitChanged>([](auto& m) { portrait300a(*m.mutable_portrait()); }),
     "0A 06 08 AC 02 12 01 61", 97, "08 61 92 06 08 0A 06 08 AC 02 12 01 61"},
    {"portrait request", message<pb::ImUserPortraitReq>([](auto& m) {
       m.add_uidlist(5);
       m.add_uidlist(300);
     }),
     "08 05 08 AC 02"},
    {"empty portrait request", message<pb::ImUserPortraitReq>([](auto&) {}), "", 56, "08 38 CA 03 00"},
    {"square portrait request", message<pb::ImUserPortrait1x1Req>([](auto& m) {
       m.add_uidlist(5);
       m.add_uidlist(300);
     }),
     "08 05 08 AC 02", 184, "08 B8 01 CA 0B 05 08 05 08 AC 02"},
    {"square portrait answer", message<pb::ImUserPortrait1x1Ack>([](auto& m) {
       m.set_result(pb::ImUserPortrait1x1Ack::Result0);
       portrait300a(*m.add_portraitlist());
     }),
     "08 00 12 06 08 AC 02 12 01 61"},
    {"own square portrait", message<pb::ImUpdateMyPortrait1x1Req>([](auto& m) { m.set_portraiturl("a"); }), "0A 01 61"},
    {"own square portrait answer",
     message<pb::ImUpdateMyPortrait1x1Ack>([](auto& m) { m.set_result(pb::ImUpdateMyPortrait1x1Ack::Result0); }),
     "08 00"},
    {"status record", message<pb::UserStatus>([](auto& m) {
       m.set_uid(5);
       m.set_imstate(pb::ImState2);
       m.set_platform(pb::UserStatus::Platform3);
       m.set_net(pb::UserStatus::Net2);
     }),
     "08 05 10 02 18 03 20 02"},
    {"signed portrait picture id", message<pb::FriendUserInfo>([](auto& m) {
       m.set_uid(1);
       m.set_portraitpictureid(-1);
     }),
     "08 01 50 FF FF FF FF FF FF FF FF FF 01"},
    {"picture item", message<pb::FriendPictureItem>([](auto& m) {
       m.set_pictureid(7);
       m.set_verificationstatus(pb::FriendPictureItem::VerificationStatus2);
     }),
     "08 07 10 02"},
    {"channel query after sign-in", message<pb::ImQueryUserChannelReq>([](auto& m) { m.set_enablepush(true); }),
     "10 01"},
    {"channel query, packed ids", message<pb::ImQueryUserChannelReq>([](auto& m) {
       m.add_uids(1);
       m.add_uids(2);
       m.set_enablepush(true);
     }),
     "0A 08 01 00 00 00 02 00 00 00 10 01"},
    {"channel changed", message<pb::ImUserChannelChanged>([](auto& m) {
       m.set_uid(5);
       m.set_sid(300);
     }),
     "0D 05 00 00 00 15 2C 01 00 00"},
    {"channel entry: fixed uid, varint sid", message<pb::ImQueryUserChannelAck_ChannelData>([](auto& m) {
       m.set_uid(5);
       m.set_sid(4294967295u);
     }),
     "0D 05 00 00 00 10 FF FF FF FF 0F"},
    {"changed uids, one field each", message<pb::ImUserInfoChangedNotify>([](auto& m) {
       m.add_changeduids(5);
       m.add_changeduids(7);
     }),
     "0D 05 00 00 00 0D 07 00 00 00"},
    {"contact phone", message<pb::ImUpdateContactPhoneReq>([](auto& m) {
       m.set_requestid(1);
       m.add_phonelist("138");
     }),
     "08 01 12 03 31 33 38"},
    {"upload batch 0 still carries seq", message<pb::UpdateContactReq>([](auto& m) {
       m.add_addtag("t");
       m.set_seq(0);
     }),
     "0A 01 74 18 00"},
    {"search answer with packed friends", message<pb::SearchContactAck>([](auto& m) {
       m.add_friends(1);
       m.add_friends(2147483648u);
     }),
     "1A 08 01 00 00 00 00 00 00 80"},
    {"search answer without friends", message<pb::SearchContactAck>([](auto& m) {
       m.set_result(pb::SearchContactAck::Result0);
       pb::SearchContactAck_Relationship* r = m.add_relationship();
       r->set_tag("t");
       r->set_uid(9);
     }),
     "08 00 12 05 0A 01 74 10 09"},
    {"empty search", message<pb::SearchContactReq>([](auto&) {}), "", 197, "08 C5 01 B2 0C 00"},
};

TEST(ProfileMessages, WireCases) {
  for (const MessageWireCase& c : kProfileCases) wiretest::checkMessageWireCase(c);
}

TEST(ProfileMessages, StatusPlatformAndNetReadOneWhenAbsent) {
  pb::UserStatus status = decode<pb::UserStatus>("08 05");
  EXPECT_EQ(status.platform(), pb::UserStatus::Platform1);
  EXPECT_EQ(status.net(), pb::UserStatus::Net1);
  EXPECT_FALSE(status.has_net());
  pb::ImUserStatusChange change;
  EXPECT_EQ(change.newstatus().imstate(), pb::ImState0);
  EXPECT_EQ(change.newstatus().platform(), pb::UserStatus::Platform1);
  // 0 is outside both sets: kept aside, and both fields read 1.
  status = decode<pb::UserStatus>("08 05 18 00 20 00");
  EXPECT_FALSE(status.has_platform());
  EXPECT_EQ(status.net(), pb::UserStatus::Net1);
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(status)), "08 05 18 00 20 00");
}

TEST(ProfileMessages, PackedFriendsRunsAppendAndBadLengthFails) {
  pb::SearchContactAck ack = decode<pb::SearchContactAck>("1A 04 01 00 00 00 1A 04 02 00 00 00");
  ASSERT_EQ(ack.friends_size(), 2);
  EXPECT_EQ(ack.friends(0), 1u);
  EXPECT_EQ(ack.friends(1), 2u);

  EXPECT_FALSE(wiretest::parses<pb::SearchContactAck>("1A 03 01 00 00"));
}

TEST(ProfileMessages, OutOfSetResultsAreKeptAside) {
  pb::UpdateContactAck update = decode<pb::UpdateContactAck>("08 06 10 01");
  EXPECT_FALSE(update.has_result());
  EXPECT_EQ(update.seq(), 1u);
  pb::SearchContactAck search = decode<pb::SearchContactAck>("08 07");
  EXPECT_FALSE(search.has_result());
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(search)), "08 07");
  pb::ImQueryUserChannelAck channels = decode<pb::ImQueryUserChannelAck>("08 02");
  EXPECT_FALSE(channels.has_result());
}

}  // namespace
}  // namespace zorva
