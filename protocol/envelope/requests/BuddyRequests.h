#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/envelope/ZorvaCsEnums.pb.h"

namespace zorva {

// Request builders of the buddy list: user information and details, remarks, IM numbers, buddy
// requests, friend groups, removal, the black list and buddy verification. Each returns the
// serialized envelope of one request. Ids come in as the client's signed 32-bit numbers and go
// out unchanged in their 32-bit wire fields.
namespace toProtobuf {

std::string toImUserInfoReq(std::span<const std::int32_t> uids);
std::string toImOneUserInfoReq(std::int32_t uid);
// Without a list: the remarks of every buddy.
std::string toImBuddyRemarkReq();
std::string toSomeImBuddyRemarkReq(std::span<const std::int32_t> uids);
std::string toImUpdateRemarkReq(std::int32_t uid, std::string_view remark);
std::string toImUserImidReq(std::span<const std::int32_t> uids);
std::string toImUserDetailReq(std::int32_t uid);

// `memo` is the verification text; a missing remark goes out as the empty text.
std::string toImAddBuddyReq(std::int32_t uid, std::optional<std::string_view> memo,
                            std::optional<std::string_view> phoneNumber, std::optional<std::string_view> remark);
// A missing invite code goes out as the empty text.
std::string toImAddBuddyResponseAck(std::int32_t requesterUid, bool accept, std::optional<std::string_view> inviteCode);
std::string toImAddBuddyResponseAck(std::int32_t requesterUid, bool accept, std::optional<std::string_view> inviteCode,
                                    std::int32_t folderId, std::string_view remark);

std::string toMoveToGroupReq(std::int32_t uid, std::int32_t fromGroup, std::int32_t toGroup);
std::string toImRemoveBuddyReq(std::int32_t uid);
std::string toImMoveToBlackReq(std::int32_t uid);

std::string toImBuddyVerifyReq(std::int32_t uid);
std::string toImMyBuddyVerifyReq();
// `question` and `answer` go out only when given (an empty text too).
std::string toUpdateMyBuddyVerifyReq(pb::VerifyType verifyType, std::int32_t minExp,
                                     std::optional<std::string_view> question,
                                     std::optional<std::string_view> answer, bool checkWhenRight);

}  // namespace toProtobuf
}  // namespace zorva
