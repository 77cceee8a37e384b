#pragma once
// The JSON a room's application push carries (the basketball game's live text), read within fixed
// bounds before anything is handed to the room's view.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/Value.h"

namespace zorva::channel {

inline constexpr std::size_t kMaxRoomPushBytes = 1u << 20;
inline constexpr std::size_t kMaxRoomPushDepth = 32;

// The push's object; none for anything else (not JSON, not an object, too long, too deep).
std::optional<Value> readRoomPush(std::string_view pkg);

}  // namespace zorva::channel
