#include "media/engine/MediaEngine.h"

#include <algorithm>
#include <cstring>

#include "media/base/MediaLog.h"
#include "media/codecs/Codec.h"
#include "media/stream/DecodingStream.h"

namespace zorva::media {

MediaEngine::MediaEngine(AudioDevice& device, AudioSession& session, engine_options options)
    : device_(device),
      session_(session),
      options_(options),
      output_(device),
      input_(&device),
      control_(session, *this),
      capture_(control_, options.voice.near_in),
      fanout_(capture_, options.device_events, options.user),
      switch_(control_),
      player_(*this, switch_) {
  for (int i = 0; i < kNetStreamSlots; ++i) upload_context_[i] = {this, i};
  device_ready_ = device_.open(options_.capture_format, options_.render_format, options_.period_ms,
                               DeviceCallbacks{device_capture, device_render, this});
  if (!device_ready_) media_log("audiounit error code = %d", -1);
  const audio_format& r = options_.render_format;
  // Room for one second of played audio.
  far_scratch_.assign(static_cast<std::size_t>(r.rate * r.channels), 0);
}

MediaEngine::~MediaEngine() {
  for (int i = 0; i < kNetStreamSlots; ++i) network_stream_stop(i);
  if (thread_.joinable()) thread_.join();
  release_render_slots();
  device_.stop_capture();
  device_.stop_render();
}

// Playback and the output unit ----------------------------------------------------------------

int MediaEngine::audio_create_player(const audio_format& format, const mixer_operations* ops, int mixer) {
  const audio_format& r = options_.render_format;
  if (format.channels != r.channels || format.rate != r.rate || format.bits != r.bits) {
    // The device renders one format; a player of another one is reopened on it while nothing runs.
    if (control_.in_stat() == 1 || control_.output_stat() != kOutputStopped ||
        !device_.open(options_.capture_format, format, options_.period_ms,
                      DeviceCallbacks{device_capture, device_render, this})) {
      media_log("audiounit error code = %d", -1);
      return -1;
    }
    options_.render_format = format;
    far_scratch_.assign(static_cast<std::size_t>(format.rate * format.channels), 0);
  }
  return output_.output_create(format, ops, mixer, options_.voice.far_out != nullptr);
}

void MediaEngine::audio_destroy_player() { output_.output_destroy(); }

int MediaEngine::output_start(int request, int current) {
  return output_.output_start(request, current, session_.hardware_latency());
}
int MediaEngine::output_stop(int request, int current) { return output_.output_stop(request, current); }
int MediaEngine::start_input() { return audio_start_input(input_); }
int MediaEngine::stop_input(bool keep) { return audio_stop_input(input_, keep); }

void MediaEngine::device_render(void* user, std::int16_t* samples, int frames) {
  static_cast<MediaEngine*>(user)->output_.render(samples, frames);
}

// The capture path: the echo reference played since the last buffer, then the capture's input
// callback (voice processing, the encoder and the writers).
void MediaEngine::device_capture(void* user, const std::int16_t* samples, int frames) {
  static_cast<MediaEngine*>(user)->on_capture(samples, frames);
}

void MediaEngine::on_capture(const std::int16_t* samples, int frames) {
  const voice_processing_ports& voice = options_.voice;
  if (voice.far_out) {
    const int n = output_.far_end().drain(far_scratch_.data(), static_cast<int>(far_scratch_.size()));
    if (n > 0) {
      const audio_format& r = options_.render_format;
      audio_buffer played{nullptr, nullptr, n * 2, reinterpret_cast<std::uint8_t*>(far_scratch_.data()),
                          [](audio_buffer*) {}};
      played.next = played.prev = &played;
      voice.far_out(&played, r.rate, r.channels, output_.latency_ms());
    }
  }
  capture_.input_callback(samples, frames);
}

// The player --------------------------------------------------------------------------------------

player* MediaEngine::player_create(const mixer_operations* ops, int channels, int bits, int rate) {
  return player_.player_create(ops, channels, bits, rate);
}
void MediaEngine::player_destroy(player* p) { player_.player_destroy(p); }
int MediaEngine::local_stream_play(int kind, player* p, const decoder_format& format, const int* profile) {
  return player_.local_stream_play(kind, p, format, profile);
}
int MediaEngine::local_stream_input(int handle, const std::uint8_t* frame, int length) {
  return player_.local_stream_input(handle, frame, length);
}
std::optional<std::uint64_t> MediaEngine::local_stream_position(int handle) { return player_.local_stream_position(handle); }
void MediaEngine::local_stream_destroy(int kind, player* p, int handle) { player_.local_stream_destroy(kind, p, handle); }

capture_writer* MediaEngine::local_stream_capture_start(capture_writer* writer, const capture_params& params) {
  return fanout_.attach(writer, params);
}
void MediaEngine::local_stream_capture_stop(capture_writer* writer) { fanout_.detach(writer); }

// Network streams ---------------------------------------------------------------------------------

int MediaEngine::network_stream_play(const net_stream_config& config, player* p, net_stream_stat* stat) {
  std::lock_guard driver(driver_lock_);
  if (!p || p->mixer < 0 || config.channel == kNoChannel || !config.ops) return -1;
  if (active_ > 0 && (p != stream_player_ || config.ops != stream_ops_)) {
    media_log("driver_start: invalid argments");
    return -1;
  }
  int free_slot = -1;
  for (int i = 0; i < kNetStreamSlots; ++i) {
    std::lock_guard guard(slot_locks_[i]);
    if (slots_[i].channel == config.channel) {
      media_log("invalid argments");
      return -1;
    }
    if (slots_[i].channel == kNoChannel && free_slot < 0) free_slot = i;
  }
  if (free_slot < 0) return -1;  // two streams at most
  {
    std::lock_guard guard(slot_locks_[free_slot]);
    net_stream_reset(slots_[free_slot], config, stat);
    config.ops->adjust_cache(config.channel, -1, slots_[free_slot].flush_ms);
  }
  if (active_ == 0) {
    if (thread_.joinable()) thread_.join();  // the last one is ending (or has ended) on its own
    {
      std::lock_guard guard(render_lock_);
      for (render_slot& r : render_) r = render_slot{};
      cache_started_ = false;
    }
    stream_player_ = p;
    stream_ops_ = config.ops;
    active_ = 1;
    if (options_.media_thread) {
      try {
        thread_ = std::thread([this] { run_thread(); });
      } catch (const std::system_error& e) {
        media_log("pthread_create failed with ret %d", e.code().value());
        active_ = 0;
        std::lock_guard guard(slot_locks_[free_slot]);
        slots_[free_slot].channel = kNoChannel;
        return -1;
      }
    }
  } else {
    ++active_;
  }
  return free_slot;
}

void MediaEngine::network_stream_stop(int slot) {
  if (slot < 0 || slot >= kNetStreamSlots) return;
  network_stream_upload_stop(&slots_[slot].upload);
  driver_stop(slot);
}

void MediaEngine::driver_stop(int slot) {
  std::lock_guard driver(driver_lock_);
  {
    std::lock_guard guard(slot_locks_[slot]);
    if (slots_[slot].channel == kNoChannel) return;
    slots_[slot].channel = kNoChannel;
  }
  if (--active_ > 0) return;
  if (thread_.joinable()) {
    thread_wake_.notify_all();
    thread_.join();  // its last pass sees no stream and releases the render slots
  } else {
    release_render_slots();
  }
  stream_player_ = nullptr;
  stream_ops_ = nullptr;
}

void MediaEngine::network_stream_locked(int slot, const std::function<void()>& work) {
  if (slot < 0 || slot >= kNetStreamSlots) return;
  std::lock_guard guard(slot_locks_[slot]);
  work();
}

capture_writer* MediaEngine::network_stream_upload_start(int slot, const capture_params& params) {
  capture_writer* writer = nullptr;
  if (slot >= 0 && slot < kNetStreamSlots) {
    std::lock_guard guard(slot_locks_[slot]);
    net_stream_slot& s = slots_[slot];
    if (s.channel != kNoChannel) {
      s.upload.context = &upload_context_[slot];
      s.upload.write = upload_write;
      s.upload.transform = nullptr;
      s.upload_payload_type = params.format.codec == kCodecSpeex ? speex_payload_type(params.quality)
                              : params.format.codec == kCodecAmrWb ? 3
                                                                   : -1;
      writer = &s.upload;
    }
  }
  if (!writer) {
    media_log("bugs: invalid argment, handle = %d", slot);
    return nullptr;
  }
  return fanout_.attach(writer, params);
}

void MediaEngine::network_stream_upload_stop(capture_writer* writer) { fanout_.detach(writer); }

// The slot's writer: notices become speaking commands, frames go to the channel.
int MediaEngine::upload_write(void* context, audio_buffer* frame, int, int kind) {
  auto* c = static_cast<UploadContext*>(context);
  MediaEngine& e = *c->engine;
  mc_handle channel;
  const mc_net_ops* ops;
  std::int32_t payload_type;
  {
    std::lock_guard guard(e.slot_locks_[c->slot]);
    const net_stream_slot& s = e.slots_[c->slot];
    channel = s.channel;
    ops = s.ops;
    payload_type = s.upload_payload_type;
  }
  if (channel == kNoChannel || !ops) {
    buf_release(frame);
    return -1;
  }
  if (kind == kWriterFrame) return ops->push_audio(channel, payload_type, frame, 0, 0);
  const int command = kind == kWriterStarting ? 1 : kind == kWriterStopped ? 0 : -1;
  return ops->push_audio(channel, payload_type, nullptr, command, 0);
}

int MediaEngine::network_active_uids(std::uint32_t ssid, std::uint32_t* uids, int capacity) {
  std::lock_guard guard(render_lock_);
  int n = 0;
  for (const render_slot& r : render_)
    if (r.uid != -1 && r.ssid == ssid && n < capacity) uids[n++] = static_cast<std::uint32_t>(r.uid);
  return n;
}

void MediaEngine::network_audio_hook(studio_hook_fn hook) {
  std::lock_guard guard(hook_lock_);
  hook_ = hook;
}

net_stream_slot MediaEngine::slot_state(int slot) {
  std::lock_guard guard(slot_locks_[slot]);
  return slots_[slot];
}

std::vector<render_slot> MediaEngine::render_slots() {
  std::lock_guard guard(render_lock_);
  return {std::begin(render_), std::end(render_)};
}

std::uint64_t MediaEngine::speaker_frames_played() {
  std::lock_guard guard(render_lock_);
  std::uint64_t played = frames_played_closed_;
  for (const render_slot& r : render_)
    if (r.uid != -1) played += backend_frames_played(r.stream);
  return played;
}

std::uint64_t MediaEngine::speaker_frames_played(int uid) {
  std::lock_guard guard(render_lock_);
  const auto closed = frames_played_closed_by_uid_.find(uid);
  std::uint64_t played = closed == frames_played_closed_by_uid_.end() ? 0 : closed->second;
  for (const render_slot& r : render_)
    if (r.uid == uid) played += backend_frames_played(r.stream);
  return played;
}

}  // namespace zorva::media
