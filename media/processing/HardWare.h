#pragma once
// The process-wide voice processor and the plain entries the rest of the engine calls:
//   InitAudioP        when an encoder is prepared (the capture rate);
//   Audiop_EnableAec  when an encoder is enabled (its echo flag) or destroyed (false, 0);
//                     the next encoder prepared starts again from the first capture's set-up,
//                     so that every capture is cleaned alike;
//   HardWareIn        from the capture callback, for every captured buffer;
//   HardWareOut       from the output's render callback, for every buffer played.
//
// HardWareIn holds the holder's lock for its whole run. The render thread never waits for it:
// when HardWareOut finds the lock busy it queues the played samples (a fixed ring, no
// allocation) and the next HardWareIn or HardWareOut feeds them to the echo reference first.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "media/base/AudioBuffer.h"
#include "media/processing/AudioProcessor.h"

namespace zorva::media {

class CAProcessor : public CAudioProcessor {
 public:
  CAProcessor();

  int InitAudioP(int sample_rate);
  void EnableAec(bool on, int mode);
  // Processes the captured buffer in place: the output starts up to `headroom` bytes before the
  // buffer's data (room the capture layer keeps there) and the buffer is moved onto it. Returns
  // 1 for voice (also when detection is off, with no buffer or no instance), 0 for silence.
  int HardWareIn(audio_buffer* captured, int delay_ms, int headroom);
  // Feeds a played buffer as echo reference; output latency in ms. Returns 1.
  int HardWareOut(audio_buffer* played, int rate, int channels, int latency_ms);

  // Played samples dropped because the queue for a busy lock was full.
  std::int64_t far_dropped() const { return far_dropped_.load(); }
  // Played buffers queued because the lock was busy.
  std::int64_t far_deferred() const { return far_deferred_.load(); }
  // The holder's lock (tests hold it to stand for a capture being processed).
  std::mutex& holder_lock() { return second_; }

 private:
  struct Deferred {
    int rate = 0, channels = 0, latency = 0, count = 0;
    std::array<std::int16_t, 4096> samples{};
  };
  static constexpr int kDeferredSlots = 8;

  void FarLocked(const std::int16_t* samples, int count, int rate, int channels, int latency_ms);
  void DrainDeferredLocked();
  void Defer(const std::int16_t* samples, int count, int rate, int channels, int latency_ms);

  std::mutex second_;
  void* far_handle_ = nullptr;
  int far_rate_ = 0;
  int far_channels_ = 0;
  int last_rate_ = 0;
  bool switched_off_ = false;  // the last EnableAec switched the processing off
  std::atomic<bool> ready_{false};  // an instance exists (read without the lock by HardWareOut)
  std::array<Deferred, kDeferredSlots> deferred_{};
  std::atomic<std::uint32_t> deferred_head_{0};  // written by the render thread only
  std::atomic<std::uint32_t> deferred_tail_{0};  // written under the holder's lock only
  std::atomic<std::int64_t> far_dropped_{0};
  std::atomic<std::int64_t> far_deferred_{0};
};

// The one processor of the process.
CAProcessor& audio_processor();

// Logs "InitAudioP %d"; reinitialises the processor when the rate changed, and restores the
// capture set-up when the last encoder switched the processing off. Returns 1.
int InitAudioP(int sample_rate, int unused1 = 0, int unused2 = 0);
void Audiop_EnableAec(bool on, int mode);
int HardWareIn(audio_buffer* captured, int delay_ms, int headroom);
int HardWareOut(audio_buffer* played, int rate, int channels, int latency_ms);

}  // namespace zorva::media
