#include "protocol/envelope/requests/LinkRequests.h"

#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "protocol/envelope/requests/RequestEnvelope.h"

namespace zorva::toProtobuf {
namespace {

std::string_view loginFrom(const LoginEnvironment& environment) {
  return environment.netMediaType == 1 ? kLoginFromWifi : kLoginFromOther;
}

}  // namespace

std::string toExchangeKeyReq(std::string_view rsaE, std::string_view rsaN) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeExchangeKeyReq);
  pb::ExchangeKeyReq* request = envelope.mutable_exchangekeyreq();
  request->set_rsae(std::string(rsaE));
  request->set_rsan(std::string(rsaN));
  return RequestEnvelope::finish(envelope);
}

std::string toFastResponseAck() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeFastResponse);
  envelope.mutable_fastresponse();
  return RequestEnvelope::finish(envelope);
}

std::string toHeartBeatReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeHeartBeatReq);
  envelope.mutable_heartbeatreq();
  return RequestEnvelope::finish(envelope);
}

std::string toHeartBeatAck(const std::optional<std::string>& challenge, const HeartbeatKeyFunction& genKey) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeHeartBeatAck);
  pb::HeartBeatAck* answer = envelope.mutable_heartbeatack();
  if (challenge && genKey) {
    if (std::optional<std::string> response = genKey(*challenge)) answer->set_response(*std::move(response));
  }
  return RequestEnvelope::finish(envelope);
}

std::string toLoginReq(std::string_view name, std::string_view password, std::string_view imei,
                       bool ignoreBuddyList, const LoginEnvironment& environment) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeLoginReq);
  pb::LoginReq* request = envelope.mutable_loginreq();
  request->set_name(std::string(name));
  request->set_from(std::string(loginFrom(environment)));
  request->set_password(PasswordDigest::sha1Hex(password));
  request->set_imei(std::string(imei));
  request->set_ignorebuddylist(ignoreBuddyList);
  request->set_version(std::string(kProtocolVersion));
  request->set_localipv4(environment.localIpv4);
  request->set_supportforum(true);
  request->set_clientversion(environment.clientVersion);
  request->set_supportsocialnotice(true);
  return RequestEnvelope::finish(envelope);
}

std::string toLogoutReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeLogoutReq);
  envelope.mutable_logoutreq();
  return RequestEnvelope::finish(envelope);
}

std::string toLoginEventAck() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeLoginEventAck);
  envelope.mutable_logineventack();
  return RequestEnvelope::finish(envelope);
}

std::string toGuestLoginReq(std::string_view imei, const LoginEnvironment& environment) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeGuestLoginReq);
  pb::GuestLoginReq* request = envelope.mutable_guestloginreq();
  request->set_imei(std::string(imei));
  request->set_from(std::string(loginFrom(environment)));
  request->set_version(std::string(kProtocolVersion));
  request->set_localipv4(environment.localIpv4);
  request->set_clientversion(environment.clientVersion);
  request->set_supportsocialnotice(true);
  return RequestEnvelope::finish(envelope);
}

std::optional<std::string> toTestSystemMessage() { return std::nullopt; }

ProtocolResult<std::unique_ptr<pb::ZProto>> parseProtoRawData(std::string_view data) { return ZProtoCodec::parseProtoRawData(data); }

}  // namespace zorva::toProtobuf
