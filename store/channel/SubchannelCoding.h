#pragma once
// The number reading of the keyed coding of a sub-channel record (DBTSubchannel::encodeWithCoder
// and initWithCoder, defined beside it) and of the store's other channel buffer files.
#include <filesystem>
#include <optional>

#include "platform/Value.h"
#include "store/channel/ChannelRecords.h"

namespace zorva {

// A stored 32-bit integer: none for anything else (a text, a real, a number beyond 32 bits).
std::optional<std::int32_t> int32OfValue(const Value& value);

}  // namespace zorva
