#include "media/engine/VoiceSeam.h"

#include <algorithm>

#include "media/processing/HardWare.h"

namespace zorva::media {

voice_processing_ports voice_processing() {
  voice_processing_ports ports;
  ports.near_in = [](audio_buffer* captured, int delay_ms, int headroom) {
    return HardWareIn(captured, delay_ms, headroom);
  };
  ports.far_out = [](audio_buffer* played, int rate, int channels, int latency_ms) {
    return HardWareOut(played, rate, channels, latency_ms);
  };
  return ports;
}

void FarEndQueue::reset(int samples) {
  std::lock_guard guard(lock_);
  ring_.assign(static_cast<std::size_t>(std::max(samples, 0)), 0);
  head_ = size_ = 0;
}

void FarEndQueue::push(const std::int16_t* samples, int count) {
  std::unique_lock guard(lock_, std::try_to_lock);
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  if (!guard.owns_lock() || ring_.empty() || size_ + n > ring_.size()) {
    ++dropped_;
    return;
  }
  std::size_t tail = (head_ + size_) % ring_.size();
  for (std::size_t i = 0; i < n; ++i) {
    ring_[tail] = samples[i];
    tail = tail + 1 == ring_.size() ? 0 : tail + 1;
  }
  size_ += n;
}

int FarEndQueue::drain(std::int16_t* out, int capacity) {
  std::lock_guard guard(lock_);
  const std::size_t n = std::min(size_, static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = ring_[head_];
    head_ = head_ + 1 == ring_.size() ? 0 : head_ + 1;
  }
  size_ -= n;
  return static_cast<int>(n);
}

}  // namespace zorva::media
