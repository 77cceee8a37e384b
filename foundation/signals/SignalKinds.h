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

// Kinds of the composite views' own events, kept for the views that offer them: a click of an
// album's add button, of a back button, a cancel, the remaining time of a timed turn, and a click
// of a recordings button.

class SignalAddAlbumButtonClicked : public SignalKind<SignalAddAlbumButtonClicked> {
 public:
  using SignalKind::SignalKind;
};

class SignalBackButtonClicked : public SignalKind<SignalBackButtonClicked> {
 public:
  using SignalKind::SignalKind;
};

class SignalCanceled : public SignalKind<SignalCanceled> {
 public:
  using SignalKind::SignalKind;
};

// the seconds left
class SignalRemainTimeChanged : public SignalKind<SignalRemainTimeChanged, std::int32_t> {
 public:
  using SignalKind::SignalKind;
};

// the tag of the button clicked
class SignalSocButtonClicked : public SignalKind<SignalSocButtonClicked, std::int32_t> {
 public:
  using SignalKind::SignalKind;
};

// A picture fetched from the network: its address, and the local file it was written to (empty
// when the fetch failed).
class SignalImageFetched : public SignalKind<SignalImageFetched, std::string, std::string> {
 public:
  using SignalKind::SignalKind;
};

}  // namespace zorva
