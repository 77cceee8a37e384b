#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace zorva::servicepeer {

// How the world's simulated users are heard: the service peer's worlds decide who speaks where and
// when; the media side (wired in by whoever runs both peers) turns that into voice messages. A
// speaker says one packet every kPacketPeriod; packets are counted from 0 and the speech they are
// cut from starts again after its end.
struct WorldVoice {
  static constexpr std::chrono::milliseconds kPacketPeriod{80};
  // What a one-to-one call's other party says in the call's media channel besides speech: it has
  // entered the channel and waits (said until the call is taken), it has taken the call, or its
  // round trip to the proxy (said while talking, every kRoundTripPeriod).
  enum class Signal { present, accepted, roundTrip };
  static constexpr std::chrono::seconds kRoundTripPeriod{5};
  // The round trip the world's users report: they sit next to the proxy.
  static constexpr std::uint32_t kRoundTripMs = 1;

  // Says packet `packet` of the speech as `uid` into the media channel `ssid`.
  std::function<void(std::uint32_t uid, std::uint32_t ssid, std::uint32_t packet)> speak;
  // Says a signal as `uid` into the call's media channel `ssid`.
  std::function<void(std::uint32_t uid, std::uint32_t ssid, Signal signal)> signal;
};

}  // namespace zorva::servicepeer
