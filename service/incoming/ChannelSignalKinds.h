#pragma once

#include <cstdint>

#include "foundation/signals/Signal.h"
#include "protocol/envelope/ZProto.pb.h"

namespace zorva {

// Kinds of the channel answers, kept with their arguments so that an emitter and the channel
// screens meet on a kind's shared instance: a sub-channel's detail (answered or changed), the
// sub-channel names, a channel user's information, and changes of the microphone queue or of the
// current sub-channel. The room controller hears these answers as a listener of the messaging core
// today; nothing emits these kinds yet.

// the detail answer
class SignalSubsessionDetailAck : public SignalKind<SignalSubsessionDetailAck, pb::SubSessionDetailAck> {
 public:
  using SignalKind::SignalKind;
};

// the changed detail
class SignalSubsessionDetailChanged : public SignalKind<SignalSubsessionDetailChanged, pb::SubSessionDetailChanged> {
 public:
  using SignalKind::SignalKind;
};

// the names answer
class SignalSubsessionNamesAck : public SignalKind<SignalSubsessionNamesAck, pb::SubSessionNamesAck> {
 public:
  using SignalKind::SignalKind;
};

// the result, the answer
class SignalSessionUserInfoAck : public SignalKind<SignalSessionUserInfoAck, std::int32_t, pb::SessionUserInfoAck> {
 public:
  using SignalKind::SignalKind;
};

class SignalMicQueueDataChanged : public SignalKind<SignalMicQueueDataChanged> {
 public:
  using SignalKind::SignalKind;
};

class SignalSubSessionChanged : public SignalKind<SignalSubSessionChanged> {
 public:
  using SignalKind::SignalKind;
};

}  // namespace zorva
