#pragma once

#include "foundation/signals/Signal.h"

namespace zorva {

// A timer's tick, without arguments.
class SignalTimeout : public SignalKind<SignalTimeout> {
 public:
  using SignalKind::SignalKind;
};

}  // namespace zorva
