#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/envelope/ZProto.pb.h"

namespace zorva {

// Which received envelopes are refused for a missing required field.
//
// The codec reads every envelope whatever its required fields hold (MessageCodec), and most kinds are
// taken as they come, an absent field reading as its default. The kinds listed here are not: the
// microphone-queue, role, capability, text-limit, bulletin, broadcast and users' sub-channel messages,
// and the instant-message, receipt, call, location, history, push-ignoring and system-message ones. An
// envelope of one of these kinds whose message, or a record inside it, lacks a required field (an enum
// value outside its set counts as missing) is dropped whole before any handler sees it: nothing is
// stored, answered or heard. So is an envelope of any kind that carries, beside its own, an
// incomplete message of one of these kinds. This is the one place that decides; the link layer asks it of every
// envelope it reads.
class RequiredFields {
 public:
  // The first required field the envelope's message lacks, named by its path from the envelope
  // ("sessionMicqueueListNotify.micqueueInfo.isMute", "imMsgReceivedReq.msgList[1].id.msgId"); the
  // envelope field's own name when the message is absent altogether and needs a field. Every other
  // message of these kinds that the envelope carries beside its own is checked too, after it and in
  // field order, whatever the envelope's `uri` (an envelope is whole only when everything it carries
  // is). nullopt for a complete envelope; messages of the other kinds are never looked into.
  static std::optional<std::string> missing(const pb::ZProto& envelope);

  // The kinds (`uri` values) whose incomplete envelopes are refused, in ascending order.
  static std::vector<int> refusingKinds();
};

}  // namespace zorva
