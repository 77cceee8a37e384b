#pragma once
// Test support for the engine: a scripted stand-in for a channel's voice operations (statistics
// readings, pulled frames, and the calls the engine makes), and builders of pulled frames.
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/base/MediaPacket.h"
#include "media/codecs/Codec.h"
#include "media/net/MediaClient.h"
#include "tests/media/SpeechSamples.h"

namespace zorva::media::testing {

// The operations of one scripted channel. One instance at a time (the table holds plain functions).
class FakeNet {
 public:
  FakeNet() {
    buf_list_init(&queued_);
    current() = this;
  }
  ~FakeNet() {
    buf_list_release(&queued_);
    current() = nullptr;
  }
  FakeNet(const FakeNet&) = delete;
  FakeNet& operator=(const FakeNet&) = delete;

  static const mc_net_ops* ops() {
    static const mc_net_ops table = {stat, set_udplink_nr, adjust_cache, pull, push_audio};
    return &table;
  }
  static mc_handle channel() { return 0x1234; }

  // What the next pulls give (ownership passes to the engine).
  void queue(audio_buffer* frame) {
    std::lock_guard guard(lock_);
    buf_link_tail(&queued_, frame);
  }
  // The next statistics readings, in order; without one a reading fails.
  std::deque<chan_stat> readings;
  int adjust_result = 0;
  std::vector<int> delays;      // every adjust_cache delay asked
  std::vector<int> udp_links;   // every set_udplink_nr
  struct Push {
    std::int32_t payload_type;
    int length;  // -1 for a command
    int command;
  };
  std::vector<Push> pushes;
  int stat_calls = 0;

 private:
  static FakeNet*& current() {
    static FakeNet* instance = nullptr;
    return instance;
  }
  static int stat(mc_handle, chan_stat* out) {
    FakeNet* f = current();
    ++f->stat_calls;
    if (f->readings.empty()) return -1;
    *out = f->readings.front();
    f->readings.pop_front();
    return 0;
  }
  static int set_udplink_nr(mc_handle, int n) {
    current()->udp_links.push_back(n);
    return 0;
  }
  static int adjust_cache(mc_handle, int, int delay) {
    current()->delays.push_back(delay);
    return current()->adjust_result;
  }
  static int pull(audio_buffer* out, audio_buffer*) {
    std::lock_guard guard(current()->lock_);
    buf_list_splice_tail(out, &current()->queued_);
    return 0;
  }
  static int push_audio(mc_handle, std::int32_t pt, audio_buffer* frame, int command, int) {
    FakeNet* f = current();
    std::lock_guard guard(f->lock_);
    f->pushes.push_back({pt, frame ? frame->length : -1, command});
    buf_release(frame);
    return 0;
  }
  audio_buffer queued_;
  std::mutex lock_;
};

// A statistics reading: one speaker entry and the link entries {frames_ok, frames_late} (TCP first).
inline chan_stat reading(int played, int lost, int held, std::vector<std::pair<int, int>> links) {
  chan_stat st{};
  st.speaker_count = 1;
  st.speakers[0] = chan_speaker_stat{9, 0, 15000, played, lost, held};
  st.link_count = static_cast<int>(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    st.links[i].frames_ok = links[i].first;
    st.links[i].frames_late = links[i].second;
  }
  return st;
}

// A pulled frame: the 28-byte header, then the payload.
inline audio_buffer* pulled_frame(std::uint32_t uid, std::uint32_t ssid, std::uint32_t payload_type, std::uint32_t seq,
                                  const std::vector<std::uint8_t>& payload, std::uint32_t mode = 0) {
  audio_buffer* b = buf_alloc2(kMediaHeaderSize + static_cast<std::int32_t>(payload.size()));
  set_packet_header(b, media_packet_header{kKindFullMessage | mode, uid, ssid, seq, 0, seq, payload_type});
  if (!payload.empty()) std::memcpy(b->data + kMediaHeaderSize, payload.data(), payload.size());
  return b;
}

// The 12-byte end-of-speaker marker {0, uid, ssid}.
inline audio_buffer* end_marker(std::uint32_t uid, std::uint32_t ssid) {
  audio_buffer* b = buf_alloc2(12);
  const std::uint32_t words[3] = {0, uid, ssid};
  std::memcpy(b->data, words, sizeof(words));
  return b;
}

// Speex frames of a tone at 8 kHz (quality 8: 38 bytes, payload type 0; quality 4: 20 bytes).
inline std::vector<std::vector<std::uint8_t>> speex_tone_frames(int count, int quality = 8, double hz = 440) {
  static std::vector<std::vector<std::uint8_t>> out;
  out.clear();
  CAudioEncoder enc;
  enc.Prepare(kCodecSpeex, 8000, 1, 16, quality);
  auto pcm = tone(8000, hz, 160 * count);
  DecodeCallback sink;
  sink.fn = [](double, std::int32_t, audio_buffer* b) {
    out.emplace_back(b->data, b->data + b->length);
    buf_release(b);
  };
  enc.Encode(reinterpret_cast<const std::uint8_t*>(pcm.data()), static_cast<unsigned>(pcm.size() * 2), sink);
  return out;
}

}  // namespace zorva::media::testing
