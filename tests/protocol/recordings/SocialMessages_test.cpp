#include <gtest/gtest.h>

#include "protocol/recordings/RecordingsSocial.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

const MessageWireCase kSocialMessagesCases[] = {
    {"comment page request", message<pb::CommentListWithDetailReq>([](auto& m) {
       m.set_recordingid(1000);
       m.set_offset(0);
       m.set_count(20);
     }),
     "08 E8 07 10 00 18 14"},
    {"comment page request, id only", message<pb::CommentListWithDetailReq>([](auto& m) { m.set_recordingid(1000); }),
     "08 E8 07"},
    {"comments by uid", message<pb::CommentByUidReq>([](auto& m) {
       m.set_recordingid(7);
       m.add_uidlist(1);
       m.add_uidlist(2);
     }),
     "08 07 15 01 00 00 00 15 02 00 00 00"},
    {"comments by id", message<pb::CommentDetailByIDReq>([](auto& m) { m.add_commentidlist(300); }), "08 AC 02"},
    {"comments found", message<pb::CommentDetailByIDAck>([](auto& m) { m.add_commentlist()->set_commentid(1); }),
     "0A 02 08 01"},
    {"new comment", message<pb::CommentCreateReq>([](auto& m) {
       m.set_recordingid(1000);
       m.set_comment("hi");
     }),
     "08 E8 07 12 02 68 69"},
    {"new empty comment", message<pb::CommentCreateReq>([](auto& m) {
       m.set_recordingid(1000);
       m.set_comment("");
     }),
     "08 E8 07 12 00"},
    {"reference", message<pb::CommentReferCreateReq>([](auto& m) {
       m.set_recordingid(1000);
       m.set_commentid(42);
     }),
     "08 E8 07 10 2A"},
    {"tag list", message<pb::TagListAck>([](auto& m) {
       auto* t = m.add_taglist();
       t->set_id(5);
       t->set_tag("abc");
     }),
     "0A 07 08 05 12 03 61 62 63"},
    {"follow page request", message<pb::FollowListReq>([](auto& m) {
       m.set_offset(0);
       m.set_count(50);
       m.set_uid(777);
     }),
     "08 00 10 32 1D 09 03 00 00"},
    {"fans page request, uid first", message<pb::FansListReq>([](auto& m) {
       m.set_uid(777);
       m.set_offset(20);
       m.set_count(20);
     }),
     "0D 09 03 00 00 10 14 18 14"},
    {"follow page", message<pb::FollowListAck>([](auto& m) {
       m.set_offset(0);
       m.add_followlist(501);
       m.add_followlist(502);
       m.set_existmore(true);
       m.set_uid(777);
     }),
     "08 00 15 F5 01 00 00 15 F6 01 00 00 18 01 25 09 03 00 00"},
    {"fans as varints", message<pb::FansListAck>([](auto& m) {
       m.add_fanslist(300);
       m.add_fanslist(5);
     }),
     "10 AC 02 10 05"},
    {"fans count", message<pb::FansCountAck>([](auto& m) {
       m.set_uid(777);
       m.set_fanscount(300);
     }),
     "0D 09 03 00 00 10 AC 02"},
    {"follow count", message<pb::FollowCountAck>([](auto& m) {
       m.set_uid(1);
       m.set_followcount(2);
     }),
     "0D 01 00 00 00 10 02"},
    {"follow", message<pb::FollowAddReq>([](auto& m) { m.set_peer(777); }), "0D 09 03 00 00"},
    {"unfollowed", message<pb::FollowRemoveAck>([](auto& m) {
       m.set_result(pb::SocResult0);
       m.set_peer(777);
     }),
     "08 00 15 09 03 00 00"},
    {"microphone status request", message<pb::MicqueueStatusReq>([](auto& m) {
       m.add_peerlist(1);
       m.add_peerlist(2);
     }),
     "0D 01 00 00 00 0D 02 00 00 00"},
    {"microphone status", message<pb::MicqueueStatusAck>([](auto& m) {
       m.set_result(pb::SocResult0);
       auto* s = m.add_statuslist();
       s->set_peer(1);
       s->set_sid(2);
       s->set_subsid(3);
       s->set_micqueue(1);
     }),
     "08 00 12 11 0D 01 00 00 00 15 02 00 00 00 1D 03 00 00 00 20 01"},
    {"comment-count push", message<pb::MyPublishCommentChanged>([](auto& m) {
       m.set_recordingid(300);
       m.set_newcommentcreator(7);
       m.set_commentcount(2);
     }),
     "08 AC 02 15 07 00 00 00 18 02"},
    {"push keeps 64-bit ids", message<pb::MyPublishCommentChanged>([](auto& m) { m.set_recordingid(0x100000001ull); }),
     "08 81 80 80 80 10"},
};

