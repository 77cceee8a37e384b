#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Helpers every request builder relies on: the envelope kind with its log line, and the heartbeat
// challenge answer.
namespace zorva::Utils {

// Largest heartbeat challenge the answer is computed for.
inline constexpr std::size_t kMaxHeartbeatChallenge = 320;
inline constexpr std::size_t kHeartbeatKeySize = 16;

// Logs "send uri <name>" for the kind at USERLIST, INFO.
void logSendUri(std::int32_t uri);

// Logs the kind and sets it on the envelope.
template <class Envelope>
void setDebugUri(Envelope& envelope, std::int32_t uri) {
  logSendUri(uri);
  envelope.set_uri(static_cast<decltype(envelope.uri())>(uri));
}

// The 16-byte answer to a heartbeat challenge; nothing when the challenge is longer than
// kMaxHeartbeatChallenge or the key function fails (logged), so no stale answer goes out.
std::optional<std::vector<std::uint8_t>> genKey(std::span<const std::uint8_t> challenge);

}  // namespace zorva::Utils
