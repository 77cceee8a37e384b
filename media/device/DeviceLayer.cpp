#include "media/device/DeviceLayer.h"

#include <mutex>

#include "media/base/MediaLog.h"
#include "media/device/EntryPool.h"
#include "media/net/ReceiveCache.h"
#include "media/stream/DecodingStream.h"

namespace zorva::media {
namespace {

std::mutex g_stage_lock;
int g_stage = 0;  // the stages done: 0 none, 4 all

}  // namespace

int init(AudioSession& session, device_event_fn callback, void* user) {
  std::lock_guard guard(g_stage_lock);
  if (g_stage < 1) {
    if (entry_init(8) != 0) {
      media_log("entry_init failed");
      return -1;
    }
    g_stage = 1;
  }
  if (g_stage < 2) {
    session.audio_session_setup(callback, user);
    g_stage = 2;
  }
  if (g_stage < 3) {
    receive_caches().cache_init();
    g_stage = 3;
  }
  if (g_stage < 4) {
    backend_init();
    g_stage = 4;
  }
  return 0;
}

void cleanup() {
  std::lock_guard guard(g_stage_lock);
  backend_cleanup();
  receive_caches().cache_reset();
  entry_destroy();
  g_stage = 0;
}

}  // namespace zorva::media
