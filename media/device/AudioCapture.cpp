#include "media/device/AudioCapture.h"

#include <cstring>

#include "media/base/MediaLog.h"
#include "media/base/TrackedAlloc.h"

namespace zorva::media {

AudioCapture::~AudioCapture() {
  capture_destroy();
  debug_free(record_.data);
}

int AudioCapture::capture_create(const decoder_format& format, int quality, bool track_level, bool echo_cancel,
                                 capture_writer_fn writer, void* context) {
  std::lock_guard guard(lock_);
  if (encoder_ >= 0) {
    media_log("trying create the 2nd capture");
    return -1;
  }
  const stream_description description = cap_format(&format);
  bytes_per_second_ = static_cast<int>(description.bytes_per_frame) * format.rate;
  last_size_ = -1;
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

void AudioCapture::input_callback(const std::int16_t* samples, int frames) {
  if (frames <= 0) return;
  const int headroom = 2 * format_.channels * format_.rate / 100;  // 10 ms of 16-bit samples
  const int size = frames * static_cast<int>(description_.bytes_per_frame);
  // Between callbacks the record describes the scratch block: its length is the capacity.
  if (record_.length < headroom + size) {
    debug_free(record_.data);
    record_.data = static_cast<std::uint8_t*>(debug_malloc(headroom + size, "capture", __LINE__));
    record_.length = record_.data ? headroom + size : 0;
    if (!record_.data) {
      ++dropped_;
      return;
    }
  }
  // Changing the capture never waits for this thread: a buffer met by a change is dropped, before
  // any voice processing.
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock() || encoder_ < 0) {
    ++dropped_;
    return;
  }
  std::uint8_t* const block = record_.data;
  const int capacity = record_.length;
  std::memcpy(block + headroom, samples, static_cast<std::size_t>(size));
  if (size != last_size_) {
    duration_ms_ = bytes_per_second_ > 0 ? (size * 1000 + bytes_per_second_ - 1) / bytes_per_second_ : 0;
    last_size_ = size;
  }
  record_.data = block + headroom;
  record_.length = size;
  const bool voice = !hardware_in_ || hardware_in_(&record_, duration_ms_, headroom) != 0;
  // Processing may hand back more than it was given (a lagging block from the headroom) or keep a
  // partial block for the next buffer: the count is the record's own, so no sample is cut off.
  if (record_.length > 0) capture_callback(&record_, record_.length / 2, !voice);
  record_.data = block;
  record_.length = capacity;
}

int AudioCapture::capture_callback(audio_buffer* buffer, int samples, bool silent) {
  return enc_push(encoder_, buffer, samples, silent);
}

stream_description AudioCapture::cap_format(const decoder_format* format) {
  if (format) {
    format_ = *format;
    aufmt(audio_format{format->channels, format->rate, format->bits}, &description_, 0);
  }
  return description_;
}

void AudioCapture::device_capture(void* user, const std::int16_t* samples, int frames) {
  static_cast<AudioCapture*>(user)->input_callback(samples, frames);
}

}  // namespace zorva::media
