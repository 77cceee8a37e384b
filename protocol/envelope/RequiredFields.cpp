#include "protocol/envelope/RequiredFields.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace zorva {

namespace {
namespace completeness {

using Missing = std::optional<std::string>;
using Field = std::pair<bool, std::string_view>;  // whether the message holds it, its name

// The first of the fields that is not held.
Missing firstAbsent(std::initializer_list<Field> fields) {
  for (const auto& [held, name] : fields) {
    if (!held) return std::string(name);
  }
  return std::nullopt;
}

// A field missing in the record held in `field`, named from the message that holds the record.
Missing inside(std::string_view field, Missing missing) {
  if (missing) return std::string(field) + "." + *missing;
  return std::nullopt;
}

// The first element of a list of records that lacks one of its fields.
template <class List, class Check>
Missing eachOf(std::string_view field, const List& list, Check check) {
  for (int i = 0; i < list.size(); ++i) {
    if (auto missing = check(list.Get(i))) return std::string(field) + "[" + std::to_string(i) + "]." + *missing;
  }
  return std::nullopt;
}

// ---- records carried inside the messages

Missing check(const pb::ImMsgIdentifier& m) { return firstAbsent({{m.has_msgid(), "msgId"}}); }
Missing check(const pb::ImMsg& m) {
  if (!m.has_id()) return "id";
  return inside("id", check(m.id()));
}
Missing check(const pb::ServerInfo& m) { return firstAbsent({{m.has_ipv4(), "ipv4"}, {m.has_tcpports(), "tcpPorts"}}); }
Missing check(const pb::Location& m) {
  return firstAbsent({{m.has_longitude(), "longitude"}, {m.has_latitude(), "latitude"}});
}
Missing check(const pb::UserLocation& m) {
  if (auto missing = firstAbsent({{m.has_uid(), "uid"}, {m.has_location(), "location"}})) return missing;
  return inside("location", check(m.location()));
}
Missing check(const pb::ImMsgHistory& m) {
  if (!m.has_peeruid()) return "peerUid";
  return eachOf("msgs", m.msgs(), [](const pb::ImMsg& msg) { return check(msg); });
}
Missing check(const pb::SessionMicqueueInfo& m) {
  return firstAbsent({{m.has_ismute(), "isMute"},
                      {m.has_isdisable(), "isDisable"},
                      {m.has_spendtime(), "spendTime"},
                      {m.has_totaltime(), "totalTime"}});
}
Missing check(const pb::SessionUserSubsessionAck_UserSubsession& m) { return firstAbsent({{m.has_uid(), "uid"}}); }

template <class List>
Missing identifiers(const List& list) {
  return eachOf("msgList", list, [](const pb::ImMsgIdentifier& id) { return check(id); });
}
template <class List>
Missing messages(const List& list) {
  return eachOf("msgList", list, [](const pb::ImMsg& msg) { return check(msg); });
}
template <class List>
Missing servers(std::string_view field, const List& list) {
  return eachOf(field, list, [](const pb::ServerInfo& server) { return check(server); });
}
template <class List>
Missing userLocations(const List& list) {
  return eachOf("userLocationList", list, [](const pb::UserLocation& entry) { return check(entry); });
}

// ---- role, capability and text-limit notices

Missing check(const pb::SessionUserRoleChanged& m) {
  return firstAbsent({{m.has_uid(), "uid"}, {m.has_sid(), "sid"}, {m.has_role(), "role"}});
}
Missing check(const pb::SessionUserCapabilityChanged& m) {
  return firstAbsent({{m.has_uid(), "uid"}, {m.has_sid(), "sid"}, {m.has_capability(), "capability"}});
}
Missing check(const pb::SessionTextLimitModeChanged& m) {
  return firstAbsent({{m.has_sid(), "sid"}, {m.has_textlimitmode(), "textLimitMode"}});
}

// ---- bulletin, broadcast and the users' sub-channel answer

Missing check(const pb::SessionBulletinReq& m) { return firstAbsent({{m.has_topsid(), "topSid"}}); }
Missing check(const pb::SessionBulletinAck& m) { return firstAbsent({{m.has_result(), "result"}}); }
Missing check(const pb::SessionBroadcastSend& m) { return firstAbsent({{m.has_pkg(), "pkg"}}); }
Missing check(const pb::SessionUserSubsessionAck& m) {
  if (!m.has_result()) return "result";
  if (m.has_info()) return inside("info", check(m.info()));
  return std::nullopt;
}

// ---- the microphone queue

Missing check(const pb::SessionMicqueueListNotify& m) {
  if (auto missing = firstAbsent({{m.has_channelid(), "channelId"}, {m.has_micqueueinfo(), "micqueueInfo"}})) return missing;
  return inside("micqueueInfo", check(m.micqueueinfo()));
}
Missing check(const pb::SessionMicqueueJoin& m) { return firstAbsent({{m.has_channelid(), "channelId"}}); }
Missing check(const pb::SessionMicqueueLeave& m) { return firstAbsent({{m.has_channelid(), "channelId"}}); }
Missing check(const pb::SessionMicqueueKick& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_adminuid(), "adminUid"}, {m.has_uid(), "uid"}});
}
Missing check(const pb::SessionMicqueueKickAll& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_adminuid(), "adminUid"}});
}
Missing check(const pb::SessionMicqueueDoubleTime& m) {
  return firstAbsent(
      {{m.has_channelid(), "channelId"}, {m.has_adminuid(), "adminUid"}, {m.has_uid(), "uid"}, {m.has_time(), "time"}});
}
Missing check(const pb::SessionMicqueueDisable& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_adminuid(), "adminUid"}, {m.has_isdisable(), "isDisable"}});
}
Missing check(const pb::SessionMicqueueDrag& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_adminuid(), "adminUid"}, {m.has_uid(), "uid"}});
}
Missing check(const pb::SessionMicqueueMute& m) {
  return firstAbsent(
      {{m.has_channelid(), "channelId"}, {m.has_uid(), "uid"}, {m.has_ismute(), "isMute"}, {m.has_time(), "time"}});
}
Missing check(const pb::SessionMicqueueMove& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_uid(), "uid"}, {m.has_isdown(), "isDown"}});
}
Missing check(const pb::SessionMicqueueTurn& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_uid(), "uid"}, {m.has_time(), "time"}});
}
Missing check(const pb::SessionMicqueueTimeout& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_uid(), "uid"}});
}
Missing check(const pb::SessionMicqueueTop& m) {
  return firstAbsent({{m.has_channelid(), "channelId"}, {m.has_uid(), "uid"}});
}

