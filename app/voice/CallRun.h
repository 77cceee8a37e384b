#pragma once
// The program's headless call run: signs in as a guest, calls a user of the world through the call
// service, opens the call's media through the facade and, once the callee has taken the call (the
// embedded world's users answer, speak and hang up by themselves), talks for a while, reporting each
// state, the call's quality values and the voice heard; then hangs up.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/voice/VoiceStartup.h"

namespace zorva {

class RunLoop;

namespace app {

struct CallRunOptions {
  std::int32_t callee = 1001;
  VoiceStartupOptions voice;
  // Talk time once connected (longer until voice went both ways and was counted, within bound).
  std::chrono::milliseconds stay{8000};
  // Every wait gives up after this long.
  std::chrono::milliseconds bound{30000};
  // Voice packets of a user that the media proxy has received so far (the embedded proxy counts
  // them; none: not known).
  std::function<int(std::uint32_t uid)> voice_at_proxy;
  // One report line (states, quality values); the program prints them.
  std::function<void(const std::string&)> report;
};

struct CallRunResult {
  bool signedIn = false;
  std::vector<std::string> states;  // "connecting", "dialling", "connected", "ended"
  bool mediaJoined = false;
  int voiceAtProxy = -1;          // the user's voice packets that reached the proxy (-1: not known)
  std::int64_t framesPlayed = 0;  // the other party's voice played at this device
  std::int64_t bytes = 0;              // call audio in and out while connected
  // The facade's figures: strength 0-2 from the peer's reported RTT (4: none reported yet, 3: no
  // call), rtt the peer's reported RTT, rttc this side's own ping RTT, lac the loss in percent.
  int strength = 3, rtt = 0, rttc = 0, lac = 0;
  bool ok() const { return signedIn && mediaJoined && voiceAtProxy != 0 && framesPlayed > 0 && bytes > 0; }
};

// Runs on the main loop's thread; the account database is the guest's (DBCenter::kGuestName), the
// one the window's guest uses.
CallRunResult runCall(RunLoop& mainLoop, const std::string& address, std::uint16_t port, const CallRunOptions& options);

}  // namespace app
}  // namespace zorva
