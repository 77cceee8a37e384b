#pragma once

#include <cstdint>

namespace zorva::incoming {

// No listener hears of the envelope.
inline constexpr std::int32_t kDrop = -1;
// The answer carried no result, or one outside its set: a failure the listeners can tell apart from
// the service's own codes. Such an answer (a refusal code of a newer service, a cut envelope) cannot be
// read, so it is never taken as 0: that would show the person as done what the service may have
// refused, a failure reported as success.
inline constexpr std::int32_t kNoResult = -2;

// The answer's result, or kNoResult when it is missing or was out of its set (kept as unknown).
template <class Message>
std::int32_t resultOf(const Message& message) {
  return message.has_result() ? static_cast<std::int32_t>(message.result()) : kNoResult;
}

template <class Message>
bool succeeded(const Message& message) {
  return message.has_result() && static_cast<std::int32_t>(message.result()) == 0;
}

}  // namespace zorva::incoming
