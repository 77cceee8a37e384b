#pragma once
// The one rule for "the user is in a channel", used by every part of the channel feature: a channel
// id above 0. Channel ids start at 1, so channel 1 counts like any other, also where a channel is
// left (a join of another channel, the room menu's quit). Leaving only above 1 kept a user in
// channel 1 after quitting, and a join elsewhere left the model naming channel 1 (a join answer
// keeps a top channel already set).
#include <cstdint>

namespace zorva::channel {

inline constexpr bool isInChannel(std::int32_t sid) { return sid >= 1; }

}  // namespace zorva::channel
