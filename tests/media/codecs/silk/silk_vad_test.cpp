// Voice activity detection and the adaptive high-pass.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkVad.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"

namespace zorva::silk {
namespace {

std::vector<int16_t> sine(int n, double hz, int fs_hz, double amp) {
  std::vector<int16_t> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * i / fs_hz)));
  return x;
}

double energy(const int16_t* x, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
  return e;
}

TEST(SilkVad, BandSplitSeparatesLowAndHighHalves) {
  for (double hz : {500.0, 7000.0}) {
    const auto x = sine(640, hz, 16000, 10000.0);
    int32_t state[2] = {};
    int16_t low[240];
    int16_t high[240];
    // Two calls: the filter memory carries over.
    SKP_Silk_ana_filt_bank_1(x.data(), state, low, high, 320);
    SKP_Silk_ana_filt_bank_1(x.data() + 320, state, low, high, 320);
    const double el = energy(low, 160);
    const double eh = energy(high, 160);
    if (hz < 4000) {
      EXPECT_GT(el, 100 * eh) << hz;
    } else {
      EXPECT_GT(eh, 100 * el) << hz;
    }
  }
}

TEST(SilkVad, SilenceIsInactiveWithZeroTilt) {
  for (int n : {160, 320, 480}) {
    silk_vad_state s;
    SKP_Silk_VAD_Init(&s);
    std::vector<int16_t> zeros(static_cast<size_t>(n), 0);
    VadResult r;
    for (int f = 0; f < 5; ++f) {
      ASSERT_EQ(SKP_Silk_VAD_GetSA_Q8(&s, &r, zeros.data(), n), 0);
      EXPECT_LT(r.speech_activity_q8, 25) << n;
      EXPECT_EQ(r.tilt_q15, 0) << n;
    }
  }
  silk_vad_state s;
  SKP_Silk_VAD_Init(&s);
  VadResult r;
  std::vector<int16_t> x(500, 0);
  EXPECT_EQ(SKP_Silk_VAD_GetSA_Q8(&s, &r, x.data(), 500), -1);
  EXPECT_EQ(SKP_Silk_VAD_GetSA_Q8(&s, &r, x.data(), 100), -1);
  EXPECT_EQ(SKP_Silk_VAD_GetSA_Q8(&s, &r, x.data(), 240), 0);  // 20 ms at 12 kHz
}

TEST(SilkVad, MarksSpeechAndTheGapsBetween) {
  for (int fs : {8, 16, 24}) {
    const int n = 20 * fs;
    silk_vad_state s;
    SKP_Silk_VAD_Init(&s);
    std::mt19937 rng(static_cast<uint32_t>(fs));
    std::normal_distribution<double> floor_noise(0.0, 20.0);
    const auto speech = testing::pulse_train_ar2(40 * n, 7 * fs, 10.0, 0.3, 1.3, -0.6, 400.0, 5);
    double active_sum = 0;
    double gap_sum = 0;
    int gap_frames = 0;
    for (int f = 0; f < 120; ++f) {
      // 40 frames of background, 40 of speech, 40 of background.
      const bool talking = f >= 40 && f < 80;
      std::vector<int16_t> x(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const double v = floor_noise(rng) + (talking ? speech[static_cast<size_t>((f - 40) * n + i)] : 0.0);
        x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
      }
      VadResult r;
      ASSERT_EQ(SKP_Silk_VAD_GetSA_Q8(&s, &r, x.data(), n), 0);
      if (talking && f >= 42) active_sum += r.speech_activity_q8;
      if (f >= 90) {
        gap_sum += r.speech_activity_q8;
        ++gap_frames;
      }
    }
    EXPECT_GT(active_sum / 38, 200) << fs;
    EXPECT_LT(gap_sum / gap_frames, 60) << fs;
  }
}

TEST(SilkHighPass, CutoffStaysIn80To150AndFollowsHighPitch) {
  const int fs = 16;
  const int n = 320;
  std::vector<int16_t> in(static_cast<size_t>(n), 0);
  std::vector<int16_t> out(static_cast<size_t>(n));
  silk_hp_state s;
  // Unvoiced frames leave it at 80 Hz.
  for (int f = 0; f < 20; ++f) EXPECT_EQ(SKP_Silk_HP_variable_cutoff_FIX(&s, fs, 1, 0, 255, 30000, out.data(), in.data(), n), 80);
  // A high voice (lag 40 = 400 Hz) with good low-band quality raises it, never above 150.
  int32_t cutoff = 0;
  for (int f = 0; f < 400; ++f) {
    cutoff = SKP_Silk_HP_variable_cutoff_FIX(&s, fs, 0, 40, 255, 5000, out.data(), in.data(), n);
    ASSERT_GE(cutoff, 80);
    ASSERT_LE(cutoff, 150);
  }
  EXPECT_GT(cutoff, 120);
  // A low voice (80 Hz) brings it back down, to a little above the pitch for a poor low band.
  for (int f = 0; f < 400; ++f) cutoff = SKP_Silk_HP_variable_cutoff_FIX(&s, fs, 0, 200, 255, 5000, out.data(), in.data(), n);
  EXPECT_LT(cutoff, 100);
}

TEST(SilkHighPass, RemovesHumAndKeepsSpeechBand) {
  for (int fs : {8, 16, 24}) {
    const int n = 20 * fs;
    double gain[2];
    int idx = 0;
    for (double hz : {30.0, 1000.0}) {
      silk_hp_state s;
      const auto x = sine(10 * n, hz, fs * 1000, 8000.0);
      std::vector<int16_t> y(static_cast<size_t>(10 * n));
      for (int f = 0; f < 10; ++f) SKP_Silk_HP_variable_cutoff_FIX(&s, fs, 1, 0, 0, 0, &y[static_cast<size_t>(f * n)], &x[static_cast<size_t>(f * n)], n);
      gain[idx++] = std::sqrt(energy(&y[static_cast<size_t>(5 * n)], 5 * n) / energy(&x[static_cast<size_t>(5 * n)], 5 * n));
    }
    EXPECT_LT(gain[0], 0.4) << fs;  // 30 Hz against the 80 Hz cutoff: about -9 dB
    EXPECT_NEAR(gain[1], 1.0, 0.05) << fs;
  }
}

}  // namespace
}  // namespace zorva::silk
