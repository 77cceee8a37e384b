// Noise-shaping analysis, prefilter and gains: the warped correlation and filter against double
// all-pass chains, the analysis on synthetic frames, and the gain and offset rules.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkNoiseShape.h"
#include "media/codecs/silk/SilkPulses.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"

namespace zorva::silk {
namespace {

std::vector<int16_t> noise(int n, double amplitude, uint32_t seed, double colour = 0.0) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, amplitude);
  std::vector<int16_t> x(static_cast<size_t>(n));
  double prev = 0;
  for (auto& v : x) {
    prev = colour * prev + g(rng);
    v = static_cast<int16_t>(std::lround(std::clamp(prev, -32768.0, 32767.0)));
  }
  return x;
}

// Sections of the warped chain: y[0] = x, y[i+1] = all-pass of y[i].
std::vector<std::vector<double>> allpass_chain(const std::vector<int16_t>& x, double lambda, int order) {
  std::vector<std::vector<double>> y(static_cast<size_t>(order) + 1, std::vector<double>(x.size()));
  for (size_t n = 0; n < x.size(); ++n) y[0][n] = x[n];
  for (int i = 0; i < order; ++i) {
    for (size_t n = 0; n < x.size(); ++n) {
      const double in_prev = n > 0 ? y[static_cast<size_t>(i)][n - 1] : 0.0;
      const double out_prev = n > 0 ? y[static_cast<size_t>(i) + 1][n - 1] : 0.0;
      y[static_cast<size_t>(i) + 1][n] = in_prev + lambda * (out_prev - y[static_cast<size_t>(i)][n]);
    }
  }
  return y;
}

TEST(SilkNoiseShapeRoutines, WarpedAutocorrelationMatchesAllPassChain) {
  for (int32_t warping : {0, 9830, 19661}) {
    for (double amp : {30.0, 3000.0}) {
      const auto x = noise(240, amp, static_cast<uint32_t>(warping + amp), 0.7);
      int32_t r[17];
      int scale = 0;
      SKP_Silk_warped_autocorrelation_FIX(r, &scale, x.data(), warping, 240, 16);
      const auto y = allpass_chain(x, warping / 65536.0, 16);
      double c0 = 0;
      for (int16_t v : x) c0 += static_cast<double>(v) * v;
      for (int i = 0; i <= 16; ++i) {
        double c = 0;
        for (size_t n = 0; n < x.size(); ++n) c += y[static_cast<size_t>(i)][n] * x[n];
        EXPECT_NEAR(std::ldexp(static_cast<double>(r[i]), scale), c, 2e-3 * c0) << warping << " " << amp << " " << i;
      }
    }
  }
}

TEST(SilkNoiseShapeRoutines, Schur64AndK2aQ16MatchLevinson) {
  const auto x = noise(320, 2000.0, 4, 0.9);
  const int order = 12;
  std::vector<double> rd(static_cast<size_t>(order) + 1);
  for (int lag = 0; lag <= order; ++lag)
    for (size_t n = static_cast<size_t>(lag); n < x.size(); ++n) rd[static_cast<size_t>(lag)] += static_cast<double>(x[n]) * x[n - static_cast<size_t>(lag)];
  int32_t r[17];
  for (int i = 0; i <= order; ++i) r[i] = static_cast<int32_t>(rd[static_cast<size_t>(i)] / rd[0] * 1e9);
  int32_t rc[16];
  const int32_t nrg = SKP_Silk_schur64(rc, r, order);
  int32_t a[16];
  SKP_Silk_k2a_Q16(a, rc, order);
  double err = 0;
  const auto lev = testing::levinson(rd, order, &err);
  for (int i = 0; i < order; ++i) EXPECT_NEAR(a[i] / 16777216.0, lev[static_cast<size_t>(i)], 2e-3) << i;
  EXPECT_NEAR(nrg / 1e9, err / rd[0], 1e-3);
  int32_t zero_r[17] = {};
  EXPECT_EQ(SKP_Silk_schur64(rc, zero_r, order), 0);
  EXPECT_EQ(rc[0], 0);
}

