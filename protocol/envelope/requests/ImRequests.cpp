#include "protocol/envelope/requests/ImRequests.h"

#include <cctype>

#include "protocol/envelope/requests/RequestEnvelope.h"
#include "protocol/messages/buddy/RequestFields.h"

namespace zorva::toProtobuf {
namespace {

using RequestFields::addUidList;
using RequestFields::setEnum;
using RequestFields::wire;

constexpr int kMessageTypeVoiceNote = 2;

// A two-character number as the C library reads one: leading blanks, an optional sign, then the
// digits up to the first other character; nothing readable gives 0.
int readPair(std::string_view pair) {
  std::size_t at = 0;
  while (at < pair.size() && std::isspace(static_cast<unsigned char>(pair[at]))) ++at;
  bool negative = false;
  if (at < pair.size() && (pair[at] == '+' || pair[at] == '-')) negative = pair[at++] == '-';
  int value = 0;
  for (; at < pair.size() && std::isdigit(static_cast<unsigned char>(pair[at])); ++at) value = value * 10 + (pair[at] - '0');
  return negative ? -value : value;
}

// A voice note's text carries its length as "mm:ss" around the first colon.
std::uint32_t voiceNoteSeconds(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || text.size() - colon - 1 < 2) return 0;
  int seconds = readPair(text.substr(colon - 2, 2)) * 60 + readPair(text.substr(colon + 1, 2));
  // A sign in the text must not turn into a length of four billion seconds.
  return seconds > 0 ? static_cast<std::uint32_t>(seconds) : 0;
}

void fillStatistics(pb::StatisticsInfo& record, std::uint32_t peerId, std::string_view text,
                    const MessageStatisticsSource& statistics, bool withVoiceLength) {
  int messageType = statistics.messageType ? statistics.messageType(text) : 0;
  record.add_item(peerId);
  record.add_item(static_cast<std::uint32_t>(messageType));
  record.add_item(wire(statistics.accountType));
  if (withVoiceLength) record.add_item(messageType == kMessageTypeVoiceNote ? voiceNoteSeconds(text) : 0);
}

void fillIdentifier(pb::ImMsgIdentifier& identifier, std::int32_t msgId, std::int32_t peerId) {
  identifier.set_msgid(wire(msgId));
  identifier.set_peerid(wire(peerId));
}

void fillLocation(pb::Location& location, std::string_view longitude, std::string_view latitude) {
  location.set_longitude(std::string(longitude));
  location.set_latitude(std::string(latitude));
}

}  // namespace

std::string toImMsgSendReq(std::int32_t msgId, std::int32_t peerId, std::int32_t sendTime, std::string_view text,
                           const MessageStatisticsSource& statistics) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImMsgSendReq);
  pb::ImMsgSendReq* request = envelope.mutable_immsgsendreq();
  pb::ImMsg* message = request->add_msglist();
  fillIdentifier(*message->mutable_id(), msgId, peerId);
  message->set_sendtime(wire(sendTime));
  message->set_msgtext(std::string(text));
  fillStatistics(*request->add_statlist(), wire(peerId), text, statistics, true);
  return RequestEnvelope::finish(envelope);
}

std::string toImMsgLocalRead(std::int32_t peerUid, std::int32_t msgId) {
  return toImMsgLocalReadList(peerUid, std::span(&msgId, 1));
}

std::string toImMsgLocalReadList(std::int32_t peerUid, std::span<const std::int32_t> msgIds) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImMsgLocalRead);
  pb::ImMsgLocalRead* notice = envelope.mutable_immsglocalread();
  for (std::int32_t msgId : msgIds) fillIdentifier(*notice->add_msglist(), msgId, peerUid);
  return RequestEnvelope::finish(envelope);
}

std::string toImMsgReceivedAck(std::int32_t peerUid, std::int32_t msgId) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImMsgReceivedAck);
  fillIdentifier(*envelope.mutable_immsgreceivedack()->add_msglist(), msgId, peerUid);
  return RequestEnvelope::finish(envelope);
}

std::string toImMsgReceivedAckList(std::span<const pb::ImMsg> msgs, const MessageStatisticsSource& statistics) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImMsgReceivedAck);
  pb::ImMsgReceivedAck* ack = envelope.mutable_immsgreceivedack();
  for (const pb::ImMsg& message : msgs) {
    pb::ImMsgIdentifier* identifier = ack->add_msglist();
    identifier->set_msgid(message.id().msgid());
    identifier->set_peerid(message.id().peerid());
    fillStatistics(*ack->add_statlist(), message.id().peerid(), message.msgtext(), statistics, false);
  }
  return RequestEnvelope::finish(envelope);
}

