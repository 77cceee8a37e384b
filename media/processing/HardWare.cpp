#include "media/processing/HardWare.h"

#include <algorithm>
#include <cstring>

#include "media/base/MediaLog.h"

namespace zorva::media {

CAProcessor::CAProcessor() = default;

int CAProcessor::InitAudioP(int sample_rate) {
  media_log("InitAudioP %d", sample_rate);
  std::lock_guard guard(second_);
  if (sample_rate != last_rate_) {
    ReInit(sample_rate, 1, sample_rate);
    last_rate_ = sample_rate;
    // Played audio queued for the old rate no longer matches the reference.
    deferred_tail_.store(deferred_head_.load(std::memory_order_acquire), std::memory_order_release);
  } else if (switched_off_) {
    // The encoder before this one switched the processing off when it was destroyed; a new
    // capture at the same rate starts with the set-up every first capture gets.
    RestoreCaptureSetup();
  }
  switched_off_ = false;
  ready_.store(initialised(), std::memory_order_release);
  return 1;
}

void CAProcessor::EnableAec(bool on, int mode) {
  std::lock_guard guard(second_);
  EnableAecM(on, mode);
  switched_off_ = !on;
}

int CAProcessor::HardWareIn(audio_buffer* captured, int delay_ms, int headroom) {
  std::lock_guard guard(second_);
  if (!captured || !ready_.load(std::memory_order_acquire) || captured->length <= 0) return 1;
  DrainDeferredLocked();
  // Output may start before the data by the headroom (whole samples only).
  headroom = std::max(headroom, 0) & ~1;
  auto* in = reinterpret_cast<std::int16_t*>(captured->data);
  auto* out = reinterpret_cast<std::int16_t*>(captured->data - headroom);
  const int bytes = ProcessNear(in, captured->length / 2, out, (headroom + captured->length) / 2, delay_ms);
  captured->data = reinterpret_cast<std::uint8_t*>(out);
  captured->length = bytes;
  return IsSilence() ? 0 : 1;
}

int CAProcessor::HardWareOut(audio_buffer* played, int rate, int channels, int latency_ms) {
  if (!played || played->length <= 0 || !ready_.load(std::memory_order_acquire)) return 1;
  const auto* samples = reinterpret_cast<const std::int16_t*>(played->data);
  const int count = played->length / 2;
  std::unique_lock guard(second_, std::try_to_lock);
  if (!guard.owns_lock()) {
    Defer(samples, count, rate, channels, latency_ms);
    return 1;
  }
  DrainDeferredLocked();
  FarLocked(samples, count, rate, channels, latency_ms);
  return 1;
}

void CAProcessor::FarLocked(const std::int16_t* samples, int count, int rate, int channels, int latency_ms) {
  if (rate != far_rate_ || channels != far_channels_ || !far_handle_) {
    if (rate != far_rate_ || channels != far_channels_) media_log("HardWareOut Init %d %d", rate, channels);
    ReleaseProcessFarHandle(far_handle_);
    far_handle_ = GetProcessFarHandle(rate, channels);
    far_rate_ = rate;
    far_channels_ = channels;
  }
  if (far_handle_) ProcessFar(far_handle_, const_cast<std::int16_t*>(samples), count, latency_ms);
}

void CAProcessor::Defer(const std::int16_t* samples, int count, int rate, int channels, int latency_ms) {
  ++far_deferred_;
  const int slot_samples = static_cast<int>(Deferred{}.samples.size());
  while (count > 0) {
    const std::uint32_t head = deferred_head_.load(std::memory_order_relaxed);
    if (head - deferred_tail_.load(std::memory_order_acquire) >= kDeferredSlots) {
      far_dropped_ += count;
      return;
    }
    Deferred& d = deferred_[head % kDeferredSlots];
    // Whole frames per slot, so that a stereo buffer is never split inside a frame.
    const int take = std::min(count, slot_samples - slot_samples % std::max(channels, 1));
    std::memcpy(d.samples.data(), samples, static_cast<std::size_t>(take) * 2);
    d.rate = rate;
    d.channels = channels;
    d.latency = latency_ms;
    d.count = take;
    deferred_head_.store(head + 1, std::memory_order_release);
    samples += take;
    count -= take;
  }
}

void CAProcessor::DrainDeferredLocked() {
  std::uint32_t tail = deferred_tail_.load(std::memory_order_relaxed);
  const std::uint32_t head = deferred_head_.load(std::memory_order_acquire);
  for (; tail != head; ++tail) {
    const Deferred& d = deferred_[tail % kDeferredSlots];
    FarLocked(d.samples.data(), d.count, d.rate, d.channels, d.latency);
  }
  deferred_tail_.store(tail, std::memory_order_release);
}

CAProcessor& audio_processor() {
  static CAProcessor processor;
  return processor;
}

int InitAudioP(int sample_rate, int, int) { return audio_processor().InitAudioP(sample_rate); }
void Audiop_EnableAec(bool on, int mode) { audio_processor().EnableAec(on, mode); }
int HardWareIn(audio_buffer* captured, int delay_ms, int headroom) {
  return audio_processor().HardWareIn(captured, delay_ms, headroom);
}
int HardWareOut(audio_buffer* played, int rate, int channels, int latency_ms) {
  return audio_processor().HardWareOut(played, rate, channels, latency_ms);
}

}  // namespace zorva::media