TEST(SilkNoiseShapeRoutines, WarpedAnalysisFilterMatchesAllPassChain) {
  const int16_t c_q13[16] = {9000, -4000, 2000, -1000, 500, 300, -200, 100, 50, -50, 25, 0, 10, -10, 5, 2};
  for (int32_t warping : {0, 13107}) {
    const auto x = noise(200, 2000.0, 8, 0.5);
    int32_t state[17] = {};
    std::vector<int16_t> res(200);
    // Two calls carry the state across.
    SKP_Silk_warped_LPC_analysis_filter_FIX(state, res.data(), c_q13, x.data(), warping, 120, 16);
    SKP_Silk_warped_LPC_analysis_filter_FIX(state, res.data() + 120, c_q13, x.data() + 120, warping, 80, 16);
    const double lambda = warping / 65536.0;
    // First section: a delay with the warping feedback; the rest: all-pass sections.
    std::vector<std::vector<double>> y(17, std::vector<double>(x.size()));
    for (size_t n = 0; n < x.size(); ++n) {
      y[1][n] = (n > 0 ? x[n - 1] + lambda * y[1][n - 1] : 0.0);
      for (int i = 1; i < 16; ++i) {
        const double in_prev = n > 0 ? y[static_cast<size_t>(i)][n - 1] : 0.0;
        const double out_prev = n > 0 ? y[static_cast<size_t>(i) + 1][n - 1] : 0.0;
        y[static_cast<size_t>(i) + 1][n] = in_prev + lambda * (out_prev - y[static_cast<size_t>(i)][n]);
      }
      double pred = 0;
      for (int j = 0; j < 16; ++j) pred += c_q13[j] / 8192.0 * y[static_cast<size_t>(j) + 1][n];
      EXPECT_NEAR(res[n], std::clamp(x[n] - pred, -32768.0, 32767.0), 1.5) << warping << " " << n;
    }
  }
}

NoiseShapeSettings shape_settings(int fs, int32_t warping) {
  NoiseShapeSettings s;
  s.fs_khz = fs;
  s.subframe_length = 5 * fs;
  s.la_shape = 5 * fs;
  s.shape_win_length = 15 * fs;
  s.shaping_lpc_order = fs == 8 ? 10 : 16;
  s.warping_q16 = warping;
  s.snr_db_q7 = 25 * 128;
  s.speech_activity_q8 = 200;
  s.n_states_delayed_decision = warping > 0 ? 2 : 1;
  return s;
}

