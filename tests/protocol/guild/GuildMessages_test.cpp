#include <gtest/gtest.h>

#include "protocol/messages/guild/Guild.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

const MessageWireCase kGuildMessagesCases[] = {
    {"send with majia flags", message<pb::GuildNoticeSendReq>([](auto& m) {
       m.set_gid(1);
       m.add_receivermajialist(true);
       m.add_receivermajialist(false);
     }),
     "08 01 28 01 28 00", 295, "08 A7 02 C2 12 06 08 01 28 01 28 00"},
    {"send with everything", message<pb::GuildNoticeSendReq>([](auto& m) {
       m.set_gid(2);
       m.set_gname("");
       m.set_gicon("i");
       m.set_sendermajia(3);
       m.set_content("c");
     }),
     "08 02 12 00 1A 01 69 20 03 32 01 63"},
    {"receive", message<pb::GuildNoticeReceiveReq>([](auto& m) { m.set_payload("p"); }), "0A 01 70", 296, nullptr},
    {"unread is empty", message<pb::GuildNoticeGetUnreadReq>([](auto&) {}), "", 297, "08 A9 02 D2 12 00"},
    {"report read", message<pb::GuildNoticeReportReadReq>([](auto& m) { m.set_gid(7); }), "08 07", 298, nullptr},
    {"largest gid is a 5-byte varint", message<pb::GuildNoticeReportReadReq>([](auto& m) { m.set_gid(0xFFFFFFFFu); }),
     "08 FF FF FF FF 0F"},
    {"history page", message<pb::GuildNoticeGetHistoryReq>([](auto& m) {
       m.set_gid(1);
       m.set_pageno(0);
       m.set_pagelen(20);
     }),
     "08 01 10 00 18 14", 299, nullptr},
    {"display mode query", message<pb::GuildNoticeGetDisplayModeReq>([](auto& m) {
       m.add_gidlist(1);
       m.add_gidlist(300);
     }),
     "08 01 08 AC 02", 300, nullptr},
    {"display mode set", message<pb::GuildNoticeSetDisplayModeReq>([](auto& m) {
       auto* d = m.add_displaymodelist();
       d->set_gid(5);
       d->set_autodisplay(true);
     }),
     "0A 04 08 05 10 01", 301, nullptr},
    {"display mode set, empty", message<pb::GuildNoticeSetDisplayModeReq>([](auto&) {}), ""},
    {"display mode off is written", message<pb::GuildDisplayMode>([](auto& m) { m.set_autodisplay(false); }),
     "10 00"},
    {"general answer", message<pb::GuildNoticeGeneralAck>([](auto& m) { m.set_payload(""); }), "0A 00", 302,
     "08 AE 02 FA 12 02 0A 00"},
};

TEST(GuildMessages, EncodeAndDecodeTheirBytes) {
  for (const MessageWireCase& c : kGuildMessagesCases) checkMessageWireCase(c);
}

TEST(GuildMessages, DecodingRules) {
  auto send = decode<pb::GuildNoticeSendReq>("28 05");
  ASSERT_EQ(send.receivermajialist_size(), 1);
  EXPECT_TRUE(send.receivermajialist(0));

  // Standard proto2 reads a packed run of an unpacked field into the list (an accepted deviation
  // from keeping it among the unknown fields).
  auto packed = decode<pb::GuildNoticeSendReq>("2A 02 01 00");
  EXPECT_EQ(packed.receivermajialist_size(), 2);

  auto set = decode<pb::GuildNoticeSetDisplayModeReq>("0A 02 10 01");
  ASSERT_EQ(set.displaymodelist_size(), 1);
  EXPECT_FALSE(set.displaymodelist(0).has_gid());
  EXPECT_FALSE(set.IsInitialized());
  EXPECT_TRUE(pb::GuildNoticeSetDisplayModeReq().IsInitialized());

  auto unread = decode<pb::GuildNoticeGetUnreadReq>("08 01 12 01 61");
  EXPECT_EQ(hex(MessageCodec::serialize(unread)), "08 01 12 01 61");

  pb::GuildNoticeGetDisplayModeReq merged = decode<pb::GuildNoticeGetDisplayModeReq>("08 01 08 02");
  merged.MergeFrom(decode<pb::GuildNoticeGetDisplayModeReq>("08 03"));
  ASSERT_EQ(merged.gidlist_size(), 3);
  EXPECT_EQ(merged.gidlist(2), 3u);
}

}  // namespace
}  // namespace zorva