// ---- instant messages, their delivery states, receipts and read marks

Missing check(const pb::ImMsgSendReq& m) { return messages(m.msglist()); }
Missing check(const pb::ImMsgSendAck& m) { return identifiers(m.msglist()); }
Missing check(const pb::ImMsgReachedServer& m) { return identifiers(m.msglist()); }
Missing check(const pb::ImMsgSavedOnServer& m) { return identifiers(m.msglist()); }
Missing check(const pb::ImMsgPeerRead& m) { return identifiers(m.msglist()); }
Missing check(const pb::ImMsgReceivedReq& m) { return messages(m.msglist()); }
Missing check(const pb::ImMsgReceivedAck& m) { return identifiers(m.msglist()); }
Missing check(const pb::ImMsgLocalRead& m) { return identifiers(m.msglist()); }
Missing check(const pb::ImOfflineMsgReq& m) {
  if (!m.has_requestid()) return "requestId";
  return messages(m.msglist());
}
Missing check(const pb::ImOfflineMsgAck& m) { return firstAbsent({{m.has_requestid(), "requestId"}}); }

// ---- locations

Missing check(const pb::ImUpdateMyLocationReq& m) {
  if (!m.has_location()) return "location";
  return inside("location", check(m.location()));
}
Missing check(const pb::ImUpdateMyLocationAck& m) { return firstAbsent({{m.has_result(), "result"}}); }
Missing check(const pb::ImNeighborsReq& m) {
  if (auto missing = firstAbsent({{m.has_location(), "location"}, {m.has_range(), "range"}, {m.has_maxcount(), "maxCount"}}))
    return missing;
  return inside("location", check(m.location()));
}
Missing check(const pb::ImNeighborsAck& m) {
  if (!m.has_result()) return "result";
  return userLocations(m.userlocationlist());
}
Missing check(const pb::ImUsersLocationReq& m) {
  if (!m.has_location()) return "location";
  return inside("location", check(m.location()));
}
Missing check(const pb::ImUsersLocationAck& m) {
  if (!m.has_result()) return "result";
  return userLocations(m.userlocationlist());
}

