// What travels on the channel's links once they are up: voice packing and the resend cache,
// public text, the voice and text switch, the sub-channel notice, statistics and RTT packets, and
// the call handshake.
#include <atomic>
#include <cstring>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/base/MutexPool.h"
#include "media/net/Channel.h"
#include "media/net/ReceiveCache.h"
#include "media/protocol/Builders.h"

namespace zorva::media {

namespace {

bool trafficDue(std::uint32_t at, std::uint32_t s) { return at != kNever && static_cast<std::int32_t>(s - at) >= 0; }
bool seq_before(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

// Round-trip reports are numbered across the process, from 0.
std::atomic<std::uint32_t> g_rtt_reports{0};
std::uint32_t next_rtt_report() { return g_rtt_reports.fetch_add(1); }

}  // namespace

void channel::release_pending() {
  buf_list_release(&pending_);
  pending_count_ = 0;
}

int channel::packts_format(int mode, int frames) {
  if (mode < 0 || mode > 2 || frames <= 0) return -1;
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  requested_mode_ = mode;
  requested_frames_ = frames;
  return 0;
}

int channel::adjust_cache(int group_step, int delay_ms) {
  caches().cache_adjust(this, group_step, delay_ms);
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  if (delay_ms > 0) delay_ms_ = delay_ms;
  return 0;
}

int channel::push_audio(std::int32_t payload_type, audio_buffer* frame, int command, int send_flag) {
  if (!running_) {
    buf_release(frame);
    return -1;
  }
  const std::uint32_t t = now();
  if (frame == nullptr) {
    if (command == 1) {
      {
        std::lock_guard<std::mutex> lock(mutex_get(&time_lock_));
        speak_start_ms_ = t;
      }
      std::lock_guard<std::mutex> lock(mutex_get(&lock_));
      release_pending();
      resend_lo_ = resend_hi_;
      packing_mode_ = requested_mode_;
      frames_per_packet_ = requested_frames_;
      if (packing_mode_ != 0) spurt_counter_ += 2;
      rtt_at_ = t / 1000;
      return 0;
    }
    {
      // A cancel (a capture that failed, for one) adds nothing to the speaking time; a stop adds
      // the turn.
      std::lock_guard<std::mutex> lock(mutex_get(&time_lock_));
      if (command == 0 && speak_start_ms_ != kNever) speak_total_ms_ += t - speak_start_ms_;
      speak_start_ms_ = kNever;
    }
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    rtt_at_ = kNever;
    if (command != 0) {  // cancelled: the pending frames are not sent
      release_pending();
      frames_per_packet_ = 0;
      return 0;
    }
    // Only the stop goes out: frames short of a whole packet stay pending until the next start
    // releases them, as a pause does.
    frames_per_packet_ = 0;
    return queue_tcp_locked(proto_stop_req(who_.uid, ssid_), true, true);
  }
  // The local copy of the frame for the user's own receive cache.
  audio_buffer* copy = local_stream(who_.uid, ssid_, static_cast<std::uint32_t>(payload_type), frame->data, frame->length);
  std::int32_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    delay = delay_ms_;
  }
  if (copy != nullptr) {
    packets_stat st;
    caches().cache_push(&st, copy, delay, this);
  }
  if (send_flag == -1) {
    frame->release(frame);
    return 0;
  }
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return make_audio_packet(frame, payload_type);
}

// Packs frame (nullptr: packs what is pending now) into the pending group; at frames_per_packet
// frames the voice packet is built and queued. The resend window is narrowed to the packet being
// queued (and emptied by a pause): the proxy may ask for the newest packet only.
int channel::make_audio_packet(audio_buffer* frame, std::int32_t payload_type) {
  const std::uint32_t t = now();
  if (frame != nullptr) {
    if ((packing_mode_ != 0 && enable_compress_ == -1) || frames_per_packet_ == 0) {
      frame->release(frame);
      return -1;
    }
    if (t - last_frame_ms_ >= 400) {
      release_pending();  // a pause: the frames before it are never sent
      resend_lo_ = resend_hi_;
    }
    buf_link_tail(&pending_, frame);
    pending_payload_type_ = payload_type;
    last_frame_ms_ = t;
    if (++pending_count_ < frames_per_packet_) return 0;
  }
  pending_count_ = 0;
  voice_meta meta{static_cast<std::uint32_t>(frame_counter_), packing_mode_,
                  static_cast<std::uint32_t>(spurt_counter_), who_.uid, ssid_, audio_seq_, t};
  const voice_frames frames{&pending_, frame != nullptr ? payload_type : pending_payload_type_};
  audio_buffer* packet = enable_compress_ == 1 ? proto_audio_packet2(meta, frames) : proto_audio_packet(meta, frames);
  buf_list_release(&pending_);
  if (packet == nullptr) return -1;
  resend_lo_ = resend_hi_;
  return do_push_audio(packet, true, true, true);
}

int channel::do_push_audio(audio_buffer* packet, bool cache, bool wake, bool counts_seq) {
  output_packet* p = packet_new(packet);
  if (p == nullptr) return -1;
  const int result = do_push_audio(p, cache, wake, counts_seq);
  packet_unref(p);
  return result;
}

// Queues a voice packet, call message or resend on every logged-in UDP link wanted, else (packing
// mode 0) encrypted on TCP; each link that takes it counts it as voice for its statistics packet.
// cache: keep it for resends; counts_seq: it took a sequence number.
int channel::do_push_audio(output_packet* p, bool cache, bool wake, bool counts_seq) {
  bool taken = false, all_empty = true;
  for (int i = 1; i <= udp_links_; ++i) {
    server_conn& l = links_[i];
    if (!l.logged_in()) continue;
    const int r = l.sendq.packet_push(p);
    if (r < 0) continue;
    if (r == 0) all_empty = false;
    ++l.sent_since_statis;
    ++l.audio_since_statis;
    if (!taken && cache) cache_packet(p, audio_seq_);
    taken = true;
  }
  int result = 0;
  if (taken) {
    if (wake && all_empty) wakeup_locked();
  } else if (packing_mode_ != 0) {
    result = -1;
  } else {
    audio_buffer* copy = buf_alloc2(p->buffer->length);
    if (copy != nullptr) std::memcpy(copy->data, p->buffer->data, static_cast<std::size_t>(p->buffer->length));
    result = queue_tcp_locked(copy, true, wake);
    if (result == 0) ++links_[0].audio_since_statis;
  }
  if (result == 0 && counts_seq) audio_seq_ += 2;
  return result;
}

void channel::cache_packet(output_packet* p, std::uint32_t seq) {
  if (links_[0].fd < 0) return;
  if (seq_before(seq, resend_hi_)) {
    media_log("audio_push id %u <= %u", seq, resend_hi_);
    return;
  }
  while (static_cast<std::int32_t>(seq - resend_lo_) / 2 >= kResendSlots) {
    output_packet*& old = resend_[(resend_lo_ / 2) % kResendSlots];
    if (old) packet_unref(old);
    old = nullptr;
    resend_lo_ += 2;
  }
  output_packet*& slot = resend_[(seq / 2) % kResendSlots];
  if (slot) packet_unref(slot);
  packet_ref(p);
  slot = p;
  resend_hi_ = seq + 2;
}

int channel::schedule_resp_packet(std::uint32_t q) {
  if (seq_before(q, resend_lo_) || !seq_before(q, resend_hi_)) {
    media_log("%u/%u: request out of date voice packet %u, ignore it", resend_lo_, resend_hi_, q);
    return -1;
  }
  output_packet* p = resend_[(q / 2) % kResendSlots];
  if (p == nullptr) {
    media_log("strange: server request resend %u, but it was sent by tcp", q);
    return -1;
  }
  const std::int32_t refs = p->refs.load();
  if (refs > 1) {
    media_log("request resend voice, but the ref == %d, means it is in outlist", refs);
    return 0;
  }
  if (refs < 1) {
    media_log("strange: server request resend %u, but it's ref %d < 1", q, refs);
    return -1;
  }
  if (packing_mode_ != 0 && enable_compress_ == 1) proto_mark_resend(p->buffer);
  media_log("resend voice %u", q);
  return do_push_audio(p, false, false, false);
}

// The proxy asks for the packets numbered first to first + count - 1. The packets of the resend
// window whose numbers lie in that range are served in order, each once (packets are numbered by
// 2); a range reaching outside the window is out of date there, said in one line whatever its count.
void channel::schedule_resp_range(std::uint32_t first, std::uint32_t count) {
  if (count == 0) return;
  const std::uint32_t last = first + (count - 1);
  const auto in_window = [this](std::uint32_t q) { return !seq_before(q, resend_lo_) && seq_before(q, resend_hi_); };
  if (count > 0x7FFFFFFFu || !in_window(first) || !in_window(last))
    media_log("%u/%u: request out of date voice packets %u to %u, ignore them", resend_lo_, resend_hi_, first, last);
  for (std::uint32_t q = resend_lo_; seq_before(q, resend_hi_); q += 2)
    if (q - first < count) schedule_resp_packet(q);
}

int channel::push_text(const char* utf8, std::uint32_t color, std::uint32_t height) {
  if (!running_) return -1;
  audio_buffer* text = proto_pubtext_packet(who_.uid, ssid_, now(), color, height, utf8);
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return queue_tcp_locked(text, true, true);
}

int channel::reject(int reject_text, int reject_voice, int mask) {
  if (mask < 0 || mask > 3) return -1;
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  if (mask & 2) accept_text_ = !reject_text;
  if (mask & 1) accept_voice_ = !reject_voice;
  switch_state_ = 2;
  return 0;
}

int channel::reset_ssid(std::uint32_t ssid) {
  const std::uint32_t old = ssid_.exchange(ssid);
  if (old == ssid) return 0;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    announced_ssid_ = old;
  }
  caches().cache_clear(-1, static_cast<std::int32_t>(old));
  wakeup_sender();
  return 0;
}

