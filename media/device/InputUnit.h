#pragma once
// The capture input unit: the capture direction of the sound device, made when capture first
// starts and forgotten when the microphone goes. Every start and stop of capture goes through
// these functions, whoever drives the state machine's ports.
#include <mutex>

#include "media/device/AudioDevice.h"

namespace zorva::media {

struct input_unit {
  explicit input_unit(AudioDevice* d) : device(d) {}
  AudioDevice* const device;  // nullptr: no capture device to make a unit on
  std::mutex lock;            // the input-unit lock: create, start, stop and destroy
  bool exists = false;        // under lock
};

// Makes the unit when it does not exist yet: 0, or -1 ("create_input_audiounit failed").
int audio_create_input(input_unit& unit);
// Makes the unit when needed and starts capturing: 1, or -1.
int audio_start_input(input_unit& unit);
// Stops capturing. Without `keep` (the microphone is gone) the unit is destroyed as well and the
// stop counts as done whatever the device said. -1 only for a failed stop with `keep`.
int audio_stop_input(input_unit& unit, bool keep);
// Forgets the unit (the next start makes it again). The unit's lock is held by the caller.
void destroy_audio_unit(input_unit* unit);

}  // namespace zorva::media
