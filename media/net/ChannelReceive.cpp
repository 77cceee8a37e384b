// The dispatch of every message the media proxy sends.
#include <cstring>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MutexPool.h"
#include "media/net/Channel.h"
#include "media/base/MediaPacket.h"
#include "media/net/ReceiveCache.h"
#include "media/protocol/Builders.h"
#include "media/protocol/Decoder.h"
#include "media/protocol/Messages.h"

namespace zorva::media {

namespace {

std::uint32_t word(const audio_buffer* b, int i) {
  std::uint32_t v = 0;
  if (b->length >= (i + 1) * 4) std::memcpy(&v, b->data + i * 4, 4);
  return v;
}

}  // namespace

void channel::on_login_answer(int link, events_t& events) {
  server_conn& l = links_[link];
  const std::uint32_t ms = now();
  const std::uint32_t s = ms / 1000;
  if (l.logged_in()) return;  // a second answer to a login sent twice
  if (link == 0) {
    media_log("login resp from tcp");
    l.ping_at = s;
    // Every TCP login tells the proxy the sub-channel again: a notice queued on a link that broke
    // before it went out is lost, and the proxy would keep the member where it was.
    announced_ssid_ = 0;
    announced_any_ = false;
    // Statistics packets count what was queued on a UDP link, so that the proxy can tell what it
    // lost; the TCP link loses nothing and sends none.
    set_udp_links_locked(udp_links_, events);
    wakeup_locked();  // the UDP logins are due now: run the next pass at once
    events.push_back({MC_EVENT_TCP_LOGGED_IN, link_text(0)});
  } else {
    if (!l.addr) return;
    ++udp_logged_in_;
    l.login_at = kNever;
    l.statis_at = s + 60;
    l.pings_unanswered = 0;
    l.ping_at = s;
    if (l.addr->ip != 0) {
      events.push_back({MC_EVENT_UDP_LOGGED_IN, link_text(link)});
      media_log("udp connected to %s", link_text(link).c_str());
    }
  }
  l.period_start_ms = ms;
  if (remote_state_ != 2 && notify_at_ == kNever) notify_at_ = ms;
}

bool channel::from_call_peer(std::uint32_t uid) {
  const std::uint32_t peer = call_peer_;
  if (peer == 0 || uid == peer) return true;
  if (uid != last_stranger_) {
    last_stranger_ = uid;
    media_log("call packet from %u dropped, the call is with %u", uid, peer);
  }
  return false;
}

void channel::on_phone_message(std::uint32_t payload, events_t& events) {
  const int kind = static_cast<int>((payload >> 8) & 0xFF);
  const int peer_link = static_cast<int>((payload >> 4) & 0xF);
  if (kind == 2) {
    events.push_back({MC_EVENT_PEER_ACCEPTED, {}, peer_link});
    if (remote_state_ != 2) {
      notify_at_ = kNever;
      local_state_ = remote_state_ = 2;
      events.push_back({MC_EVENT_CALL_ACTIVE, {}, 0});
    }
  } else if (kind == 4) {
    if (remote_state_ == 0) {
      remote_state_ = 1;
      events.push_back({MC_EVENT_PEER_PRESENT, {}, peer_link});
    }
  } else if (kind == 1 && remote_state_ != 2) {
    if (remote_state_ == 0) {
      remote_state_ = 1;
      events.push_back({MC_EVENT_PEER_PRESENT, {}, peer_link});
    }
    schedule_inactive_resp();
  }
}

int channel::schedule_inactive_resp() { return queue_phone_message(4, true); }

int channel::schedule_sigdetect_resp(audio_buffer* ping) {
  return queue_tcp_locked(proto_sigdetect_req(ping), true, true);
}

// Packing mode 0 asks with the short request (the speaker and the number); the other modes with
// the long one, which also names this user, for one packet.
int channel::schedule_req_packet(int link, std::uint32_t speaker, std::uint32_t lost_seq) {
  audio_buffer* req = packing_mode_ == 0 ? proto_packet_req(-1, speaker, lost_seq)
                                         : proto_packet_req(static_cast<std::int32_t>(who_.uid), speaker, lost_seq);
  return queue_on_link_locked(link, req, true);
}

// Voice: one or more media packets. 0, or -1 to break the TCP link.
int channel::voice_arrive(audio_buffer* message, int link, events_t& events) {
  server_conn& l = links_[link];
  audio_buffer* first = message->length == 0 && message->next != message ? message->next : message;
  if (!l.logged_in() || first->length < kMediaHeaderSize) {
    buf_list_release(message);
    message->release(message);
    return 0;
  }
  media_packet_header h = packet_header(first);
  if (h.ssid != ssid_) {
    media_log("recived voice from unkown ssid %d", static_cast<int>(h.ssid));
    buf_list_release(message);
    message->release(message);
    return 0;
  }
  if (who_.mode != 0 && !from_call_peer(h.uid)) {
    buf_list_release(message);
    message->release(message);
    return 0;
  }
  if (h.payload_type == kPayloadPhoneMessage) {
    std::uint32_t payload = 0;
    if (first->length >= kMediaHeaderSize + 4) std::memcpy(&payload, first->data + kMediaHeaderSize, 4);
    on_phone_message(payload, events);
    buf_list_release(message);
    message->release(message);
    return 0;
  }
  if (who_.mode != 0 && remote_state_ != 2) {
    local_state_ = remote_state_ = 2;
    notify_at_ = kNever;
    events.push_back({MC_EVENT_CALL_ACTIVE, {}, 1});
  }
  if (!accept_voice_) {
    buf_list_release(message);
    message->release(message);
    return 0;
  }
  const std::uint32_t t = now();
  if (heard_voice_ && t - last_voice_ms_ > 1000) silence_total_ms_ += t - last_voice_ms_;
  heard_voice_ = true;
  last_voice_ms_ = t;
  audio_buffer* f = first;
  do {
    if (f->length >= kMediaHeaderSize) {
      media_packet_header fh = packet_header(f);
      fh.kind |= static_cast<std::uint32_t>(who_.mode);
      fh.ssid = ssid_;
      set_packet_header(f, fh);
    }
    f = f->next;
  } while (f != first && f != message);
  packets_stat st;
  // A refusal (no speaker cache free) drops these frames only; the links stay. Ending the pass
  // with -1 would, on the TCP link, break every link and reconnect: an eighth speaker talking at
  // once with the seven the caches hold would cut everyone's voice, again at each of his packets.
  const int pushed = caches().cache_push(&st, message, delay_ms_, this);
  if (pushed < 0) return 0;
  l.frames_ok += st.frames_ok;
  l.frames_nomem += st.frames_nomem;
  l.frames_dup += st.frames_dup;
  l.frames_late += st.frames_late;
  if (link == 0 && (st.frames_dup > 0 || st.frames_late > 0)) ++invalid_tcp_;
  if (st.lost_seq >= 0) schedule_req_packet(link, h.uid, static_cast<std::uint32_t>(st.lost_seq));
  if (link == 0 && invalid_tcp_ > 200) {
    media_log("tcp send %d invalid packets, break it", invalid_tcp_);
    return -1;
  }
  return 0;
}

void channel::on_switch_answer(audio_buffer* answer, audio_buffer** confirmed) {
  const std::uint32_t voice = word(answer, 0), text = word(answer, 1);
  if (voice == (accept_voice_ ? 1u : 0u) && text == (accept_text_ ? 1u : 0u)) {
    switch_state_ = 1;
    *confirmed = answer;
  } else {
    media_log("switch ret unexpected, send command again");
    switch_state_ = 2;
  }
}

int channel::packet_arrive(audio_buffer* message, std::int32_t uri, int link) {
  events_t events;
  int result = 0;
  audio_buffer* to_data = nullptr;  // handed to the data callback after the lock
  int data_kind = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    server_conn& l = links_[link];
    // A ping answer counts only when it is not a repeat of the last one (below).
    if (uri != static_cast<std::int32_t>(kMsgSignalDetectPing) && uri != static_cast<std::int32_t>(kMsgResend) &&
        uri != static_cast<std::int32_t>(kMsgResend2) && uri != static_cast<std::int32_t>(kMsgPingRes))
      l.pings_unanswered = 0;
    switch (uri) {
      case kMsgExchangeKeyRes:
        if (link != 0) break;
        invalid_tcp_ = 0;
        if (!keyed_) {
          const std::string key(reinterpret_cast<const char*>(message->data), static_cast<std::size_t>(message->length));
          send_rc4_.set_key(key);
          recv_rc4_.set_key(key);
          keyed_ = true;
          if (schedule_server_login(0) != 0) media_log("schedule_server_login failed");
        }
        // The link key does not linger in a released buffer.
        std::memset(message->data, 0, static_cast<std::size_t>(message->length));
        break;
      case kMsgLoginRes:
        on_login_answer(link, events);
        break;
      case kMsgPingRes: {
        const std::uint32_t stamp = word(message, 0);
        if (stamp == l.last_ping_stamp) break;
        const std::int32_t rtt = static_cast<std::int32_t>(now() - stamp);
        l.rtt_sum_ms += rtt;
        ++l.ping_answers;
        l.pings_unanswered = 0;
        if (static_cast<std::int32_t>(stamp - l.last_ping_stamp) > 0) {
          l.last_ping_stamp = stamp;
          l.last_rtt_ms = rtt;
          if (link != 0 && static_cast<std::int32_t>(stamp - best_stamp_) > 0) {
            best_stamp_ = stamp;
            // 0 stands for "no round trip known": an answer within the clock's millisecond (a
            // near proxy, loopback) counts as 1 ms, else this side's figure would never be reported.
            best_rtt_ms_ = rtt > 0 ? rtt : 1;
          }
        }
        break;
      }
      case kMsgRttReport:
        if (word(message, 0) != who_.uid) {
          ++l.peer_rtt_count;
          l.peer_rtt_sum += static_cast<std::int32_t>(word(message, 4));
        }
        break;
      case kMsgSignalDetectPing:
        schedule_sigdetect_resp(message);
        break;
      case kMsgMediaParam:
        if (enable_compress_ == -1) {
          // One pair: the parameter with the smallest key, which is the one the proxy sets.
          std::uint32_t pairs[2];
          const std::int32_t n = proto_media_param(message, pairs, 2);
          for (std::int32_t k = 0; k < n; ++k) {
            if (pairs[2 * k] != kParamCompactVoice) continue;
            enable_compress_ = pairs[2 * k + 1] != 0 ? 1 : 0;
            media_log("enable_compress = %d", enable_compress_);
          }
        }
        break;
      case kMsgChatText:
        if (accept_text_ && data_) {
          to_data = message;
          data_kind = 1;
          message = nullptr;
        }
        break;
      case kMsgSwitchRes:
        on_switch_answer(message, &to_data);
        if (to_data) message = nullptr;
        break;
      case kMsgStopVoice:
        caches().cache_clear(static_cast<std::int32_t>(word(message, 0)),
                                     static_cast<std::int32_t>(word(message, 1)));
        break;
      case kMsgResend:
        schedule_resp_packet(word(message, 1));
        break;
      case kMsgResend2:
        schedule_resp_range(word(message, 1), word(message, 2));
        break;
      case 2:  // the proxy's compact voice
      case kMsgChatVoice:
      case kMsgQualityVoiceRes:
      case kMsgQualityVoice2Res:
        result = voice_arrive(message, link, events);
        message = nullptr;
        break;
      case kMsgOpaque:
        if (!l.logged_in()) break;
        if (message->length >= kMediaHeaderSize && packet_header(message).ssid == ssid_ &&
            (who_.mode == 0 || from_call_peer(packet_header(message).uid))) {
          std::uint32_t payload = 0;
          if (message->length >= kMediaHeaderSize + 4) std::memcpy(&payload, message->data + kMediaHeaderSize, 4);
          on_phone_message(payload, events);
        } else {
          media_log("recived voice from unkown ssid %d",
                    message->length >= kMediaHeaderSize ? static_cast<int>(packet_header(message).ssid) : -1);
        }
        break;
      default:
        break;
    }
  }
  buf_release(message);
  raise(events);
  if (to_data) {
    if (data_) {
      data_(data_kind, to_data);
    } else {
      to_data->release(to_data);
    }
  }
  return result;
}

}  // namespace zorva::media
