// LTP analysis: correlations and the LDL solver against double precision, tap estimation on
// signals with a known pitch predictor, codebook search against a brute-force quadratic form.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkLtp.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

std::vector<double> solve_double(std::vector<double> a, std::vector<double> b, int m) {
  for (int c = 0; c < m; ++c) {
    for (int r = c + 1; r < m; ++r) {
      const double f = a[static_cast<size_t>(r * m + c)] / a[static_cast<size_t>(c * m + c)];
      for (int k = c; k < m; ++k) a[static_cast<size_t>(r * m + k)] -= f * a[static_cast<size_t>(c * m + k)];
      b[static_cast<size_t>(r)] -= f * b[static_cast<size_t>(c)];
    }
  }
  std::vector<double> x(static_cast<size_t>(m));
  for (int r = m - 1; r >= 0; --r) {
    double v = b[static_cast<size_t>(r)];
    for (int k = r + 1; k < m; ++k) v -= a[static_cast<size_t>(r * m + k)] * x[static_cast<size_t>(k)];
    x[static_cast<size_t>(r)] = v / a[static_cast<size_t>(r * m + r)];
  }
  return x;
}

TEST(SilkLtpSolve, LdlMatchesGaussianElimination) {
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0.0, 1.0);
  for (int m : {5, 10, 16}) {
    for (double scale : {1e4, 1e7}) {
      // A = B Bt + small diagonal: symmetric positive definite, moderately conditioned.
      std::vector<double> bm(static_cast<size_t>(m * m));
      for (auto& v : bm) v = g(rng);
      std::vector<double> a(static_cast<size_t>(m * m));
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
          double s = i == j ? 0.5 * m : 0.0;
          for (int k = 0; k < m; ++k) s += bm[static_cast<size_t>(i * m + k)] * bm[static_cast<size_t>(j * m + k)];
          a[static_cast<size_t>(i * m + j)] = s * scale;
        }
      std::vector<int32_t> ai(a.size());
      for (size_t i = 0; i < a.size(); ++i) ai[i] = static_cast<int32_t>(std::lround(a[i]));
      std::vector<double> b(static_cast<size_t>(m));
      std::vector<int32_t> bi(static_cast<size_t>(m));
      for (int i = 0; i < m; ++i) {
        bi[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(g(rng) * scale * 2));
        b[static_cast<size_t>(i)] = bi[static_cast<size_t>(i)];
      }
      std::vector<double> ad(ai.begin(), ai.end());
      const auto ref = solve_double(ad, b, m);
      int32_t x[16];
      SKP_Silk_solve_LDL_FIX(ai.data(), m, bi.data(), x);
      for (int i = 0; i < m; ++i) EXPECT_NEAR(x[i] / 65536.0, ref[static_cast<size_t>(i)], 0.002 + 0.002 * std::fabs(ref[static_cast<size_t>(i)])) << m << " " << i;
    }
  }
}

TEST(SilkLtpSolve, CorrelationsMatchDirectSums) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> u(-20000, 20000);
  for (int amp : {300, 20000}) {
    const int L = 80;
    std::vector<int16_t> x(static_cast<size_t>(L + 4));
    std::vector<int16_t> t(static_cast<size_t>(L));
    for (auto& v : x) v = static_cast<int16_t>(u(rng) * amp / 20000);
    for (auto& v : t) v = static_cast<int16_t>(u(rng) * amp / 20000);
    int32_t m[25];
    int shift = 0;
    SKP_Silk_corrMatrix_FIX(x.data(), L, 5, 2, m, &shift);
    int32_t v[5];
    SKP_Silk_corrVector_FIX(x.data(), t.data(), L, 5, v, shift);
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        double s = 0;
        for (int n = 0; n < L; ++n) s += static_cast<double>(x[static_cast<size_t>(4 - i + n)]) * x[static_cast<size_t>(4 - j + n)];
        EXPECT_NEAR(m[i * 5 + j], s / std::ldexp(1.0, shift), 2.0 * L) << amp << " " << i << "," << j;
      }
      double s = 0;
      for (int n = 0; n < L; ++n) s += static_cast<double>(x[static_cast<size_t>(4 - i + n)]) * t[static_cast<size_t>(n)];
      EXPECT_NEAR(v[i], s / std::ldexp(1.0, shift), 2.0 * L) << amp << " " << i;
    }
    EXPECT_GE(clz32(m[0]), 2);  // the head room asked for
  }
}

