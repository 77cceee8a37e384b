#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "protocol/messages/broadcast/Broadcast.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

const MessageWireCase kBroadcastMessagesCases[] = {
    {"list topics from 0, 20", message<pb::ImBroadcastListTopicReq>([](auto& m) {
       m.set_starttopicid(0);
       m.set_msgcount(20);
     }),
     "08 00 10 14", 128, "08 80 01 8A 08 04 08 00 10 14"},
    {"empty body request is complete", message<pb::ImBroadcastBodyReq>([](auto&) {}), "", 132,
     "08 84 01 AA 08 00"},
    {"ids above 2^32 go whole", message<pb::ImBroadcastListReplyReq>([](auto& m) {
       m.set_parentmsgid(0x100000000ull);
       m.set_startreplyid(0x100000001ull);
       m.set_replycount(3);
     }),
     "08 80 80 80 80 10 10 81 80 80 80 10 18 03", 130, nullptr},
    {"topic post", message<pb::ImBroadcastSendReq>([](auto& m) {
       m.set_requestid(1);
       m.set_type(pb::BroadcastType0);
       m.set_message("abc");
     }),
     "08 01 10 00 1A 03 61 62 63", 126, "08 7E FA 07 09 08 01 10 00 1A 03 61 62 63"},
    {"request id -1 takes ten bytes", message<pb::ImBroadcastSendReq>([](auto& m) {
       m.set_requestid(std::numeric_limits<std::uint64_t>::max());
     }),
     "08 FF FF FF FF FF FF FF FF FF 01", 0},
    {"reply carries parent fields even at 0", message<pb::ImBroadcastSendReq>([](auto& m) {
       m.set_requestid(2);
       m.set_type(pb::BroadcastType1);
       m.set_message("");
       m.set_parentmsgid(0);
       m.set_parentmsgposteruid(0);
     }),
     "08 02 10 01 1A 00 20 00 28 00", 126, nullptr},
    {"send answer with result 4", message<pb::ImBroadcastSendAck>([](auto& m) {
       m.set_requestid(9);
       m.set_result(pb::ImBroadcastSendAck::Result4);
       m.set_msgid(10);
       m.set_sendtime(11);
     }),
     "08 09 10 04 18 0A 20 0B", 127, "08 7F 82 08 08 08 09 10 04 18 0A 20 0B"},
    {"empty topic-changed notice", message<pb::ImBroadcastTopicChanged>([](auto&) {}), "", 134,
     "08 86 01 BA 08 00"},
    {"reply-changed notice", message<pb::ImBroadcastReplyChanged>([](auto& m) {
       m.set_orginalmsgid(1);
       m.set_replymsgid(2);
     }),
     "08 01 10 02", 135, "08 87 01 C2 08 04 08 01 10 02"},
    {"id list request", message<pb::ImBroadcastListIdReq>([](auto& m) {
       m.set_startid(1);
       m.set_endid(2);
       m.set_msgcount(3);
     }),
     "08 01 10 02 18 03", 151, "08 97 01 C2 09 06 08 01 10 02 18 03"},
    {"id list answer, one tag per id, top bit kept", message<pb::ImBroadcastListIdAck>([](auto& m) {
       m.set_result(pb::ImBroadcastListIdAck::Result0);
       m.add_msgidlist(5);
       m.add_msgidlist(0x8000000000000000ull);
     }),
     "08 00 10 05 10 80 80 80 80 80 80 80 80 80 01", 152, nullptr},
    {"empty index request", message<pb::ImBroadcastGetIndexReq>([](auto&) {}), "", 153, "08 99 01 D2 09 00"},
    {"index answer keeps topic order", message<pb::ImBroadcastGetIndexAck>([](auto& m) {
       m.set_result(pb::ImBroadcastGetIndexAck::Result1);
       m.add_topiclist()->set_msgid(7);
       auto* t = m.add_topiclist();
       t->set_msgid(8);
       t->set_posteruid(1);
       t->set_posttime(2);
       t->set_replycount(3);
       t->set_forwardcount(4);
     }),
     "08 01 12 02 08 07 12 0A 08 08 10 01 18 02 20 03 28 04", 154, nullptr},
    {"reply list answer", message<pb::ImBroadcastListReplyAck>([](auto& m) {
       m.set_result(pb::ImBroadcastListReplyAck::Result2);
       auto* r = m.add_replylist();
       r->set_msgid(1);
       r->set_posteruid(2);
       r->set_posttime(3);
       r->set_parentmsgid(4);
     }),
     "08 02 12 08 08 01 10 02 18 03 20 04", 131, nullptr},
    {"body answer", message<pb::ImBroadcastBodyAck>([](auto& m) {
       m.set_result(pb::ImBroadcastBodyAck::Result0);
       auto* b = m.add_msgbodylist();
       b->set_msgid(1);
       b->set_message("x");
     }),
     "08 00 12 05 08 01 12 01 78", 133, nullptr},
};