TEST(SocialMessages, EncodeAndDecodeTheirBytes) {
  for (const MessageWireCase& c : kSocialMessagesCases) checkMessageWireCase(c);
}

const ReencodeCase kSocialReencode[] = {
    {"comment result 7", fresh<pb::CommentCreateAck>, "08 07", "08 07"},
    {"follow result 7", fresh<pb::FollowAddAck>, "08 07 15 09 03 00 00", "15 09 03 00 00 08 07"},
    {"microphone result 5", fresh<pb::MicqueueStatusAck>, "08 05", "08 05"},
    {"tag id sent as a string", fresh<pb::TagListAck_Tag>, "0A 01 61", "0A 01 61"},
};

TEST(SocialMessages, RefusedValuesAndWrongWireTypesSurvive) {
  for (const ReencodeCase& c : kSocialReencode) checkReencodeCase(c);
}

TEST(SocialMessages, AnswersDecode) {
  auto page = decode<pb::CommentListWithDetailAck>(
      "08 E8 07 10 00 1A 0D 08 05 15 09 00 00 00 1A 02 6F 6B 20 02 20 01");
  EXPECT_EQ(page.recordingid(), 1000u);
  EXPECT_TRUE(page.has_offset());
  ASSERT_EQ(page.commentlist_size(), 1);
  EXPECT_EQ(page.commentlist(0).commentid(), 5u);
  EXPECT_EQ(page.commentlist(0).authoruid(), 9u);
  EXPECT_EQ(page.commentlist(0).content(), "ok");
  EXPECT_EQ(page.commentlist(0).refercount(), 2u);
  EXPECT_TRUE(page.existmore());

  auto byUid = decode<pb::CommentByUidAck>("08 07 12 0C 0D 09 00 00 00 10 2A 1D 00 00 00 00");
  ASSERT_EQ(byUid.itemlist_size(), 1);
  EXPECT_EQ(byUid.itemlist(0).uid(), 9u);
  EXPECT_EQ(byUid.itemlist(0).commentid(), 42u);
  EXPECT_TRUE(byUid.itemlist(0).has_utc());

  auto created = decode<pb::CommentCreateAck>("08 03 10 E8 07 18 2A");
  EXPECT_EQ(created.result(), pb::SocResult3);
  EXPECT_EQ(created.commentid(), 42u);

  auto referred = decode<pb::CommentReferCreateAck>("08 00 10 E8 07 18 2A 25 01 00 00 00");
  EXPECT_TRUE(referred.has_result());
  EXPECT_EQ(referred.refertime(), 1u);

  auto refused = decode<pb::FollowAddAck>("08 07 15 09 03 00 00");
  EXPECT_FALSE(refused.has_result());
  EXPECT_EQ(refused.peer(), 777u);

  auto tag = decode<pb::TagListAck_Tag>("");
  EXPECT_FALSE(tag.has_tag());
  EXPECT_FALSE(tag.has_id());

  auto status = decode<pb::MicqueueStatusAck>("12 05 0D 01 00 00 00");
  EXPECT_FALSE(status.statuslist(0).has_sid());
  EXPECT_EQ(status.statuslist(0).micqueue(), 0u);
}

TEST(SocialMessages, PackedListsAreReadToo) {
  // Standard proto2 reads a packed run of an unpacked field into the list (an accepted deviation
  // from keeping it among the unknown fields); writing goes back to one tag per element.
  auto ids = decode<pb::CommentDetailByIDReq>("0A 02 05 06");
  EXPECT_EQ(hex(MessageCodec::serialize(ids)), "08 05 08 06");
  auto follows = decode<pb::FollowListAck>("12 08 F5 01 00 00 F6 01 00 00");
  EXPECT_EQ(follows.followlist_size(), 2);
}

}  // namespace
}  // namespace zorva
