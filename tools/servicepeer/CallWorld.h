#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// The one-to-one calls of the embedded world. A user called by the client rings (the channel
// world has answered the request with the call's media channel), answers after a few seconds and
// hangs up after a while; a cancel from the client ends the call. On request, one user of the world
// calls the signed-in person once, some seconds after the client's login, so that the incoming
// path can be tried; that caller reports no client version, so the client rings as soon as its own
// media join is done.
class CallWorld {
 public:
  struct Options {
    std::chrono::seconds answerAfter{3};
    std::chrono::seconds hangUpAfter{40};
    // The user who calls in, and when after the first login (none: nobody calls).
    std::uint32_t caller = 1001;
    std::optional<std::chrono::seconds> ringAfterLogin;
  };

  // The channel world answers the call requests; it must outlive this world.
  CallWorld(ServicePeer& peer, ChannelWorld& channels, Options options);
  ~CallWorld();

  // Calls the signed-in person now (on the peer's loop).
  void ringNow();
  // Calls the world has answered and hung up so far.
  int answered() const { return answered_; }
  int hungUp() const { return hungUp_; }

 private:
  void placeAnswer(SessionId session, std::uint32_t callee);

  ChannelWorld& channels_;
  Options options_;
  std::optional<std::uint32_t> callee_;  // the call under way, by the world's user
  std::uint64_t callNumber_ = 0;
  bool rang_ = false;
  std::atomic<int> answered_{0}, hungUp_{0};
  PeerHandlers handlers_;
};

}  // namespace zorva::servicepeer
