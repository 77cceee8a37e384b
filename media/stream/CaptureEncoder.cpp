#include "media/stream/CaptureEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/base/MediaLog.h"
#include "media/base/TrackedAlloc.h"
#include "media/codecs/Codec.h"
#include "media/device/EntryPool.h"

namespace zorva::media {
namespace {

struct CaptureEncoder {
  CAudioEncoder encoder;
  capture_writer_fn writer = nullptr;
  void* context = nullptr;
  int peak = -1;  // -1: level tracking off
  int level = 0;
  bool echo_cancel = false;
};
// Tracked blocks are 16-byte aligned.
static_assert(alignof(CaptureEncoder) <= 16);

void destroy_encoder(void* object) {
  auto* e = static_cast<CaptureEncoder*>(object);
  e->encoder.EnableAec(false, 0);
  e->~CaptureEncoder();
  debug_free(e);
}

// The encoder whose push is running on this thread (the codec's sink reaches it through here).
thread_local CaptureEncoder* t_pushing = nullptr;

void on_encoded(double, std::int32_t, audio_buffer* b) {
  CaptureEncoder* e = t_pushing;
  audio_buffer* empty = take_empty_frame(b);
  audio_buffer* packet = empty ? empty : b;
  if (!e || !e->writer) {
    buf_release(packet);
    return;
  }
  e->writer(e->context, packet, empty ? -1 : e->level);
}

}  // namespace

int enc_create(const decoder_format& format, int quality, bool track_level, bool echo_cancel, capture_writer_fn writer,
               void* context) {
  // A tracked block, so that a live encoder shows among the media library's blocks under its tag.
  void* block = debug_malloc(static_cast<std::int64_t>(sizeof(CaptureEncoder)), "enc_create", __LINE__);
  if (!block) {
    media_log("malloc()");
    return -1;
  }
  auto* e = new (block) CaptureEncoder();
  if (e->encoder.Prepare(format.codec, format.rate, format.channels, format.bits, quality) <= 0) {
    media_log("failed to start encoder");
    e->~CaptureEncoder();
    debug_free(e);
    return -1;
  }
  e->writer = writer;
  e->context = context;
  e->peak = track_level ? 0 : -1;
  e->echo_cancel = echo_cancel;
  if (echo_cancel) e->encoder.EnableAec(true, 0);
  int handle = entry_alloc(e, destroy_encoder);
  if (handle < 0) {
    media_log("failed entry_alloc");
    destroy_encoder(e);
  }
  return handle;
}

int enc_push(int handle, audio_buffer* pcm, int samples, bool silent) {
  EntryPin pin(handle);
  auto* e = pin.get<CaptureEncoder>();
  if (!e) {
    buf_release(pcm);
    return -1;
  }
  const int count = pcm ? std::min(samples, pcm->length / 2) : 0;
  if (e->peak >= 0 && count > 0) {
    int peak = 0;
    for (int i = 0; i < count; ++i) {
      std::int16_t s;
      std::memcpy(&s, pcm->data + 2 * i, 2);
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    if (peak != e->peak) {
      e->peak = peak;
      e->level = peak * 100 / 32768;
    }
  }
  DecodeCallback sink;
  sink.fn = on_encoded;
  t_pushing = e;
  if (count > 0) {
    if (silent) e->encoder.EncodeEmpty(pcm->data, static_cast<unsigned>(count * 2), sink);
    else e->encoder.Encode(pcm->data, static_cast<unsigned>(count * 2), sink);
  }
  t_pushing = nullptr;
  buf_release(pcm);
  return 0;
}

void enc_destroy(int handle) { entry_dealloc(handle); }

}  // namespace zorva::media
