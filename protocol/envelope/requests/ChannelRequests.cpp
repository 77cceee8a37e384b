#include "protocol/envelope/requests/ChannelRequests.h"

#include "foundation/digest/Digest.h"
#include "protocol/envelope/requests/RequestEnvelope.h"

namespace zorva::toProtobuf {
namespace {

// The MD5 text the service expects for a sub-channel password, or an empty text for none.
std::string passwordMd5Hex(std::string_view text) { return Utils::strMd5(text).value_or(std::string()); }

void setClientIsp(pb::JoinSessionReq& request, std::int32_t ispType) {
  if (pb::IspType_IsValid(ispType)) request.set_clientisp(static_cast<pb::IspType>(ispType));
}

std::uint32_t u32(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

std::string toFavoriteReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeFavoriteReq);
  envelope.mutable_favoritereq();
  return RequestEnvelope::finish(envelope);
}

std::string toGuildReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeGuildReq);
  envelope.mutable_guildreq();
  return RequestEnvelope::finish(envelope);
}

std::string toJoinSessionReq(std::int32_t topSid, std::int32_t ispType) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeJoinSessionReq);
  pb::JoinSessionReq* request = envelope.mutable_joinsessionreq();
  request->set_topsid(u32(topSid));
  setClientIsp(*request, ispType);
  return RequestEnvelope::finish(envelope);
}

std::string toJoinSessionReq(std::int32_t topSid, std::int32_t ispType, std::int32_t subChannel, bool isRelogin) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeJoinSessionReq);
  pb::JoinSessionReq* request = envelope.mutable_joinsessionreq();
  request->set_topsid(u32(topSid));
  setClientIsp(*request, ispType);
  request->set_subsessionid(u32(subChannel));
  request->set_isrejoin(isRelogin);
  return RequestEnvelope::finish(envelope);
}

std::string toSessionFaceReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSessionFaceReq);
  envelope.mutable_sessionfacereq();
  return RequestEnvelope::finish(envelope);
}

std::string toSubSessionListReq(std::int32_t pid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSubsessionListReq);
  envelope.mutable_subsessionlistreq()->set_pid(u32(pid));
  return RequestEnvelope::finish(envelope);
}

std::string toSubSessionListAllReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSubsessionListallReq);
  envelope.mutable_subsessionlistallreq();
  return RequestEnvelope::finish(envelope);
}

std::string toSubSessionNamesReq(std::span<const std::int32_t> subsessionIds) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSubsessionNamesReq);
  pb::SubSessionNamesReq* request = envelope.mutable_subsessionnamesreq();
  for (std::int32_t id : subsessionIds) request->add_subsessionids(u32(id));
  return RequestEnvelope::finish(envelope);
}

std::string toSubSessionDetailReq(std::int32_t sid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSubsessionDetailReq);
  envelope.mutable_subsessiondetailreq()->set_sid(u32(sid));
  return RequestEnvelope::finish(envelope);
}

std::string toVisitSubSession(std::int32_t targetSid, std::optional<std::string_view> password) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeVisitSubsession);
  pb::VisitSubsession* request = envelope.mutable_visitsubsessionreq();
  request->set_targetsid(u32(targetSid));
  request->set_password(password && !password->empty() ? passwordMd5Hex(*password) : std::string());
  return RequestEnvelope::finish(envelope);
}

std::string toSessionPwdReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSessionPwdReq);
  envelope.mutable_sessionpwdreq();
  return RequestEnvelope::finish(envelope);
}

std::string toSubSessionUserListReq(std::int32_t subsessionId) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSubsessionUserListReq);
  envelope.mutable_subsessionuserlistreq()->set_subsessionid(u32(subsessionId));
  return RequestEnvelope::finish(envelope);
}

std::string toSessionUserInfoReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSessionUserInfoReq);
  pb::SessionUserInfoReq* request = envelope.mutable_sessionuserinforeq();
  for (std::int32_t uid : uids) request->add_uidlist(u32(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toSessionOneUserInfoReq(std::int32_t uid) { return toSessionUserInfoReq(std::span(&uid, 1)); }

std::string toQuitSessionReq(std::int32_t topSid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeQuitSessionReq);
  envelope.mutable_quitsessionreq()->set_topsid(u32(topSid));
  return RequestEnvelope::finish(envelope);
}

std::string toSessionOnlineCountReq(std::int32_t topSid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSessionOnlineCountReq);
  envelope.mutable_sessiononlinecountreq()->set_topsid(u32(topSid));
  return RequestEnvelope::finish(envelope);
}

std::string toSessionMicqueueLeaveReq(std::int32_t channelId, std::int32_t uid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSessionMicqueueLeave);
  pb::SessionMicqueueLeave* request = envelope.mutable_sessionmicqueueleave();
  request->set_channelid(u32(channelId));
  request->add_uids(u32(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toSessionMicqueueJoinReq(std::int32_t channelId, std::int32_t uid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSessionMicqueueJoin);
  pb::SessionMicqueueJoin* request = envelope.mutable_sessionmicqueuejoin();
  request->set_channelid(u32(channelId));
  request->add_uids(u32(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toFlowerGiftReq(std::int32_t count, std::int32_t peerUid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeFlowerGiftReq);
  pb::FlowerGiftReq* request = envelope.mutable_flowergiftreq();
  request->set_count(u32(count));
  request->set_peeruid(u32(peerUid));
  return RequestEnvelope::finish(envelope);
}

std::string toSessionUserSubsessionReq(std::int32_t uid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSessionUserSubsessionReq);
  envelope.mutable_sessionusersubsessionreq()->set_user(u32(uid));
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
