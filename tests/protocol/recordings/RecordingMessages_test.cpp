#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "protocol/recordings/Recordings.pb.h"
#include "protocol/recordings/ZSoc.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

constexpr std::uint64_t kAllBits = std::numeric_limits<std::uint64_t>::max();

template <class Ack>
void fillQueryAck(Ack& m) {
  m.set_offset(50);
  m.add_recordinglist(1);
  m.add_recordinglist(300);
  m.set_existmore(true);
}

const MessageWireCase kRecordingMessagesCases[] = {
    {"empty recording", message<pb::RecordingInfo>([](auto&) {}), ""},
    {"empty title is present", message<pb::RecordingInfo>([](auto& m) { m.set_title(""); }), "1A 00"},
    {"stars one tag each", message<pb::RecordingInfo>([](auto& m) {
       m.add_starlist(5);
       m.add_starlist(6);
     }),
     "45 05 00 00 00 45 06 00 00 00"},
    {"recording id", message<pb::RecordingInfo>([](auto& m) { m.set_recordingid(300); }), "08 AC 02"},
    {"every recording field", message<pb::RecordingInfo>([](auto& m) {
       m.set_recordingid(1);
       m.set_publisheruid(2);
       m.set_title("t");
       m.set_sid(3);
       m.set_tagid(4);
       m.set_recordingurl("u");
       m.set_publishtime(5);
       m.add_starlist(6);
       m.set_starcardurl("c");
       m.set_duration(7);
     }),
     "08 01 15 02 00 00 00 1A 01 74 25 03 00 00 00 28 04 32 01 75 3D 05 00 00 00 45 06 00 00 00 4A 01 63 50 07"},
    {"comment", message<pb::CommentDetail>([](auto& m) {
       m.set_commentid(5);
       m.set_authoruid(9);
       m.set_content("ok");
       m.set_refercount(2);
       m.set_authortime(1);
     }),
     "08 05 15 09 00 00 00 1A 02 6F 6B 20 02 2D 01 00 00 00"},
    {"detail", message<pb::RecordingDetail>([](auto& m) {
       m.mutable_info()->set_recordingid(1);
       m.set_commentcount(2);
       m.add_topcommentlist()->set_commentid(3);
     }),
     "0A 02 08 01 10 02 1A 02 08 03"},
    {"detail request", message<pb::RecordingDetailReq>([](auto& m) {
       m.add_idlist(1);
       m.add_idlist(300);
       m.set_hotcommentcount(100);
     }),
     "08 01 08 AC 02 10 64"},
    {"top-comment request, same bytes", message<pb::RecordingTopCommentReq>([](auto& m) {
       m.add_recordinglist(1);
       m.add_recordinglist(300);
       m.set_hotcommentcount(100);
     }),
     "08 01 08 AC 02 10 64"},
    {"detail request, count 0 only", message<pb::RecordingDetailReq>([](auto& m) { m.set_hotcommentcount(0); }),
     "10 00"},
    {"top comments", message<pb::RecordingTopCommentAck>([](auto& m) {
       auto* e = m.add_commentlist();
       e->set_recordingid(5);
       e->set_commentcount(2);
       e->add_topcommentlist(7);
       e->add_topcommentlist(8);
     }),
     "0A 08 08 05 10 02 18 07 18 08"},
    {"recent list page", message<pb::RecordingRecentListReq>([](auto& m) {
       m.set_offset(0);
       m.set_count(50);
     }),
     "08 00 10 32"},
    {"hot ids", message<pb::RecordingHotListAck>([](auto& m) {
       m.add_recordinglist(1);
       m.add_recordinglist(2);
     }),
     "10 01 10 02"},
    {"followed entry", message<pb::RecordingFollow>([](auto& m) {
       m.add_staruidlist(5);
       m.set_recordingid(7);
     }),
     "0D 05 00 00 00 20 07"},
    {"followed page, offset only", message<pb::RecordingFollowListAck>([](auto& m) { m.set_offset(0); }), "08 00"},
    {"followed page, two equal entries", message<pb::RecordingFollowListAck>([](auto& m) {
       m.add_recordinglist()->set_recordingid(7);
       m.add_recordinglist()->set_recordingid(7);
       m.mutable_recordinglist(0)->add_commentuidlist(1);
       m.mutable_recordinglist(0)->set_publisheruid(2);
     }),
     "12 0C 15 01 00 00 00 1D 02 00 00 00 20 07 12 02 20 07"},
    {"publish request", message<pb::RecordingPublishReq>([](auto& m) {
       m.mutable_info()->set_recordingid(1);
       m.set_requestid(5);
     }),
     "0A 02 08 01 10 05"},
    {"publish answer result 0", message<pb::RecordingPublishAck>([](auto& m) { m.set_result(pb::SocResult0); }),
     "08 00"},
    {"owner query", message<pb::RecordingQueryByOwnerReq>([](auto& m) {
       m.set_owneruid(258);
       m.set_offset(0);
       m.set_count(20);
     }),
     "0D 02 01 00 00 10 00 18 14"},
    {"owner page", message<pb::RecordingQueryByOwnerAck>([](auto& m) {
       fillQueryAck(m);
       m.set_owneruid(7);
     }),
     "08 32 10 01 10 AC 02 18 01 25 07 00 00 00"},
    {"star page", message<pb::RecordingQueryByStarAck>([](auto& m) {
       fillQueryAck(m);
       m.set_staruid(7);
     }),
     "08 32 10 01 10 AC 02 18 01 25 07 00 00 00"},
    {"publisher page", message<pb::RecordingQueryByPublisherAck>([](auto& m) {
       fillQueryAck(m);
       m.set_publisheruid(7);
     }),
     "08 32 10 01 10 AC 02 18 01 25 07 00 00 00"},
    {"largest id and uid", message<pb::RecordingQueryByStarAck>([](auto& m) {
       m.add_recordinglist(kAllBits);
       m.set_staruid(0xFFFFFFFFu);
     }),
     "10 FF FF FF FF FF FF FF FF FF 01 25 FF FF FF FF"},
    {"star count request", message<pb::RecordingCountByStarReq>([](auto& m) { m.set_staruid(772); }),
     "0D 04 03 00 00"},
    {"owner count", message<pb::RecordingCountByOwnerAck>([](auto& m) {
       m.set_owneruid(1);
       m.set_totalcount(300);
     }),
     "0D 01 00 00 00 10 AC 02"},
    {"publisher count 0 is written", message<pb::RecordingCountByPublisherAck>([](auto& m) { m.set_totalcount(0); }),
     "10 00"},
    {"photos asked for", message<pb::SingerPhotoReq>([](auto& m) {
       m.add_uidlist(1);
       m.add_uidlist(2);
     }),
     "0D 01 00 00 00 0D 02 00 00 00"},
    {"photos", message<pb::SingerPhotoAck>([](auto& m) {
       auto* p = m.add_singnerlist();
       p->set_uid(1);
       p->set_photourl("p");
     }),
     "0A 08 0D 01 00 00 00 12 01 70"},
    {"report of the largest id", message<pb::ReportRecordingReq>([](auto& m) { m.set_recordingid(kAllBits); }),
     "08 FF FF FF FF FF FF FF FF FF 01"},
    {"report reason in UTF-8", message<pb::ReportRecordingReq>([](auto& m) { m.set_reason("包含色情、政治等违规内容"); }),
     "12 24 E5 8C 85 E5 90 AB E8 89 B2 E6 83 85 E3 80 81 E6 94 BF E6 B2 BB E7 AD 89 E8 BF 9D E8 A7 84 E5 86 85 E5 "
     "AE B9"},
    {"empty reason is present", message<pb::ReportRecordingReq>([](auto& m) { m.set_reason(""); }), "12 00"},
    {"cast changed, count 0", message<pb::MyCastChanged>([](auto& m) { m.set_recordingcount(0); }), "10 00"},
};