// ---- one-to-one calls

Missing check(const pb::Session1On1CallReq& m) { return firstAbsent({{m.has_calleeuid(), "calleeUid"}}); }
Missing check(const pb::Session1On1CallAck& m) { return firstAbsent({{m.has_result(), "result"}}); }
Missing check(const pb::Session1On1CallResponse& m) {
  return firstAbsent({{m.has_response(), "response"}, {m.has_calleeuid(), "calleeUid"}});
}
Missing check(const pb::Session1On1CancelReq& m) { return firstAbsent({{m.has_calleeuid(), "calleeUid"}}); }
Missing check(const pb::Session1On1CancelAck& m) { return firstAbsent({{m.has_result(), "result"}}); }
Missing check(const pb::Session1On1IncomingCallReq& m) {
  return firstAbsent({{m.has_calleruid(), "callerUid"}, {m.has_topsid(), "topSid"}});
}
Missing check(const pb::Session1On1IncomingCallAck& m) {
  return firstAbsent({{m.has_response(), "response"}, {m.has_calleruid(), "callerUid"}});
}
Missing check(const pb::Session1On1CallReady& m) { return firstAbsent({{m.has_topsid(), "topSid"}}); }
Missing check(const pb::Session1On1JoinAck& m) {
  if (!m.has_result()) return "result";
  return servers("mediaProxy", m.mediaproxy());
}
Missing check(const pb::Session1On1TransReq& m) { return firstAbsent({{m.has_peerid(), "peerId"}, {m.has_type(), "type"}}); }
Missing check(const pb::Session1On1Event& m) { return firstAbsent({{m.has_event(), "event"}, {m.has_peeruid(), "peerUid"}}); }
Missing check(const pb::Session1On1MediaInfoChanged& m) {
  if (!m.has_type()) return "type";
  return servers("mediaServerList", m.mediaserverlist());
}
Missing check(const pb::Session1On1PeerCapability& m) {
  return firstAbsent({{m.has_uid(), "uid"}, {m.has_speexmod4(), "speexMod4"}, {m.has_signalframe(), "signalFrame"}});
}

// ---- history, push-ignoring and system messages

Missing check(const pb::ImMsgHistoryAck& m) {
  if (!m.has_result()) return "result";
  return eachOf("history", m.history(), [](const pb::ImMsgHistory& record) { return check(record); });
}
Missing check(const pb::UpdateIgnorePushReq& m) { return firstAbsent({{m.has_type(), "type"}, {m.has_isignore(), "isIgnore"}}); }
Missing check(const pb::UpdateIgnorePushAck& m) { return firstAbsent({{m.has_result(), "result"}}); }
Missing check(const pb::SystemMessageInfo& m) { return firstAbsent({{m.has_type(), "type"}}); }
Missing check(const pb::SystemMessageInfo2Notify& m) { return firstAbsent({{m.has_id(), "id"}}); }
Missing check(const pb::SystemMessageInfo2Ack& m) { return firstAbsent({{m.has_id(), "id"}}); }

// The message of one kind, read from its envelope field. An absent message reads as its empty default,
// which handlers would take as a message with every field at its default: a kind whose message needs
// a field of its own is refused without it too, named by the envelope field.
template <auto Has, auto Get>
Missing carried(const pb::ZProto& envelope, std::string_view field) {
  auto missing = check((envelope.*Get)());
  if (!missing) return std::nullopt;
  if (!(envelope.*Has)()) return std::string(field);
  return std::string(field) + "." + *missing;
}

template <auto Has>
bool holds(const pb::ZProto& envelope) {
  return (envelope.*Has)();
}

struct Kind {
  pb::ZProto_Type uri;
  std::string_view field;  // the envelope field that carries the kind's message
  Missing (*missing)(const pb::ZProto&, std::string_view);
  bool (*present)(const pb::ZProto&);  // whether the envelope holds that field
};

#define ZORVA_KIND(uri, field, accessor)                                                   \
  Kind {                                                                                  \
    pb::uri, field, &carried<&pb::ZProto::has_##accessor, &pb::ZProto::accessor>,         \
        &holds<&pb::ZProto::has_##accessor>                                               \
  }

