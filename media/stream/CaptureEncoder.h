#pragma once
// The capture encoder: captured PCM into encoded frames for a writer, with the input level. The
// encoder is an entry of the entry pool, pinned while a buffer is encoded.
#include "media/base/AudioBuffer.h"
#include "media/stream/DecodingStream.h"

namespace zorva::media {

// Receives each encoded packet (and owns it) with the input level in percent, or -1 for an empty
// frame (no voice).
using capture_writer_fn = void (*)(void* context, audio_buffer* packet, int level);

// format.frame is not read. Entry handle or -1.
int enc_create(const decoder_format& format, int quality, bool track_level, bool echo_cancel, capture_writer_fn writer,
               void* context);
// Encodes `samples` 16-bit samples of `pcm` (as silence when `silent`); releases `pcm`. 0 or -1.
int enc_push(int handle, audio_buffer* pcm, int samples, bool silent);
void enc_destroy(int handle);

}  // namespace zorva::media
