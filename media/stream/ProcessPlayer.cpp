#include "media/stream/ProcessPlayer.h"

#include <cstdint>

#include "media/base/MediaLog.h"
#include "media/processing/DeviceMixer.h"

namespace zorva::media {

int AudioSwitch::on() {
  std::lock_guard guard(lock_);
  if (users_ == 0 && control_.audio_control(kControlStart, kControlPlayback) == -1) return -1;
  ++users_;
  return 0;
}

void AudioSwitch::off() {
  std::lock_guard guard(lock_);
  if (users_ == 0) return;
  if (--users_ == 0) control_.audio_control(kControlStop, kControlPlayback);
}

int AudioSwitch::users() const {
  std::lock_guard guard(lock_);
  return users_;
}

ProcessPlayer::~ProcessPlayer() {
  std::lock_guard guard(lock_);
  if (player_.nr > 0) {
    output_.audio_destroy_player();
    player_.ops->destroy(player_.mixer);
    player_ = {};
  }
}

player* ProcessPlayer::player_create(const mixer_operations* ops, int channels, int bits, int rate) {
  if (!ops) ops = &ios_mop;  // the device's own mixer
  std::lock_guard guard(lock_);
  if (player_.nr > 0) {
    const audio_format& f = player_.format;
    if (ops != player_.ops || f.channels != channels || f.bits != bits || f.rate != rate)
      media_log("setup_mixer: invalid argments, use current config");
    ++player_.nr;
    media_log("%d: wrapper->nr = %d", __LINE__, player_.nr);
    return &player_;
  }
  const audio_format format{channels, rate, bits};
  const int mixer = ops->create(&format, kMixerInputs);
  if (mixer < 0) {
    media_log("create mixer failed");
    return nullptr;
  }
  if (output_.audio_create_player(format, ops, mixer) != 0) {
    ops->destroy(mixer);
    media_log("create player failed");
    return nullptr;
  }
  player_.ops = ops;
  player_.mixer = mixer;
  player_.format = format;
  player_.nr = 1;
  return &player_;
}

void ProcessPlayer::player_destroy(player* p) {
  std::lock_guard guard(lock_);
  if (p != &player_ || player_.nr <= 0) return;
  if (player_.nr == 1) {
    output_.audio_destroy_player();
    player_.ops->destroy(player_.mixer);
    player_.mixer = -1;
  }
  --player_.nr;
}

player* ProcessPlayer::current() {
  std::lock_guard guard(lock_);
  return player_.nr > 0 ? &player_ : nullptr;
}

int ProcessPlayer::add_stream_input(player* p, int stream, const audio_format& format) {
  if (!p || p->mixer < 0) return -1;
  return p->ops->config_input(p->mixer, -1, &format, backend_mixer_pull,
                              reinterpret_cast<void*>(static_cast<std::intptr_t>(stream)));
}

int ProcessPlayer::remove_input(player* p, int input) {
  if (!p || p->mixer < 0 || input < 0) return -1;
  return p->ops->config_input(p->mixer, input, nullptr, nullptr, nullptr);
}

int ProcessPlayer::local_stream_play(int, player* p, const decoder_format& format, const int* profile) {
  if (!p) return -1;
  const int stream = backend_create(-1, format, profile);
  if (stream < 0) return -1;
  // The input takes what the decoder hands on, which for AAC is not the stored format: two
  // channels, at twice the rate with spectral band replication.
  audio_format decoded{format.channels, format.rate, format.bits};
  backend_output_format(stream, &decoded.rate, &decoded.channels);
  const int input = add_stream_input(p, stream, decoded);
  if (input < 0) {
    backend_destroy(stream);
    return -1;
  }
  if (switch_.on() != 0) {
    remove_input(p, input);
    backend_destroy(stream);
    return -1;
  }
  std::lock_guard guard(lock_);
  locals_[stream % kStreamSlots] = Local{stream, input};
  return stream;
}

int ProcessPlayer::local_stream_input(int handle, const std::uint8_t* frame, int length) {
  return backend_input(nullptr, handle, frame, length);
}

std::optional<std::uint64_t> ProcessPlayer::local_stream_position(int handle) { return backend_pullpos(handle); }

void ProcessPlayer::local_stream_destroy(int, player* p, int handle) {
  Local local;
  {
    std::lock_guard guard(lock_);
    if (handle < 0 || locals_[handle % kStreamSlots].handle != handle) return;
    local = locals_[handle % kStreamSlots];
    locals_[handle % kStreamSlots] = Local{};
  }
  switch_.off();
  if (remove_input(p, local.input) != 0) media_log("local_stream_destroy: mixer->handle = %d invalid", p ? p->mixer : -1);
  backend_destroy(handle);
}

}  // namespace zorva::media
