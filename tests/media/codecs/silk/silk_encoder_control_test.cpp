// Control-layer pieces: SNR targets, FEC settings, the transition low-pass and the detector of
// energy above 8 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/codecs/silk/SilkEncoderControl.h"

namespace zorva::silk {
namespace {

TEST(SilkEncoderControl, SnrTargetFollowsTheRateTables) {
  const int32_t* tables[4] = {TargetRate_table_NB, TargetRate_table_MB, TargetRate_table_WB, TargetRate_table_SWB};
  const int rates[4] = {8, 12, 16, 24};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(silk_snr_db_q7_for_rate(rates[r], 100000), SNR_table_Q1[7] << 6);
    EXPECT_EQ(silk_snr_db_q7_for_rate(rates[r], 250000), SNR_table_Q1[7] << 6);  // clamped
    for (int k = 1; k < 8; ++k) EXPECT_EQ(silk_snr_db_q7_for_rate(rates[r], tables[r][k]), SNR_table_Q1[k] << 6) << k;
    int32_t prev = 0;
    for (int32_t rate = 5000; rate <= 100000; rate += 500) {
      const int32_t snr = silk_snr_db_q7_for_rate(rates[r], rate);
      EXPECT_GE(snr, prev) << rate;
      prev = snr;
    }
  }
}

TEST(SilkEncoderControl, FecSettingsAndRedundancyFlag) {
  struct Case {
    int fs;
    int32_t rate;
    int loss;
    int use_fec;
    int enabled;
    int increases;
    int32_t comp;
  };
  const Case cases[] = {
      {16, 20000, 3, 1, 1, 7, 640},  {16, 20000, 1, 1, 0, 8, 0}, {16, 20000, 0, 1, 0, 8, 0},
      {16, 14999, 10, 1, 0, 0, 0},   {8, 9000, 20, 1, 1, 0, 1536}, {24, 30000, 3, 0, 0, 7, 0},
  };
  for (const Case& c : cases) {
    const FecSettings f = silk_fec_settings(c.fs, c.rate, c.loss, c.use_fec);
    EXPECT_EQ(f.lbrr_enabled, c.enabled) << c.fs << " " << c.rate << " " << c.loss;
    EXPECT_EQ(f.lbrr_gain_increases, c.increases) << c.fs << " " << c.rate << " " << c.loss;
    EXPECT_EQ(f.inband_fec_snr_comp_q8, c.comp) << c.fs << " " << c.rate << " " << c.loss;
  }
  EXPECT_EQ(SKP_Silk_LBRR_ctrl(1, 129, 2), 1);
  EXPECT_EQ(SKP_Silk_LBRR_ctrl(1, 128, 2), 0);
  EXPECT_EQ(SKP_Silk_LBRR_ctrl(1, 200, 1), 0);
  EXPECT_EQ(SKP_Silk_LBRR_ctrl(0, 200, 10), 0);
}

double tone_gain(silk_lp_state* s, double hz, int fs_hz, int frames) {
  const int n = fs_hz / 50;
  double in_e = 0;
  double out_e = 0;
  std::vector<int16_t> x(static_cast<size_t>(n));
  std::vector<int16_t> y(static_cast<size_t>(n));
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * hz * (f * n + i) / fs_hz)));
    SKP_Silk_LP_variable_cutoff(s, y.data(), x.data(), n);
    if (f == frames - 1) {
      for (int i = 0; i < n; ++i) {
        in_e += std::pow(x[static_cast<size_t>(i)], 2);
        out_e += std::pow(y[static_cast<size_t>(i)], 2);
      }
    }
  }
  return std::sqrt(out_e / in_e);
}

TEST(SilkEncoderControl, TransitionLowPassClosesAndOpens) {
  // No transition: a plain copy.
  silk_lp_state idle;
  EXPECT_NEAR(tone_gain(&idle, 7000, 16000, 3), 1.0, 1e-9);
  // Downward: the band above the lower rate's edge fades over 128 frames, then stays closed.
  silk_lp_state down;
  down.transition_frame_count = 1;
  down.transition_mode = 0;
  const double early = tone_gain(&down, 7000, 16000, 2);
  const double late = tone_gain(&down, 7000, 16000, 140);
  EXPECT_EQ(down.transition_frame_count, 128);
  EXPECT_LT(late, early * 0.5);
  EXPECT_NEAR(tone_gain(&down, 500, 16000, 5), 1.0, 0.1);  // speech band kept
  // Upward: starts narrow and opens over 256 frames.
  silk_lp_state up;
  up.transition_frame_count = 1;
  up.transition_mode = 1;
  const double start = tone_gain(&up, 7000, 16000, 2);
  const double end = tone_gain(&up, 7000, 16000, 300);
  EXPECT_EQ(up.transition_frame_count, 256);
  EXPECT_GT(end, start * 2);
}

TEST(SilkEncoderControl, DetectsEnergyAbove8kHz) {
  for (double hz : {10000.0, 1000.0}) {
    silk_swb_detect_state s;
    std::vector<int16_t> x(480);
    for (int f = 0; f < 20; ++f) {
      for (int i = 0; i < 480; ++i) x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(6000 * std::sin(2 * M_PI * hz * (f * 480 + i) / 24000)));
      SKP_Silk_detect_SWB_input(&s, x.data(), 480);
    }
    EXPECT_EQ(s.swb_detected, hz > 8000 ? 1 : 0) << hz;
    s.active_speech_ms = 15020;
    SKP_Silk_detect_SWB_input(&s, x.data(), 480);
    EXPECT_EQ(s.wb_detected, hz > 8000 ? 0 : 1) << hz;
  }
}

}  // namespace
}  // namespace zorva::silk