// A call message: a voice packet of payload type 98 whose payload word holds the kind, this
// channel's own link kind and 1. The word is made for each message from this channel's link kind
// rather than kept per process from the first channel that sent it: a later call made over
// another kind of link would otherwise tell the peer the first call's link kind.
int channel::queue_phone_message(int kind, bool wake) {
  const std::uint32_t word = (static_cast<std::uint32_t>(kind) << 8) | ((link_kind_ & 0xF) << 4) | 1u;
  audio_buffer head;
  buf_list_init(&head);
  audio_buffer* payload = buf_alloc2(4);
  if (payload == nullptr) return -1;
  std::memcpy(payload->data, &word, 4);
  buf_link_tail(&head, payload);
  const voice_meta meta{0, 0, 0, who_.uid, ssid_, audio_seq_, now()};
  audio_buffer* packet = proto_audio_packet(meta, voice_frames{&head, static_cast<std::int32_t>(kPayloadPhoneMessage)});
  buf_list_release(&head);
  if (packet == nullptr) return -1;
  return do_push_audio(packet, false, wake, true);
}

int channel::active_local() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  if (local_state_ != 1) return -1;
  if (remote_state_ == 2) media_log("error of the peer: sent audio before we allow it");
  queue_phone_message(2, true);
  local_state_ = 2;
  return 0;
}

