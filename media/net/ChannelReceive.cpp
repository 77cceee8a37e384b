// The dispatch of every message the media proxy sends.
#include <cstring>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MutexPool.h"
#include "media/net/Channel.h"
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
}

int channel::packet_arrive(audio_buffer* message, std::int32_t uri, int link) {
  events_t events;
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    server_conn& l = links_[link];
    if (uri != static_cast<std::int32_t>(kMsgSignalDetectPing) && uri != static_cast<std::int32_t>(kMsgResend) &&
        uri != static_cast<std::int32_t>(kMsgResend2))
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
        }
        break;
      }
      case kMsgMediaParam:
        if (enable_compress_ == -1) {
          std::uint32_t pairs[32];
          const std::int32_t n = proto_media_param(message, pairs, 32);
          for (std::int32_t k = 0; k < n; ++k) {
            if (pairs[2 * k] != kParamCompactVoice) continue;
            enable_compress_ = pairs[2 * k + 1] != 0 ? 1 : 0;
            media_log("enable_compress = %d", enable_compress_);
          }
        }
        break;
      default:
        break;
    }
  }
  buf_release(message);
  raise(events);
  return result;
}

}  // namespace zorva::media