// Every kind whose incomplete envelopes are refused, in ascending `uri` order. Kinds not listed here
// are taken with absent fields at their defaults.
constexpr Kind kKinds[] = {
    ZORVA_KIND(ZProto_TypeSessionUserRoleChanged, "sessionUserRoleChanged", sessionuserrolechanged),
    ZORVA_KIND(ZProto_TypeSessionUserCapabilityChanged, "sessionUserCapabilityChanged", sessionusercapabilitychanged),
    ZORVA_KIND(ZProto_TypeSessionTextLimitModeChanged, "sessionTextLimitModeChanged", sessiontextlimitmodechanged),
    ZORVA_KIND(ZProto_TypeImMsgSendReq, "imMsgSendReq", immsgsendreq),
    ZORVA_KIND(ZProto_TypeImMsgSendAck, "imMsgSendAck", immsgsendack),
    ZORVA_KIND(ZProto_TypeImMsgReceivedReq, "imMsgReceivedReq", immsgreceivedreq),
    ZORVA_KIND(ZProto_TypeImMsgReceivedAck, "imMsgReceivedAck", immsgreceivedack),
    ZORVA_KIND(ZProto_TypeImMsgLocalRead, "imMsgLocalRead", immsglocalread),
    ZORVA_KIND(ZProto_TypeImMsgPeerRead, "imMsgPeerRead", immsgpeerread),
    ZORVA_KIND(ZProto_TypeImOfflineMsgReq, "imOfflineMsgReq", imofflinemsgreq),
    ZORVA_KIND(ZProto_TypeImOfflineMsgAck, "imOfflineMsgAck", imofflinemsgack),
    ZORVA_KIND(ZProto_TypeImUpdateMyLocationReq, "imUpdateMyLocationReq", imupdatemylocationreq),
    ZORVA_KIND(ZProto_TypeImNeighborsReq, "imNeighborsReq", imneighborsreq),
    ZORVA_KIND(ZProto_TypeImNeighborsAck, "imNeighborsAck", imneighborsack),
    ZORVA_KIND(ZProto_TypeImUsersLocationReq, "imUsersLocationReq", imuserslocationreq),
    ZORVA_KIND(ZProto_TypeImUsersLocationAck, "imUsersLocationAck", imuserslocationack),
    ZORVA_KIND(ZProto_TypeImMsgSavedOnServer, "imMsgSavedOnServer", immsgsavedonserver),
    ZORVA_KIND(ZProto_TypeImUpdateMyLocationAck, "imUpdateMyLocationAck", imupdatemylocationack),
    ZORVA_KIND(ZProto_TypeImMsgReachedServer, "imMsgReachedServer", immsgreachedserver),
    ZORVA_KIND(ZProto_TypeSession1On1CallReq, "session1On1CallReq", session1on1callreq),
    ZORVA_KIND(ZProto_TypeSession1On1CallAck, "session1On1CallAck", session1on1callack),
    ZORVA_KIND(ZProto_TypeSession1On1CallResponse, "session1On1CallResponse", session1on1callresponse),
    ZORVA_KIND(ZProto_TypeSession1On1CancelReq, "session1On1CancelReq", session1on1cancelreq),
    ZORVA_KIND(ZProto_TypeSession1On1CancelAck, "session1On1CancelAck", session1on1cancelack),
    ZORVA_KIND(ZProto_TypeSession1On1IncomingCallReq, "session1On1IncomingCallReq", session1on1incomingcallreq),
    ZORVA_KIND(ZProto_TypeSession1On1IncomingCallAck, "session1On1IncomingCallAck", session1on1incomingcallack),
    ZORVA_KIND(ZProto_TypeSession1On1CallReady, "session1On1CallReady", session1on1callready),
    ZORVA_KIND(ZProto_TypeSession1On1JoinAck, "session1On1JoinAck", session1on1joinack),
    ZORVA_KIND(ZProto_TypeSession1On1TransReq, "session1On1TransReq", session1on1transreq),
    ZORVA_KIND(ZProto_TypeSession1On1Event, "session1On1Event", session1on1event),
    ZORVA_KIND(ZProto_TypeSession1On1MediaInfoChanged, "session1On1MediaInfoChanged", session1on1mediainfochanged),
    ZORVA_KIND(ZProto_TypeSession1On1PeerCapability, "session1On1PeerCapability", session1on1peercapability),
    ZORVA_KIND(ZProto_TypeSessionMicqueueDisable, "sessionMicqueueDisable", sessionmicqueuedisable),
    ZORVA_KIND(ZProto_TypeSessionMicqueueDrag, "sessionMicqueueDrag", sessionmicqueuedrag),
    ZORVA_KIND(ZProto_TypeSessionMicqueueLeave, "sessionMicqueueLeave", sessionmicqueueleave),
    ZORVA_KIND(ZProto_TypeSessionMicqueueJoin, "sessionMicqueueJoin", sessionmicqueuejoin),
    ZORVA_KIND(ZProto_TypeSessionMicqueueKick, "sessionMicqueueKick", sessionmicqueuekick),
    ZORVA_KIND(ZProto_TypeSessionMicqueueKickAll, "sessionMicqueueKickAll", sessionmicqueuekickall),
    ZORVA_KIND(ZProto_TypeSessionMicqueueDoubleTime, "sessionMicqueueDoubleTime", sessionmicqueuedoubletime),
    ZORVA_KIND(ZProto_TypeSessionMicqueueMute, "sessionMicqueueMute", sessionmicqueuemute),
    ZORVA_KIND(ZProto_TypeSessionMicqueueMove, "sessionMicqueueMove", sessionmicqueuemove),
    ZORVA_KIND(ZProto_TypeSessionMicqueueTurn, "sessionMicqueueTurn", sessionmicqueueturn),
    ZORVA_KIND(ZProto_TypeSessionMicqueueTimeout, "sessionMicqueueTimeout", sessionmicqueuetimeout),
    ZORVA_KIND(ZProto_TypeSessionMicqueueTop, "sessionMicqueueTop", sessionmicqueuetop),
    ZORVA_KIND(ZProto_TypeSessionMicqueueNotify, "sessionMicqueueListNotify", sessionmicqueuelistnotify),
    ZORVA_KIND(ZProto_TypeImMsgHistoryAck, "imMsgHistoryAck", immsghistoryack),
    ZORVA_KIND(ZProto_TypeUpdateIgnorePushReq, "updateIgnorePushReq", updateignorepushreq),
    ZORVA_KIND(ZProto_TypeUpdateIgnorePushAck, "updateIgnorePushAck", updateignorepushack),
    ZORVA_KIND(ZProto_TypeSystemMessageInfo, "systemMessageInfo", systemmessageinfo),
    ZORVA_KIND(ZProto_TypeSessionBulletinReq, "sessionBulletinReq", sessionbulletinreq),
    ZORVA_KIND(ZProto_TypeSessionBulletinAck, "sessionBulletinAck", sessionbulletinack),
    ZORVA_KIND(ZProto_TypeSessionBroadcastSend, "sessionBroadcastSend", sessionbroadcastsend),
    ZORVA_KIND(ZProto_TypeSystemMessageInfo2Notify, "systemMessageInfo2Notify", systemmessageinfo2notify),
    ZORVA_KIND(ZProto_TypeSessionUserSubsessionAck, "sessionUserSubsessionAck", sessionusersubsessionack),
    ZORVA_KIND(ZProto_TypeSystemMessageInfo2Ack, "systemMessageInfo2Ack", systemmessageinfo2ack),
};