void channel::schedule_call_notice() {
  const std::uint32_t t = now();
  if (notify_at_ == kNever || !time_after(t, notify_at_)) return;
  if (local_state_ == 0 || remote_state_ == 2)
    media_log("logic error: status.local = %d, status.remote = %d", local_state_, remote_state_);
  if (remote_state_ == 0) {
    if (queue_phone_message(1, true) == 0) {
      media_log("shake hand");
    } else {
      media_log("%s failed at ms: %u", "schedule_notify_inactive", notify_at_);
    }
    notify_at_ = t + 200;
  } else if (local_state_ == 2) {
    if (queue_phone_message(2, true) != 0) media_log("%s failed at ms: %u", "schedule_notify_active", notify_at_);
    notify_at_ = t + 800;
  }
}

void channel::schedule_statis_packet(int i) {
  server_conn& l = links_[i];
  if (l.statis_seq == stat_period_) {
    // The first link to report in this period takes the speaker counts.
    speaker_stat entries[kSpeakerCaches];
    const int n = caches().cache_stat(this, entries, 1);
    std::int32_t played = 0, held = 0, lost = 0;
    for (int k = 0; k < n; ++k) {
      played += entries[k].played;
      held += entries[k].held;
      lost += entries[k].lost;
    }
    period_value_a_ = played + held - last_total_;
    period_value_b_ = lost;
    last_total_ = held;
    ++stat_period_;
  }
  l.statis_seq = stat_period_;
  audio_buffer* packet =
      proto_statis_req(who_.uid, static_cast<std::uint32_t>(l.sent_since_statis + 1),
                       static_cast<std::uint32_t>(period_value_a_), static_cast<std::uint32_t>(l.audio_since_statis),
                       static_cast<std::uint32_t>(period_value_b_));
  if (queue_on_link_locked(i, packet, false) == 0) l.sent_since_statis = l.audio_since_statis = 0;
}

int channel::queue_on_link_locked(int link, audio_buffer* packet, bool wake) {
  return link == 0 ? queue_tcp_locked(packet, true, wake) : queue_udp_locked(link, packet);
}

// The sub-channel notice, unencrypted on TCP; once queued the new sub-channel counts as told.
void channel::schedule_ssid_notify() {
  const std::uint32_t ssid = ssid_;
  const std::uint32_t from = announced_any_ ? announced_ssid_ : who_.sid;
  media_log("%u: from subsid %u to %u", who_.uid, from, ssid);
  if (queue_tcp_locked(proto_subchan_req(who_.uid, who_.sid, from, ssid), true, true) == 0) {
    announced_ssid_ = ssid;
    announced_any_ = true;
  }
}

// The voice and text switch on TCP, sent on every pass until the proxy confirms it.
void channel::switch_media_type() {
  queue_tcp_locked(proto_media_conf(who_.uid, accept_text_ ? 1 : 0, accept_voice_ ? 1 : 0, 3), true, false);
}

