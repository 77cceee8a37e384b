#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/messages/im/Im.pb.h"

namespace zorva {

// What the statistics record of a chat message reads of the running client: the message kind of
// a text (2 a voice note, 1 a picture, 0 anything else; without a classifier every text counts
// as plain) and the signed-in account's kind.
struct MessageStatisticsSource {
  std::function<int(std::string_view text)> messageType;
  std::int32_t accountType = 0;
};

// Request builders of one-to-one chat, locations and one-to-one calls. Each returns the
// serialized envelope of one request; ids go out unchanged in their 32-bit wire fields.
namespace toProtobuf {

// `text` goes out as given: the caller has already filtered it.
std::string toImMsgSendReq(std::int32_t msgId, std::int32_t peerId, std::int32_t sendTime, std::string_view text,
                           const MessageStatisticsSource& statistics);
std::string toImMsgLocalRead(std::int32_t peerUid, std::int32_t msgId);
std::string toImMsgLocalReadList(std::int32_t peerUid, std::span<const std::int32_t> msgIds);
std::string toImMsgReceivedAck(std::int32_t peerUid, std::int32_t msgId);
// One identifier and one statistics record per received message, in list order.
std::string toImMsgReceivedAckList(std::span<const pb::ImMsg> msgs, const MessageStatisticsSource& statistics);
std::string toImOfflineMsgAck(std::int32_t requestId, std::span<const pb::ImMsg> msgs,
                              const MessageStatisticsSource& statistics);
std::string toUpdateIgnorePushReq(pb::IgnorePushType type, bool isIgnore);

std::string toImNeighborsReq(std::string_view longitude, std::string_view latitude, std::int32_t range,
                             std::int32_t maxCount, std::int32_t gender, std::string_view site);
// The position goes without a site.
std::string toImUsersLocationReq(std::span<const std::int32_t> uids, std::string_view longitude,
                                 std::string_view latitude);
std::string toImUpdateMyLocation(std::string_view longitude, std::string_view latitude, std::int32_t gender,
                                 std::string_view site);

// The one request whose envelope asks the service for a fast response.
std::string toSession1On1CallReq(std::int32_t calleeUid);
// `response` 0 accepts the call, 1 refuses it.
std::string toSession1On1IncomingCallAck(pb::Session1On1IncomingCallAck_Response response, std::int32_t callerUid);
std::string toSession1On1CallReady(std::int32_t topSid);
std::string toSession1On1CancelReq(std::int32_t calleeUid, std::int32_t reason);

// The answer to a system notice, echoing its id.
std::string toSystemMessageInfo2Ack(std::int32_t id);

}  // namespace toProtobuf
}  // namespace zorva
