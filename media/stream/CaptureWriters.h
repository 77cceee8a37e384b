#pragma once
// The capture-writer fan-out: one capture feeds every writer attached to it (the network upload
// of each stream, the voice-note recorder). The first writer starts the capture, the last one
// going stops it. After every frame the capture state (1 no voice, 2 voice) is reported as device
// event 6 when it changes.
//
// The capture thread never waits here: it only tries the writers' lock, and a frame that arrives
// while a writer is being attached or detached is dropped (attaching holds the lock while it
// starts the capture, whose own lock the capture thread holds while it encodes).
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/device/AudioCapture.h"
#include "media/device/AudioSession.h"

namespace zorva::media {

// What a writer is told, beside the frames themselves.
inline constexpr int kWriterFailed = -1, kWriterStopped = 0, kWriterStarting = 1, kWriterFrame = 2;
inline constexpr int kEventSpeaker = 5;       // a speaker starts (0) or ends (1)
inline constexpr int kEventCaptureState = 6;  // 1 no voice, 2 voice

// A frame (kind kWriterFrame; the writer takes it whatever the result, 0 or -1 for a failed
// write, which is logged) or a notice (frame nullptr). The network upload hands frames on to a
// channel that consumes them even when it refuses them, so the writer, never the fan-out,
// releases a frame that could not be written.
using capture_write_fn = int (*)(void* context, audio_buffer* frame, int level, int kind);
// Optional: turns a frame into the one written (ownership passes both ways; nullptr drops it).
using capture_transform_fn = audio_buffer* (*)(void* context, audio_buffer* frame);

struct capture_params {
  decoder_format format{0, 0, 8000, 1, 16};  // codec, frame parameter, rate, channels, bits
  int quality = 8;
  bool track_level = true;
  bool echo_cancel = false;
  bool operator==(const capture_params& o) const {
    return format.codec == o.format.codec && format.rate == o.format.rate && format.channels == o.format.channels &&
           format.bits == o.format.bits && quality == o.quality && track_level == o.track_level &&
           echo_cancel == o.echo_cancel;
  }
};

struct capture_writer {
  void* context = nullptr;
  capture_write_fn write = nullptr;
  capture_transform_fn transform = nullptr;
  decoder_format format{};  // the capture format it gets
};

class CaptureFanout {
 public:
  CaptureFanout(AudioCapture& capture, device_event_fn events, void* events_user);
  ~CaptureFanout();

  // The writer, or nullptr (already attached, a capture with other parameters running, the
  // capture cannot start).
  capture_writer* attach(capture_writer* writer, const capture_params& params);
  void detach(capture_writer* writer);
  // The process's capture format: {codec, 0, 8000 Hz, 1 channel, 16 bits}; the first writer to
  // start the capture sets its codec.
  decoder_format capture_format() const;
  int writers() const;
  int dropped() const;

 private:
  static void on_packet(void* self, audio_buffer* packet, int level);
  void fan_out(audio_buffer* packet, int level);

  AudioCapture& capture_;
  device_event_fn events_;
  void* events_user_;
  mutable std::mutex lock_;
  std::vector<capture_writer*> writers_;
  capture_params running_{};
  bool capturing_ = false;
  decoder_format format_{0, 0, 8000, 1, 16};
  int state_ = 0;
  int failures_ = 0;
  int dropped_ = 0;
};

}  // namespace zorva::media