// The RTT measure on the highest-numbered wanted link that is logged in (TCP without one), once
// the best round trip is known.
bool channel::schedule_rtt_measure() {
  if (best_rtt_ms_ <= 0) return false;
  int link = -1;
  for (int i = udp_links_; i >= 1 && link < 0; --i)
    if (links_[i].logged_in()) link = i;
  if (link < 0 && links_[0].logged_in()) link = 0;
  if (link < 0) return false;
  return queue_on_link_locked(link, proto_rtt_req(who_.uid, who_.sid, next_rtt_report(), static_cast<std::uint32_t>(best_rtt_ms_)),
                              false) == 0;
}

// The timers of the traffic: the sub-channel notice, the switch, RTT measures and statistics
// packets, and the call notices. Channel lock held.
void channel::schedule_traffic(std::uint32_t s, events_t&) {
  const bool tcp_in = links_[0].logged_in();
  if (announced_ssid_ != ssid_ && tcp_in) schedule_ssid_notify();
  if (tcp_in && switch_state_ == 2) switch_media_type();
  if (trafficDue(rtt_at_, s) && schedule_rtt_measure()) rtt_at_ = s + rtt_interval_s_;
  for (int i = 0; i <= udp_links_; ++i) {
    if (links_[i].logged_in() && trafficDue(links_[i].statis_at, s)) {
      schedule_statis_packet(i);
      links_[i].statis_at = s + 60;
    }
  }
  if (who_.mode != 0) schedule_call_notice();
}

}  // namespace zorva::media

namespace zorva::media {

int channel::stat(chan_stat* out) {
  std::memset(out, 0, sizeof *out);
  const std::uint32_t t = now();
  {
    std::lock_guard<std::mutex> lock(mutex_get(&time_lock_));
    std::uint64_t speak = speak_total_ms_;
    if (speak_start_ms_ != kNever) speak += t - speak_start_ms_;
    out->speak_ms = static_cast<std::int32_t>(speak);
  }
  std::unique_lock<std::mutex> lock(mutex_get(&lock_));
  std::uint64_t silence = silence_total_ms_;
  if (heard_voice_ && t - last_voice_ms_ > 1000) silence += t - last_voice_ms_;
  out->silence_ms = static_cast<std::int32_t>(silence);
  const std::uint64_t in = bytes_in_total_, sent = bytes_out_total_;
  out->bytes_in = static_cast<std::int32_t>(in - bytes_in_seen_);
  out->bytes_out = static_cast<std::int32_t>(sent - bytes_out_seen_);
  bytes_in_seen_ = in;
  bytes_out_seen_ = sent;
  if (!running_) return 0;
  stat_request_ = out;
  wakeup_locked();
  // The network thread fills it on its next pass; a link that is gone gives it back unfilled.
  while (stat_request_ == out && running_ && links_[0].fd >= 0)
    stat_done_.wait_for(lock, std::chrono::milliseconds(200));
  if (stat_request_ == out) stat_request_ = nullptr;
  return 0;
}

void channel::statistic() {
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    chan_stat* out = stat_request_;
    if (out == nullptr) return;
    const std::uint32_t t = now();
    for (int i = 0; i <= udp_links_; ++i) {
      server_conn& l = links_[i];
      if (l.period_start_ms == 0 || !l.addr || out->link_count >= 3) continue;
      chan_link_stat& e = out->links[out->link_count++];
      const int index = i == 0 ? l.addr->tcp_index : l.addr->udp_index;
      const auto& ports = i == 0 ? l.addr->tcp_ports : l.addr->udp_ports;
      e = chan_link_stat{static_cast<std::int32_t>(t - l.period_start_ms), l.frames_ok, l.frames_dup, l.frames_late,
                         l.frames_nomem, l.rtt_sum_ms, l.ping_answers, l.pings_sent - l.ping_answers,
                         l.peer_rtt_sum, l.peer_rtt_count, l.addr->ip,
                         index >= 0 && index < static_cast<int>(ports.size()) ? ports[index] : 0};
      l.zero_period();
      l.period_start_ms = t;
    }
    speaker_stat entries[kSpeakerCaches];
    const int n = caches().cache_stat(this, entries, 0);
    for (int k = 0; k < n && k < 7; ++k) {
      out->speakers[k] = chan_speaker_stat{entries[k].uid, entries[k].group, entries[k].period_ms,
                                           entries[k].played, entries[k].lost, entries[k].held};
    }
    out->speaker_count = n < 7 ? n : 7;
    stat_request_ = nullptr;
  }
  stat_done_.notify_all();
}

}  // namespace zorva::media
