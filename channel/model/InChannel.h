#pragma once
// The one rule for "the user is in a channel", used by every part of the channel feature: a channel
// id above 0. Channel ids start at 1, so channel 1 counts like any other.
#include <cstdint>

namespace zorva::channel {

inline constexpr bool isInChannel(std::int32_t sid) { return sid >= 1; }

}  // namespace zorva::channel
