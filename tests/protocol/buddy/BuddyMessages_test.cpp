#include <gtest/gtest.h>

#include "protocol/messages/buddy/Buddy.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using wiretest::decode;
using wiretest::message;
using wiretest::MessageWireCase;

void remark300abc(pb::ImUserRemark& r) {
  r.set_uid(300);
  r.set_remark("abc");
}

const MessageWireCase kBuddyCases[] = {
    {"login answer", message<pb::ImLoginAck>([](auto& m) {
       m.set_result(pb::ImLoginAck::Result0);
       m.set_imid(42);
     }),
     "08 00 10 2A"},
    {"buddy list with a group", message<pb::ImBuddyList>([](auto& m) {
       m.add_uidlist(5);
       pb::ImGroupInfo* g = m.add_grouplist();
       g->set_fid(1);
       g->set_remark("a");
       g->add_uidlist(5);
     }),
     "08 05 12 07 08 01 12 01 61 18 05", 52, "08 34 AA 03 0B 08 05 12 07 08 01 12 01 61 18 05"},
    {"remark request for two uids", message<pb::ImBuddyRemarkReq>([](auto& m) {
       m.add_uidlist(300);
       m.add_uidlist(5);
     }),
     "08 AC 02 08 05"},
    {"remark request for all", message<pb::ImBuddyRemarkReq>([](auto&) {}), "", 58, "08 3A DA 03 00"},
    {"remark record", message<pb::ImUserRemark>(remark300abc), "08 AC 02 12 03 61 62 63"},
    {"remark answer", message<pb::ImBuddyRemarkAck>([](auto& m) {
       m.set_result(pb::ImBuddyRemarkAck::Result0);
       remark300abc(*m.add_remarklist());
     }),
     "08 00 12 08 08 AC 02 12 03 61 62 63"},
    {"remark update", message<pb::ImUpdateRemarkReq>([](auto& m) { remark300abc(*m.mutable_imuserremark()); }),
     "0A 08 08 AC 02 12 03 61 62 63"},
    {"remark cleared", message<pb::ImUpdateRemarkReq>([](auto& m) {
       m.mutable_imuserremark()->set_uid(300);
       m.mutable_imuserremark()->set_remark("");
     }),
     "0A 05 08 AC 02 12 00"},
    {"remark update answer", message<pb::ImUpdateRemarkAck>([](auto& m) {
       m.set_result(pb::ImUpdateRemarkAck::Result0);
       m.set_uid(300);
     }),
     "08 00 10 AC 02"},
    {"imid request", message<pb::ImUserImidReq>([](auto& m) { m.add_uidlist(300); }), "08 AC 02", 84,
     "08 54 AA 05 03 08 AC 02"},
    {"uid and imid pair", message<pb::ImUserImidAck_UidImidPair>([](auto& m) {
       m.set_uid(300);
       m.set_imid(12345);
     }),
     "08 AC 02 10 B9 60"},
    {"imid answer", message<pb::ImUserImidAck>([](auto& m) {
       m.set_result(pb::ImUserImidAck::Result0);
       pb::ImUserImidAck_UidImidPair* p = m.add_idlist();
       p->set_uid(300);
       p->set_imid(12345);
     }),
     "08 00 12 06 08 AC 02 10 B9 60"},
    {"remove buddy", message<pb::ImRemoveBuddyReq>([](auto& m) { m.set_uid(300); }), "08 AC 02"},
    {"remove buddy answer", message<pb::ImRemoveBuddyAck>([](auto& m) {
       m.set_result(pb::ImRemoveBuddyAck::Result0);
       m.set_uid(300);
     }),
     "08 00 10 AC 02"},
    {"black list", message<pb::ImMoveToBlackReq>([](auto& m) { m.set_uid(300); }), "08 AC 02"},
    {"black list answer", message<pb::ImMoveToBlackAck>([](auto& m) {
       m.set_result(pb::ImMoveToBlackAck::Result0);
       m.set_uid(300);
     }),
     "08 00 10 AC 02"},
    {"own verification request", message<pb::ImMyBuddyVerifyReq>([](auto&) {}), "", 191, "08 BF 01 82 0C 00"},
    {"verification update", message<pb::ImUpdateMyBuddyVerifyReq>([](auto& m) {
       pb::MyBuddyVerify* v = m.mutable_newverify();
       v->set_verifytype(pb::VerifyType3);
       v->set_minexp(100);
       v->set_checkwhenright(false);
     }),
     "12 06 08 03 10 64 28 00"},
    {"another user's rule: question is field 2", message<pb::BuddyVerify>([](auto& m) {
       m.set_verifytype(pb::VerifyType4);
       m.set_question("q");
       m.set_minexp(1);
       m.set_canaddbyexp(true);
     }),
     "08 04 12 01 71 18 01 20 01"},
    {"move to group: fixed32 who, five-byte group id", message<pb::MoveToGroupReq>([](auto& m) {
       m.set_who(300);
       m.set_fromfid(1);
       m.set_tofid(2147483647);
     }),
     "0D 2C 01 00 00 10 01 18 FF FF FF FF 07", 234, "08 EA 01 DA 0E 0D 0D 2C 01 00 00 10 01 18 FF FF FF FF 07"},
    {"move to group answer", message<pb::MoveToGroupAck>([](auto& m) {
       m.set_result(pb::MoveToGroupAck::Result1);
       m.set_who(5);
     }),
     "08 01 15 05 00 00 00"},
    {"create group", message<pb::CreateGroupReq>([](auto& m) { m.set_remark("a"); }), "0A 01 61"},
    {"delete group answer", message<pb::DeleteGroupAck>([](auto& m) {
       m.set_result(pb::DeleteGroupAck::Result0);
       m.set_folderid(7);
     }),
     "08 00 10 07"},
    {"buddy added", message<pb::ImBuddyAdded>([](auto& m) {
       m.mutable_buddyinfo()->mutable_userinfo()->set_uid(300);
       m.mutable_buddyinfo()->set_pid(2147483647);
     }),
     "0A 0B 0A 03 08 AC 02 30 FF FF FF FF 07"},
};

