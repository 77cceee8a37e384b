#pragma once
// Network streams: a channel's voice played and the user's voice sent. This file holds what a
// stream slot keeps and the rules the media thread applies to it: the statistics that tune the
// jitter delay, the loss level and the number of UDP links, the decoder of each payload type, and
// the sizing of a speaker's decoding queue.
#include <cstdint>

#include "media/net/MediaClient.h"
#include "media/stream/CaptureWriters.h"
#include "media/stream/DecodingStream.h"

namespace zorva::media {

// The caller's record, accumulated by the media thread.
struct net_stream_stat {
  std::int32_t frames_in = 0, frames_lost = 0, rtt_sum = 0, rtt_count = 0, pings_lost = 0, peer_rtt_sum = 0,
               peer_rtt_count = 0, bytes_in = 0, bytes_out = 0, silence_ms = 0, speak_ms = 0;
};

struct net_stream_config {
  int mode = 0;  // 0 voice channel, 1 call
  mc_handle channel = kNoChannel;
  const mc_net_ops* ops = nullptr;
};

inline constexpr int kNetStreamSlots = 2;
inline constexpr int kMaxLossLevel = 8;

struct net_stream_slot {
  mc_handle channel = kNoChannel;  // kNoChannel: the slot is free
  int mode = 0;
  const mc_net_ops* ops = nullptr;
  std::uint32_t statis_at_ms = 0;
  bool statis_started = false;  // the first pass only sets statis_at_ms to now
  std::uint32_t statis_period_ms = 15000;
  int adaptive_links = 1, udp_links = 1, loss_level = 0;
  int flush_ms = 400, flush_min_ms = 400, flush_max_ms = 1600;
  int last_held = 0;
  net_stream_stat* stat_out = nullptr;
  capture_writer upload;
  int upload_payload_type = 0;
  bool uploading = false;
};

// Sets a slot up for its mode: periods and delays, one UDP link, loss level 0.
void net_stream_reset(net_stream_slot& slot, const net_stream_config& config, net_stream_stat* stat);

// One statistics reading of a slot: accumulates it into the caller's record and adapts the loss
// level, the jitter delay and the UDP links (through the slot's operations).
void net_stream_apply_stat(net_stream_slot& slot, const chan_stat& st);

// The jitter delay after a reading; `flush_ms` when it stays. links: link entries in the reading,
// late: late frames on the UDP links. Guarded: no reading without played frames can divide.
int net_stream_next_delay(const net_stream_slot& slot, int links, int played, int held, int late, int frames_ok);

// The decoder of a payload type: false for a type that is not played. K is the count base of the
// stream's queue limit; the mixer input of AAC has twice the channels and twice the rate.
struct payload_decoder {
  decoder_format format;
  int profile;
  int k;
  audio_format mixer_input;
};
bool payload_decoder_for(std::uint32_t payload_type, payload_decoder* out);
// The queue limit of a speaker's stream: K / 2 in a voice channel, K / 4 in a call.
int payload_queue_limit(const payload_decoder& d, int mode);

// A speaker's queue sizing, read every 15 s: underruns grow the limit by 6 each (up to
// cached_max); a queue that stays above 3/8 of cached_max in more than 70 % of 12 readings is
// halved back to cached_max / 2. The new limit, or -1 when it stays.
struct render_cache_state {
  int cached = 0, cached_max = 0, high_count = 0, periods = 0;
};
int render_cache_reading(render_cache_state& s, int min_count, int underruns);

// The Speex payload type for a capture quality (2 → 23, 4 → 21, otherwise 0).
std::int32_t speex_payload_type(int quality);

}  // namespace zorva::media