TEST(BroadcastMessages, EncodeAndDecodeTheirBytes) {
  for (const MessageWireCase& c : kBroadcastMessagesCases) checkMessageWireCase(c);
}

const ReencodeCase kBroadcastReencode[] = {
    // Results outside a list answer's set come back under field 1 after the known fields.
    {"list-id result 3", fresh<pb::ImBroadcastListIdAck>, "08 03 10 01", "10 01 08 03"},
    {"index result 3", fresh<pb::ImBroadcastGetIndexAck>, "08 03", "08 03"},
    {"negative result", fresh<pb::ImBroadcastListTopicAck>, "08 FF FF FF FF FF FF FF FF FF 01",
     "08 FF FF FF FF FF FF FF FF FF 01"},
    {"post type 7", fresh<pb::ImBroadcastSendReq>, "08 01 10 07 1A 00", "08 01 1A 00 10 07"},
    {"fields of the topic-changed notice are kept", fresh<pb::ImBroadcastTopicChanged>, "08 05 12 01 61",
     "08 05 12 01 61"},
};

TEST(BroadcastMessages, OutOfSetValuesAndUnknownFieldsSurvive) {
  for (const ReencodeCase& c : kBroadcastReencode) checkReencodeCase(c);
}

TEST(BroadcastMessages, ResultValidityFollowsEachAnswersOwnSet) {
  auto send = decode<pb::ImBroadcastSendAck>("10 03");
  EXPECT_TRUE(send.has_result());
  EXPECT_EQ(send.result(), 3);
  auto listId = decode<pb::ImBroadcastListIdAck>("08 03");
  EXPECT_FALSE(listId.has_result());
  EXPECT_EQ(listId.result(), 0);
  auto post = decode<pb::ImBroadcastSendReq>("10 07");
  EXPECT_FALSE(post.has_type());
}

TEST(BroadcastMessages, RecordsWithOnlyTheirIdAreAccepted) {
  auto answer = decode<pb::ImBroadcastListTopicAck>("08 00 12 02 08 07 12 02 08 09");
  ASSERT_EQ(answer.topiclist_size(), 2);
  EXPECT_EQ(answer.topiclist(0).msgid(), 7u);
  EXPECT_EQ(answer.topiclist(1).msgid(), 9u);
  EXPECT_FALSE(answer.topiclist(0).has_posteruid());
  EXPECT_FALSE(answer.IsInitialized());
}

TEST(BroadcastMessages, PackedIdListsAreReadToo) {
  // Standard proto2 reads a packed run of an unpacked field into the list (an accepted deviation
  // from keeping it among the unknown fields); writing goes back to one tag per id.
  auto ack = decode<pb::ImBroadcastListIdAck>("12 02 05 06");
  ASSERT_EQ(ack.msgidlist_size(), 2);
  EXPECT_EQ(hex(MessageCodec::serialize(ack)), "10 05 10 06");
  auto index = decode<pb::ImBroadcastGetIndexReq>("0A 01 05");
  ASSERT_EQ(index.msgidlist_size(), 1);
  EXPECT_EQ(index.msgidlist(0), 5u);
}

}  // namespace
}  // namespace zorva
