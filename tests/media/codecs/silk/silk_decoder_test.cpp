// The decoder on packets from the test writer: parameters round trip, deterministic output,
// packet flow, API errors, and damaged payloads.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkPulses.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

using testing::random_frame;
using testing::TestFrame;
using testing::test_tables;
using testing::write_packet;

struct Decoder {
  explicit Decoder(int api_rate = 24000, const SilkTables* tables = &test_tables()) {
    control.api_sample_rate = api_rate;
    EXPECT_EQ(SKP_Silk_SDK_InitDecoder(&state, tables), 0);
  }
  int decode(const std::vector<uint8_t>& payload, int lost = 0) {
    n = 0;
    return SKP_Silk_SDK_Decode(&state, &control, lost, payload.data(), static_cast<int>(payload.size()), out, &n);
  }
  silk_decoder_state state;
  silk_decode_control control;
  int16_t out[960] = {};
  int16_t n = 0;
};

// A fresh decoder reads the parameters and pulses of the packet's first frame.
void decode_first_parameters(const SilkTables& t, const std::vector<uint8_t>& packet, silk_decoder_state* s,
                             silk_decoder_control* c, int* pulses) {
  SKP_Silk_init_decoder(s, &t);
  SKP_Silk_range_dec_init(&s->range_decoder, packet.data(), static_cast<int>(packet.size()));
  SKP_Silk_decode_parameters(s, c, pulses, 1);
}

TEST(SilkDecoder, ParametersRoundTripThroughTheBitstream) {
  const SilkTables& t = test_tables();
  std::mt19937 rng(21);
  for (const int fs : {8, 12, 16, 24}) {
    for (int trial = 0; trial < 40; ++trial) {
      const TestFrame fr = random_frame(rng, t, fs, true);
      const std::vector<uint8_t> packet = write_packet(t, fs, {fr});
      silk_decoder_state s;
      silk_decoder_control c{};
      int pulses[kMaxFrameLength] = {};
      decode_first_parameters(t, packet, &s, &c, pulses);
      ASSERT_EQ(s.range_decoder.error, 0) << fs << " " << trial;
      EXPECT_EQ(s.fs_khz, fs);
      EXPECT_EQ(c.signal_type, fr.signal_type);
      EXPECT_EQ(c.quant_offset_type, fr.offset_type);
      EXPECT_EQ(c.seed, fr.seed);
      EXPECT_EQ(c.nlsf_interp_coef_q2, 4);  // the first frame after a reset never interpolates
      EXPECT_EQ(s.vad_flag, fr.vad);
      EXPECT_EQ(s.bytes_left, 0);
      int32_t gains[4];
      int prev = 0;
      SKP_Silk_gains_dequant(gains, fr.gain_indices, &prev, 0);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(c.gains_q16[k], gains[k]);
      for (int i = 0; i < 20 * fs; ++i) ASSERT_EQ(pulses[i], fr.pulses[i]) << "pulse " << i;
      if (fr.signal_type == signal_voiced) {
        for (int k = 0; k < 4; ++k) {
          const int offset = fs == 8 ? SKP_Silk_CB_lags_stage2[k][fr.contour] : t.cb_lags_stage3[k][fr.contour];
          EXPECT_EQ(c.pitch_lags[k], 2 * fs + fr.lag_index + offset);
          EXPECT_EQ(c.ltp_coef_q14[5 * k + 2], t.ltp_codebook(fr.periodicity)[fr.ltp_index[k]][2]);
        }
        EXPECT_EQ(c.ltp_scale_q14, SKP_Silk_LTPScales_table_Q14[fr.ltp_scale_index]);
      } else {
        EXPECT_EQ(c.pitch_lags[0], 0);
        EXPECT_EQ(c.ltp_scale_q14, 0);
      }
    }
  }
}

