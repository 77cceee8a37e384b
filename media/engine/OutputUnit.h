#pragma once
// The output unit: the render direction of the sound device, fed by the player's mixer. Its
// render callback pulls the mixer for the device's period; nothing pulled is silence, a short
// pull is padded with silence, and what was played is queued as the echo reference for voice
// processing. The callback allocates nothing and takes no lock that other work holds for long:
// the mixer's inputs are only tried (a busy input is silent for that cycle), and the echo
// reference is handed over through a queue that is only tried as well.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "media/device/AudioDevice.h"
#include "media/device/StreamDescription.h"
#include "media/engine/VoiceSeam.h"
#include "media/processing/GenericMixer.h"

namespace zorva::media {

inline constexpr int kOutputStopped = 0, kOutputRunning = 1, kOutputPaused = 2;

class OutputUnit {
 public:
  explicit OutputUnit(AudioDevice& device) : device_(device) { aufmt(format_, &description_, 0); }

  // Binds the format and the pull source (one output at a time). 0, or -1 when one exists.
  int output_create(const audio_format& format, const mixer_operations* ops, int mixer, bool keep_far_end);
  // request 1 start or 3 resume, current the state now: the new state, or -1.
  int output_start(int request, int current, int latency_ms);
  // request 0 stop or 2 pause: the new state, or -1.
  int output_stop(int request, int current);
  void output_destroy();
  bool created() const { return created_.load(); }

  // The device's render callback: frames × channels samples of the output format.
  void render(std::int16_t* samples, int frames);

  FarEndQueue& far_end() { return far_; }
  const audio_format& format() const { return format_; }
  int latency_ms() const { return latency_ms_.load(); }
  std::int64_t cycles() const { return cycles_.load(); }
  std::int64_t silent_cycles() const { return silent_cycles_.load(); }

 private:
  AudioDevice& device_;
  std::mutex lock_;  // create, start, stop and destroy
  std::atomic<bool> created_{false};
  std::atomic<const mixer_operations*> ops_{nullptr};
  std::atomic<int> mixer_{-1};
  std::atomic<bool> keep_far_end_{false};
  std::atomic<int> latency_ms_{15};
  audio_format format_{};
  stream_description description_{};  // of format_, by aufmt
  FarEndQueue far_;
  std::atomic<std::int64_t> cycles_{0}, silent_cycles_{0};
};

}  // namespace zorva::media