#undef ZORVA_KIND

const Kind* kindOf(int uri) {
  for (const auto& kind : kKinds) {
    if (kind.uri == uri) return &kind;
  }
  return nullptr;
}

}  // namespace completeness
}  // namespace

std::optional<std::string> RequiredFields::missing(const pb::ZProto& envelope) {
  // The envelope's own kind first: its message is needed even when absent.
  const auto* own = envelope.has_uri() ? completeness::kindOf(envelope.uri()) : nullptr;
  if (own != nullptr) {
    if (auto missing = own->missing(envelope, own->field)) return missing;
  }
  // Then every other message of these kinds that the envelope carries, whatever its `uri`: handlers
  // read only the field of the envelope's kind, yet a sender that put an incomplete message beside a
  // complete one (a microphone-queue notice with a mute that lacks its time) sent an envelope that is
  // not whole, and taking it would accept what these kinds refuse everywhere else.
  for (const auto& kind : completeness::kKinds) {
    if (&kind == own || !kind.present(envelope)) continue;
    if (auto missing = kind.missing(envelope, kind.field)) return missing;
  }
  return std::nullopt;
}

std::vector<int> RequiredFields::refusingKinds() {
  std::vector<int> uris;
  for (const auto& kind : completeness::kKinds) uris.push_back(kind.uri);
  return uris;
}

}  // namespace zorva
