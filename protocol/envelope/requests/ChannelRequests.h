#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorva {

// Request builders of voice channels. Each returns the serialized envelope of one request.
// Enumerated values outside their set are not sent: the field is left unset instead.
namespace toProtobuf {

std::string toFavoriteReq();
std::string toGuildReq();
// The short join form: only the channel and the operator class.
std::string toJoinSessionReq(std::int32_t topSid, std::int32_t ispType);
// The long join form: all four fields, the rejoin flag present even when false.
std::string toJoinSessionReq(std::int32_t topSid, std::int32_t ispType, std::int32_t subChannel, bool isRelogin);
std::string toSessionFaceReq();
std::string toSubSessionListReq(std::int32_t pid);
std::string toSubSessionListAllReq();
std::string toSubSessionNamesReq(std::span<const std::int32_t> subsessionIds);
std::string toSubSessionDetailReq(std::int32_t sid);
// `password` is the clear text; only its MD5 text goes out, or an empty text when there is none.
std::string toVisitSubSession(std::int32_t targetSid, std::optional<std::string_view> password);
std::string toSessionPwdReq();
std::string toSubSessionUserListReq(std::int32_t subsessionId);
std::string toSessionUserInfoReq(std::span<const std::int32_t> uids);
std::string toSessionOneUserInfoReq(std::int32_t uid);
std::string toQuitSessionReq(std::int32_t topSid);
std::string toSessionOnlineCountReq(std::int32_t topSid);
std::string toSessionMicqueueLeaveReq(std::int32_t channelId, std::int32_t uid);
std::string toSessionMicqueueJoinReq(std::int32_t channelId, std::int32_t uid);
std::string toFlowerGiftReq(std::int32_t count, std::int32_t peerUid);
std::string toSessionUserSubsessionReq(std::int32_t uid);

}  // namespace toProtobuf
}  // namespace zorva
