// A network stream's statistics rules: the jitter delay, the loss level and the UDP links, the
// caller's record, the decoder of each payload type and the sizing of a speaker's queue.
#include <gtest/gtest.h>

#include "media/codecs/Codec.h"
#include "media/stream/NetworkStream.h"
#include "tests/media/support/EngineSupport.h"

namespace zorva::media {
namespace {

using testing::FakeNet;
using testing::reading;

struct NetworkStreamRules : ::testing::Test {
  FakeNet net;
  net_stream_stat stat;
  net_stream_slot slot;
  void SetUp() override { net_stream_reset(slot, net_stream_config{0, FakeNet::channel(), FakeNet::ops()}, &stat); }
};

TEST_F(NetworkStreamRules, ModesSetPeriodsAndDelays) {
  EXPECT_EQ(slot.statis_period_ms, 15000u);
  EXPECT_EQ(slot.flush_ms, 400);
  EXPECT_EQ(slot.flush_max_ms, 1600);
  net_stream_slot call;
  net_stream_reset(call, net_stream_config{1, FakeNet::channel(), FakeNet::ops()}, nullptr);
  EXPECT_EQ(call.statis_period_ms, 5000u);
  EXPECT_EQ(call.flush_ms, 150);
  EXPECT_EQ(call.flush_min_ms, 150);
  EXPECT_EQ(call.flush_max_ms, 400);
  EXPECT_EQ(call.udp_links, 1);
}

TEST_F(NetworkStreamRules, NextDelayTable) {
  struct Case {
    const char* name;
    int flush, links, played, held, late, frames_ok, expected;
  };
  const Case cases[] = {
      {"clean links shrink by 10", 600, 2, 100, 0, 0, 100, 590},
      {"not below the minimum", 405, 2, 100, 0, 0, 100, 400},
      {"a small share grows by at least 40", 400, 2, 100, 0, 10, 100, 440},
      {"share over 2 x links - 2", 400, 3, 100, 0, 100, 100, 500},
      {"at most the maximum", 1500, 2, 10, 0, 100, 10, 1600},
      {"late frames with none played: the least step", 400, 2, 0, 0, 5, 0, 440},
      {"TCP alone: unchanged", 600, 1, 100, 0, 50, 100, 600},
      {"counts that do not agree: unchanged", 600, 2, 100, 5, 50, 106, 600},
  };
  for (const Case& c : cases) {
    slot.flush_ms = c.flush;
    EXPECT_EQ(net_stream_next_delay(slot, c.links, c.played, c.held, c.late, c.frames_ok), c.expected) << c.name;
  }
}

TEST_F(NetworkStreamRules, JitterDelayGrowsWithLateFramesAndShrinksOnCleanLinks) {
  // Three periods with late frames on the UDP link, then clean ones.
  for (int i = 0; i < 3; ++i) net_stream_apply_stat(slot, reading(100, 0, 0, {{0, 0}, {100, 60}}));
  EXPECT_EQ(slot.flush_ms, 878);
  const std::vector<int> grown = net.delays;
  ASSERT_EQ(grown.size(), 3u);
  EXPECT_EQ(grown[0], 520);  // 400 + 400 * 60 / (100 * 2)
  EXPECT_EQ(grown[1], 676);  // 520 + 520 * 60 / 200
  EXPECT_EQ(grown[2], 878);  // 676 + 202
  int before = slot.flush_ms;
  for (int i = 0; i < 60; ++i) {
    net_stream_apply_stat(slot, reading(100, 0, 0, {{0, 0}, {100, 0}}));
    ASSERT_EQ(slot.flush_ms, std::max(before - 10, 400));
    before = slot.flush_ms;
  }
  EXPECT_EQ(slot.flush_ms, 400);
  EXPECT_EQ(net.delays.back(), 400);
  // At the minimum nothing more is asked.
  const auto asked = net.delays.size();
  net_stream_apply_stat(slot, reading(100, 0, 0, {{0, 0}, {100, 0}}));
  EXPECT_EQ(net.delays.size(), asked);
}

TEST_F(NetworkStreamRules, ARefusedDelayIsNotTaken) {
  net.adjust_result = -1;
  net_stream_apply_stat(slot, reading(100, 0, 0, {{0, 0}, {100, 60}}));
  EXPECT_EQ(net.delays, std::vector<int>{520});
  EXPECT_EQ(slot.flush_ms, 400);
}

TEST_F(NetworkStreamRules, LossLevelRisesAndSwitchesToTwoUdpLinksThenBack) {
  // 12 % lost: the level rises by one per period; at 5 the channel gets two UDP links.
  for (int i = 1; i <= 4; ++i) {
    net_stream_apply_stat(slot, reading(88, 12, 0, {{0, 0}, {88, 0}}));
    EXPECT_EQ(slot.loss_level, i);
  }
  EXPECT_TRUE(net.udp_links.empty());
  net_stream_apply_stat(slot, reading(88, 12, 0, {{0, 0}, {88, 0}}));
  EXPECT_EQ(slot.loss_level, 5);
  EXPECT_EQ(net.udp_links, std::vector<int>{2});
  EXPECT_EQ(slot.udp_links, 2);
  for (int i = 0; i < 5; ++i) net_stream_apply_stat(slot, reading(88, 12, 0, {{0, 0}, {88, 0}}));
  EXPECT_EQ(slot.loss_level, kMaxLossLevel);
  // A low loss rate lowers it only when the best UDP link delivered 95 % or more.
  net_stream_apply_stat(slot, reading(97, 3, 0, {{0, 0}, {90, 0}, {40, 0}}));
  EXPECT_EQ(slot.loss_level, kMaxLossLevel);
  for (int i = 1; i <= 4; ++i) net_stream_apply_stat(slot, reading(97, 3, 0, {{0, 0}, {96, 0}, {40, 0}}));
  EXPECT_EQ(slot.loss_level, 4);
  EXPECT_EQ(net.udp_links, (std::vector<int>{2, 1}));
  // Between 5 and 11 % nothing moves.
  net_stream_apply_stat(slot, reading(92, 8, 0, {{0, 0}, {100, 0}}));
  EXPECT_EQ(slot.loss_level, 4);
}

TEST_F(NetworkStreamRules, FixedLinksAreLeftAlone) {
  slot.adaptive_links = 0;
  for (int i = 0; i < 6; ++i) net_stream_apply_stat(slot, reading(50, 50, 0, {{0, 0}, {50, 0}}));
  EXPECT_EQ(slot.loss_level, 6);
  EXPECT_TRUE(net.udp_links.empty());
}

TEST_F(NetworkStreamRules, ReadingsAccumulateIntoTheCallersRecord) {
  chan_stat st = reading(10, 2, 5, {{3, 0}, {12, 1}});
  st.bytes_in = 100;
  st.bytes_out = 40;
  st.silence_ms = 1200;
  st.speak_ms = 80;
  st.links[0].rtt_sum_ms = 30;
  st.links[0].ping_answers = 2;
  st.links[1].rtt_sum_ms = 20;
  st.links[1].ping_answers = 1;
  st.links[1].pings_lost = 1;
  st.links[1].peer_rtt_sum = 7;
  st.links[1].peer_rtt_count = 1;
  net_stream_apply_stat(slot, st);
  st.speakers[0] = chan_speaker_stat{9, 0, 15000, 8, 0, 1};
  st.silence_ms = 1500;
  net_stream_apply_stat(slot, st);
  EXPECT_EQ(stat.frames_in, (10 + 5) + (8 + 1 - 5));  // held frames count once, when first seen
  EXPECT_EQ(stat.frames_lost, 2);
  EXPECT_EQ(stat.bytes_in, 200);
  EXPECT_EQ(stat.bytes_out, 80);
  EXPECT_EQ(stat.silence_ms, 1500);  // totals are taken, not added
  EXPECT_EQ(stat.speak_ms, 80);
  EXPECT_EQ(stat.rtt_sum, 100);
  EXPECT_EQ(stat.rtt_count, 6);
  EXPECT_EQ(stat.pings_lost, 2);
  EXPECT_EQ(stat.peer_rtt_sum, 14);
  EXPECT_EQ(stat.peer_rtt_count, 2);
  // A reading with nothing heard changes no level or delay.
  const net_stream_slot before = slot;
  net_stream_apply_stat(slot, reading(0, 0, 0, {{0, 0}, {0, 5}}));
  EXPECT_EQ(slot.loss_level, before.loss_level);
  EXPECT_EQ(slot.flush_ms, before.flush_ms);
}

TEST(PayloadDecoders, TableOfPlayedTypes) {
  struct Case {
    std::uint32_t type;
    int codec, frame, rate, voice_limit, call_limit, mixer_channels, mixer_rate;
  };
  const Case cases[] = {
      {0, kCodecSpeex, 38, 8000, 80, 40, 1, 8000},       {21, kCodecSpeex, 20, 8000, 80, 40, 1, 8000},
      {23, kCodecSpeex, 15, 8000, 80, 40, 1, 8000},      {1, kCodecAac, 0, 22050, 64, 32, 2, 44100},
      {2, kCodecSilk, 0, 16000, 160, 80, 1, 16000},      {22, kCodecSilk, 0, 24000, 240, 120, 1, 24000},
      {3, kCodecAmrWb, 41, 16000, 80, 40, 1, 16000},
  };
  for (const Case& c : cases) {
    payload_decoder d{};
    ASSERT_TRUE(payload_decoder_for(c.type, &d)) << c.type;
    EXPECT_EQ(d.format.codec, c.codec) << c.type;
    EXPECT_EQ(d.format.frame, c.frame) << c.type;
    EXPECT_EQ(d.format.rate, c.rate) << c.type;
    EXPECT_EQ(payload_queue_limit(d, 0), c.voice_limit) << c.type;
    EXPECT_EQ(payload_queue_limit(d, 1), c.call_limit) << c.type;
    EXPECT_EQ(d.mixer_input.channels, c.mixer_channels) << c.type;
    EXPECT_EQ(d.mixer_input.rate, c.mixer_rate) << c.type;
  }
  payload_decoder d{};
  for (std::uint32_t other : {4u, 5u, 20u, 98u, 0xFFFFFFFFu}) EXPECT_FALSE(payload_decoder_for(other, &d)) << other;
  EXPECT_EQ(speex_payload_type(2), 23);
  EXPECT_EQ(speex_payload_type(4), 21);
  EXPECT_EQ(speex_payload_type(8), 0);
}

TEST(RenderCacheSizing, UnderrunsGrowAndAFullQueueIsHalved) {
  render_cache_state s{40, 80, 0, 0};
  EXPECT_EQ(render_cache_reading(s, -1, 2), 52);  // +6 per underrun
  EXPECT_EQ(render_cache_reading(s, -1, 10), 80);  // at most cached_max
  // A fill above 3/8 of cached_max (30) in more than 70 % of the readings: back to half.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(render_cache_reading(s, i < 3 ? 10 : 31, 0), -1) << i;
  EXPECT_EQ(render_cache_reading(s, 31, 0), 40);
  EXPECT_EQ(s.periods, 0);
  // A queue that stays low keeps its size; an unknown fill is not a reading.
  for (int i = 0; i < 13; ++i) EXPECT_EQ(render_cache_reading(s, 30, 0), -1);
  EXPECT_EQ(s.cached, 40);
  EXPECT_EQ(render_cache_reading(s, -1, 0), -1);
  EXPECT_EQ(s.periods, 0);
}

}  // namespace
}  // namespace zorva::media