// Lags are 2 x fs + lag index + contour offset on every subframe, with no 18 ms limit: the top lag
// indices with rising contours pass 18 ms on subframes 1-3 and the frame plays through those lags.
TEST(SilkDecoder, PitchLagsPassEighteenMillisecondsAsDecoded) {
  const SilkTables& t = test_tables();
  struct Case {
    int fs;
    int lag_index;
    int contour;
    int lags[4];
  };
  // The test set's contour 0 at 12-24 kHz is {-5, -3, 3, 3}, its contour 31 {3, 0, -2, 8}; the
  // 8 kHz contour 2 is {-1, 0, 1, 2}.
  const Case cases[] = {
      {12, 192, 0, {211, 213, 219, 219}},
      {24, 384, 31, {435, 432, 430, 440}},
      {16, 256, 31, {291, 288, 286, 296}},
      {8, 128, 2, {143, 144, 145, 146}},
      {12, 0, 0, {19, 21, 27, 27}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(::testing::Message() << cs.fs << " kHz, lag index " << cs.lag_index << ", contour " << cs.contour);
    std::mt19937 rng(23);
    TestFrame fr = random_frame(rng, t, cs.fs, true);
    fr.signal_type = signal_voiced;
    for (int& i : fr.nlsf_indices) i = 0;  // valid in the voiced codebook too
    fr.lag_index = cs.lag_index;
    fr.contour = cs.contour;
    fr.periodicity = 2;
    for (int& i : fr.ltp_index) i = 0;
    const std::vector<uint8_t> packet = write_packet(t, cs.fs, {fr, fr});

    silk_decoder_state s;
    silk_decoder_control c{};
    int pulses[kMaxFrameLength] = {};
    decode_first_parameters(t, packet, &s, &c, pulses);
    ASSERT_EQ(s.range_decoder.error, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.pitch_lags[k], cs.lags[k]) << "subframe " << k;

    // Through the whole decoder: the frame after it predicts from the last subframe's lag.
    Decoder d(cs.fs * 1000);
    ASSERT_EQ(d.decode(packet), 0);
    EXPECT_EQ(d.state.last_pitch_lag, cs.lags[3]);
    ASSERT_EQ(d.decode(packet), 0);  // the packet's second frame
    EXPECT_EQ(d.state.last_pitch_lag, cs.lags[3]);
  }
}

TEST(SilkDecoder, PulseBlocksWithEscapesRoundTrip) {
  const SilkTables& t = test_tables();
  struct Case {
    const char* what;
    std::vector<int8_t> block;
  };
  const Case cases[] = {
      {"all zero", std::vector<int8_t>(16, 0)},
      {"sum 19, within every split", {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}},
      {"one large pulse", {0, 0, 0, 0, 0, -100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"pair over its limit", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"all at the int8 edge", std::vector<int8_t>(16, -128)},
  };
  for (const Case& c : cases) {
    std::vector<int8_t> q(160, 0);
    std::copy(c.block.begin(), c.block.end(), q.begin() + 32);
    silk_range_coder_state rc;
    SKP_Silk_range_enc_init(&rc);
    SKP_Silk_encode_pulses(&rc, t, signal_voiced, 1, q.data(), 160);
    SKP_Silk_range_enc_wrap_up(&rc);
    silk_range_coder_state dec;
    SKP_Silk_range_dec_init(&dec, rc.buffer, rc.buffer_index);
    int got[160];
    int level = -1;
    SKP_Silk_decode_pulses(&dec, t, got, 160, signal_voiced, 1, &level);
    ASSERT_EQ(dec.error, 0) << c.what;
    for (int i = 0; i < 160; ++i) EXPECT_EQ(got[i], q[i]) << c.what << " at " << i;
  }
}

TEST(SilkDecoder, SamePacketsDecodeToTheSameFrames) {
  const SilkTables& t = test_tables();
  std::mt19937 rng(22);
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < 60; ++i) {
    const int fs = i < 30 ? 16 : (i < 45 ? 24 : 8);  // includes two rate switches
    packets.push_back(write_packet(t, fs, {random_frame(rng, t, fs, true)}));
  }
  for (const int api : {8000, 16000, 44100, 48000}) {
    Decoder a(api);
    Decoder b(api);
    for (size_t i = 0; i < packets.size(); ++i) {
      ASSERT_EQ(a.decode(packets[i]), 0) << i;
      ASSERT_EQ(b.decode(packets[i]), 0) << i;
      ASSERT_EQ(a.n, api / 50);
      ASSERT_EQ(a.n, b.n);
      EXPECT_TRUE(std::equal(a.out, a.out + a.n, b.out)) << "packet " << i << " at " << api;
      EXPECT_EQ(a.control.frame_size, api / 50);
      EXPECT_EQ(a.control.more_frames, 0);
    }
  }
}

TEST(SilkDecoder, MultiFramePacketsYieldOneFramePerCall) {
  const SilkTables& t = test_tables();
  std::mt19937 rng(23);
  std::vector<TestFrame> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(random_frame(rng, t, 16, i == 0));
    frames.back().termination = i < 2 ? frame_term_more : frame_term_last;
  }
  const std::vector<uint8_t> packet = write_packet(t, 16, frames);
  Decoder d(16000);
  const int want_more[3] = {1, 1, 0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(d.decode(packet), 0) << i;
    EXPECT_EQ(d.n, 320);
    EXPECT_EQ(d.control.more_frames, want_more[i]) << i;
  }
  EXPECT_EQ(d.control.frames_per_packet, 3);
}

