#pragma once
// The keyed coding of a sub-channel record: every field under a key equal to its name ("title",
// "sid", "pid", "codec", "style", "is_protect", "sort", ..., "top_sid", "time_stamp", "deny_voice",
// "topAccessLimit"). The store's channel buffer files hold dictionaries of these; a record decoded
// here is a plain value that no buffer holds until the store files it.
#include <filesystem>
#include <optional>

#include "platform/Value.h"
#include "store/channel/ChannelRecords.h"

namespace zorva {

// A stored 32-bit integer: none for anything else (a text, a real, a number beyond 32 bits).
std::optional<std::int32_t> int32OfValue(const Value& value);

Value encodeSubchannel(const DBTSubchannel& record);
// A missing key reads as 0, false or no title; a key of the wrong type (a text where a number
// belongs, a number outside 32 bits, ...) makes the whole record none.
std::optional<DBTSubchannel> decodeSubchannel(const Value& coded);

}  // namespace zorva