TEST(RecordingMessages, EncodeAndDecodeTheirBytes) {
  for (const MessageWireCase& c : kRecordingMessagesCases) checkMessageWireCase(c);
}

const ReencodeCase kRecordingReencode[] = {
    {"publish result 9", fresh<pb::RecordingPublishAck>, "08 09", "08 09"},
    {"publish result 4", fresh<pb::RecordingPublishAck>, "08 04 10 01", "10 01 08 04"},
    {"report result 5", fresh<pb::ReportRecordingAck>, "08 05 10 07", "10 07 08 05"},
    {"existMore as 2 comes back as 1", fresh<pb::RecordingQueryByOwnerAck>, "18 02", "18 01"},
    {"count uid as a varint", fresh<pb::RecordingCountByOwnerAck>, "08 01 10 02", "10 02 08 01"},
    {"recording id as fixed64", fresh<pb::RecordingInfo>, "09 01 00 00 00 00 00 00 00 28 01",
     "28 01 09 01 00 00 00 00 00 00 00"},
};

TEST(RecordingMessages, RefusedValuesAndWrongWireTypesSurvive) {
  for (const ReencodeCase& c : kRecordingReencode) checkReencodeCase(c);
}

TEST(RecordingMessages, ResultCode) {
  EXPECT_TRUE(pb::SocResult_IsValid(0));
  EXPECT_TRUE(pb::SocResult_IsValid(3));
  EXPECT_FALSE(pb::SocResult_IsValid(4));
  EXPECT_FALSE(pb::SocResult_IsValid(-1));

  auto publish = decode<pb::RecordingPublishAck>("08 04");
  EXPECT_FALSE(publish.has_result());
  EXPECT_EQ(publish.result(), pb::SocResult0);
  auto report = decode<pb::ReportRecordingAck>("08 03");
  EXPECT_TRUE(report.has_result());
  EXPECT_EQ(report.result(), pb::SocResult3);
}