TEST(SilkDecoder, ApiRulesAndErrorCodes) {
  const SilkTables& t = test_tables();
  std::mt19937 rng(24);
  const std::vector<uint8_t> packet = write_packet(t, 24, {random_frame(rng, t, 24, true)});

  Decoder resampled(16000);
  EXPECT_EQ(resampled.decode(packet), 0);
  EXPECT_EQ(resampled.n, 320);  // 480 internal samples at 24 kHz

  for (const int bad_rate : {7999, 48001}) {
    Decoder d(bad_rate);
    d.control.frame_size = -5;
    EXPECT_EQ(d.decode(packet), dec_error_bad_api_rate);
    EXPECT_EQ(d.control.frame_size, -5);  // nothing written to the control record
    EXPECT_EQ(d.state.frames_decoded, 1);  // though the frame advanced the state
  }

  Decoder lost_first(24000);
  EXPECT_EQ(lost_first.decode({}, 1), 0);
  EXPECT_EQ(lost_first.n, 480);
  for (int i = 0; i < lost_first.n; ++i) ASSERT_LE(std::abs(lost_first.out[i]), 1) << i;  // silence level

  Decoder too_long(24000);
  EXPECT_EQ(too_long.decode(std::vector<uint8_t>(1025, 0x5A)), dec_error_payload_too_large);
  EXPECT_EQ(too_long.n, 480);

  Decoder negative(24000);
  const uint8_t byte = 0;
  EXPECT_EQ(SKP_Silk_SDK_Decode(&negative.state, &negative.control, 0, &byte, -3, negative.out, &negative.n),
            dec_error_payload_corrupt);
  EXPECT_EQ(negative.n, 480);

  silk_decoder_state bare;
  EXPECT_EQ(SKP_Silk_SDK_InitDecoder(&bare, nullptr), dec_error_no_tables);
  int32_t size = 0;
  EXPECT_EQ(SKP_Silk_SDK_Get_Decoder_Size(&size), 0);
  EXPECT_EQ(size, static_cast<int32_t>(sizeof(silk_decoder_state)));
}

TEST(SilkDecoder, TestTablesAreReportedSoPayloadsAreRefused) {
  Decoder on_test_set;
  EXPECT_EQ(SKP_Silk_SDK_Tables_Are_Test_Set(&on_test_set.state), 1);
  SilkTables published = test_tables();
  published.test_set = false;
  Decoder on_published(24000, &published);
  EXPECT_EQ(SKP_Silk_SDK_Tables_Are_Test_Set(&on_published.state), 0);
}

TEST(SilkDecoder, InBandRedundancyIsTracked) {
  const SilkTables& t = test_tables();
  std::mt19937 rng(25);
  auto packet_with = [&](int termination) {
    TestFrame fr = random_frame(rng, t, 16, true);
    fr.vad = 1;
    fr.termination = termination;
    return write_packet(t, 16, {fr});
  };
  Decoder d(16000);
  ASSERT_EQ(d.decode(packet_with(frame_term_fec_back2)), 0);
  EXPECT_EQ(d.control.inband_fec_offset, 2);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(d.decode(packet_with(frame_term_last)), 0);
  EXPECT_EQ(d.control.inband_fec_offset, 2);  // ten packets without it are not yet enough
  ASSERT_EQ(d.decode(packet_with(frame_term_last)), 0);
  EXPECT_EQ(d.control.inband_fec_offset, 0);
}

TEST(SilkDecoder, DamagedPayloadsGiveErrorsOrConcealment) {
  const SilkTables& t = test_tables();
  std::mt19937 rng(26);
  int corrupt = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const int fs = (trial % 4 == 0) ? 8 : (trial % 4 == 1) ? 12 : (trial % 4 == 2) ? 16 : 24;
    const std::vector<uint8_t> packet = write_packet(t, fs, {random_frame(rng, t, fs, true)});
    Decoder d(48000);
    for (size_t cut = 0; cut < packet.size(); ++cut) {
      const std::vector<uint8_t> truncated(packet.begin(), packet.begin() + static_cast<long>(cut));
      const int code = d.decode(truncated);
      ASSERT_TRUE(code == 0 || code == dec_error_payload_corrupt) << code;
      ASSERT_EQ(d.n, 960);
      corrupt += code != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(corrupt, 0);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> noise(1 + rng() % 300);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    Decoder d(trial % 2 ? 8000 : 44100);
    for (int call = 0; call < 3; ++call) {
      const int code = d.decode(noise, call == 2 ? 1 : 0);
      ASSERT_TRUE(code == 0 || code == dec_error_payload_corrupt) << code;
      ASSERT_EQ(d.n, d.control.api_sample_rate / 50);
    }
  }
}

}  // namespace
}  // namespace zorva::silk
