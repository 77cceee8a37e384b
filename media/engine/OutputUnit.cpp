#include "media/engine/OutputUnit.h"

#include <cstring>

#include "media/base/MediaLog.h"
#include "media/processing/DeviceMixer.h"

namespace zorva::media {

int OutputUnit::output_create(const audio_format& format, const mixer_operations* ops, int mixer, bool keep_far_end) {
  std::lock_guard guard(lock_);
  if (created_) {
    media_log("audiounit error code = %d", -1);
    return -1;
  }
  format_ = format;
  aufmt(format, &description_, 0);
  // One second of played audio waits for the capture side at most.
  far_.reset(keep_far_end ? format.rate * format.channels : 0);
  keep_far_end_ = keep_far_end;
  ops_ = ops;
  mixer_ = mixer;
  created_ = true;
  return 0;
}

int OutputUnit::output_start(int request, int current, int latency_ms) {
  std::lock_guard guard(lock_);
  if (!created_) {
    media_log("call start play after player has been destroyed, invalid call");
    return -1;
  }
  if (request == 3 && current == kOutputStopped) {
    media_log("call resume play when stopped, ignore it");
    return current;
  }
  if (request == 1 && current == kOutputPaused) {
    media_log("call running play when paused, this line should not print out, for it also in interrupt, ignore it");
    return current;
  }
  latency_ms_ = latency_ms;
  if (!device_.start_render()) {
    media_log("failed %d, output_stat = %d", -1, current);
    return -1;
  }
  media_log("ok, output_stat = running");
  return kOutputRunning;
}

int OutputUnit::output_stop(int request, int current) {
  std::lock_guard guard(lock_);
  if (!created_) {
    media_log("call stop play after player has been destroyed, invalid call");
    return -1;
  }
  if (request == 2 && current == kOutputStopped) {
    media_log("call paused play when stopped, ignore it");
    return kOutputStopped;
  }
  if (request == 0 && current == kOutputPaused) {
    media_log("call stop play when paused, set output_stat to stop");
    return kOutputStopped;
  }
  media_log("call AudioOutputUnitStop...");
  device_.stop_render();
  const int state = request == 2 ? kOutputPaused : kOutputStopped;
  media_log("ok, output_stat = %d", state);
  return state;
}

void OutputUnit::output_destroy() {
  std::lock_guard guard(lock_);
  device_.stop_render();
  created_ = false;
  ops_ = nullptr;
  mixer_ = -1;
}

void OutputUnit::render(std::int16_t* samples, int frames) {
  const int count = frames * format_.channels;
  const int bytes = frames * static_cast<int>(description_.bytes_per_frame);
  cycles_.fetch_add(1, std::memory_order_relaxed);
  const mixer_operations* ops = ops_.load();
  const int mixer = mixer_.load();
  // The device's buffer, wrapped as the one destination of the pull; the device's own mixer finds
  // the render call's parameters in a buffer before it.
  audio_buffer head;
  buf_list_init(&head);
  std::uint32_t action_flags = 0;
  mixer_render_params params{&action_flags, nullptr, 0, static_cast<std::uint32_t>(frames)};
  audio_buffer parameters{nullptr, nullptr, static_cast<std::int32_t>(sizeof params),
                          reinterpret_cast<std::uint8_t*>(&params), [](audio_buffer*) {}};
  if (ops == &ios_mop) buf_link_tail(&head, &parameters);
  audio_buffer out{nullptr, nullptr, bytes, reinterpret_cast<std::uint8_t*>(samples), [](audio_buffer*) {}};
  buf_link_tail(&head, &out);
  const int got = ops && mixer >= 0 ? ops->pull(mixer, &head) : 0;
  if (got <= 0) {
    std::memset(samples, 0, static_cast<std::size_t>(bytes));
    silent_cycles_.fetch_add(1, std::memory_order_relaxed);
  } else if (got < bytes) {
    std::memset(reinterpret_cast<std::uint8_t*>(samples) + got, 0, static_cast<std::size_t>(bytes - got));
  }
  if (keep_far_end_.load(std::memory_order_relaxed)) far_.push(samples, count);
}

}  // namespace zorva::media
