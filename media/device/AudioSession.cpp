#include "media/device/AudioSession.h"

#include <cmath>

namespace zorva::media {

bool route_is_headset(const std::string& name) {
  return name.rfind("Headset", 0) == 0 || name.rfind("Headphone", 0) == 0;
}

void AudioSession::setup(device_event_fn callback, void* user) {
  bool mic, headset;
  double volume;
  {
    std::lock_guard guard(lock_);
    callback_ = callback;
    user_ = user;
    mic = input_available_;
    headset = route_is_headset(route_);
    volume = volume_;
  }
  raise(kEventMicrophone, mic ? 1 : 0, true);
  raise(kEventHeadset, headset ? 1 : 0, true);
  raise(kEventVolume, static_cast<int>(volume * 100), true);
}

void AudioSession::set_input_available(bool present) {
  {
    std::lock_guard guard(lock_);
    input_available_ = present;
  }
  raise(kEventMicrophone, present ? 1 : 0, false);
}

void AudioSession::set_route(const std::string& name) {
  {
    std::lock_guard guard(lock_);
    route_ = name;
  }
  raise(kEventHeadset, route_is_headset(name) ? 1 : 0, false);
}

void AudioSession::set_volume(double volume) {
  {
    std::lock_guard guard(lock_);
    volume_ = volume;
  }
  raise(kEventVolume, static_cast<int>(volume * 100), false);
}

void AudioSession::set_latency(double output_latency, double io_buffer_duration) {
  std::lock_guard guard(lock_);
  output_latency_ = output_latency;
  io_duration_ = io_buffer_duration;
}

bool AudioSession::input_available() const {
  std::lock_guard guard(lock_);
  return input_available_;
}

bool AudioSession::headset() const {
  std::lock_guard guard(lock_);
  return route_is_headset(route_);
}

std::string AudioSession::route() const {
  std::lock_guard guard(lock_);
  return route_;
}

int AudioSession::hardware_latency() const {
  std::lock_guard guard(lock_);
  if (output_latency_ < 0 || io_duration_ < 0) return 15;
  return static_cast<int>((output_latency_ + io_duration_) * 1000);
}

void AudioSession::raise(int kind, int value, bool from_setup) {
  device_event_fn fn;
  void* user;
  {
    std::lock_guard guard(lock_);
    fn = callback_;
    user = user_;
    if (!fn) return;
    if (kind == kEventMicrophone || kind == kEventHeadset || kind == kEventVolume) {
      if (reported_[kind] && from_setup) return;
      reported_[kind] = true;
    } else if (kind == kEventInterrupt) {
      if (value == last_interrupt_) return;
      last_interrupt_ = value;
    }
  }
  fn(user, kind, value);
}

}  // namespace zorva::media
