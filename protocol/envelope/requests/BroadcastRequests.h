#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/envelope/ZorvaCsEnums.pb.h"

// Request builders of broadcast topics and replies. Each returns the serialized envelope of one
// request.
namespace zorva::toProtobuf {

// A topic post.
std::string toImBroadcastSendReq(std::int64_t requestId, pb::BroadcastType type, std::string_view message);
// A reply post: the 32-bit ids are widened with their sign, and fields 4 and 5 always go out.
std::string toImBroadcastReplyReq(std::int32_t requestId, pb::BroadcastType type, std::string_view message,
                                  std::int32_t parentMsgId, std::int32_t parentMsgPosterUid);
std::string toImBroadcastBodyReq(std::span<const std::int64_t> msgIds);
std::string toImBroadcastListTopicReq(std::int32_t startTopicId, std::int32_t msgCount);
std::string toImBroadcastListReplyReq(std::int32_t parentMsgId, std::int32_t startReplyId, std::int32_t replyCount);

}  // namespace zorva::toProtobuf
