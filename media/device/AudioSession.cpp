#include "media/device/AudioSession.h"

#include <cmath>

#include "media/base/MediaLog.h"

namespace zorva::media {

bool route_is_headset(const std::string& name) {
  return name.rfind("Headset", 0) == 0 || name.rfind("Headphone", 0) == 0;
}

void AudioSession::audio_session_setup(device_event_fn callback, void* user) {
  bool mic, headset;
  double volume;
  {
    std::lock_guard guard(lock_);
    callback_ = callback;
    user_ = user;
    mic = input_available_;
    volume = volume_;
    apply_category(mic);
    read_route();
    headset = headset_;
    // The loudspeaker without a headset, the receiver (the headset) with one.
    route_speaker(headset ? 0 : 1);
    current_output_dev_ = 0;
  }
  audio_dev_event(kEventMicrophone, mic ? 1 : 0, true);
  audio_dev_event(kEventHeadset, headset ? 1 : 0, true);
  audio_dev_event(kEventVolume, static_cast<int>(volume * 100), true);
}

void AudioSession::set_input_available(bool present, const std::function<void()>& pause_capture) {
  {
    std::lock_guard guard(lock_);
    input_available_ = present;
    if (!present && current_output_dev_ == 1) {
      if (headset_) current_output_dev_ = 0;
      else route_speaker(1);
    }
  }
  if (!present && pause_capture) pause_capture();
  {
    std::lock_guard guard(lock_);
    apply_category(present);
  }
  audio_dev_event(kEventMicrophone, present ? 1 : 0, false);
}

void AudioSession::set_route(const std::string& name, int reason) {
  bool headset;
  {
    std::lock_guard guard(lock_);
    if (reason != 1 && reason != 2) return;
    std::string old = route_;
    route_ = name;
    read_route();
    headset = headset_;
    if (reason == 2) {
      media_log("old route as: %s", old.c_str());
      if (route_is_headset(old) && current_output_dev_ == 0 && !headset) route_speaker(1);
    }
  }
  audio_dev_event(kEventHeadset, headset ? 1 : 0, false);
}

void AudioSession::read_route() {
  // The backend names every device it routes to; an empty name is a route it could not read.
  if (route_.empty()) {
    media_log("get route failed %d", -1);
    headset_ = false;
    return;
  }
  media_log("new route as: %s", route_.c_str());
  headset_ = route_is_headset(route_);
}

void AudioSession::apply_category(bool play_and_record) {
  play_and_record_ = play_and_record;
  if (!route_dominated_) return;
  const char* name = play_and_record ? "PlayAndRecord" : "Playback";
  if (category_error_ == 0) media_log("set category to %s...ok", name);
  else media_log("set category to %s...failed %d", name, category_error_);
  const int bluetooth = play_and_record ? 1 : 0;
  if (bluetooth_error_ == 0) {
    bluetooth_input_ = play_and_record;
    media_log("bluetooth input to %d...ok", bluetooth);
  } else {
    media_log("bluetooth input to %d...failed %d", bluetooth, bluetooth_error_);
  }
}

int AudioSession::route_speaker(int on) {
  if (!route_dominated_) {
    current_output_dev_ = on ? 0 : 1;
    return 0;
  }
  if (on) {
    if (override_fails_) return -1;
    speaker_override_ = true;
    current_output_dev_ = 0;
    media_log("switch to speaker");
    return 0;
  }
  if (!headset_ && !play_and_record_) return 0;
  if (override_fails_) return -1;
  speaker_override_ = false;
  current_output_dev_ = 1;
  media_log("switch to reciver");
  return 0;
}

int AudioSession::switch_to_speaker(int on) {
  std::lock_guard guard(lock_);
  return route_speaker(on);
}

int AudioSession::start_dominate_route(bool keep) {
  std::lock_guard guard(lock_);
  if (route_dominated_) return 0;
  route_dominated_ = true;
  apply_category(play_and_record_);
  int wanted = current_output_dev_;
  int r = route_speaker(!headset_ && wanted == 0 ? 1 : 0);
  current_output_dev_ = wanted;
  if (r != 0 && !keep) route_dominated_ = false;
  return r;
}

int AudioSession::stop_dominate_route() {
  std::lock_guard guard(lock_);
  route_dominated_ = false;
  return 1;
}

bool AudioSession::speaker_override() const {
  std::lock_guard guard(lock_);
  return speaker_override_;
}

int AudioSession::current_output_dev() const {
  std::lock_guard guard(lock_);
  return current_output_dev_;
}

bool AudioSession::play_and_record() const {
  std::lock_guard guard(lock_);
  return play_and_record_;
}

void AudioSession::set_override_fails(bool fails) {
  std::lock_guard guard(lock_);
  override_fails_ = fails;
}

bool AudioSession::bluetooth_input() const {
  std::lock_guard guard(lock_);
  return bluetooth_input_;
}

void AudioSession::set_category_errors(int category, int bluetooth_input) {
  std::lock_guard guard(lock_);
  category_error_ = category;
  bluetooth_error_ = bluetooth_input;
}

void AudioSession::set_volume(double volume) {
  {
    std::lock_guard guard(lock_);
    volume_ = volume;
  }
  audio_dev_event(kEventVolume, static_cast<int>(volume * 100), false);
  std::lock_guard listening(listeners_lock_);
  for (const auto& [id, listener] : volume_listeners_) listener(volume);
}

int AudioSession::add_volume_listener(std::function<void(double)> listener) {
  std::lock_guard listening(listeners_lock_);
  const int id = next_listener_++;
  volume_listeners_.emplace(id, std::move(listener));
  return id;
}

void AudioSession::remove_volume_listener(int id) {
  std::lock_guard listening(listeners_lock_);
  volume_listeners_.erase(id);
}

double AudioSession::volume() const {
  std::lock_guard guard(lock_);
  return volume_;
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
  return headset_;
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

void AudioSession::audio_dev_event(int kind, int value, bool from_setup) {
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
