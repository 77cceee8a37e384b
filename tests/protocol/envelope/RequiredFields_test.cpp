#include "protocol/envelope/RequiredFields.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/protocol/envelope/HexBytes.h"
#include "tests/protocol/support/ZProtoFields.h"

namespace zorva {
namespace {

using testing::fromHex;

// One received envelope: its kind and the bytes of its message (nullptr: the envelope carries no
// message), and the field the envelope is refused for (nullptr: accepted).
struct Case {
  int uri;
  const char* message;
  const char* missing;
};

pb::ZProto envelopeOf(const Case& c) {
  pb::ZProto envelope;
  envelope.set_uri(static_cast<pb::ZProto_Type>(c.uri));
  if (c.message != nullptr) {
    const auto* field = ZProtoFields::forUri(c.uri);
    EXPECT_NE(field, nullptr) << c.uri;
    if (field != nullptr) {
      EXPECT_TRUE(field->mutableMessage(envelope)->ParsePartialFromString(fromHex(c.message)));
    }
  }
  return envelope;
}

// A location record (longitude "1", latitude "2"), a user's location (uid 1), a media server
// (127.0.0.1 with TCP port 80) and an instant message with its identifier (msgId 1).
#define LOC "0A 01 31 12 01 32"
#define USERLOC "08 01 12 06 " LOC
#define SERVER "0D 7F 00 00 01 12 03 0A 01 50"
#define MSG "0A 02 08 01"

// For every kind that refuses incomplete messages: a complete message, and messages that lack a
// required field, of their own or of a record inside them. A value outside an enum's set counts as
// missing.
const std::vector<Case> kRefusing = {
    // Role, capability and text-limit notices: every field is required.
    {47, "08 01 10 02 18 64", nullptr},
    {47, "10 02 18 64", "sessionUserRoleChanged.uid"},
    {47, "08 01 18 64", "sessionUserRoleChanged.sid"},
    {47, "08 01 10 02 18 01", "sessionUserRoleChanged.role"},
    {48, "08 01 10 02 18 03", nullptr},
    {48, "08 01 10 02 18 04", "sessionUserCapabilityChanged.capability"},
    {48, "10 02 18 01", "sessionUserCapabilityChanged.uid"},
    {49, "08 AD 02 10 03", nullptr},
    {49, "08 AD 02 10 00", "sessionTextLimitModeChanged.textLimitMode"},
    {49, "10 03", "sessionTextLimitModeChanged.sid"},
    // Instant messages: every message needs its identifier, every identifier its msgId.
    {60, "0A 04 " MSG, nullptr},
    {60, "0A 02 0A 00", "imMsgSendReq.msgList[0].id.msgId"},
    {61, "0A 02 08 01 0A 02 08 02", nullptr},
    {61, "0A 02 08 01 0A 02 10 05", "imMsgSendAck.msgList[1].msgId"},
    {62, "0A 04 " MSG " 0A 04 " MSG, nullptr},
    {62, "", nullptr},
    {62, "0A 04 " MSG " 0A 02 10 05", "imMsgReceivedReq.msgList[1].id"},
    {62, "0A 04 0A 02 10 05", "imMsgReceivedReq.msgList[0].id.msgId"},
    {63, "0A 02 08 01", nullptr},
    {63, "0A 00", "imMsgReceivedAck.msgList[0].msgId"},
    {64, "0A 02 08 01", nullptr},
    {64, "0A 02 10 05", "imMsgLocalRead.msgList[0].msgId"},
    {65, "0A 02 08 01", nullptr},
    {65, "0A 00", "imMsgPeerRead.msgList[0].msgId"},
    {66, "08 07 12 04 " MSG, nullptr},
    {66, "12 04 " MSG, "imOfflineMsgReq.requestId"},
    {66, "08 07 12 02 10 05", "imOfflineMsgReq.msgList[0].id"},
    {67, "08 07", nullptr},
    {67, "", "imOfflineMsgAck.requestId"},
    // Locations: a location needs both coordinates, a user's location its uid and location.
    {70, "0A 06 " LOC, nullptr},
    {70, "0A 03 0A 01 31", "imUpdateMyLocationReq.location.latitude"},
    {70, "10 01", "imUpdateMyLocationReq.location"},
    {71, "0A 06 " LOC " 10 05 18 05", nullptr},
    {71, "0A 06 " LOC " 18 05", "imNeighborsReq.range"},
    {71, "0A 06 " LOC " 10 05", "imNeighborsReq.maxCount"},
    {72, "08 00 12 0A " USERLOC, nullptr},
    {72, "08 03", "imNeighborsAck.result"},
    {72, "08 00 12 02 08 01", "imNeighborsAck.userLocationList[0].location"},
    {73, "0A 06 " LOC " 10 05", nullptr},
    {73, "10 05", "imUsersLocationReq.location"},
    {74, "08 00 12 0A " USERLOC, nullptr},
    {74, "12 0A " USERLOC, "imUsersLocationAck.result"},
    {74, "08 00 12 07 08 01 12 03 12 01 32", "imUsersLocationAck.userLocationList[0].location.longitude"},
    {74, "08 00 12 08 12 06 " LOC, "imUsersLocationAck.userLocationList[0].uid"},
    {86, "0A 02 08 01", nullptr},
    {86, "0A 00", "imMsgSavedOnServer.msgList[0].msgId"},
    {101, "08 03", nullptr},
    {101, "08 04", "imUpdateMyLocationAck.result"},
    {110, "0A 02 08 01", nullptr},
    {110, "0A 02 10 05", "imMsgReachedServer.msgList[0].msgId"},
    // One-to-one calls.
    {111, "08 C0 C4 07 10 01", nullptr},
    {111, "10 01", "session1On1CallReq.calleeUid"},
    {112, "08 00 10 05", nullptr},
    {112, "08 04 10 05", "session1On1CallAck.result"},
    {113, "08 01 10 05", nullptr},
    {113, "08 02 10 05", "session1On1CallResponse.response"},
    {113, "08 00", "session1On1CallResponse.calleeUid"},
    {114, "08 91 4E 10 00", nullptr},
    {114, "10 00", "session1On1CancelReq.calleeUid"},
    {115, "08 03 10 05", nullptr},
    {115, "10 05", "session1On1CancelAck.result"},
    {116, "08 05 10 06 18 01", nullptr},
    {116, "08 05 18 01", "session1On1IncomingCallReq.topSid"},
    {116, "10 06", "session1On1IncomingCallReq.callerUid"},
    {117, "08 00 10 91 4E", nullptr},
    {117, "08 00", "session1On1IncomingCallAck.callerUid"},
    {118, "08 88 27", nullptr},
    {118, "10 05", "session1On1CallReady.topSid"},
    {119, "08 00 22 0A " SERVER, nullptr},
    {119, "08 00 22 07 0D 7F 00 00 01 12 00", nullptr},  // a TCP port list that is there but empty
    {119, "22 0A " SERVER, "session1On1JoinAck.result"},
    {119, "08 00 22 0A " SERVER " 22 05 0D 7F 00 00 01", "session1On1JoinAck.mediaProxy[1].tcpPorts"},
    {119, "08 00 22 05 12 03 0A 01 50", "session1On1JoinAck.mediaProxy[0].ipv4"},
    {120, "08 91 4E 10 00", nullptr},
    {120, "08 91 4E 10 01", "session1On1TransReq.type"},
    {122, "08 04 10 05", nullptr},
    {122, "08 05 10 05", "session1On1Event.event"},
    {122, "10 05", "session1On1Event.event"},
    {122, "08 01", "session1On1Event.peerUid"},
    {123, "08 FF FF FF FF FF FF FF FF FF 01 12 0A " SERVER, nullptr},
    {123, "12 0A " SERVER, "session1On1MediaInfoChanged.type"},
    {123, "08 01 12 05 0D 7F 00 00 01", "session1On1MediaInfoChanged.mediaServerList[0].tcpPorts"},
    {136, "08 05 10 01 18 00", nullptr},
    {136, "08 05 10 01", "session1On1PeerCapability.signalFrame"},
    // The microphone queue: every scalar field is required; the list of users may be empty.
    {157, "08 01 10 02 18 01", nullptr},
    {157, "08 01 18 01", "sessionMicqueueDisable.adminUid"},
    {158, "08 01 10 02 18 03", nullptr},
    {158, "08 01 10 02", "sessionMicqueueDrag.uid"},
    {159, "08 01", nullptr},
    {159, "10 05", "sessionMicqueueLeave.channelId"},
    {160, "08 AC 02 10 E9 07", nullptr},
    {160, "0A 00 10 E9 07", "sessionMicqueueJoin.channelId"},  // field 1 with the wrong wire type
    {161, "08 AC 02 10 07 18 E9 07", nullptr},
    {161, "08 AC 02 10 07", "sessionMicqueueKick.uid"},
    {162, "08 AC 02 10 07", nullptr},
    {162, "08 AC 02", "sessionMicqueueKickAll.adminUid"},
    {163, "08 AC 02 10 07 18 E9 07 20 F0 01", nullptr},
    {163, "08 AC 02 10 07 18 E9 07", "sessionMicqueueDoubleTime.time"},
    {164, "08 05 10 AC 02 18 00 20 00", nullptr},
    {164, "08 05 10 AC 02 20 00", "sessionMicqueueMute.isMute"},
    {164, "08 05 10 AC 02 18 01", "sessionMicqueueMute.time"},
    {165, "08 05 10 AC 02 18 01", nullptr},
    {165, "08 05 10 AC 02", "sessionMicqueueMove.isDown"},
    {166, "08 E8 07 10 CE C2 F1 05 18 3C", nullptr},
    {166, "08 E8 07 18 3C", "sessionMicqueueTurn.uid"},
    {167, "08 05 10 AC 02", nullptr},
    {167, "08 05", "sessionMicqueueTimeout.uid"},
    {168, "08 05 10 AC 02", nullptr},
    {168, "10 AC 02", "sessionMicqueueTop.channelId"},
    {169, "08 AC 02 12 0E 08 00 10 01 18 19 20 78 28 E9 07 28 EA 07", nullptr},
    {169, "08 AC 02 12 08 08 00 10 01 18 19 20 78", nullptr},  // an empty queue
    {169, "08 AC 02", "sessionMicqueueListNotify.micqueueInfo"},
    {169, "08 AC 02 12 06 08 00 10 01 18 19", "sessionMicqueueListNotify.micqueueInfo.totalTime"},
    {169, "08 AC 02 12 06 10 01 18 19 20 78", "sessionMicqueueListNotify.micqueueInfo.isMute"},
    {169, "12 08 08 00 10 01 18 19 20 78", "sessionMicqueueListNotify.channelId"},
    {169, nullptr, "sessionMicqueueListNotify"},
    // Message history: the answer's result and every record's peer and messages.
    {200, "08 00 10 07 1A 08 08 05 12 04 " MSG, nullptr},
    {200, "08 04 10 07", "imMsgHistoryAck.result"},
    {200, "08 00 10 07 1A 00", "imMsgHistoryAck.history[0].peerUid"},
    {200, "08 00 1A 06 08 05 12 02 10 01", "imMsgHistoryAck.history[0].msgs[0].id"},
    // Push-ignoring and system messages.
    {213, "08 01 10 00", nullptr},
    {213, "08 00", "updateIgnorePushReq.isIgnore"},
    {213, "08 02 10 01", "updateIgnorePushReq.type"},
    {214, "08 00 10 00 18 01", nullptr},
    {214, "10 00 18 01", "updateIgnorePushAck.result"},
    {216, "08 04", nullptr},
    {216, "08 02", "systemMessageInfo.type"},
    {249, "08 05 10 01", nullptr},
    {249, "10 01 1A 00", "systemMessageInfo2Notify.id"},
    {249, nullptr, "systemMessageInfo2Notify"},
    {294, "08 05", nullptr},
    {294, "", "systemMessageInfo2Ack.id"},
    // Bulletin, broadcast and where a user sits.
    {217, "0D 2C 01 00 00 15 2D 01 00 00", nullptr},
    {217, "15 2D 01 00 00", "sessionBulletinReq.topSid"},
    {218, "08 00 12 03 61 62 63", nullptr},
    {218, "08 03 12 03 61 62 63", "sessionBulletinAck.result"},
    {246, "0A 00", nullptr},  // an empty payload that is set
    {246, "15 2D 01 00 00", "sessionBroadcastSend.pkg"},
    {251, "08 00 12 0F 0D E9 03 00 00 15 2C 01 00 00 1D 2D 01 00 00", nullptr},
    {251, "08 02", nullptr},  // no record: where the user sits reads 0
    {251, "12 05 0D E9 03 00 00", "sessionUserSubsessionAck.result"},
    {251, "08 03 12 05 0D E9 03 00 00", "sessionUserSubsessionAck.result"},
    {251, "08 00 12 05 15 2C 01 00 00", "sessionUserSubsessionAck.info.uid"},
};

#undef LOC
#undef USERLOC
#undef SERVER
#undef MSG

TEST(RequiredFieldsTest, EachRefusingKindDropsAMessageThatLacksARequiredFieldAndTakesAComplete) {
  for (const auto& c : kRefusing) {
    SCOPED_TRACE(std::to_string(c.uri) + " " + (c.message ? c.message : "(no message)"));
    const auto envelope = envelopeOf(c);
    const auto missing = RequiredFields::missing(envelope);
    EXPECT_EQ(missing, c.missing ? std::optional<std::string>(c.missing) : std::nullopt);
    // The message's own completeness test agrees.
    if (const auto* message = ZProtoFields::messageOfKind(envelope)) {
      EXPECT_EQ(missing.has_value(), !message->IsInitialized());
    }
  }
}

TEST(RequiredFieldsTest, TheRefusingKindsAreTheChannelAndInstantMessageKindsEachTested) {
  const std::vector<int> expected{47,  48,  49,  60,  61,  62,  63,  64,  65,  66,  67,  70,  71,  72,
                                  73,  74,  86,  101, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
                                  120, 122, 123, 136, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166,
                                  167, 168, 169, 200, 213, 214, 216, 217, 218, 246, 249, 251, 294};
  EXPECT_EQ(RequiredFields::refusingKinds(), expected);
  std::map<int, std::pair<int, int>> tested;  // accepted, refused
  for (const auto& c : kRefusing) (c.missing ? tested[c.uri].second : tested[c.uri].first)++;
  for (const int uri : expected) {
    SCOPED_TRACE(uri);
    EXPECT_GE(tested[uri].first, 1) << "a complete message";
    EXPECT_GE(tested[uri].second, 1) << "an incomplete message";
  }
}

// An envelope is whole only when every message of the refusing kinds that it carries is: a message
// beside the one of its own kind is checked too, whatever the envelope's kind, and named by its path.
// Messages of the kinds taken as they come are never looked into, wherever they are carried.
TEST(RequiredFieldsTest, EveryRefusingMessageAnEnvelopeCarriesIsChecked) {
  struct Carried {
    int uri;  // the kind whose envelope field holds the message
    const char* message;
  };
  struct Envelope {
    const char* what;
    std::optional<int> uri;  // nullopt: the envelope has no kind
    std::vector<Carried> messages;
    const char* missing;
  };
#define QUEUE "08 AC 02 12 08 08 00 10 01 18 19 20 78"  // a complete queue of sub-channel 300
  const std::vector<Envelope> cases = {
      {"a queue notice with a complete hold beside it", 169, {{169, QUEUE}, {164, "08 05 10 AC 02 18 00 20 00"}}, nullptr},
      {"a queue notice with a hold that lacks its time", 169, {{169, QUEUE}, {164, "08 05 10 AC 02 18 01"}},
       "sessionMicqueueMute.time"},
      {"a queue notice with an empty hold", 169, {{169, QUEUE}, {164, ""}}, "sessionMicqueueMute.channelId"},
      {"an incomplete queue notice is named before what it carries beside it", 169,
       {{169, "08 AC 02 12 06 08 00 10 01 18 19"}, {164, "08 05 10 AC 02 18 01"}},
       "sessionMicqueueListNotify.micqueueInfo.totalTime"},
      {"two incomplete messages beside the kind's own: the first in field order", 169,
       {{251, "12 05 15 2C 01 00 00"}, {169, QUEUE}, {49, "10 03"}}, "sessionTextLimitModeChanged.sid"},
      {"a changed sub-channel, itself taken as it comes, carrying an incomplete received message", 29,
       {{62, "0A 04 0A 02 10 05"}}, "imMsgReceivedReq.msgList[0].id.msgId"},
      {"a changed sub-channel carrying a complete role notice", 29, {{47, "08 01 10 02 18 64"}}, nullptr},
      {"a card notice carrying a timeout without its user", 227, {{227, ""}, {167, "08 05"}}, "sessionMicqueueTimeout.uid"},
      {"an envelope without a kind carrying a role notice with a role outside its set", std::nullopt,
       {{47, "08 01 10 02 18 01"}}, "sessionUserRoleChanged.role"},
      {"a queue notice carrying an incomplete message of a kind taken as it comes", 169,
       {{169, QUEUE}, {28, "12 02 10 05"}, {8, ""}}, nullptr},
  };
#undef QUEUE
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pb::ZProto envelope;
    if (c.uri) envelope.set_uri(static_cast<pb::ZProto_Type>(*c.uri));
    for (const auto& carried : c.messages) {
      const auto* field = ZProtoFields::forUri(carried.uri);
      ASSERT_NE(field, nullptr) << carried.uri;
      ASSERT_TRUE(field->mutableMessage(envelope)->ParsePartialFromString(fromHex(carried.message)));
    }
    EXPECT_EQ(RequiredFields::missing(envelope), c.missing ? std::optional<std::string>(c.missing) : std::nullopt);
  }
}

// Kinds whose messages are taken with absent fields at their defaults: nothing is refused, however
// much is missing.
TEST(RequiredFieldsTest, OtherKindsAreTakenWhateverTheyLack) {
  const std::vector<Case> accepted = {
      {8, "", nullptr},                  // a login answer without its result
      {28, "12 02 10 05", nullptr},      // a sub-channel detail answer without result or sid
      {29, nullptr, nullptr},            // a changed sub-channel detail without its record
      {52, "0A 02 10 01", nullptr},      // a buddy list whose group lacks its id and remark
      {172, "", nullptr},                // a status answer without its result
      {227, "", nullptr},                // a card queue notice has no required field
      {252, "0A 00", nullptr},           // a group notice whose record lacks its id
      {261, "0A 00", nullptr},           // a group message without sender or text
      {304, "12 00", nullptr},           // a queue status answer with an empty entry
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(RequiredFields::missing(envelopeOf(c)), std::nullopt);
  }
  pb::ZProto withoutKind;
  EXPECT_EQ(RequiredFields::missing(withoutKind), std::nullopt);
}

}  // namespace
}  // namespace zorva
