#pragma once
// The capture input: one capture at a time. Starting it starts the device's capture through the
// state machine and makes the capture encoder; every captured buffer goes to that encoder from
// the device's capture thread, placed after 10 ms of headroom so that voice processing can hand
// back a lagging block in place. The capture thread never waits: a buffer that arrives while the
// capture is being changed is dropped.
#include <mutex>
#include <vector>

#include "media/device/AudioControl.h"
#include "media/stream/CaptureEncoder.h"

namespace zorva::media {

class AudioCapture {
 public:
  explicit AudioCapture(AudioControl& control) : control_(control) {}
  ~AudioCapture() { capture_destroy(); }

  // 0, or -1 (a capture exists, capture cannot start, the encoder cannot be made).
  int capture_create(const decoder_format& format, int quality, bool track_level, bool echo_cancel,
                     capture_writer_fn writer, void* context);
  void capture_destroy();
  // The device's capture callback: `frames` frames of the capture format; `silent` when voice
  // processing found no voice in them (they are encoded as silence).
  void on_captured(const std::int16_t* samples, int frames, bool silent = false);
  // For the device's callbacks (user = this AudioCapture).
  static void device_capture(void* user, const std::int16_t* samples, int frames);

  int dropped() const { return dropped_; }
  int last_duration_ms() const { return duration_ms_; }

 private:
  AudioControl& control_;
  std::mutex lock_;
  int encoder_ = -1;
  decoder_format format_{};
  std::vector<std::uint8_t> scratch_;
  int last_size_ = -1;
  int duration_ms_ = 0;
  int dropped_ = 0;
};

}  // namespace zorva::media
