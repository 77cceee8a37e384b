#include "media/client/EngineStreamPort.h"

#include "media/engine/EngineApi.h"
#include "media/processing/GenericMixer.h"
#include "media/stream/DecodingStream.h"

namespace zorva::media {

EngineStreamPort::~EngineStreamPort() {
  for (int kind = 0; kind < 2; ++kind) stop(kind);
}

bool EngineStreamPort::stub_engine_start() {
  media_engine_install(&engine_);
  engine_.network_audio_hook(AudioStudioFeed);
  return true;
}

void EngineStreamPort::stub_engine_stop() {
  engine_.network_audio_hook(nullptr);
  if (media_engine() == &engine_) media_engine_install(nullptr);
}

bool EngineStreamPort::play(int kind, mc_handle channel) {
  if (kind < 0 || kind > 1 || players_[kind]) return false;
  player* p = kind == 1 ? engine_.player_create(&generic_mop, 1, 16, 8000)
                        : engine_.player_create(&generic_mop, 2, 16, 44100);
  if (!p) return false;
  const int slot = engine_.network_stream_play(net_stream_config{kind, channel, &kMcNetOps}, p, &stats_[kind]);
  if (slot < 0) {
    engine_.player_destroy(p);
    return false;
  }
  players_[kind] = p;
  slots_[kind] = slot;
  return true;
}

void EngineStreamPort::stop(int kind) {
  if (kind < 0 || kind > 1 || !players_[kind]) return;
  upload_stop(kind);
  engine_.network_stream_stop(slots_[kind]);
  engine_.player_destroy(players_[kind]);
  players_[kind] = nullptr;
  slots_[kind] = -1;
}

bool EngineStreamPort::stat_edit(int kind, const std::function<void(net_stream_stat&)>& edit) {
  if (kind < 0 || kind > 1) return false;
  if (slots_[kind] < 0) {
    edit(stats_[kind]);  // no stream: the media thread does not write it
  } else {
    engine_.network_stream_locked(slots_[kind], [&] { edit(stats_[kind]); });
  }
  return true;
}

bool EngineStreamPort::upload_start(int kind, int quality, int) {
  if (kind < 0 || kind > 1 || slots_[kind] < 0 || uploads_[kind]) return false;
  capture_params speex;
  speex.quality = quality;
  uploads_[kind] = engine_.network_stream_upload_start(slots_[kind], speex);
  return uploads_[kind] != nullptr;
}

void EngineStreamPort::upload_stop(int kind) {
  if (kind < 0 || kind > 1 || !uploads_[kind]) return;
  engine_.network_stream_upload_stop(uploads_[kind]);
  uploads_[kind] = nullptr;
}

bool EngineLocalOutput::open(int channels, int bits, int rate) {
  close();
  player_ = engine_.player_create(nullptr, channels, bits, rate);
  return player_ != nullptr;
}

int EngineLocalOutput::add_stream(int stream, int channels, int bits, int rate) {
  if (!player_ || player_->mixer < 0) return -1;
  const audio_format format{channels, rate, bits};
  const int input = player_->ops->config_input(player_->mixer, -1, &format, backend_mixer_pull,
                                               reinterpret_cast<void*>(static_cast<std::intptr_t>(stream)));
  if (input < 0) return -1;
  if (engine_.audio_switch().on() != 0) {
    player_->ops->config_input(player_->mixer, input, nullptr, nullptr, nullptr);
    return -1;
  }
  std::lock_guard guard(lock_);
  streams_[input] = stream;
  return input;
}

// Playback is switched off once for each input this output switched it on for, before the mixer
// is asked to let the input go, and whatever its answer: a refused removal would otherwise keep the
// playback's user count raised for good. A slot that is not one of ours switches nothing off.
bool EngineLocalOutput::remove_stream(int slot) {
  if (!player_ || player_->mixer < 0 || slot < 0) return false;
  int stream = -1;
  {
    std::lock_guard guard(lock_);
    if (const auto it = streams_.find(slot); it != streams_.end()) {
      stream = it->second;
      streams_.erase(it);
    }
  }
  if (stream >= 0) engine_.audio_switch().off();
  const bool removed = player_->ops->config_input(player_->mixer, slot, nullptr, nullptr, nullptr) == 0;
  if (stream < 0) return false;
  // Counted once the removal has waited out a pull under way, so that no frame played is missed.
  std::lock_guard guard(lock_);
  removed_played_ += backend_frames_played(stream);
  return removed;
}

std::uint64_t EngineLocalOutput::frames_played() {
  std::lock_guard guard(lock_);
  std::uint64_t played = removed_played_;
  for (const auto& [slot, stream] : streams_) played += backend_frames_played(stream);
  return played;
}

void EngineLocalOutput::close() {
  if (player_) engine_.player_destroy(player_);
  player_ = nullptr;
  std::lock_guard guard(lock_);
  for (const auto& [slot, stream] : streams_) removed_played_ += backend_frames_played(stream);
  streams_.clear();
}

void EngineAudioPort::app_active(bool active) {
  active_ = active;
  engine_.control().app_active(active ? 1 : 0);
}

bool EngineAudioPort::open_cached_player(bool high) {
  close_cached_player();
  player_ = engine_.player_create(nullptr, 1, 16, high ? 44100 : 16000);
  return player_ != nullptr;
}

void EngineAudioPort::close_cached_player() {
  if (player_) engine_.player_destroy(player_);
  player_ = nullptr;
}

bool EngineNotePlayer::open(const decoder_format& format, int profile) {
  close();
  player_ = engine_.player_create(&generic_mop, 1, 16, 8000);
  if (!player_) return false;
  stream_ = engine_.local_stream_play(7, player_, format, &profile);
  if (stream_ < 0) {
    close();
    return false;
  }
  total_ = 0;
  return true;
}

// The note's length is what its frames decoded to: a chunk of AAC holds any number of frames, each
// of them twice the stored rate in two channels.
int EngineNotePlayer::input(const std::uint8_t* data, int length) {
  const int taken = stream_ < 0 ? -1 : engine_.local_stream_input(stream_, data, length);
  if (taken < 0) return -1;
  total_ = backend_decoded(stream_);
  return taken;
}

void EngineNotePlayer::position(std::uint64_t* played, std::uint64_t* total) {
  const auto pulled = stream_ < 0 ? std::nullopt : engine_.local_stream_position(stream_);
  *played = pulled.value_or(0);
  *total = total_;
}

void EngineNotePlayer::close() {
  if (stream_ >= 0) engine_.local_stream_destroy(7, player_, stream_);
  stream_ = -1;
  if (player_) engine_.player_destroy(player_);
  player_ = nullptr;
}

bool EngineVoiceCapture::start(int quality, capture_writer_fn writer, void* context, decoder_format* format) {
  if (running_ || !writer) return false;
  capture_params speex;
  speex.quality = quality;
  if (!stub_capture_start(writer, context, speex)) return false;
  running_ = true;
  if (format) *format = engine_.writers().capture_format();
  return true;
}

bool EngineVoiceCapture::stub_capture_start(capture_writer_fn writer, void* context, const capture_params& params) {
  target_ = writer;
  target_context_ = context;
  writer_ = capture_writer{};
  writer_.context = this;
  writer_.write = stub_capture_callback;
  return engine_.local_stream_capture_start(&writer_, params) != nullptr;
}

void EngineVoiceCapture::stop() {
  if (!running_) return;
  engine_.local_stream_capture_stop(&writer_);
  running_ = false;
}

int EngineVoiceCapture::stub_capture_callback(void* self, audio_buffer* frame, int level, int kind) {
  auto* capture = static_cast<EngineVoiceCapture*>(self);
  if (kind != kWriterFrame || !frame) return 0;
  capture->target_(capture->target_context_, frame, level);
  return 0;
}

}  // namespace zorva::media
