#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorva {

// The own user's record as the profile update sends it.
struct OwnProfile {
  std::int32_t uid = 0;
  std::string nickname;
  std::int32_t gender = 0;
  std::string signature;
  std::int32_t imid = 0;
  std::int32_t exp = 0;
  std::string birthday;
  std::int32_t area = 0;
  std::int32_t province = 0;
  std::int32_t city = 0;
  std::int32_t version = 0;
  std::string intro;
};

// Request builders of the account operations. Each returns the serialized envelope of one request.
// Enumerated values outside their set are not sent: the field is left unset instead.
namespace toProtobuf {

std::string toMyInfoReq();
// The phone verification has two forms with the same arguments; the operation's type tells them
// apart. The link's own form, sent before login, takes its operation as a VerifyOp and sends
// `verifyText` "0" with the number; the form sent while logged in takes a plain operation and
// sends no `verifyText`.
struct VerifyOp {
  std::int32_t op = 0;
};
std::string toImPhoneVerifyReq(std::string_view phoneNumber, VerifyOp op);
std::string toImPhoneVerifyReq(std::string_view phoneNumber, std::int32_t op);
std::string toImPhoneUpdateReq(std::string_view phoneNumberDigest);
std::string toImUpdateMyInfoReq(const OwnProfile& profile);
// `newPasswordDigest` is already the SHA-1 text of the new password; without a phone number the
// request carries an empty `mobile`.
std::string toChangePasswordReq(std::string_view newPasswordDigest, std::optional<std::string_view> mobile,
                                std::string_view verify, std::int32_t lanIp);
// `newPassword` is the clear password; only its digest goes out.
std::string toResetPasswordReq(std::string_view newPassword, std::string_view mobile, std::string_view verify,
                               std::uint32_t ipLan);
std::string toRegisterReq(std::string_view mobile, std::string_view verifyText, std::string_view password);
// No caller: the link's pending account operations (ImNetCenter) are four, and none is this check.
std::string toCheckAccountExistReq(std::string_view userName);
std::string toImGetBindMobileReq();
std::string toLastLogoutQueryReq(std::span<const std::int32_t> uids);
std::string toSubscribeChannelApp(std::int32_t appType);
// `imei` is the device's MAC address text, the same one the registration SMS carried.
std::string toQueryUserPassReq(std::int32_t timestamp, std::string_view spNum, std::string_view imei);
std::string toUpdatePushIdEvent(std::string_view pushId);
std::string toClientConfigReq(bool spNum, bool queryRecordUploadUrl, bool queryRecordDownloadUrl);

}  // namespace toProtobuf
}  // namespace zorva
