#include "media/device/InputUnit.h"

#include "media/base/MediaLog.h"

namespace zorva::media {
namespace {

// The unit's lock is held.
int create_locked(input_unit& unit) {
  if (unit.exists) return 0;
  media_log("call create_input_audiounit");
  if (!unit.device) {
    media_log("create_input_audiounit: AudioComponentFindNext failed");
    media_log("create_input_audiounit failed");
    return -1;
  }
  // The device was opened with the capture format and the input callback by its owner; the unit
  // is its capture direction, ready to start.
  unit.exists = true;
  return 0;
}

}  // namespace

int audio_create_input(input_unit& unit) {
  std::lock_guard guard(unit.lock);
  return create_locked(unit);
}

int audio_start_input(input_unit& unit) {
  std::lock_guard guard(unit.lock);
  if (create_locked(unit) != 0) return -1;
  // A desktop sound server has no session to activate: activation always succeeds.
  const int activated = 0;
  if (!unit.device->start_capture()) {
    media_log("%d: call AudioOutputUnitStart...failed %d", activated, -1);
    return -1;
  }
  media_log("%d: call AudioOutputUnitStart...ok", activated);
  return 1;
}

int audio_stop_input(input_unit& unit, bool keep) {
  std::lock_guard guard(unit.lock);
  media_log("call AudioOutputUnitStop...ok");
  if (unit.device) unit.device->stop_capture();  // the device's stop cannot fail
  if (!keep) {
    media_log("call destroy_audio_unit");
    destroy_audio_unit(&unit);
  }
  return 0;
}

void destroy_audio_unit(input_unit* unit) {
  // Our capture direction has nothing to uninitialise or dispose of: the unit is forgotten.
  unit->exists = false;
}

}  // namespace zorva::media
