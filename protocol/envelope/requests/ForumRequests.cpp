#include "protocol/envelope/requests/ForumRequests.h"

#include "protocol/envelope/requests/RequestEnvelope.h"
#include "protocol/messages/buddy/RequestFields.h"

namespace zorva::toProtobuf {

using RequestFields::wire;

std::string toImForumMsgSendReq(std::int32_t seqId, std::int32_t colonyId, std::string_view text,
                                std::string_view nickname, std::int32_t retryCnt, std::int32_t sendTime) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImForumMsgSendReq);
  pb::ImForumMsgSendReq* request = envelope.mutable_imforummsgsendreq();
  request->set_forumid(wire(colonyId));
  request->set_msgtext(std::string(text));
  request->set_seqid(wire(seqId));
  request->set_nickname(std::string(nickname));
  request->set_sendtime(wire(sendTime));
  request->set_retrynum(wire(retryCnt));
  return RequestEnvelope::finish(envelope);
}

std::string toImForumMsgReceivedAck(std::int32_t forumId, std::int32_t sequenceId, std::int32_t sendTime) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImForumMsgReceivedAck);
  pb::ImForumMsgReceivedAck* receipt = envelope.mutable_imforummsgreceivedack();
  receipt->set_forumid(wire(forumId));
  receipt->set_seqid(wire(sequenceId));
  receipt->set_sendtime(wire(sendTime));
  return RequestEnvelope::finish(envelope);
}

std::string toImForumGetUnreadMsgReq(std::int32_t forumId) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImForumGetUnreadMsgReq);
  envelope.mutable_imforumgetunreadmsgreq()->set_forumid(wire(forumId));
  return RequestEnvelope::finish(envelope);
}

std::string toImForumGetUnreadMsgAckRes(std::int32_t forumId, std::int32_t sendTime, std::int32_t count) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImForumGetUnreadMsgAckRes);
  pb::ImForumGetUnreadMsgAckRes* answer = envelope.mutable_imforumgetunreadmsgackres();
  answer->set_forumid(wire(forumId));
  answer->set_sendtime(wire(sendTime));
  answer->set_msgcount(wire(count));
  return RequestEnvelope::finish(envelope);
}

std::string toGetForumDisplayModeReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeGetForumDisplayModeReq);
  envelope.mutable_getforumdisplaymodereq();
  return RequestEnvelope::finish(envelope);
}

std::string toSaveForumDisplayModeReq(std::int32_t forumId, bool autoReceive) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSaveForumDisplayModeReq);
  pb::SaveForumDisplayModeReq* request = envelope.mutable_saveforumdisplaymodereq();
  request->set_forumid(wire(forumId));
  request->set_autodisplay(autoReceive);
  return RequestEnvelope::finish(envelope);
}

std::string toUpdateForumChatWindowStateReq(std::int32_t forumId, bool isOpen) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeUpdateForumChatWindowStateReq);
  pb::UpdateForumChatWindowStateReq* request = envelope.mutable_updateforumchatwindowstatereq();
  request->set_forumid(wire(forumId));
  request->set_open(isOpen);
  return RequestEnvelope::finish(envelope);
}

std::string toImGetForumPropertyReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImGetForumPropertyReq);
  envelope.mutable_imgetforumpropertyreq();
  return RequestEnvelope::finish(envelope);
}

std::string toImForumAddForumAck(std::int32_t forumId, std::int32_t uid, bool approved) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImForumAddForumAck);
  pb::ImForumAddForumAck* answer = envelope.mutable_imforumaddforumack();
  answer->set_forumid(wire(forumId));
  answer->set_requestoruid(wire(uid));
  answer->set_approved(approved);
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