std::string toImOfflineMsgAck(std::int32_t requestId, std::span<const pb::ImMsg> msgs,
                              const MessageStatisticsSource& statistics) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImOfflineMsgAck);
  pb::ImOfflineMsgAck* ack = envelope.mutable_imofflinemsgack();
  ack->set_requestid(wire(requestId));
  for (const pb::ImMsg& message : msgs) {
    fillStatistics(*ack->add_statlist(), message.id().peerid(), message.msgtext(), statistics, false);
  }
  return RequestEnvelope::finish(envelope);
}

std::string toUpdateIgnorePushReq(pb::IgnorePushType type, bool isIgnore) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeUpdateIgnorePushReq);
  pb::UpdateIgnorePushReq* request = envelope.mutable_updateignorepushreq();
  request->set_type(type);
  request->set_isignore(isIgnore);
  return RequestEnvelope::finish(envelope);
}

std::string toImNeighborsReq(std::string_view longitude, std::string_view latitude, std::int32_t range,
                             std::int32_t maxCount, std::int32_t gender, std::string_view site) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImNeighborsReq);
  pb::ImNeighborsReq* request = envelope.mutable_imneighborsreq();
  fillLocation(*request->mutable_location(), longitude, latitude);
  request->mutable_location()->set_site(std::string(site));
  request->set_range(wire(range));
  request->set_maxcount(wire(maxCount));
  setEnum<pb::Gender>(
      gender, pb::Gender_IsValid, [request](pb::Gender value) { request->set_gender(value); }, "gender");
  return RequestEnvelope::finish(envelope);
}

std::string toImUsersLocationReq(std::span<const std::int32_t> uids, std::string_view longitude,
                                 std::string_view latitude) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUsersLocationReq);
  pb::ImUsersLocationReq* request = envelope.mutable_imuserslocationreq();
  fillLocation(*request->mutable_location(), longitude, latitude);
  addUidList(*request, uids);
  return RequestEnvelope::finish(envelope);
}

std::string toImUpdateMyLocation(std::string_view longitude, std::string_view latitude, std::int32_t gender,
                                 std::string_view site) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUpdateMyLocationReq);
  pb::ImUpdateMyLocationReq* request = envelope.mutable_imupdatemylocationreq();
  fillLocation(*request->mutable_location(), longitude, latitude);
  request->mutable_location()->set_site(std::string(site));
  setEnum<pb::Gender>(
      gender, pb::Gender_IsValid, [request](pb::Gender value) { request->set_gender(value); }, "gender");
  return RequestEnvelope::finish(envelope);
}

std::string toSession1On1CallReq(std::int32_t calleeUid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSession1On1CallReq);
  pb::Session1On1CallReq* request = envelope.mutable_session1on1callreq();
  request->set_calleeuid(wire(calleeUid));
  request->set_version(1);
  envelope.set_needfastresponse(true);
  return RequestEnvelope::finish(envelope);
}

std::string toSession1On1IncomingCallAck(pb::Session1On1IncomingCallAck_Response response, std::int32_t callerUid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSession1On1IncomingCallAck);
  pb::Session1On1IncomingCallAck* answer = envelope.mutable_session1on1incomingcallack();
  answer->set_response(response);
  answer->set_calleruid(wire(callerUid));
  return RequestEnvelope::finish(envelope);
}

std::string toSession1On1CallReady(std::int32_t topSid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSession1On1CallReady);
  envelope.mutable_session1on1callready()->set_topsid(wire(topSid));
  return RequestEnvelope::finish(envelope);
}

std::string toSession1On1CancelReq(std::int32_t calleeUid, std::int32_t reason) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSession1On1CancelReq);
  pb::Session1On1CancelReq* request = envelope.mutable_session1on1cancelreq();
  request->set_calleeuid(wire(calleeUid));
  setEnum<pb::Session1On1CancelReq_Reason>(
      reason, pb::Session1On1CancelReq_Reason_IsValid,
      [request](pb::Session1On1CancelReq_Reason value) { request->set_reason(value); }, "cancel reason");
  return RequestEnvelope::finish(envelope);
}

std::string toSystemMessageInfo2Ack(std::int32_t id) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSystemMessageInfo2Ack);
  envelope.mutable_systemmessageinfo2ack()->set_id(wire(id));
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
