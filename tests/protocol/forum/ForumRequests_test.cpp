#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <type_traits>

#include "protocol/envelope/requests/BroadcastRequests.h"
#include "protocol/envelope/requests/ForumRequests.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

// The post's type is required: a plain number, possibly outside the set, does not compile.
static_assert(!std::is_invocable_v<decltype(&toProtobuf::toImBroadcastSendReq), std::int64_t, int, std::string_view>);

const RequestCase kForumRequestsCases[] = {
    {"broadcast topic post", [] { return toProtobuf::toImBroadcastSendReq(1, pb::BroadcastType0, "abc"); }, 126,
     "08 7E FA 07 09 08 01 10 00 1A 03 61 62 63"},
    {"broadcast reply widens -1 and sends the empty text",
     [] { return toProtobuf::toImBroadcastReplyReq(-1, pb::BroadcastType1, "", 5, 7); }, 126,
     "08 7E FA 07 13 08 FF FF FF FF FF FF FF FF FF 01 10 01 1A 00 20 05 28 07"},
    {"broadcast type 2", [] { return toProtobuf::toImBroadcastSendReq(1, pb::BroadcastType2, "abc"); }, 126,
     "08 7E FA 07 09 08 01 10 02 1A 03 61 62 63"},
    {"body request, no ids", [] { return toProtobuf::toImBroadcastBodyReq({}); }, 132, "08 84 01 AA 08 00"},
    {"body request keeps 64-bit ids",
     [] {
       const std::array<std::int64_t, 2> ids{5, INT64_MIN};
       return toProtobuf::toImBroadcastBodyReq(ids);
     },
     132, "08 84 01 AA 08 0D 08 05 08 80 80 80 80 80 80 80 80 80 01"},
    {"topic list", [] { return toProtobuf::toImBroadcastListTopicReq(0, 20); }, 128,
     "08 80 01 8A 08 04 08 00 10 14"},
    {"reply list widens the parent id", [] { return toProtobuf::toImBroadcastListReplyReq(-1, 2, 3); }, 130,
     "08 82 01 9A 08 0F 08 FF FF FF FF FF FF FF FF FF 01 10 02 18 03"},
    {"group message", [] { return toProtobuf::toImForumMsgSendReq(9, 300, "hi", "n", 2, 900); }, 259,
     "08 83 02 A2 10 16 0D 2C 01 00 00 12 02 68 69 1D 09 00 00 00 22 01 6E 28 84 07 30 02"},
    {"group message receipt", [] { return toProtobuf::toImForumMsgReceivedAck(300, 9, 900); }, 262,
     "08 86 02 BA 10 0D 0D 2C 01 00 00 15 09 00 00 00 18 84 07"},
    {"unread messages", [] { return toProtobuf::toImForumGetUnreadMsgReq(300); }, 273,
     "08 91 02 92 11 05 0D 2C 01 00 00"},
    {"unread messages received", [] { return toProtobuf::toImForumGetUnreadMsgAckRes(300, 900, 2); }, 281,
     "08 99 02 D2 11 0A 0D 2C 01 00 00 10 02 18 84 07"},
    {"display modes", [] { return toProtobuf::toGetForumDisplayModeReq(); }, 257, "08 81 02 92 10 00"},
    {"save display mode", [] { return toProtobuf::toSaveForumDisplayModeReq(300, true); }, 255,
     "08 FF 01 82 10 07 08 01 15 2C 01 00 00"},
    {"chat window open", [] { return toProtobuf::toUpdateForumChatWindowStateReq(300, true); }, 253,
     "08 FD 01 F2 0F 07 08 01 15 2C 01 00 00"},
    {"forum properties", [] { return toProtobuf::toImGetForumPropertyReq(); }, 275, "08 93 02 A2 11 00"},
    {"join request admitted", [] { return toProtobuf::toImForumAddForumAck(300, 5, true); }, 267,
     "08 8B 02 E2 10 0C 0D 2C 01 00 00 15 05 00 00 00 18 01"},
    {"negative group id keeps its bits", [] { return toProtobuf::toImForumGetUnreadMsgReq(-1); }, 273,
     "08 91 02 92 11 05 0D FF FF FF FF"},
};

TEST(ForumAndBroadcastRequests, BuildTheirEnvelopes) {
  for (const RequestCase& c : kForumRequestsCases) checkRequestCase(c);
}

}  // namespace
}  // namespace zorva
