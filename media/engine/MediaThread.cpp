// The media thread of the engine: pulls, statistics, queue sizing and the render slots.
#include <cstring>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/codecs/Codec.h"
#include "media/engine/MediaEngine.h"

namespace zorva::media {

namespace {
constexpr std::uint32_t kOwnVoice = 2;  // the low half of a frame's kind for the user's own copy
}

void MediaEngine::run_thread() {
  while (pass()) {
    std::unique_lock lock(thread_lock_);
    thread_wake_.wait_for(lock, std::chrono::milliseconds(kMediaPassMs), [this] { return active_.load() == 0; });
  }
}

bool MediaEngine::pass() {
  if (active_.load() == 0) {
    release_render_slots();
    return false;
  }
  studio_hook_fn hook;
  {
    std::lock_guard guard(hook_lock_);
    hook = hook_;
  }
  audio_buffer frames, late;
  buf_list_init(&frames);
  buf_list_init(&late);
  if (options_.caches) {
    options_.caches->cache_flush(&frames, hook ? &late : nullptr);
  } else if (const mc_net_ops* ops = stream_ops_) {
    ops->pull(&frames, hook ? &late : nullptr);
  }
  if (!buf_list_empty(&late) && !(hook && hook(nullptr, &late))) buf_list_release(&late);

  const std::uint32_t t = now();
  statistics(t);
  if (!cache_started_) {
    cache_started_ = true;
    cache_at_ms_ = t + kRenderCachePeriodMs;
  } else if (!time_after(cache_at_ms_, t)) {
    size_render_caches();
    cache_at_ms_ += kRenderCachePeriodMs;
  }
  while (!buf_list_empty(&frames)) {
    audio_buffer* f = frames.next;
    buf_unlink(f);
    dispatch(f, hook);
  }
  return true;
}

void MediaEngine::statistics(std::uint32_t t) {
  for (int i = 0; i < kNetStreamSlots; ++i) {
    mc_handle channel;
    const mc_net_ops* ops;
    {
      std::lock_guard guard(slot_locks_[i]);
      net_stream_slot& s = slots_[i];
      if (s.channel == kNoChannel || !s.ops) continue;
      if (!s.statis_started) {
        s.statis_started = true;
        s.statis_at_ms = t;
        continue;
      }
      if (time_after(s.statis_at_ms, t)) continue;
      s.statis_at_ms += s.statis_period_ms;
      channel = s.channel;
      ops = s.ops;
    }
    // Reading the channel waits for its network thread; the slot stays free for the capture
    // thread's upload meanwhile.
    chan_stat st{};
    if (ops->stat(channel, &st) != 0) continue;
    std::lock_guard guard(slot_locks_[i]);
    if (slots_[i].channel == channel) net_stream_apply_stat(slots_[i], st);
  }
}

void MediaEngine::size_render_caches() {
  std::lock_guard guard(render_lock_);
  for (render_slot& r : render_) {
    if (r.uid == -1) continue;
    int limit = 0, count = 0, min_count = -1, underruns = 0;
    if (backend_stat(r.stream, &limit, &count, &min_count, &underruns) != 0) continue;
    const int cached = render_cache_reading(r.cache, min_count, underruns);
    if (cached >= 0) backend_cached(r.stream, cached);
  }
}

render_slot* MediaEngine::find_speaker(std::uint32_t uid, std::uint32_t ssid) {
  for (render_slot& r : render_)
    if (r.uid != -1 && static_cast<std::uint32_t>(r.uid) == uid && r.ssid == ssid) return &r;
  return nullptr;
}

bool MediaEngine::create_speaker(render_slot& slot, const media_packet_header& h) {
  payload_decoder d{};
  if (!payload_decoder_for(h.payload_type, &d)) return false;  // not played
  player* p = stream_player_;
  if (!p) return false;
  const int limit = payload_queue_limit(d, static_cast<int>(h.kind & 0xFFFF));
  const int stream = backend_create(limit, d.format, d.format.codec == kCodecAac ? &d.profile : nullptr);
  if (stream < 0) return false;  // no stream slot, or the decoder cannot start
  const int input = player_.add_stream_input(p, stream, d.mixer_input);
  if (input < 0) {
    backend_destroy(stream);
    return false;
  }
  media_log("render_create(%d) for %d", stream, static_cast<int>(h.uid));
  if (switch_.on() != 0) {
    player_.remove_input(p, input);
    backend_destroy(stream);
    return false;
  }
  slot.uid = static_cast<std::int32_t>(h.uid);
  slot.ssid = h.ssid;
  slot.stream = stream;
  slot.payload_type = h.payload_type;
  slot.cache = render_cache_state{limit, 2 * limit, 0, 0};
  slot.input = input;
  if (options_.speaker_events) options_.speaker_events(options_.user, h.uid, h.ssid, 0);
  return true;
}

void MediaEngine::destroy_speaker(render_slot& slot, const char* why) {
  media_log("render_destroy(%d) in %s", slot.stream, why);
  switch_.off();
  if (player_.remove_input(stream_player_ ? stream_player_ : player_.current(), slot.input) != 0)
    media_log("bugs: mixer_destroy have been called by some one others");
  const std::uint64_t played = backend_frames_played(slot.stream);
  frames_played_closed_ += played;
  frames_played_closed_by_uid_[slot.uid] += played;
  backend_destroy(slot.stream);
  slot = render_slot{};
}

void MediaEngine::release_render_slots() {
  std::lock_guard guard(render_lock_);
  for (render_slot& r : render_)
    if (r.uid != -1) destroy_speaker(r, "media_thread exiting");
}

void MediaEngine::dispatch(audio_buffer* f, studio_hook_fn hook) {
  auto to_hook_or_release = [&] {
    if (!(hook && hook(f, nullptr))) buf_release(f);
  };
  if (f->length == 12) {  // the end-of-speaker marker: {0, uid, ssid}
    std::uint32_t words[3];
    std::memcpy(words, f->data, sizeof(words));
    buf_release(f);
    std::lock_guard guard(render_lock_);
    if (render_slot* r = find_speaker(words[1], words[2])) {
      destroy_speaker(*r, "media_thread");
      if (options_.speaker_events) options_.speaker_events(options_.user, words[1], words[2], 1);
    }
    return;
  }
  if (f->length < kMediaHeaderSize) {
    buf_release(f);
    return;
  }
  const media_packet_header h = packet_header(f);
  if ((h.kind & 0xFFFF) == kOwnVoice) {  // the user's own voice goes only to the studio
    to_hook_or_release();
    return;
  }
  {
    std::lock_guard guard(render_lock_);
    render_slot* r = find_speaker(h.uid, h.ssid);
    if (r && r->payload_type != h.payload_type) {
      // A new payload type: this frame ends the speaker's stream, the next one makes a new one.
      destroy_speaker(*r, "media_thread");
      buf_release(f);
      return;
    }
    if (!r) {
      for (render_slot& free_slot : render_)
        if (free_slot.uid == -1) {
          r = &free_slot;
          break;
        }
      // No render slot free (an eighth speaker), a payload type that is not played, or a stream
      // that cannot be made: the frame is dropped and the speaker stays unplayed.
      if (!r || !create_speaker(*r, h)) {
        buf_release(f);
        return;
      }
    }
    if (backend_input(&h, r->stream, f->data + kMediaHeaderSize, f->length - kMediaHeaderSize) == -1)
      media_log("render_input failed");
  }
  to_hook_or_release();
}

}  // namespace zorva::media
