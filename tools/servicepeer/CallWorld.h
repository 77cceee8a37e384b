#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"
#include "tools/servicepeer/WorldVoice.h"

namespace zorva::servicepeer {

// The one-to-one calls of the embedded world. A user called by the client rings (the channel
// world has answered the request with the call's media channel), answers after a few seconds and
// hangs up after a while; a cancel from the client ends the call. On request, one user of the world
// calls the signed-in person once, some seconds after the client's login, so that the incoming
// path can be tried; that caller reports no client version, so the client rings as soon as its own
// media join is done. A few seconds into each call the service renews the call's media servers
// (the same proxies, handed out again), as it does when it moves a call. With a voice, the world's user is heard in the call's media channel: a
// called user says it is there until it takes the call; from the moment the call is taken the
// world's user speaks (and reports its round trip) until the call ends.
class CallWorld {
 public:
  // How the called user answers one call of the client.
  struct Answer {
    enum class Kind { take, refuse, busy, away };
    Kind kind = Kind::take;
    // A taken call: how long the user talks before hanging up (none: the world's usual time).
    std::optional<std::chrono::milliseconds> talk;
  };
  // "take", "take@<seconds>", "refuse", "busy" or "away" (out of service), comma-separated, in the
  // order of the client's calls; what cannot be read is left out. Null or empty: none.
  static std::vector<Answer> answersFromText(const char* text);

  struct Options {
    std::chrono::milliseconds answerAfter{std::chrono::seconds(3)};
    std::chrono::milliseconds hangUpAfter{std::chrono::seconds(40)};
    // The answers to the client's calls, in order (after the last, every call is taken): a refused
    // call is refused when the answer falls due, a busy or unreachable line is said so then.
    std::vector<Answer> answers;
    // When, after the call is taken, its media servers are renewed (none: never).
    std::optional<std::chrono::milliseconds> renewMediaAfter{std::chrono::seconds(4)};
    // The user who calls in, and when after the first successful account login (none: nobody calls).
    std::uint32_t caller = 1001;
    std::optional<std::chrono::seconds> ringAfterLogin;
    // The media side (empty: the world's users are not heard).
    WorldVoice voice;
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
  // The world's user hangs up `hangUpAfter` from now, unless the call ended before.
  void hangUpLater(SessionId session, std::uint32_t user, std::uint64_t number, std::chrono::milliseconds after);
  // The call's media servers renewed `renewMediaAfter` from now, unless the call ended before.
  void renewMediaLater(SessionId session, std::uint32_t user, std::uint64_t number);
  // The called user does not take the call: it refuses it, or the service says the line is busy or
  // out of service.
  void turnDown(SessionId session, std::uint32_t callee, Answer::Kind why);
  // The world's user takes the call: it is heard from now on.
  void startTalking();
  void endCall();
  // Says the signal in the call's media channel, once that channel is known.
  void signal(WorldVoice::Signal what);
  void voiceTick();
  void startVoiceTimers();
  void stopVoiceTimers();

  ChannelWorld& channels_;
  Options options_;
  std::optional<std::uint32_t> callee_;  // the call under way, by the world's user
  std::optional<SessionId> session_;     // the client's link, once known
  bool talking_ = false;
  bool announce_ = false;  // says it is there while the call rings (the called user does)
  std::uint32_t packet_ = 0;  // the next packet of the call's speech
  // The media channel of the latest call with each of the world's users.
  std::map<std::uint32_t, std::uint32_t> mediaChannel_;
  // The media proxies of the latest call with each of the world's users, as its join answer named them.
  std::map<std::uint32_t, std::vector<pb::ServerInfo>> mediaServers_;
  std::uint64_t callNumber_ = 0;
  std::size_t nextAnswer_ = 0;  // the client's calls so far
  bool rang_ = false;
  std::atomic<int> answered_{0}, hungUp_{0};
  std::shared_ptr<Timer> voiceTimer_, roundTripTimer_;  // while a call rings or talks
  PeerHandlers handlers_;
};

}  // namespace zorva::servicepeer
