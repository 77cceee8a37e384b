#pragma once
// The device layer's start and end for the whole process: the entry pool, the audio session, the
// receive caches and the decoding back end.
#include "media/device/AudioSession.h"

namespace zorva::media {

// Starts the layer in stages, in this order: the entry pool of eight handles, the audio session
// with the device callback (which reports the microphone, the route and the volume at once), the
// receive caches, the decoding back end. 0, or -1 with "entry_init failed" when the pool cannot be
// made; a later call resumes at the stage that failed, and a call once all are done does nothing.
int init(AudioSession& session, device_event_fn callback, void* user);
// Ends the layer: the decoding back end, the receive caches, then the entry pool. The next init
// starts from the first stage again.
void cleanup();

}  // namespace zorva::media