TEST(SilkLtpSolve, ResidualEnergyOfTheCovarianceForm) {
  // energy - 2 c.v + c W c with c in Q14.
  const int32_t w[25] = {900000, 400000, 100000, 0,      0,      400000, 900000, 400000, 100000,
                         0,      100000, 400000, 900000, 400000, 100000, 0,      100000, 400000,
                         900000, 400000, 0,      0,      100000, 400000, 900000};
  const int32_t v[5] = {300000, 500000, 700000, 500000, 300000};
  const int16_t c[5] = {1000, 3000, 9000, 3000, 1000};
  const int32_t energy = 5000000;
  double ref = energy;
  for (int i = 0; i < 5; ++i) {
    ref -= 2 * c[i] / 16384.0 * v[i];
    for (int j = 0; j < 5; ++j) ref += c[i] / 16384.0 * w[i * 5 + j] * c[j] / 16384.0;
  }
  const int32_t got = SKP_Silk_residual_energy16_covar_FIX(c, w, v, energy, 5, 14);
  EXPECT_NEAR(got / ref, 1.0, 0.01);
  // A fit better than the energy allows (inconsistent input) reports 1, never less.
  const int16_t over_fit[5] = {0, 0, 12743, 0, 0};
  EXPECT_EQ(SKP_Silk_residual_energy16_covar_FIX(over_fit, w, v, 10, 5, 14), 1);
}

// A residual whose every sample is `gain` times the one `lag` earlier, plus noise.
std::vector<int16_t> pitched(int n, int lag, double gain, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1000.0);
  std::vector<double> y(static_cast<size_t>(n));
  std::vector<int16_t> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double v = g(rng) * (i < lag ? 3.0 : 0.3);
    if (i >= lag) v += gain * y[static_cast<size_t>(i - lag)];
    y[static_cast<size_t>(i)] = v;
    x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return x;
}

TEST(SilkLtpAnalysis, FindsTheCentreTapOfAPitchPredictor) {
  const int L = 80;
  const int offset = 320;
  for (const double gain : {0.5, 0.9}) {
    const auto r = pitched(offset + 4 * L, 100, gain, static_cast<uint32_t>(gain * 10));
    const int lags[4] = {100, 100, 100, 100};
    const int32_t w_q15[4] = {2048, 2048, 2048, 2048};
    int16_t taps[20];
    int32_t wltp[4][25];
    int32_t gain_q7 = 0;
    int shifts[4];
    SKP_Silk_find_LTP_FIX(taps, wltp, &gain_q7, r.data(), lags, w_q15, L, offset, shifts);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(taps[5 * k + 2] / 16384.0, gain, 0.12) << gain << " subframe " << k;
      // Side taps stay small (the smoothing spreads its correction over all five taps).
      for (int i : {0, 1, 3, 4}) EXPECT_LT(std::abs(taps[5 * k + i]), 3000) << gain << " subframe " << k;
    }
    // Coding gain in Q7 dB-like log units: strong prediction gives a clearly positive gain.
    EXPECT_GT(gain_q7, gain > 0.8 ? 400 : 100) << gain;
  }
}

TEST(SilkLtpAnalysis, SilentLagGivesZeroTapsAndTapsStayInRange) {
  const int L = 60;
  const int offset = 240;
  std::vector<int16_t> r(static_cast<size_t>(offset + 4 * L), 0);
  std::mt19937 rng(3);
  std::normal_distribution<double> g(0.0, 3000.0);
  for (int i = offset; i < offset + 4 * L; ++i) r[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(g(rng)));
  const int lags[4] = {200, 200, 200, 200};  // reaches only the silent history for subframe 0
  const int32_t w_q15[4] = {2048, 2048, 2048, 2048};
  int16_t taps[20];
  int32_t wltp[4][25];
  int shifts[4];
  SKP_Silk_find_LTP_FIX(taps, wltp, nullptr, r.data(), lags, w_q15, L, offset, shifts);
  for (int i = 0; i < 5; ++i) EXPECT_LT(std::abs(taps[i]), 1700);  // only the smoothing moves them off 0
  // Extreme predictors are limited.
  const auto loud = pitched(offset + 4 * L, 50, 1.0, 4);
  const int short_lags[4] = {50, 50, 50, 50};
  SKP_Silk_find_LTP_FIX(taps, wltp, nullptr, loud.data(), short_lags, w_q15, L, offset, shifts);
  for (int16_t tap : taps) {
    EXPECT_GE(tap, -16000);
    EXPECT_LE(tap, 28000);
  }
}

