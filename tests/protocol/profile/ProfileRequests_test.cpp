#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/envelope/requests/ProfileRequests.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

namespace tp = toProtobuf;
using wiretest::RequestCase;

const std::vector<std::int32_t> kNoProfileIds{};
const std::vector<std::int32_t> kFive{5};
const std::vector<std::int32_t> kFiveSix{5, 6};
const std::vector<std::int32_t> kFive300{5, 300};
const std::vector<std::string> kOneTag{"t"};

const RequestCase kProfileRequests[] = {
    {"lookup by number 0", [] { return tp::toImUserInfoFromImidReq(0); }, 68, "08 44 AA 04 02 08 00"},
    {"status of nobody", [] { return tp::toImUserStausReq(kNoProfileIds); }, 171, "08 AB 01 E2 0A 00"},
    {"square portraits", [] { return tp::toImUserPortrait1X1Req(kFive300); }, 184, "08 B8 01 CA 0B 05 08 05 08 AC 02"},
    {"own square portrait", [] { return tp::toImUpdateMyPortrait1X1Req("a"); }, 186, "08 BA 01 DA 0B 03 0A 01 61"},
    {"friend-site profiles", [] { return tp::toFriendUserInfoReq(kFive); }, 174, "08 AE 01 FA 0A 02 08 05"},
    {"own friend-site profile", [] { return tp::toFriendUpdateMyInfoReq(FriendProfileRow{}); }, 176, nullptr},
    {"album pictures", [] { return tp::toFriendUserPicturesReq(kFive); }, 178, "08 B2 01 9A 0B 02 08 05"},
    {"remove picture, signed id", [] { return tp::toFriendRemoveMyPictureReq(-1); }, 180,
     "08 B4 01 AA 0B 0B 08 FF FF FF FF FF FF FF FF FF 01"},
    {"channels of two users", [] { return tp::toImQueryUserChannelReq(kFiveSix); }, 244,
     "08 F4 01 AA 0F 0C 0A 08 05 00 00 00 06 00 00 00 10 01"},
    {"channels after sign-in", [] { return tp::toImQueryUserChannelReq(kNoProfileIds); }, 244, "08 F4 01 AA 0F 02 10 01"},
    {"contact batch 0", [] { return tp::toUpdateContactReq(0, kOneTag); }, 209, "08 D1 01 92 0D 05 0A 01 74 18 00"},
    {"contact search", [] { return tp::toSearchContactReq(); }, 197, "08 C5 01 B2 0C 00"},
};

TEST(ProfileRequests, EnvelopeBytes) {
  for (const RequestCase& c : kProfileRequests) wiretest::checkRequestCase(c);
}

TEST(ProfileRequests, OwnProfileSendsEveryFieldFromTheRow) {
  const pb::FriendUserInfo empty =
      wiretest::parseEnvelope(tp::toFriendUpdateMyInfoReq(FriendProfileRow{})).friendupdatemyinforeq().myinfo();
  EXPECT_TRUE(empty.has_uid() && empty.has_nickname() && empty.has_signature() && empty.has_gender() &&
              empty.has_birthday() && empty.has_site() && empty.has_height() && empty.has_hometown() &&
              empty.has_purpose() && empty.has_portraitpictureid());
  for (const pb::FriendSite* site : {&empty.site(), &empty.hometown()}) {
    EXPECT_TRUE(site->has_nation() && site->has_province() && site->has_prefecture() && site->has_county());
  }

  FriendProfileRow row;
  row.uid = 7;
  row.nickname = "n";
  row.gender = 1;
  row.portraitPictureId = -1;
  row.site_nation = 1, row.site_province = 2, row.site_prefecture = 3, row.site_county = 4;
  row.homet_nation = 5, row.homet_province = 6, row.homet_prefecture = 7, row.homet_county = 8;
  const pb::FriendUserInfo info =
      wiretest::parseEnvelope(tp::toFriendUpdateMyInfoReq(row)).friendupdatemyinforeq().myinfo();
  EXPECT_EQ(info.uid(), 7u);
  EXPECT_EQ(info.nickname(), "n");
  EXPECT_EQ(info.gender(), pb::Gender1);
  row.gender = 7;  // outside the enumeration: left out, the rest still goes
  const pb::FriendUserInfo odd =
      wiretest::parseEnvelope(tp::toFriendUpdateMyInfoReq(row)).friendupdatemyinforeq().myinfo();
  EXPECT_FALSE(odd.has_gender());
  EXPECT_EQ(odd.nickname(), "n");
  EXPECT_EQ(info.portraitpictureid(), -1);
  EXPECT_EQ(info.site().nation() * 1000 + info.site().province() * 100 + info.site().prefecture() * 10 +
                info.site().county(),
            1234u);
  EXPECT_EQ(info.hometown().nation() * 1000 + info.hometown().province() * 100 + info.hometown().prefecture() * 10 +
                info.hometown().county(),
            5678u);
}

TEST(ProfileRequests, OwnProfileTakesEachValueIntoItsOwnField) {
  FriendProfileRow row;
  row.uid = 7, row.nickname = "nick", row.signature = "sig", row.gender = 2, row.birthday = "1990-01-02";
  row.height = 180, row.purpose = "purpose", row.portraitPictureId = -3;
  row.site_nation = 11, row.site_province = 12, row.site_prefecture = 13, row.site_county = 14;
  row.homet_nation = 21, row.homet_province = 22, row.homet_prefecture = 23, row.homet_county = 24;
  wiretest::checkFieldsCase({"own friend-site profile", [&] { return tp::toFriendUpdateMyInfoReq(row); },
                             [](pb::ZProto& e) {
                               e.set_uri(pb::ZProto_TypeFriendUpdateMyInfoReq);
                               auto& info = *e.mutable_friendupdatemyinforeq()->mutable_myinfo();
                               info.set_uid(7);
                               info.set_nickname("nick");
                               info.set_signature("sig");
                               info.set_gender(pb::Gender2);
                               info.set_birthday("1990-01-02");
                               auto& site = *info.mutable_site();
                               site.set_nation(11), site.set_province(12), site.set_prefecture(13), site.set_county(14);
                               info.set_height(180);
                               auto& home = *info.mutable_hometown();
                               home.set_nation(21), home.set_province(22), home.set_prefecture(23), home.set_county(24);
                               info.set_purpose("purpose");
                               info.set_portraitpictureid(-3);
                             }});
}

}  // namespace
}  // namespace zorva
