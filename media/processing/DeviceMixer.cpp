#include "media/processing/DeviceMixer.h"

#include <mutex>

#include "media/base/MediaLog.h"
#include "media/device/EntryPool.h"

namespace zorva::media {
namespace {

// The mixer lock and the process's one mixer (-1: none).
struct DeviceMixerState {
  std::mutex lock;
  int handle = -1;
};

DeviceMixerState& state() {
  static DeviceMixerState s;
  return s;
}

}  // namespace

int ios_mixer_create(const audio_format* format, int inputs) {
  if (inputs > kDeviceMixerInputs) return -1;
  DeviceMixerState& s = state();
  std::lock_guard guard(s.lock);
  if (s.handle != -1) {
    if (entry_get(s.handle)) {  // still made: there is one mixer
      entry_put(s.handle);
      return -1;
    }
    s.handle = -1;
  }
  s.handle = generic_mixer_create(format, inputs);
  return s.handle;
}

int ios_mixer_config_input(int handle, int slot, const audio_format* format, mixer_pull_fn pull, void* context) {
  EntryPin pin(handle);  // the mixer stays made for the whole call
  if (!pin.get<void>() || slot >= kDeviceMixerInputs) return -1;
  if (!format) return slot < 0 ? -1 : generic_mixer_config_input(handle, slot, nullptr, nullptr, nullptr);
  if (!pull || format->bits <= 0 || format->bits % 8 != 0) {
    media_log("mixer_config_input: invalid argments");
    return -1;
  }
  return generic_mixer_config_free_input(handle, slot, format, pull, context);
}

int ios_mixer_pull(int handle, audio_buffer* list) {
  const int heard = generic_mixer_pull(handle, list);
  if (heard <= 0) return heard;
  int total = 0;
  for (audio_buffer* b = list->next; b != list; b = b->next) total += b->length;
  return total;
}

int ios_mixer_destroy(int handle) {
  DeviceMixerState& s = state();
  std::lock_guard guard(s.lock);
  entry_dealloc(handle);
  if (handle == s.handle) s.handle = -1;
  return 0;
}

const mixer_operations ios_mop = {ios_mixer_create, ios_mixer_config_input, ios_mixer_pull, ios_mixer_destroy};

}  // namespace zorva::media
