// Pitch analysis: the correlation routines against double-precision references, and the whole
// search on synthetic voiced signals whose period is known.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkPitch.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

// An AR(2) process: strongly coloured, so every coefficient matters.
std::vector<int16_t> coloured_noise(int n, uint32_t seed, double amplitude) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<int16_t> x(static_cast<size_t>(n));
  double y1 = 0;
  double y2 = 0;
  for (auto& v : x) {
    const double y = 1.6 * y1 - 0.8 * y2 + g(rng);
    y2 = y1;
    y1 = y;
    v = static_cast<int16_t>(std::lround(std::clamp(y * amplitude, -32768.0, 32767.0)));
  }
  return x;
}

TEST(SilkPitchRoutines, AutocorrSchurK2aMatchDoublePrecision) {
  struct Case {
    int n;
    int order;
    double amplitude;
  };
  // Quiet signals take the left-shift path of the autocorrelation, loud ones the right shift.
  for (const Case c : {Case{384, 16, 300.0}, Case{240, 12, 0.05}, Case{576, 6, 2000.0}, Case{96, 10, 1.0}}) {
    SCOPED_TRACE(c.n);
    const auto x = coloured_noise(c.n, static_cast<uint32_t>(c.n), c.amplitude);
    int32_t r[17];
    int scale = 0;
    SKP_Silk_autocorr(r, &scale, x.data(), c.n, c.order + 1);
    std::vector<double> rd(static_cast<size_t>(c.order) + 1);
    for (int lag = 0; lag <= c.order; ++lag) {
      double s = lag == 0 ? 1.0 : 0.0;
      for (int i = lag; i < c.n; ++i) s += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i - lag)];
      rd[static_cast<size_t>(lag)] = s;
      EXPECT_NEAR(r[lag], s / std::ldexp(1.0, scale), 1.0) << "lag " << lag;
    }
    EXPECT_GE(clz32(r[0]), 1);  // headroom for the recursions
    EXPECT_LE(clz32(r[0]), 4);

    int16_t rc[16];
    SKP_Silk_schur(rc, r, c.order);
    int32_t a_q24[16];
    SKP_Silk_k2a(a_q24, rc, c.order);
    const auto a = testing::levinson(rd, c.order);
    // Reflection coefficients carry the opposite sign of the predictor's last coefficient at each order.
    EXPECT_NEAR(rc[0] / 32768.0, -rd[1] / rd[0], 2e-3);
    for (int i = 0; i < c.order; ++i) EXPECT_NEAR(a_q24[i] / 16777216.0, a[static_cast<size_t>(i)], 0.02) << i;
  }
}

TEST(SilkPitchRoutines, SineWindowsFollowQuarterSines) {
  std::vector<int16_t> in(120, 32767);
  std::vector<int16_t> out(120);
  for (int n = 16; n <= 120; n += 4) {
    SCOPED_TRACE(n);
    const double step = M_PI / (2.0 * (n + 1));
    SKP_Silk_apply_sine_window_new(out.data(), in.data(), 1, n);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(out[static_cast<size_t>(k)] / 32768.0, std::sin(step * (k + 1)), 0.012) << k;
    SKP_Silk_apply_sine_window_new(out.data(), in.data(), 2, n);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(out[static_cast<size_t>(k)] / 32768.0, std::cos(step * (k + 1)), 0.012) << k;
  }
}

TEST(SilkPitchRoutines, MaxAbsAndScaling) {
  const int16_t a[] = {3, -7, 7, 1};
  EXPECT_EQ(SKP_Silk_int16_array_maxabs(a, 4), 7);
  const int16_t b[] = {100, -32768, 5};
  EXPECT_EQ(SKP_Silk_int16_array_maxabs(b, 3), 32767);
  // 32767 counts as 30 bits squared; a block of 80 adds 17 - 9 = 8 more: shift 8.
  EXPECT_EQ(SKP_FIX_P_Ana_find_scaling(b, 3, 80), 8);
  const int16_t quiet[] = {100, -90};
  EXPECT_EQ(SKP_FIX_P_Ana_find_scaling(quiet, 2, 80), 0);
}

// A voiced-like signal: a pulse train of period `period` through a formant resonator, plus a little noise.
std::vector<int16_t> voiced(int n, int period, int fs_khz, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 30.0);
  const double f = 700.0 / (fs_khz * 1000.0);
  const double rad = 0.95;
  const double a1 = 2 * rad * std::cos(2 * M_PI * f);
  const double a2 = -rad * rad;
  std::vector<int16_t> x(static_cast<size_t>(n));
  double y1 = 0;
  double y2 = 0;
  for (int i = 0; i < n; ++i) {
    const double e = (i % period == 0 ? 3000.0 : 0.0) + g(rng);
    const double y = e + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(y, -32768.0, 32767.0)));
  }
  return x;
}

PitchAnalysisInput settings(int fs, int complexity) {
  PitchAnalysisInput in;
  in.fs_khz = fs;
  in.frame_length = 20 * fs;
  in.la_pitch = 2 * fs;
  in.pitch_lpc_win_length = 24 * fs;
  const int32_t thresholds[3] = {52429, 49152, 45875};
  const int orders[3] = {6, 12, 16};
  in.complexity = complexity;
  in.threshold_q16 = thresholds[complexity];
  in.lpc_order = std::min(orders[complexity], fs == 8 ? 10 : 16);
  in.speech_activity_q8 = 200;
  return in;
}