TEST(SilkNoiseShapeAnalysis, GainsFollowTheLevelAndOffsetTypeFollowsSparseness) {
  for (int32_t warping : {0, 983}) {
    const NoiseShapeSettings s = shape_settings(16, warping);
    const int frame = 320;
    double gains[2][4];
    int idx = 0;
    for (double amp : {500.0, 1000.0}) {
      const auto x = noise(frame + 2 * s.la_shape, amp, 42, 0.8);
      const auto res = noise(frame, 300.0, 43);
      silk_frame_control ctrl;
      ctrl.signal_type = 1;
      ctrl.lpc_pred_gain_q16 = 4 * 65536;
      ctrl.input_quality_bands_q15[0] = ctrl.input_quality_bands_q15[1] = 20000;
      silk_shape_state shape;
      int32_t avg_gain = 0;
      ASSERT_TRUE(SKP_Silk_noise_shape_analysis_FIX(s, &avg_gain, &shape, &ctrl, res.data(), x.data() + s.la_shape));
      for (int k = 0; k < 4; ++k) gains[idx][k] = ctrl.gains_q16[k];
      // Noise-like residual: not sparse, offset type 1, no harmonic shaping.
      EXPECT_LE(ctrl.sparseness_q8, 192);
      EXPECT_EQ(ctrl.quant_offset_type, 1);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(ctrl.harm_shape_gain_q14[k], 0);
      ++idx;
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(gains[1][k] / gains[0][k], 2.0, 0.25) << warping << " subframe " << k;

    // An impulsive residual is sparse: offset type 0.
    std::vector<int16_t> res(static_cast<size_t>(frame), 0);
    for (int i = 0; i < frame; i += 64) res[static_cast<size_t>(i)] = 20000;
    const auto x = noise(frame + 2 * s.la_shape, 800.0, 44);
    silk_frame_control ctrl;
    ctrl.signal_type = 1;
    silk_shape_state shape;
    int32_t avg_gain = 0;
    ASSERT_TRUE(SKP_Silk_noise_shape_analysis_FIX(s, &avg_gain, &shape, &ctrl, res.data(), x.data() + s.la_shape));
    EXPECT_GT(ctrl.sparseness_q8, 192);
    EXPECT_EQ(ctrl.quant_offset_type, 0);
  }
  NoiseShapeSettings bad = shape_settings(16, 0);
  bad.shape_win_length = 1000;
  silk_frame_control ctrl;
  silk_shape_state shape;
  int32_t avg = 0;
  std::vector<int16_t> x(2000);
  EXPECT_FALSE(SKP_Silk_noise_shape_analysis_FIX(bad, &avg, &shape, &ctrl, x.data(), x.data() + 500));
}

TEST(SilkNoiseShapeGains, GainsQuantiseAndLambdaFollowsItsFormula) {
  NoiseShapeSettings s = shape_settings(16, 0);
  for (int type : {0, 1}) {
    silk_frame_control ctrl;
    ctrl.signal_type = type;
    ctrl.current_snr_db_q7 = 20 * 128;
    ctrl.ltp_coding_gain_q7 = type == 0 ? 100 : 0;  // weak LTP gain: voiced offset type 1
    ctrl.quant_offset_type = 1;
    ctrl.input_quality_q14 = 8000;
    ctrl.coding_quality_q14 = 6000;
    const int32_t start[4] = {65536 * 10, 65536 * 100, 65536 * 1000, 65536 * 3};
    for (int k = 0; k < 4; ++k) {
      ctrl.gains_q16[k] = start[k];
      ctrl.res_energy[k] = 1 << 20;
      ctrl.res_energy_q[k] = k - 1;
    }
    int prev = 10;
    int prev_copy = prev;
    SKP_Silk_process_gains_FIX(s, &prev, &ctrl);
    int32_t decoded[4];
    SKP_Silk_gains_dequant(decoded, ctrl.gains_indices, &prev_copy, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(decoded[k], ctrl.gains_q16[k]) << k;
    EXPECT_EQ(prev, prev_copy);
    EXPECT_EQ(ctrl.quant_offset_type, 1);
    const int32_t offset = SKP_Silk_Quantization_Offsets_Q10[type][1];
    const int32_t expected = -50 * s.n_states_delayed_decision +
                             static_cast<int32_t>((-78642LL * s.speech_activity_q8) >> 16) + 1229 +
                             static_cast<int32_t>((-818LL * 8000) >> 16) + static_cast<int32_t>((-409LL * 6000) >> 16) +
                             static_cast<int32_t>((98304LL * offset) >> 16);
    EXPECT_EQ(ctrl.lambda_q10, expected);
  }
}

TEST(SilkPrefilter, PlainPathIsTheTwoTapGainFilter) {
  NoiseShapeSettings s = shape_settings(16, 0);
  silk_frame_control ctrl;
  ctrl.signal_type = 1;
  for (int k = 0; k < 4; ++k) ctrl.gains_pre_q14[k] = 12000 + 1000 * k;
  ctrl.coding_quality_q14 = 5000;
  silk_prefilter_state p;
  p.lag_prev = 0;
  const auto x = noise(320, 3000.0, 50);
  std::vector<int16_t> out(320);
  SKP_Silk_prefilter_FIX(s, &p, ctrl, out.data(), x.data());
  for (int k = 0; k < 4; ++k) {
    const double lo = std::round(ctrl.gains_pre_q14[k] / 4.0) / 4096.0;
    const double hi = std::round(-(3355443.0 + 5000 * 410) / 67108864.0 * ctrl.gains_pre_q14[k] / 4.0) / 4096.0;
    for (int j = 0; j < 80; ++j) {
      const int n = 80 * k + j;
      const double prev = n > 0 ? x[static_cast<size_t>(n) - 1] : 0.0;
      EXPECT_NEAR(out[static_cast<size_t>(n)], x[static_cast<size_t>(n)] * lo + prev * hi, 1.5) << n;
    }
  }
  EXPECT_EQ(p.harm_hp, x[319]);
  EXPECT_EQ(p.lag_prev, 0);
}

}  // namespace
}  // namespace zorva::silk
