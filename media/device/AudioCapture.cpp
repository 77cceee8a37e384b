#include "media/device/AudioCapture.h"

#include <cstring>

#include "media/base/MediaLog.h"

namespace zorva::media {

int AudioCapture::capture_create(const decoder_format& format, int quality, bool track_level, bool echo_cancel,
                                 capture_writer_fn writer, void* context) {
  std::lock_guard guard(lock_);
  if (encoder_ >= 0) {
    media_log("trying create the 2nd capture");
    return -1;
  }
  format_ = format;
  if (control_.audio_control(kControlStart, kControlCapture) == -1) {
    media_log("audio_control()");
    return -1;
  }
  encoder_ = enc_create(format, quality, track_level, echo_cancel, writer, context);
  if (encoder_ < 0) {
    if (control_.audio_control(kControlStop, kControlCapture) == -1)
      media_log("Don't know what to do: stop audio recoder failed!!!!");
    return -1;
  }
  return 0;
}

void AudioCapture::capture_destroy() {
  std::lock_guard guard(lock_);
  if (encoder_ < 0) return;
  enc_destroy(encoder_);
  encoder_ = -1;
  if (control_.audio_control(kControlStop, kControlCapture) == -1)
    media_log("Don't know what to do: stop audio recoder failed!!!!");
}

void AudioCapture::on_captured(const std::int16_t* samples, int frames, bool silent) {
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock() || encoder_ < 0) {
    ++dropped_;
    return;
  }
  const int headroom = 2 * format_.channels * format_.rate / 100;
  const int bytes = frames * format_.channels * 2;
  if (static_cast<int>(scratch_.size()) < headroom + bytes) scratch_.resize(static_cast<std::size_t>(headroom + bytes));
  std::memcpy(scratch_.data() + headroom, samples, static_cast<std::size_t>(bytes));
  if (bytes != last_size_) {
    const int bytes_per_second = format_.channels * format_.bits * format_.rate / 8;
    duration_ms_ = bytes_per_second > 0 ? (bytes * 1000 + bytes_per_second - 1) / bytes_per_second : 0;
    last_size_ = bytes;
  }
  // The record is the layer's own: its release does nothing.
  audio_buffer record{nullptr, nullptr, bytes, scratch_.data() + headroom, [](audio_buffer*) {}};
  record.next = record.prev = &record;
  enc_push(encoder_, &record, frames * format_.channels, silent);
}

void AudioCapture::device_capture(void* user, const std::int16_t* samples, int frames) {
  static_cast<AudioCapture*>(user)->on_captured(samples, frames);
}

}  // namespace zorva::media