TEST(SilkPitchAnalysis, FindsThePeriodOfVoicedSignalsAtEveryRate) {
  const auto& tables = testing::test_tables();
  for (int fs : {8, 12, 16, 24}) {
    // A perfectly regular pulse train whose period is an odd number of 16 kHz samples falls exactly
    // between two 8 kHz lags, where the coarse stages rightly prefer the double period; the
    // frequencies here give even periods at 16 kHz (and periods of 2 to 12 ms).
    for (double hz : {85.0, 125.0, 210.0, 320.0, 400.0}) {
      for (int complexity : {0, 1, 2}) {
        const int period = static_cast<int>(std::lround(fs * 1000.0 / hz));
        SCOPED_TRACE(::testing::Message() << fs << " kHz, period " << period << ", complexity " << complexity);
        const PitchAnalysisInput in = settings(fs, complexity);
        const int len = 2 * in.frame_length + in.la_pitch;
        const auto x = voiced(len, period, fs, static_cast<uint32_t>(period * 7 + complexity));
        std::vector<int16_t> residual(static_cast<size_t>(len));
        PitchAnalysisResult out;
        int32_t corr = 0;
        ASSERT_TRUE(SKP_Silk_find_pitch_lags_FIX(in, &out, &corr, residual.data(), len, x.data(), tables));
        ASSERT_EQ(out.signal_type, kSignalVoiced);
        EXPECT_GT(corr, 16384);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(out.lags.pitch_lags[k], period, 1) << "subframe " << k;
        // The lag index and contour rebuild the lags the way the decoder does.
        for (int k = 0; k < 4; ++k) {
          const int offset = fs == 8 ? SKP_Silk_CB_lags_stage2[k][out.lags.contour_index]
                                     : tables.cb_lags_stage3[static_cast<size_t>(k)][static_cast<size_t>(out.lags.contour_index)];
          EXPECT_EQ(out.lags.pitch_lags[k], out.lags.lag_index + 2 * fs + offset);
        }
        if (fs == 8) {
          EXPECT_LT(out.lags.contour_index, complexity == 0 ? 3 : 11);
        } else {
          EXPECT_GE(out.lags.contour_index, SKP_Silk_cbk_offsets_stage3[complexity]);
          EXPECT_LT(out.lags.contour_index,
                    SKP_Silk_cbk_offsets_stage3[complexity] + SKP_Silk_cbk_sizes_stage3[complexity]);
        }
        EXPECT_GT(out.lpc_pred_gain_q16, 65536);
      }
    }
  }
}

TEST(SilkPitchAnalysis, SilenceAndNoiseAreUnvoiced) {
  const auto& tables = testing::test_tables();
  for (int fs : {8, 16, 24}) {
    const PitchAnalysisInput in = settings(fs, 2);
    const int len = 2 * in.frame_length + in.la_pitch;
    std::mt19937 rng(static_cast<uint32_t>(fs));
    std::normal_distribution<double> g(0.0, 2000.0);
    std::vector<int16_t> noise(static_cast<size_t>(len));
    for (auto& v : noise) v = static_cast<int16_t>(std::lround(g(rng)));
    for (const auto& x : {std::vector<int16_t>(static_cast<size_t>(len), 0), noise}) {
      std::vector<int16_t> residual(static_cast<size_t>(len));
      PitchAnalysisResult out;
      int32_t corr = 12345;
      ASSERT_TRUE(SKP_Silk_find_pitch_lags_FIX(in, &out, &corr, residual.data(), len, x.data(), tables));
      EXPECT_EQ(out.signal_type, kSignalUnvoiced) << fs;
      EXPECT_EQ(corr, 0);
      EXPECT_EQ(out.lags.lag_index, 0);
      for (int lag : out.lags.pitch_lags) EXPECT_EQ(lag, 0);
    }
  }
}

TEST(SilkPitchAnalysis, RefusesBadSettingsAndShortBuffers) {
  const auto& tables = testing::test_tables();
  std::vector<int16_t> x(1100, 0);
  std::vector<int16_t> residual(1100);
  PitchAnalysisResult out;
  int32_t corr = 0;
  PitchAnalysisInput bad_rate = settings(16, 0);
  bad_rate.fs_khz = 11;
  PitchAnalysisInput odd_order = settings(16, 0);
  odd_order.lpc_order = 7;
  PitchAnalysisInput long_window = settings(16, 0);
  long_window.pitch_lpc_win_length = 700;
  for (const auto& in : {bad_rate, odd_order, long_window})
    EXPECT_FALSE(SKP_Silk_find_pitch_lags_FIX(in, &out, &corr, residual.data(), 1100, x.data(), tables));
  EXPECT_FALSE(SKP_Silk_find_pitch_lags_FIX(settings(24, 0), &out, &corr, residual.data(), 1000, x.data(), tables));
  EXPECT_TRUE(SKP_Silk_find_pitch_lags_FIX(settings(24, 0), &out, &corr, residual.data(), 1008, x.data(), tables));
}

}  // namespace
}  // namespace zorva::silk
