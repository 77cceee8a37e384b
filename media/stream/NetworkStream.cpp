#include "media/stream/NetworkStream.h"

#include <algorithm>

#include "media/base/MediaLog.h"
#include "media/codecs/Codec.h"

namespace zorva::media {

void net_stream_reset(net_stream_slot& slot, const net_stream_config& config, net_stream_stat* stat) {
  const bool call = config.mode == 1;
  slot.channel = config.channel;
  slot.mode = config.mode;
  slot.ops = config.ops;
  slot.statis_at_ms = 0;
  slot.statis_started = false;
  slot.statis_period_ms = call ? 5000 : 15000;
  slot.flush_min_ms = call ? 150 : 400;
  slot.flush_max_ms = call ? 400 : 1600;
  slot.flush_ms = slot.flush_min_ms;
  slot.adaptive_links = 1;
  slot.udp_links = 1;
  slot.loss_level = 0;
  slot.last_held = 0;
  slot.stat_out = stat;
  slot.uploading = false;
}

int net_stream_next_delay(const net_stream_slot& slot, int links, int played, int held, int late, int frames_ok) {
  // Only with a UDP link beside TCP, and only when the links' counts agree with what was heard.
  if (links <= 1 || frames_ok > played + held) return slot.flush_ms;
  if (late == 0) return std::max(slot.flush_ms - 10, slot.flush_min_ms);
  long long grown = slot.flush_ms + 40;
  // A reading with late frames but none played has no share to scale by: the least step.
  if (played > 0)
    grown = std::max(grown, slot.flush_ms + static_cast<long long>(slot.flush_ms) * late /
                                                (static_cast<long long>(played) * (2 * links - 2)));
  return static_cast<int>(std::min<long long>(grown, slot.flush_max_ms));
}

void net_stream_apply_stat(net_stream_slot& slot, const chan_stat& st) {
  int played = 0, lost = 0, held = 0;
  const int speakers = std::clamp(st.speaker_count, 0, 7);
  const int links = std::clamp(st.link_count, 0, 3);
  for (int i = 0; i < speakers; ++i) {
    played += st.speakers[i].played;
    lost += st.speakers[i].lost;
    held += st.speakers[i].held;
  }
  if (net_stream_stat* out = slot.stat_out) {
    out->frames_in += held + played - slot.last_held;
    out->frames_lost += lost;
    out->bytes_in += st.bytes_in;
    out->bytes_out += st.bytes_out;
    out->silence_ms = st.silence_ms;
    out->speak_ms = st.speak_ms;
    for (int i = 0; i < links; ++i) {
      out->rtt_sum += st.links[i].rtt_sum_ms;
      out->rtt_count += st.links[i].ping_answers;
      out->pings_lost += st.links[i].pings_lost;
      out->peer_rtt_sum += st.links[i].peer_rtt_sum;
      out->peer_rtt_count += st.links[i].peer_rtt_count;
    }
  }
  slot.last_held = held;
  if (played + lost <= 0) return;
  const int heard = played + lost;
  const int rate = static_cast<int>(static_cast<long long>(lost) * 100 / heard);
  media_log("pulled = %d, left = %d, lost = %d, rate = %d", played, held, lost, rate);

  int best_udp = 0, late = 0, frames_ok = 0;
  for (int i = 0; i < links; ++i) {
    frames_ok += st.links[i].frames_ok;
    if (i == 0) continue;  // TCP comes first
    best_udp = std::max(best_udp, st.links[i].frames_ok);
    late += st.links[i].frames_late;
  }
  if (rate >= 11) {
    slot.loss_level = std::min(slot.loss_level + 1, kMaxLossLevel);
  } else if (rate < 5 && 100 - static_cast<long long>(best_udp) * 100 / heard < 5) {
    slot.loss_level = std::max(slot.loss_level - 1, 0);
  }

  const int delay = net_stream_next_delay(slot, links, played, held, late, frames_ok);
  if (delay != slot.flush_ms && slot.ops && slot.ops->adjust_cache(slot.channel, -1, delay) == 0) {
    media_log("adjust sortcache flush timer to %d ms", delay);
    slot.flush_ms = delay;
  }

  if (slot.adaptive_links == 1 && slot.ops) {
    if (slot.loss_level < 5 && slot.udp_links == 2) {
      media_log("set udp links to 1");
      slot.udp_links = 1;
      slot.ops->set_udplink_nr(slot.channel, 1);
    } else if (slot.loss_level >= 5 && slot.udp_links == 1) {
      media_log("set udp links to 2");
      slot.udp_links = 2;
      slot.ops->set_udplink_nr(slot.channel, 2);
    }
  }
}

bool payload_decoder_for(std::uint32_t payload_type, payload_decoder* out) {
  struct Row {
    std::uint32_t type;
    int codec, frame, rate, profile, k;
  };
  static constexpr Row kRows[] = {
      {0, kCodecSpeex, 38, 8000, 8, 160},  {21, kCodecSpeex, 20, 8000, 4, 160}, {23, kCodecSpeex, 15, 8000, 2, 160},
      {1, kCodecAac, 0, 22050, 5, 128},    {2, kCodecSilk, 0, 16000, 0, 320},   {22, kCodecSilk, 0, 24000, 0, 480},
      {3, kCodecAmrWb, 41, 16000, 0, 160},
  };
  for (const Row& r : kRows) {
    if (r.type != payload_type) continue;
    out->format = decoder_format{r.codec, r.frame, r.rate, 1, 16};
    out->profile = r.profile;
    out->k = r.k;
    const int twice = r.codec == kCodecAac ? 2 : 1;  // AAC decodes to stereo at the doubled rate
    out->mixer_input = audio_format{twice, r.rate * twice, 16};
    return true;
  }
  return false;
}

int payload_queue_limit(const payload_decoder& d, int mode) { return mode == 1 ? d.k / 4 : d.k / 2; }

int render_cache_reading(render_cache_state& s, int min_count, int underruns) {
  auto applied = [&s](int value) {
    s.cached = value;
    s.high_count = 0;
    s.periods = 0;
    return value;
  };
  if (underruns > 0) return applied(std::min(s.cached + 6 * underruns, s.cached_max));
  if (min_count < 0) return -1;
  if (min_count * 8 > 3 * s.cached_max) ++s.high_count;
  if (++s.periods <= 12) return -1;
  if (s.high_count * 10 > s.periods * 7) return applied(s.cached_max / 2);
  s.high_count = 0;
  s.periods = 0;
  return -1;
}

std::int32_t speex_payload_type(int quality) {
  if (quality == 2) return 23;
  if (quality == 4) return 21;
  return 0;
}

}  // namespace zorva::media