TEST(SilkLtpQuant, PicksTheBruteForceBestVectorAndWritesCodebookTaps) {
  const auto& t = testing::test_tables();
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> tap(-3000, 12000);
  int agree = 0;
  int trials = 0;
  for (int trial = 0; trial < 40; ++trial) {
    int16_t target[5];
    for (auto& v : target) v = static_cast<int16_t>(tap(rng));
    target[2] = static_cast<int16_t>(tap(rng) + 4000);
    // A diagonal-dominant weight in Q18 of moderate size.
    int32_t w[25] = {};
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) w[i * 5 + j] = i == j ? 40000 : 8000 / (1 + std::abs(i - j));
    for (int c = 0; c < 3; ++c) {
      const int k = SKP_Silk_LTP_vq_sizes[c];
      const int16_t* rates = c == 0 ? t.ltp_gain_bits_q6_0.data() : (c == 1 ? t.ltp_gain_bits_q6_1.data() : t.ltp_gain_bits_q6_2.data());
      int index = -1;
      int32_t rd = 0;
      SKP_Silk_VQ_WMat_EC_FIX(&index, &rd, target, w, t.ltp_codebook(c), rates, 8, k);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, k);
      double best = 1e300;
      int best_index = -1;
      std::vector<double> costs(static_cast<size_t>(k));
      for (int n = 0; n < k; ++n) {
        double q = rates[n] * 8.0;  // rate (Q6) times mu (Q8): Q14
        for (int i = 0; i < 5; ++i)
          for (int j = 0; j < 5; ++j)
            q += (target[i] - t.ltp_codebook(c)[n][static_cast<size_t>(i)]) * static_cast<double>(w[i * 5 + j]) *
                 (target[j] - t.ltp_codebook(c)[n][static_cast<size_t>(j)]) / std::ldexp(1.0, 32);
        costs[static_cast<size_t>(n)] = q;
        if (q < best) {
          best = q;
          best_index = n;
        }
      }
      ++trials;
      if (index == best_index) ++agree;
      // Where rounding picks another vector, it is one practically as good.
      EXPECT_LE(costs[static_cast<size_t>(index)], best + 4.0 + best * 0.01);
    }
  }
  EXPECT_GE(agree, trials * 9 / 10);

  // The whole quantiser: every subframe's taps become a vector of the chosen codebook.
  int16_t taps[20];
  for (auto& v : taps) v = static_cast<int16_t>(tap(rng));
  int32_t wltp[4][25] = {};
  for (auto& m : wltp)
    for (int i = 0; i < 5; ++i) m[i * 6] = 30000;
  for (bool low : {false, true}) {
    int16_t q[20];
    std::copy(taps, taps + 20, q);
    int idx[4];
    int per = -1;
    SKP_Silk_quant_LTP_gains_FIX(q, idx, &per, wltp, 8, low, t);
    ASSERT_GE(per, 0);
    ASSERT_LE(per, 2);
    for (int j = 0; j < 4; ++j) {
      ASSERT_LT(idx[j], SKP_Silk_LTP_vq_sizes[per]);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(q[5 * j + i], t.ltp_codebook(per)[idx[j]][static_cast<size_t>(i)]);
    }
  }
}

TEST(SilkLtpQuant, AnalysisFilterRemovesThePredictedPart) {
  const int L = 40;
  const int p = 10;
  const int hist = 200;
  const auto x = pitched(hist + p + 4 * L + 10, 70, 0.8, 21);
  const int16_t taps[20] = {0, 1000, 12000, 1000, 0, 0, 0, 13107, 0, 0, 500, 500, 500, 500, 500, -2000, 0, 16384, 0, 0};
  const int lags[4] = {70, 70, 69, 71};
  const int32_t inv_gains[4] = {65536, 32768, 65536, 131072};
  std::vector<int16_t> out(static_cast<size_t>(4 * (L + p)));
  const int16_t* start = x.data() + hist;
  SKP_Silk_LTP_analysis_filter_FIX(out.data(), start, taps, lags, inv_gains, L, p);
  for (int k = 0; k < 4; ++k) {
    for (int n = 0; n < L + p; ++n) {
      const int at = k * L + n;
      double est = 0;
      for (int j = 0; j < 5; ++j) est += taps[5 * k + j] / 16384.0 * start[at - lags[k] + 2 - j];
      const double res = std::clamp(start[at] - est, -32768.0, 32767.0) * inv_gains[k] / 65536.0;
      EXPECT_NEAR(out[static_cast<size_t>(k * (L + p) + n)], std::clamp(res, -32768.0, 32767.0), 2.5) << k << " " << n;
    }
  }
}

}  // namespace
}  // namespace zorva::silk
