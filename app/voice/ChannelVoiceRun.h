#pragma once
// The program's headless voice run: signs in as a guest, joins a voice channel, opens its media
// through the glue (the channel's media proxies, top channel and sub-channel from the joined
// channel's information), logs in at the media proxy and speaks for a while; a second member of the
// channel listens and says back what it hears, which the engine plays. The log says what happened
// at each step.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/voice/VoiceStartup.h"

namespace zorva {

class RunLoop;

namespace app {

struct ChannelVoiceOptions {
  std::uint32_t channel = 87001;
  VoiceStartupOptions voice;
  // Speaking lasts at least this long, until the listener has heard `frames_wanted` frames and this
  // device has played as many frames of the listener's echo.
  std::chrono::milliseconds speak_for{3000};
  std::int64_t frames_wanted = 20;
  // Every wait gives up after this long.
  std::chrono::milliseconds bound{30000};
  // Voice packets the media proxy took from a member, when the program runs the proxy itself (empty:
  // not known to the client).
  std::function<int(std::uint32_t uid)> voice_at_proxy;
};

struct ChannelVoiceResult {
  bool signedIn = false;
  bool joined = false;
  bool mediaLoggedIn = false;  // TCP and UDP at the media proxy
  int voiceSent = -1;          // voice packets at the proxy, -1 when not known
  std::int64_t voiceHeard = 0; // frames the listener heard
  std::int64_t framesPlayed = 0;   // frames of the listener's echo decoded and played at the device
  std::int64_t framesEchoed = 0;   // frames the listener said back
  bool listenerHeardBack = false;  // some of them were
  // Why the run stopped short of speaking and being heard back (empty when it did not).
  std::string failure;
  bool ok() const {
    return signedIn && joined && mediaLoggedIn && voiceHeard > 0 && voiceSent != 0 && listenerHeardBack;
  }
};

// Runs on the main loop's thread; the account database is the guest's (DBCenter::kGuestName), the
// one the window's guest uses.
ChannelVoiceResult runChannelVoice(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                                   const ChannelVoiceOptions& options);

// The run's report line: "guest: joined channel 87001, media login done, 96 voice packets sent, 190
// frames heard, 188 echo frames played", or, when the run stopped short, what it reached and
// "no voice packets sent: <why>" (no count of the proxy's that is not known).
std::string channelVoiceReport(std::uint32_t channel, const ChannelVoiceResult& result);

}  // namespace app
}  // namespace zorva
