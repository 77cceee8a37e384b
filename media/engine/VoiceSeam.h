#pragma once
// Where voice processing joins the engine's capture and render paths. Both hooks are optional;
// without them captured audio goes to the encoder untouched and played audio is not kept.
//
// The render thread never calls the far-end hook itself: echo processing holds its lock while it
// processes a captured buffer, so calling it from the render callback would make playback wait
// for capture. The render callback only copies what it played into a FarEndQueue (a try-lock:
// when the capture side is reading the queue, that block is not kept), and the capture thread
// hands the queued audio to the far-end hook just before it processes the next captured buffer.
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/base/AudioBuffer.h"

namespace zorva::media {

struct voice_processing_ports {
  // Processes a captured buffer in place; may move its data back into the `headroom` bytes before
  // it and change its length. 1 when it holds voice, 0 for silence.
  int (*near_in)(audio_buffer* captured, int delay_ms, int headroom) = nullptr;
  // Takes a played buffer as the echo reference.
  int (*far_out)(audio_buffer* played, int rate, int channels, int latency_ms) = nullptr;
};

// The engine's voice processing: echo control against what was played, gain, noise suppression
// and voice detection (the process's one processor).
voice_processing_ports voice_processing();

// Played samples on their way from the render thread to the capture thread. The storage is made
// once (`reset`); pushing and draining copy into it and never allocate.
class FarEndQueue {
 public:
  // Room for `samples` 16-bit samples; drops what is queued.
  void reset(int samples);
  // Render thread: queues a copy; nothing when the queue is busy or full (the block is lost).
  void push(const std::int16_t* samples, int count);
  // Capture thread: moves up to `capacity` queued samples into `out`; the number moved.
  int drain(std::int16_t* out, int capacity);
  int dropped() const { return dropped_; }

 private:
  std::mutex lock_;
  std::vector<std::int16_t> ring_;
  std::size_t head_ = 0, size_ = 0;
  int dropped_ = 0;
};

}  // namespace zorva::media
