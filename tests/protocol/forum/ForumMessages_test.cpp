#include <gtest/gtest.h>

#include "protocol/messages/forum/Forum.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

const MessageWireCase kForumMessagesCases[] = {
    {"chat window open", message<pb::UpdateForumChatWindowStateReq>([](auto& m) {
       m.set_open(true);
       m.set_forumid(300);
     }),
     "08 01 15 2C 01 00 00", 253, "08 FD 01 F2 0F 07 08 01 15 2C 01 00 00"},
    {"chat window answer", message<pb::UpdateForumChatWindowStateAck>([](auto& m) {
       m.set_result(pb::UpdateForumChatWindowStateAck::Result2);
       m.set_forumid(1);
     }),
     "08 02 15 01 00 00 00", 254, nullptr},
    {"display mode off still writes field 1", message<pb::SaveForumDisplayModeReq>([](auto& m) {
       m.set_autodisplay(false);
       m.set_forumid(300);
     }),
     "08 00 15 2C 01 00 00", 255, nullptr},
    {"display mode answer", message<pb::SaveForumDisplayModeAck>([](auto& m) {
       m.set_result(pb::SaveForumDisplayModeAck::Result0);
       m.set_forumid(2);
       m.set_autodisplay(true);
     }),
     "08 00 15 02 00 00 00 18 01", 256, nullptr},
    {"display mode query is empty", message<pb::GetForumDisplayModeReq>([](auto&) {}), "", 257,
     "08 81 02 92 10 00"},
    {"display modes", message<pb::GetForumDisplayModeAck>([](auto& m) {
       m.set_result(pb::GetForumDisplayModeAck::Result0);
       m.add_forumlist(7);
       m.add_displaylist(true);
     }),
     "08 00 15 07 00 00 00 18 01", 258, nullptr},
    {"group ids", message<pb::ImForumIdNotify>([](auto& m) {
       m.add_forumidlist(7);
       m.add_forumidlist(9);
     }),
     "0D 07 00 00 00 0D 09 00 00 00", 265, nullptr},
    {"group info", message<pb::ForumInfoNotify>([](auto& m) {
       auto* f = m.add_foruminfo();
       f->set_forumid(300);
       f->set_forumname("ab");
     }),
     "0A 09 0D 2C 01 00 00 12 02 61 62", 252, nullptr},
    {"group message send", message<pb::ImForumMsgSendReq>([](auto& m) {
       m.set_forumid(1);
       m.set_msgtext("a");
       m.set_seqid(2);
       m.set_nickname("n");
       m.set_sendtime(3);
       m.set_retrynum(0);
     }),
     "0D 01 00 00 00 12 01 61 1D 02 00 00 00 22 01 6E 28 03 30 00", 259, nullptr},
    {"send answer barred", message<pb::ImForumMsgSendAck>([](auto& m) {
       m.set_result(pb::ImForumMsgSendAck::Result4);
       m.set_forumid(1);
       m.set_seqid(2);
       m.set_sendtime(3);
     }),
     "08 04 15 01 00 00 00 1D 02 00 00 00 20 03", 260, nullptr},
    {"pushed group message", message<pb::ImForumMsgReceivedReq>([](auto& m) {
       m.set_forumid(1);
       m.set_seqid(0);
       auto* msg = m.mutable_msg();
       msg->set_msgtext("hi");
       msg->set_senderuid(5);
       msg->set_nickname("n");
       msg->set_sendtime(1000000);
       msg->set_timestamp(0x100000000ull);
     }),
     "0D 01 00 00 00 15 00 00 00 00 1A 16 0A 02 68 69 15 05 00 00 00 1A 01 6E 20 C0 84 3D 28 80 80 80 80 10", 261,
     nullptr},
    {"unread count", message<pb::ImForumUnreadMsgCountNotify>([](auto& m) {
       m.set_forumid(1);
       m.set_msgcount(0x80000000u);
     }),
     "0D 01 00 00 00 10 80 80 80 80 08", 263, nullptr},
    {"kicked out", message<pb::ImForumKickoutNotify>([](auto& m) {
       m.set_forumid(1);
       m.set_kickeruid(2);
     }),
     "0D 01 00 00 00 15 02 00 00 00", 264, nullptr},
    {"join request", message<pb::ImForumAddForumReq>([](auto& m) {
       m.set_forumid(1);
       m.set_requestoruid(2);
       m.set_authmsg("hi");
     }),
     "0D 01 00 00 00 15 02 00 00 00 1A 02 68 69", 266, nullptr},
    {"join answer result", message<pb::ImForumAddForumAckRes>([](auto& m) {
       m.set_result(pb::ImForumAddForumAckRes::Result0);
       m.set_forumid(300);
       m.set_requestoruid(5);
     }),
     "08 00 15 2C 01 00 00 1D 05 00 00 00", 268, "08 8C 02 EA 10 0C 08 00 15 2C 01 00 00 1D 05 00 00 00"},
    {"muted, ids as varints", message<pb::ImForumBannedNotify>([](auto& m) {
       m.set_result(pb::ImForumBannedNotify::Result1);
       m.set_forumid(300);
       m.set_requesteruid(5);
     }),
     "08 01 10 AC 02 18 05", 208, "08 D0 01 8A 0D 07 08 01 10 AC 02 18 05"},
    {"largest varint forum id", message<pb::ImForumBannedNotify>([](auto& m) { m.set_forumid(0xFFFFFFFFu); }),
     "10 FF FF FF FF 0F"},
    {"new forum without a name", message<pb::ImNewForumNotify>([](auto& m) { m.set_forumid(3); }),
     "0D 03 00 00 00", 270, nullptr},
    {"refused join", message<pb::ImRejectAddForumNotify>([](auto& m) {
       m.set_forumid(3);
       m.set_forumname("g");
     }),
     "0D 03 00 00 00 12 01 67", 271, nullptr},
    {"dissolved, top bit alone", message<pb::ImForumDeleteNotify>([](auto& m) { m.set_forumid(0x80000000u); }),
     "0D 00 00 00 80", 272, nullptr},
    {"dissolved, id 0 is written", message<pb::ImForumDeleteNotify>([](auto& m) { m.set_forumid(0); }),
     "0D 00 00 00 00"},
    {"unread messages request", message<pb::ImForumGetUnreadMsgReq>([](auto& m) { m.set_forumid(300); }),
     "0D 2C 01 00 00", 273, nullptr},
    {"unread messages, two in order", message<pb::ImForumGetUnreadMsgAck>([](auto& m) {
       m.set_result(pb::ImForumGetUnreadMsgAck::Result0);
       m.set_forumid(1);
       m.add_msglist()->set_msgtext("a");
       m.add_msglist()->set_msgtext("b");
     }),
     "08 00 15 01 00 00 00 1A 03 0A 01 61 1A 03 0A 01 62", 274, nullptr},
    {"unread received, no count", message<pb::ImForumGetUnreadMsgAckRes>([](auto& m) {
       m.set_forumid(300);
       m.set_sendtime(1000);
     }),
     "0D 2C 01 00 00 18 E8 07", 281, nullptr},
    {"property request, empty", message<pb::ImGetForumPropertyReq>([](auto&) {}), "", 275, nullptr},
    {"property request, two ids", message<pb::ImGetForumPropertyReq>([](auto& m) {
       m.add_forumlist(1);
       m.add_forumlist(2);
     }),
     "0D 01 00 00 00 0D 02 00 00 00"},
    {"properties", message<pb::ImGetForumPropertyAck>([](auto& m) {
       m.set_result(pb::ImGetForumPropertyAck::Result0);
       auto* p = m.add_propertylist();
       p->set_forumid(9);
       p->set_logourl("x");
     }),
     "08 00 12 08 0D 09 00 00 00 12 01 78", 276, nullptr},
    {"empty tail is present", message<pb::ImForumTailNotify>([](auto& m) { m.set_tail(""); }), "0A 00", 277,
     nullptr},
    {"card nicknames", message<pb::ImForumCardNickNotify>([](auto& m) {
       m.add_forumlist(7);
       m.add_nicklist("ab");
     }),
     "0D 07 00 00 00 12 02 61 62", 278, nullptr},
    {"card nicknames of unequal lengths", message<pb::ImForumCardNickNotify>([](auto& m) {
       m.add_forumlist(7);
       m.add_forumlist(8);
       m.add_nicklist("ab");
     }),
     "0D 07 00 00 00 0D 08 00 00 00 12 02 61 62"},
};

