#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Request builders of forums (the group chats). Each returns the serialized envelope of one
// request; ids go out unchanged in their 32-bit wire fields. The send time is the caller's clock
// reading in whole seconds since 1970, so that every attempt carries its own.
namespace zorva::toProtobuf {

std::string toImForumMsgSendReq(std::int32_t seqId, std::int32_t colonyId, std::string_view text,
                                std::string_view nickname, std::int32_t retryCnt, std::int32_t sendTime);
std::string toImForumMsgReceivedAck(std::int32_t forumId, std::int32_t sequenceId, std::int32_t sendTime);
std::string toImForumGetUnreadMsgReq(std::int32_t forumId);
std::string toImForumGetUnreadMsgAckRes(std::int32_t forumId, std::int32_t sendTime, std::int32_t count);
// The query carries an empty message.
std::string toGetForumDisplayModeReq();
std::string toSaveForumDisplayModeReq(std::int32_t forumId, bool autoReceive);
std::string toUpdateForumChatWindowStateReq(std::int32_t forumId, bool isOpen);
// Asks for the properties of every forum: the list goes out empty.
std::string toImGetForumPropertyReq();
std::string toImForumAddForumAck(std::int32_t forumId, std::int32_t uid, bool approved);

}  // namespace zorva::toProtobuf
