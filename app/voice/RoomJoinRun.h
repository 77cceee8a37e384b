#pragma once
// The program's headless room run: signs in (an account or a guest), joins a voice channel through the room
// controller (the channel's media opened by the join answer), stays a while listening, takes the
// microphone when the queue gives it a turn (if asked to speak), and reports what it heard and
// saw: the members, the speakers heard, the public text lines.
#include <chrono>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "app/voice/VoiceStartup.h"

namespace zorva {

class RunLoop;

namespace channel {
class RoomController;
}

namespace app {

struct RoomJoinOptions {
  std::uint32_t channel = 87001;
  // The account to sign in with (its own database); empty: a guest, who may listen and write
  // but never line up for the microphone.
  std::string account;
  std::string password;
  std::chrono::seconds stay{15};
  std::chrono::seconds speak{0};  // 0: never queue for the microphone
  // When speaking is asked: stay past `stay` until the turn came and was spoken, for at most
  // `turnBound` in the room (the queue may hold several speakers with their whole turns).
  bool untilTurn = false;
  std::chrono::seconds turnBound{180};
  VoiceStartupOptions voice;
  std::chrono::milliseconds bound{20000};  // each wait for the service gives up after this long
  // Runs once the channel is joined, before the stay (what a person would do in the room).
  std::function<void(channel::RoomController&)> inRoom;
};

struct RoomJoinResult {
  bool signedIn = false;
  bool joined = false;
  std::uint32_t uid = 0;
  std::vector<std::string> members;    // "nickname (uid)"
  std::vector<std::string> speakers;   // speakers heard, "nickname (uid)"
  std::vector<std::string> textLines;  // "name: text"
  std::int64_t framesPlayed = 0;       // voice frames decoded and played at this device
  bool gotTurn = false;                // the queue gave this user the microphone
  bool queued = false;                 // this user lined up for the microphone
  int aheadInQueue = -1;               // without a turn: those still before this user at the end
  std::int64_t roomSeconds = 0;        // how long the run stayed in the room
  double spokeSeconds = 0;
  bool ok(bool wantedToSpeak) const {
    return signedIn && joined && (!wantedToSpeak || gotTurn);
  }
};

// Runs on the main loop's thread.
RoomJoinResult runRoomJoin(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                           const RoomJoinOptions& options);

}  // namespace app
}  // namespace zorva