TEST(ForumMessages, EncodeAndDecodeTheirBytes) {
  for (const MessageWireCase& c : kForumMessagesCases) checkMessageWireCase(c);
}

const ReencodeCase kForumReencode[] = {
    {"muting result 2 is refused", fresh<pb::ImForumBannedNotify>, "08 02 10 01", "10 01 08 02"},
    {"join answer result 3 is refused", fresh<pb::ImForumAddForumAckRes>, "08 03", "08 03"},
    {"send answer result 7 is refused", fresh<pb::ImForumMsgSendAck>, "08 07 1D 02 00 00 00", "1D 02 00 00 00 08 07"},
    {"display-mode result 3 is refused", fresh<pb::GetForumDisplayModeAck>, "08 03 15 07 00 00 00",
     "15 07 00 00 00 08 03"},
    {"fixed32 forum id sent as a varint", fresh<pb::ImForumAddForumAckRes>, "10 05", "10 05"},
    {"varint forum id sent as fixed32", fresh<pb::ImForumBannedNotify>, "15 01 00 00 00", "15 01 00 00 00"},
};

TEST(ForumMessages, RefusedValuesAndWrongWireTypesSurvive) {
  for (const ReencodeCase& c : kForumReencode) checkReencodeCase(c);
}

TEST(ForumMessages, PresenceAndRequiredFields) {
  auto banned = decode<pb::ImForumBannedNotify>("08 02 10 01");
  EXPECT_EQ(banned.forumid(), 1u);
  EXPECT_FALSE(banned.has_result());
  EXPECT_FALSE(banned.IsInitialized());

  EXPECT_EQ(decode<pb::ImForumAddForumAckRes>("08 02").result(), 2);
  EXPECT_TRUE(decode<pb::ImForumAddForumAckRes>("08 02").IsInitialized());
  EXPECT_FALSE(decode<pb::ImForumAddForumAckRes>("08 03").has_result());

  auto send = decode<pb::ImForumMsgSendAck>("08 07");
  EXPECT_FALSE(send.has_result());
  EXPECT_EQ(send.result(), pb::ImForumMsgSendAck::Result0);

  auto tail = decode<pb::ImForumTailNotify>("0A 00");
  EXPECT_TRUE(tail.has_tail());
  EXPECT_FALSE(decode<pb::ImForumTailNotify>("").has_tail());

  auto properties = decode<pb::ImGetForumPropertyAck>("08 00 12 00");
  ASSERT_EQ(properties.propertylist_size(), 1);
  EXPECT_FALSE(properties.IsInitialized());
  EXPECT_TRUE(decode<pb::ImGetForumPropertyAck>("08 00").IsInitialized());

  auto named = decode<pb::ImNewForumNotify>("0D 03 00 00 00");
  EXPECT_FALSE(named.has_forumname());
  EXPECT_EQ(named.forumname(), "");

  auto dissolved = decode<pb::ImForumDeleteNotify>("0D 00 00 00 80");
  EXPECT_EQ(static_cast<std::int32_t>(dissolved.forumid()), INT32_MIN);
}

TEST(ForumMessages, PackedForumListsAreReadToo) {
  // Standard proto2 reads a packed run of an unpacked field into the list (an accepted deviation
  // from keeping it among the unknown fields); writing goes back to one tag per id.
  auto request = decode<pb::ImGetForumPropertyReq>("0A 04 01 00 00 00");
  ASSERT_EQ(request.forumlist_size(), 1);
  EXPECT_EQ(hex(MessageCodec::serialize(request)), "0D 01 00 00 00");
}

}  // namespace
}  // namespace zorva
