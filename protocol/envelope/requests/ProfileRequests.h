#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zorva {

// The account's own user row as the friend-site profile update sends it.
struct FriendProfileRow {
  std::int32_t uid = 0;
  std::string nickname;
  std::string signature;
  std::int32_t gender = 0;
  std::string birthday;
  std::int32_t height = 0;
  std::string purpose;
  std::int32_t portraitPictureId = 0;
  std::int32_t site_nation = 0;
  std::int32_t site_province = 0;
  std::int32_t site_prefecture = 0;
  std::int32_t site_county = 0;
  std::int32_t homet_nation = 0;
  std::int32_t homet_province = 0;
  std::int32_t homet_prefecture = 0;
  std::int32_t homet_county = 0;
};

// Request builders of user profiles: lookups by IM number, status, square portraits, the
// friend-site profile and pictures, contact tags and the channel a user is in. Each returns the
// serialized envelope of one request; ids go out unchanged in their 32-bit wire fields.
namespace toProtobuf {

std::string toImUserInfoFromImidReq(std::int32_t imid);
std::string toImUserStausReq(std::span<const std::int32_t> uids);
std::string toImUserPortrait1X1Req(std::span<const std::int32_t> uids);
std::string toImUpdateMyPortrait1X1Req(std::string_view portraitUrl);
std::string toFriendUserInfoReq(std::span<const std::int32_t> uids);
// Every one of the ten profile fields is sent, both places with all four codes.
std::string toFriendUpdateMyInfoReq(const FriendProfileRow& row);
std::string toFriendUserPicturesReq(std::span<const std::int32_t> uids);
std::string toFriendRemoveMyPictureReq(std::int32_t pictureId);
// Asks for the channels of the listed users, with the service's later change notices on.
std::string toImQueryUserChannelReq(std::span<const std::int32_t> uids);
// One batch of a contact-tag upload; `seq` is sent for batch 0 too.
std::string toUpdateContactReq(std::uint32_t seq, std::span<const std::string> addTags);
// The search names no tags: it matches every tag this account has uploaded.
std::string toSearchContactReq();

}  // namespace toProtobuf
}  // namespace zorva
