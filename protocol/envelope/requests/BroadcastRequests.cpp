#include "protocol/envelope/requests/BroadcastRequests.h"

#include "protocol/envelope/requests/RequestEnvelope.h"
#include "protocol/messages/buddy/RequestFields.h"

namespace zorva::toProtobuf {
namespace {

using RequestFields::wire;

// 64-bit ids keep their bits; a 32-bit id is widened with its sign first.
std::uint64_t wideId(std::int64_t id) { return static_cast<std::uint64_t>(id); }

void fillPost(pb::ImBroadcastSendReq& post, std::int64_t requestId, pb::BroadcastType type, std::string_view message) {
  post.set_requestid(wideId(requestId));
  post.set_type(type);
  post.set_message(std::string(message));
}

}  // namespace

std::string toImBroadcastSendReq(std::int64_t requestId, pb::BroadcastType type, std::string_view message) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImBroadcastSendReq);
  fillPost(*envelope.mutable_imbroadcastsendreq(), requestId, type, message);
  return RequestEnvelope::finish(envelope);
}

std::string toImBroadcastReplyReq(std::int32_t requestId, pb::BroadcastType type, std::string_view message,
                                  std::int32_t parentMsgId, std::int32_t parentMsgPosterUid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImBroadcastSendReq);
  pb::ImBroadcastSendReq* post = envelope.mutable_imbroadcastsendreq();
  fillPost(*post, requestId, type, message);
  post->set_parentmsgid(wideId(parentMsgId));
  post->set_parentmsgposteruid(wire(parentMsgPosterUid));
  return RequestEnvelope::finish(envelope);
}

std::string toImBroadcastBodyReq(std::span<const std::int64_t> msgIds) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImBroadcastBodyReq);
  pb::ImBroadcastBodyReq* request = envelope.mutable_imbroadcastbodyreq();
  for (std::int64_t id : msgIds) request->add_msgidlist(wideId(id));
  return RequestEnvelope::finish(envelope);
}

std::string toImBroadcastListTopicReq(std::int32_t startTopicId, std::int32_t msgCount) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImBroadcastListTopicReq);
  pb::ImBroadcastListTopicReq* request = envelope.mutable_imbroadcastlisttopicreq();
  request->set_starttopicid(wideId(startTopicId));
  request->set_msgcount(wire(msgCount));
  return RequestEnvelope::finish(envelope);
}

std::string toImBroadcastListReplyReq(std::int32_t parentMsgId, std::int32_t startReplyId, std::int32_t replyCount) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImBroadcastListReplyReq);
  pb::ImBroadcastListReplyReq* request = envelope.mutable_imbroadcastlistreplyreq();
  request->set_parentmsgid(wideId(parentMsgId));
  request->set_startreplyid(wideId(startReplyId));
  request->set_replycount(wire(replyCount));
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
