#pragma once
// The capture input: one capture at a time. Starting it starts the device's capture through the
// state machine and makes the capture encoder. Every captured buffer takes one road, the input
// callback on the device's capture thread: it is placed after 10 ms of headroom, handed to voice
// processing (which may hand back a lagging block in place) and then to the encoder. The capture
// thread never waits: a buffer that arrives while the capture is being changed is dropped.
#include <cstdint>
#include <mutex>

#include "media/base/AudioBuffer.h"
#include "media/device/AudioControl.h"
#include "media/device/StreamDescription.h"
#include "media/stream/CaptureEncoder.h"

namespace zorva::media {

// Voice processing of a captured buffer, in place: it may move the data back into the `headroom`
// bytes before it and change its length. 1 when the buffer holds voice, 0 for silence.
using hardware_in_fn = int (*)(audio_buffer* captured, int delay_ms, int headroom);

class AudioCapture {
 public:
  // `hardware_in` is the voice processing every buffer goes through; nullptr when the engine runs
  // without it (every buffer then counts as voice).
  AudioCapture(AudioControl& control, hardware_in_fn hardware_in) : control_(control), hardware_in_(hardware_in) {}
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // 0, or -1 (a capture exists, capture cannot start, the encoder cannot be made).
  int capture_create(const decoder_format& format, int quality, bool track_level, bool echo_cancel,
                     capture_writer_fn writer, void* context);
  void capture_destroy();
  // The device's capture callback: `frames` frames of the capture format.
  void input_callback(const std::int16_t* samples, int frames);
  // Hands a captured buffer to the capture encoder; `silent` when voice processing found no voice
  // in it (it is encoded as silence). The result of the encoder's push.
  int capture_callback(audio_buffer* buffer, int samples, bool silent);
  // The capture stream description: a format given replaces it (built by aufmt from the format's
  // channels, rate and bits); nullptr only reads it.
  stream_description cap_format(const decoder_format* format);
  // For the device's callbacks (user = this AudioCapture).
  static void device_capture(void* user, const std::int16_t* samples, int frames);

  int dropped() const { return dropped_; }
  int last_duration_ms() const { return duration_ms_; }

 private:
  AudioControl& control_;
  const hardware_in_fn hardware_in_;
  std::mutex lock_;
  int encoder_ = -1;
  decoder_format format_{};
  stream_description description_{};
  int bytes_per_second_ = 0;
  // The capture record: between callbacks it describes the whole scratch block (its capacity and
  // start), during one the captured bytes. Its release does nothing: the block is the layer's own.
  audio_buffer record_{&record_, &record_, 0, nullptr, [](audio_buffer*) {}};
  int last_size_ = -1;
  int duration_ms_ = 0;
  int dropped_ = 0;
};

}  // namespace zorva::media
