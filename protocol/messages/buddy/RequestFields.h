#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/envelope/ProtocolLog.h"

// Small steps the request builders of the buddy, profile and chat families share.
namespace zorva::RequestFields {

// The client's ids are signed 32-bit numbers; their wire fields take the same 32 bits unsigned.
inline std::uint32_t wire(std::int32_t id) { return static_cast<std::uint32_t>(id); }

// Appends the uids, in order, to a message's `uidList`.
template <class Message>
void addUidList(Message& message, std::span<const std::int32_t> uids) {
  for (std::int32_t uid : uids) message.add_uidlist(wire(uid));
}

// Sets an enumerated field from a caller's number. A number outside the enumeration's set is not
// sent: the field stays unset and a warning names it. The generated setters take no out-of-set value
// (a checked build stops on one) and a peer reading the set would keep it aside as unknown, so every
// request's enumerated field goes through here rather than being cast.
template <class Enum, class IsValid, class Setter>
void setEnum(std::int32_t value, IsValid isValid, Setter setter, std::string_view what) {
  if (isValid(value)) {
    setter(static_cast<Enum>(value));
    return;
  }
  ProtocolLog::write(ProtocolLog::kModuleService, ProtocolLog::kLevelWarning,
                     std::string(what) + " " + std::to_string(value) + " is not a known value; not sent");
}

}  // namespace zorva::RequestFields