TEST(RecordingMessages, RepeatedRecordsMergeAndListsAppend) {
  auto detail = decode<pb::RecordingDetail>("0A 08 1A 01 41 45 05 00 00 00 0A 07 50 0A 45 06 00 00 00");
  EXPECT_EQ(detail.info().title(), "A");
  EXPECT_EQ(detail.info().duration(), 10u);
  ASSERT_EQ(detail.info().starlist_size(), 2);
  EXPECT_EQ(detail.info().starlist(1), 6u);

  auto bare = decode<pb::RecordingDetail>("10 01");
  EXPECT_FALSE(bare.has_info());
  EXPECT_FALSE(bare.info().has_title());

  auto publish = decode<pb::RecordingPublishAck>("1A 05 1A 01 41 50 0A 1A 03 1A 01 42");
  EXPECT_EQ(publish.info().title(), "B");
  EXPECT_EQ(publish.info().duration(), 10u);

  pb::CommentDetail comment = decode<pb::CommentDetail>("08 07 1A 01 61");
  comment.MergeFrom(decode<pb::CommentDetail>("1A 01 62"));
  EXPECT_EQ(comment.commentid(), 7u);
  EXPECT_EQ(comment.content(), "b");

  pb::RecordingDetailReq request = decode<pb::RecordingDetailReq>("08 01");
  request.MergeFrom(decode<pb::RecordingDetailReq>("08 03 08 04"));
  EXPECT_EQ(hex(MessageCodec::serialize(request)), "08 01 08 03 08 04");

  pb::RecordingQueryByOwnerAck page = decode<pb::RecordingQueryByOwnerAck>("08 05 10 01 10 02");
  page.MergeFrom(decode<pb::RecordingQueryByOwnerAck>("10 03"));
  EXPECT_EQ(page.offset(), 5u);
  EXPECT_EQ(page.recordinglist_size(), 3);

  EXPECT_EQ(decode<pb::RecordingDetailAck>("").recordinglist_size(), 0);
  auto noUid = decode<pb::RecordingCountByStarAck>("");
  EXPECT_FALSE(noUid.has_staruid());
}

TEST(RecordingMessages, PackedListsAreReadToo) {
  // Standard proto2 reads a packed run of an unpacked field into the list (an accepted deviation
  // from keeping it among the unknown fields); writing goes back to one tag per element.
  auto page = decode<pb::RecordingQueryByOwnerAck>("12 03 01 AC 02");
  EXPECT_EQ(hex(MessageCodec::serialize(page)), "10 01 10 AC 02");
  auto photos = decode<pb::SingerPhotoReq>("0A 08 01 00 00 00 02 00 00 00");
  EXPECT_EQ(photos.uidlist_size(), 2);
}

}  // namespace
}  // namespace zorva
