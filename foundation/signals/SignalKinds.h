#pragma once

#include <cstdint>
#include <string>

#include "foundation/signals/Signal.h"

namespace zorva {

// Kinds that no part of this client emits yet, kept with their arguments so that an emitter and
// its listeners meet on the kind's shared instance when one comes: a text the service sends to be
// shown, and the birthday or the place the user picks for the own profile.

// the text
class SignalNewTextFromServer : public SignalKind<SignalNewTextFromServer, std::string> {
 public:
  using SignalKind::SignalKind;
};

// the birthday as "yyyyMMdd"
class SignalNewBirthdayWasSet : public SignalKind<SignalNewBirthdayWasSet, std::string> {
 public:
  using SignalKind::SignalKind;
};

// the province id, the city id (the place table's ids)
class SignalLocationWasSet : public SignalKind<SignalLocationWasSet, std::int32_t, std::int32_t> {
 public:
  using SignalKind::SignalKind;
};

}  // namespace zorva
