#pragma once
// The audio manager as the messaging core, its incoming handlers and its facade see it: the player's
// quality for the channel's codec and the studio's pre-recording.
#include <cstdint>
#include <memory>

#include "service/incoming/IncomingPorts.h"

namespace zorva::media {
class AudioMgr;
}

namespace zorva::app {

class CoreAudioPort final : public AudioMgr {
 public:
  explicit CoreAudioPort(std::shared_ptr<media::AudioMgr> audio) : audio_(std::move(audio)) {}
  // Any thread: the player is switched on the main loop.
  void keepPlayerUsingHighQuality(bool on) override;
  // Main thread. 1 when the studio took the switch, else 0.
  std::int32_t switchPrerecordOn(bool on) override;

 private:
  std::shared_ptr<media::AudioMgr> audio_;
};

}  // namespace zorva::app
