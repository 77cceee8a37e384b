#include "protocol/envelope/requests/AccountRequests.h"

#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "protocol/envelope/requests/RequestEnvelope.h"

namespace zorva::toProtobuf {
namespace {

void warnOutOfSet(std::string_view what, std::int32_t value) {
  ProtocolLog::write(ProtocolLog::kModuleService, ProtocolLog::kLevelWarning,
                     std::string(what) + " " + std::to_string(value) + " is not a known value; not sent");
}

void setPhoneVerifyOp(pb::ImPhoneVerifyReq& request, std::int32_t op) {
  if (pb::ImPhoneVerifyReqOp_IsValid(op)) {
    request.set_op(static_cast<pb::ImPhoneVerifyReqOp>(op));
  } else {
    warnOutOfSet("phone verification op", op);
  }
}

pb::ChangePasswordReq* beginChangePassword(pb::ZProto& envelope, std::string newPasswordDigest,
                                           std::optional<std::string_view> mobile, std::string_view verify,
                                           std::uint32_t lanIp) {
  pb::ChangePasswordReq* request = envelope.mutable_changepasswordreq();
  request->set_newpassword(std::move(newPasswordDigest));
  // The number is a required field: an account without one sends it empty.
  request->set_mobile(mobile ? std::string(*mobile) : std::string());
  request->set_verify(std::string(verify));
  request->set_lanip(lanIp);
  return request;
}

}  // namespace

std::string toMyInfoReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeMyInfoReq);
  envelope.mutable_myinforeq();
  return RequestEnvelope::finish(envelope);
}

std::string toImPhoneVerifyReq(std::string_view phoneNumber, VerifyOp op) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImPhoneVerifyReq);
  pb::ImPhoneVerifyReq* request = envelope.mutable_imphoneverifyreq();
  request->set_phonenumber(std::string(phoneNumber));
  setPhoneVerifyOp(*request, op.op);
  request->set_verifytext("0");
  return RequestEnvelope::finish(envelope);
}

std::string toImPhoneVerifyReq(std::string_view phoneNumber, std::int32_t op) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImPhoneVerifyReq);
  pb::ImPhoneVerifyReq* request = envelope.mutable_imphoneverifyreq();
  setPhoneVerifyOp(*request, op);
  request->set_phonenumber(std::string(phoneNumber));
  return RequestEnvelope::finish(envelope);
}

std::string toImPhoneUpdateReq(std::string_view phoneNumberDigest) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImPhoneUpdateReq);
  envelope.mutable_imphoneupdatereq()->set_phonenumberdigest(std::string(phoneNumberDigest));
  return RequestEnvelope::finish(envelope);
}

std::string toImUpdateMyInfoReq(const OwnProfile& profile) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeUpdateMyInfoReq);
  pb::ImUserDetail* detail = envelope.mutable_updatemyinforeq()->mutable_mydetail();
  pb::ImUserInfo* info = detail->mutable_imuserinfo();
  info->set_signature(profile.signature);
  info->set_imid(static_cast<std::uint32_t>(profile.imid));
  info->set_exp(static_cast<std::uint32_t>(profile.exp));
  pb::UserInfo* user = info->mutable_userinfo();
  user->set_uid(static_cast<std::uint32_t>(profile.uid));
  user->set_nickname(profile.nickname);
  if (pb::Gender_IsValid(profile.gender)) {
    user->set_gender(static_cast<pb::Gender>(profile.gender));
  } else {
    warnOutOfSet("gender", profile.gender);
  }
  detail->set_birthday(profile.birthday);
  detail->set_area(static_cast<std::uint32_t>(profile.area));
  detail->set_province(static_cast<std::uint32_t>(profile.province));
  detail->set_city(static_cast<std::uint32_t>(profile.city));
  detail->set_version(static_cast<std::uint32_t>(profile.version));
  detail->set_intro(profile.intro);
  return RequestEnvelope::finish(envelope);
}

std::string toChangePasswordReq(std::string_view newPasswordDigest, std::optional<std::string_view> mobile,
                                std::string_view verify, std::int32_t lanIp) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeChangePasswordReq);
  beginChangePassword(envelope, std::string(newPasswordDigest), mobile, verify, static_cast<std::uint32_t>(lanIp));
  return RequestEnvelope::finish(envelope);
}

std::string toResetPasswordReq(std::string_view newPassword, std::string_view mobile, std::string_view verify,
                               std::uint32_t ipLan) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeChangePasswordReq);
  beginChangePassword(envelope, PasswordDigest::sha1Hex(newPassword), mobile, verify, ipLan);
  return RequestEnvelope::finish(envelope);
}

std::string toRegisterReq(std::string_view mobile, std::string_view verifyText, std::string_view password) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeRegisterReq);
  pb::RegisterReq* request = envelope.mutable_registerreq();
  request->set_mobile(std::string(mobile));
  request->set_verifytext(std::string(verifyText));
  request->set_password(std::string(password));
  request->set_op(pb::RegisterReqOpRegister);
  return RequestEnvelope::finish(envelope);
}

std::string toCheckAccountExistReq(std::string_view userName) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeCheckAccountExistReq);
  envelope.mutable_checkaccountexistreq()->set_username(std::string(userName));
  return RequestEnvelope::finish(envelope);
}

std::string toImGetBindMobileReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeGetBindMobileReq);
  envelope.mutable_getbindmobilereq();
  return RequestEnvelope::finish(envelope);
}

std::string toLastLogoutQueryReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeLastLogoutQueryReq);
  pb::LastLogoutQueryReq* request = envelope.mutable_lastlogoutqueryreq();
  for (std::int32_t uid : uids) request->add_uids(static_cast<std::uint32_t>(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toSubscribeChannelApp(std::int32_t appType) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeAppSubscribeReq);
  pb::AppSubscribeReq* request = envelope.mutable_appsubscribereq();
  if (pb::AppType_IsValid(appType)) {
    request->set_apptype(static_cast<pb::AppType>(appType));
  } else {
    warnOutOfSet("application type", appType);
  }
  return RequestEnvelope::finish(envelope);
}

std::string toQueryUserPassReq(std::int32_t timestamp, std::string_view spNum, std::string_view imei) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeQueryUserPassReq);
  pb::QueryUserPassReq* request = envelope.mutable_queryuserpassreq();
  request->set_imei(std::string(imei));
  request->set_timestamp(std::to_string(timestamp));
  request->set_spnum(std::string(spNum));
  request->set_from(pb::QueryUserPassReqFrom2);
  return RequestEnvelope::finish(envelope);
}

std::string toUpdatePushIdEvent(std::string_view pushId) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeUpdatePushIdEvent);
  pb::UpdatePushIdEvent* event = envelope.mutable_updatepushidevent();
  event->set_type(pb::UpdatePushIdEventType0);
  event->set_pushid(std::string(pushId));
  return RequestEnvelope::finish(envelope);
}

std::string toClientConfigReq(bool spNum, bool queryRecordUploadUrl, bool queryRecordDownloadUrl) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeClientConfigReq);
  pb::ClientConfigReq* request = envelope.mutable_clientconfigreq();
  request->set_spnum(spNum);
  request->set_recordingupload(queryRecordUploadUrl);
  request->set_recordingdownload(queryRecordDownloadUrl);
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