TEST(BuddyMessages, WireCases) {
  for (const MessageWireCase& c : kBuddyCases) wiretest::checkMessageWireCase(c);
}

TEST(BuddyMessages, OutOfSetResultIsKeptAsUnknownAndReadsSuccess) {
  pb::ImLoginAck ack = decode<pb::ImLoginAck>("08 02 10 05");
  EXPECT_FALSE(ack.has_result());
  EXPECT_EQ(ack.result(), pb::ImLoginAck::Result0);
  EXPECT_EQ(ack.imid(), 5u);
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(ack)), "10 05 08 02");

  pb::ImBuddyRemarkAck remarks = decode<pb::ImBuddyRemarkAck>("08 03");
  EXPECT_FALSE(remarks.has_result());
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(remarks)), "08 03");
}

TEST(BuddyMessages, DefaultsOtherThanZero) {
  pb::ImAddBuddyReq request;
  EXPECT_EQ(request.folderid(), 1u);
  EXPECT_FALSE(request.has_folderid());
  pb::ImAddBuddyResponseAck answer;
  EXPECT_EQ(answer.folderid(), 1u);
  pb::ImAddBuddyAck ack = decode<pb::ImAddBuddyAck>("08 AC 02");
  EXPECT_EQ(ack.response(), pb::ImAddBuddyAck::Response1);
  // 0 is outside the set of 1..6: kept aside, and the field still reads 1.
  ack = decode<pb::ImAddBuddyAck>("08 AC 02 10 00");
  EXPECT_FALSE(ack.has_response());
  EXPECT_EQ(ack.response(), pb::ImAddBuddyAck::Response1);
}

TEST(BuddyMessages, EnumSetsMatchTheirValidators) {
  struct Range { const char* name; bool (*isValid)(int); int last; int first; };
  const Range ranges[] = {
      {"login", pb::ImLoginAck_Result_IsValid, 1, 0},
      {"user info", pb::ImUserInfoAck_Result_IsValid, 2, 0},
      {"remark update", pb::ImUpdateRemarkAck_Result_IsValid, 3, 0},
      {"add buddy", pb::ImAddBuddyAck_Response_IsValid, 6, 1},
      {"buddy verify", pb::ImBuddyVerifyAck_Result_IsValid, 7, 0},
      {"remove", pb::ImRemoveBuddyAck_Result_IsValid, 3, 0},
      {"move to group", pb::MoveToGroupAck_Result_IsValid, 1, 0},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(r.isValid(r.first - 1));
    for (int v = r.first; v <= r.last; ++v) EXPECT_TRUE(r.isValid(v)) << v;
    EXPECT_FALSE(r.isValid(r.last + 1));
  }
}

TEST(BuddyMessages, PackedUidListIsReadAndWrittenUnpacked) {
  // The standard runtime reads a packed run of a plain repeated field into the list (an accepted
  // deviation); what matters to peers is that it writes the unpacked form back.
  pb::ImBuddyList list = decode<pb::ImBuddyList>("0A 02 05 07");
  ASSERT_EQ(list.uidlist_size(), 2);
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(list)), "08 05 08 07");
}

}  // namespace
}  // namespace zorva
