// Shared signal routines against floating-point references written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkSigProc.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

// Prediction coefficients (x[n] predicted as sum a[i] x[n-1-i]) from reflection coefficients.
std::vector<double> step_up(const std::vector<double>& k) {
  std::vector<double> a;
  for (double km : k) {
    std::vector<double> next(a.size() + 1);
    for (size_t i = 0; i < a.size(); ++i) next[i] = a[i] - km * a[a.size() - 1 - i];
    next[a.size()] = km;
    a = next;
  }
  return a;
}

// Inverse prediction gain by the step-down recursion; negative when unstable.
double inverse_gain(std::vector<double> a) {
  double gain = 1.0;
  for (size_t m = a.size(); m > 0; --m) {
    const double k = a[m - 1];
    if (std::fabs(k) >= 1.0) return -1.0;
    gain *= 1.0 - k * k;
    std::vector<double> prev(m - 1);
    for (size_t i = 0; i + 1 < m; ++i) prev[i] = (a[i] + k * a[m - 2 - i]) / (1.0 - k * k);
    a = prev;
  }
  return gain;
}

TEST(SilkSigProc, InversePredictionGainMatchesStepDown) {
  std::mt19937 rng(3);
  for (const int order : {10, 16, 5}) {
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<double> k(order);
      for (double& v : k) v = std::uniform_real_distribution<double>(-0.9, 0.9)(rng);
      const std::vector<double> a = step_up(k);
      std::vector<int16_t> a_q12(order);
      bool fits = true;
      for (int i = 0; i < order; ++i) {
        const double v = std::round(a[i] * 4096);
        fits = fits && std::fabs(v) < 32767;
        if (fits) a_q12[i] = static_cast<int16_t>(v);
      }
      if (!fits) continue;
      std::vector<double> quantised(order);
      for (int i = 0; i < order; ++i) quantised[i] = a_q12[i] / 4096.0;
      const double want = inverse_gain(quantised);
      int32_t got_q30 = 0;
      const int unstable = SKP_Silk_LPC_inverse_pred_gain(&got_q30, a_q12.data(), order);
      if (want < 0) continue;  // quantisation pushed a reflection coefficient to the edge
      if (want < 0.1) continue;  // poorly conditioned filters: Q16 rounding dominates
      ASSERT_EQ(unstable, 0) << "order " << order << " trial " << trial;
      EXPECT_NEAR(got_q30 / 1073741824.0, want, want * 0.01);
      std::vector<int32_t> a_q24(order);
      for (int i = 0; i < order; ++i) a_q24[i] = a_q12[i] << 12;
      int32_t got24 = 0;
      ASSERT_EQ(SKP_Silk_LPC_inverse_pred_gain_Q24(&got24, a_q24.data(), order), 0);
      EXPECT_EQ(got24, got_q30);
    }
  }
  const int16_t unstable[2] = {8192, 4096};  // a pole outside the unit circle
  int32_t gain = 0;
  EXPECT_EQ(SKP_Silk_LPC_inverse_pred_gain(&gain, unstable, 2), 1);
  for (const double outside : {1.2, -1.5, 3.0}) {
    const std::vector<double> a = step_up({0.3, outside, -0.2, 0.5});
    int16_t a_q12[4];
    for (int i = 0; i < 4; ++i) a_q12[i] = static_cast<int16_t>(std::lround(a[i] * 4096));
    EXPECT_EQ(SKP_Silk_LPC_inverse_pred_gain(&gain, a_q12, 4), 1) << outside;
  }
}

// LPC coefficients from NLSFs: A = (P (1 + 1/z) + Q (1 - 1/z)) / 2 with P, Q the products of the
// second-order sections of the even and the odd cosines.
std::vector<double> nlsf_to_lpc(const std::vector<int>& nlsf) {
  const size_t d = nlsf.size();
  std::vector<double> p = {1.0};
  std::vector<double> q = {1.0};
  for (size_t k = 0; k < d; ++k) {
    const double c = 2 * std::cos(M_PI * nlsf[k] / 32768.0);
    std::vector<double>& poly = (k % 2 == 0) ? p : q;
    std::vector<double> next(poly.size() + 2, 0.0);
    for (size_t i = 0; i < poly.size(); ++i) {
      next[i] += poly[i];
      next[i + 1] -= c * poly[i];
      next[i + 2] += poly[i];
    }
    poly = next;
  }
  std::vector<double> a(d);
  for (size_t i = 1; i <= d; ++i) {
    const double pi = p[i] + p[i - 1];
    const double qi = q[i] - q[i - 1];
    a[i - 1] = -(pi + qi) / 2;
  }
  return a;
}

TEST(SilkSigProc, NlsfToLpcMatchesPolynomialReference) {
  const SilkTables& t = testing::test_tables();
  std::mt19937 rng(4);
  for (const int order : {10, 16}) {
    for (int trial = 0; trial < 100; ++trial) {
      std::vector<int> nlsf(order);
      const int step = 32768 / (order + 1);
      for (int i = 0; i < order; ++i) nlsf[i] = (i + 1) * step + std::uniform_int_distribution<int>(-step / 3, step / 3)(rng);
      const std::vector<double> want = nlsf_to_lpc(nlsf);
      if (*std::max_element(want.begin(), want.end(), [](double x, double y) { return std::fabs(x) < std::fabs(y); }) *
              4096 > 30000) {
        continue;  // would be bandwidth-expanded
      }
      std::vector<int16_t> got(order);
      SKP_Silk_NLSF2A(got.data(), nlsf.data(), order, t.lsf_cos_tab_q12.data());
      for (int i = 0; i < order; ++i) EXPECT_NEAR(got[i], want[i] * 4096, 8.0) << "order " << order << " i " << i;
    }
  }
}

TEST(SilkSigProc, StableNlsfToLpcIsStableOrZero) {
  const SilkTables& t = testing::test_tables();
  std::mt19937 rng(5);
  int expanded = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<int> nlsf(16);
    for (int& v : nlsf) v = std::uniform_int_distribution<int>(1, 32767)(rng);
    std::sort(nlsf.begin(), nlsf.end());
    if (trial % 3 == 0) {
      for (int i = 0; i < 16; i += 2) nlsf[i + 1] = nlsf[i] + 1;  // near-coincident pairs: poles near the circle
    }
    std::vector<int16_t> plain(16);
    SKP_Silk_NLSF2A(plain.data(), nlsf.data(), 16, t.lsf_cos_tab_q12.data());
    int32_t gain = 0;
    const bool was_unstable = SKP_Silk_LPC_inverse_pred_gain(&gain, plain.data(), 16) == 1;
    std::vector<int16_t> a(16);
    SKP_Silk_NLSF2A_stable(a.data(), nlsf.data(), 16, t.lsf_cos_tab_q12.data());
    const bool all_zero = std::all_of(a.begin(), a.end(), [](int16_t v) { return v == 0; });
    EXPECT_TRUE(all_zero || SKP_Silk_LPC_inverse_pred_gain(&gain, a.data(), 16) == 0) << trial;
    expanded += was_unstable ? 1 : 0;
  }
  EXPECT_GT(expanded, 0);  // the cases above do reach the expansion path
}

TEST(SilkSigProc, NlsfStabilizeKeepsMinimumSpacing) {
  const int dmin[5] = {100, 200, 200, 200, 100};
  int equal_middle[4] = {5000, 9000, 9000, 20000};
  SKP_Silk_NLSF_stabilize(equal_middle, dmin, 4);
  EXPECT_EQ(equal_middle[1], 9000 - 100);  // apart around their mean by exactly the spacing
  EXPECT_EQ(equal_middle[2], 9000 + 100);
  std::mt19937 rng(6);
  for (int trial = 0; trial < 500; ++trial) {
    int x[4];
    for (int& v : x) v = std::uniform_int_distribution<int>(-2000, 35000)(rng);
    SKP_Silk_NLSF_stabilize(x, dmin, 4);
    EXPECT_GE(x[0], dmin[0]);
    for (int i = 1; i < 4; ++i) EXPECT_GE(x[i] - x[i - 1], dmin[i]) << trial;
    EXPECT_LE(x[3], 32768 - dmin[4]);
  }
}

TEST(SilkSigProc, EnergyWithShift) {
  std::vector<int16_t> loud(480, -32768);
  int32_t energy = 0;
  int shift = 0;
  SKP_Silk_sum_sqr_shift(&energy, &shift, loud.data(), 480);
  EXPECT_LT(energy, 1 << 30);
  EXPECT_EQ(shift % 2, 0);
  EXPECT_NEAR(std::ldexp(static_cast<double>(energy), shift), 480.0 * 32768 * 32768, 480.0 * 32768 * 32768 * 0.01);
  std::mt19937 rng(7);
  for (const int n : {1, 2, 3, 17, 160, 481}) {
    std::vector<int16_t> x(n);
    double want = 0;
    for (int16_t& v : x) {
      v = static_cast<int16_t>(rng() >> 20);
      want += static_cast<double>(v) * v;
    }
    SKP_Silk_sum_sqr_shift(&energy, &shift, x.data(), n);
    EXPECT_NEAR(std::ldexp(static_cast<double>(energy), shift), want, want * 0.01 + (1 << shift) * n) << n;
  }
}

TEST(SilkSigProc, PartialSortsFindTheExtremes) {
  std::mt19937 rng(8);
  for (int trial = 0; trial < 50; ++trial) {
    const int L = 40;
    const int K = 1 + trial % 10;
    std::vector<int32_t> a(L);
    for (int32_t& v : a) v = static_cast<int32_t>(rng() % 100);
    const std::vector<int32_t> original = a;
    std::vector<int> idx(L);
    SKP_Silk_insertion_sort_increasing(a.data(), idx.data(), L, K);
    std::vector<int32_t> sorted = original;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < K; ++i) {
      EXPECT_EQ(a[i], sorted[i]);
      EXPECT_EQ(original[idx[i]], a[i]);
    }
    std::vector<int16_t> b(original.begin(), original.end());
    SKP_Silk_insertion_sort_decreasing_int16(b.data(), idx.data(), L, K);
    for (int i = 0; i < K; ++i) {
      EXPECT_EQ(b[i], sorted[L - 1 - i]);
      EXPECT_EQ(original[idx[i]], b[i]);
    }
    std::vector<int> all(original.begin(), original.end());
    SKP_Silk_insertion_sort_increasing_all_values(all.data(), L);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  }
}

TEST(SilkSigProc, FiltersOnKnownSignals) {
  // The biquad rounds and then adds one: silence in gives 1 out.
  const int16_t b[3] = {8000, -16000, 8000};
  const int16_t a[2] = {-16127, 7940};
  int32_t state[2] = {};
  std::vector<int16_t> x(64, 0);
  SKP_Silk_biquad(x.data(), b, a, state, x.data(), 64);
  EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](int16_t v) { return v == 1; }));
  // A DC step through the high-pass decays towards the offset of 1.
  std::vector<int16_t> step(2000, 10000);
  state[0] = state[1] = 0;
  SKP_Silk_biquad(step.data(), b, a, state, step.data(), 2000);
  EXPECT_GT(step[0], 9000);
  EXPECT_LE(std::abs(step[1999] - 1), 2);

  // Moving-average whitening with taps {1, 0, ...}: out = in - previous in.
  const int16_t ma[2] = {4096, 0};
  int32_t ma_state[2] = {};
  const int16_t in[5] = {100, 300, -200, 32767, -32768};
  int16_t out[5];
  SKP_Silk_MA_Prediction(in, ma, ma_state, out, 5, 2);
  const int16_t want[5] = {100, 200, -500, 32767, -32768};  // the last two saturate
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], want[i]) << i;
  // The same in Q13: taps {1, -0.5}: out = in - previous in + half of the one before.
  const int16_t ma13[2] = {8192, -4096};
  int32_t ma13_state[2] = {};
  SKP_Silk_MA_Prediction_Q13(in, ma13, ma13_state, out, 5, 2);
  const int16_t want13[5] = {100, 200, -450, 32767, -32768};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], want13[i]) << i;

  // Bandwidth expansion by c multiplies coefficient i by about c^(i+1).
  int16_t coefs[4] = {4096, 4096, 4096, 4096};
  SKP_Silk_bwexpander(coefs, 4, 58982);  // 0.9
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(coefs[i], 4096 * std::pow(0.9, i + 1), 2.0) << i;
  int32_t coefs32[3] = {1 << 24, 1 << 24, 1 << 24};
  SKP_Silk_bwexpander_32(coefs32, 3, 32768);  // 0.5
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(coefs32[i], std::ldexp(1.0, 24 - (i + 1)), 2.0) << i;

  // The all-pass section keeps the energy of a long noise burst.
  std::mt19937 rng(9);
  std::vector<int32_t> noise(4000);
  for (int32_t& v : noise) v = static_cast<int32_t>(rng() % 20001) - 10000;
  std::vector<int32_t> passed(noise.size());
  int32_t ap_state = 0;
  SKP_Silk_allpass_int(noise.data(), &ap_state, 16000, passed.data(), static_cast<int>(noise.size()));
  double e_in = 0;
  double e_out = 0;
  for (size_t i = 0; i < noise.size(); ++i) {
    e_in += static_cast<double>(noise[i]) * noise[i];
    e_out += static_cast<double>(passed[i]) * passed[i];
  }
  EXPECT_NEAR(e_out / e_in, 1.0, 0.05);
}

// Direct-form second-order section in double precision.
std::vector<double> biquad_reference(const std::vector<int16_t>& x, const double b[3], const double a[2]) {
  std::vector<double> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    y[n] = b[0] * x[n] + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
    x2 = x1;
    x1 = x[n];
    y2 = y1;
    y1 = y[n];
  }
  return y;
}

TEST(SilkSigProc, BiquadsMatchADirectFormFilter) {
  std::mt19937 rng(10);
  std::vector<int16_t> x(3000);
  for (int16_t& v : x) v = static_cast<int16_t>(static_cast<int>(rng() % 20001) - 10000);
  // A resonant low-pass and the decoder's output high-pass.
  struct Case {
    double b[3];
    double a[2];
  };
  for (const Case& c : {Case{{0.2, 0.4, 0.2}, {-0.6, 0.3}}, Case{{8000 / 8192.0, -16000 / 8192.0, 8000 / 8192.0},
                                                                  {-16127 / 8192.0, 7940 / 8192.0}}}) {
    const std::vector<double> want = biquad_reference(x, c.b, c.a);
    int16_t b13[3];
    int16_t a13[2];
    int32_t b28[3];
    int32_t a28[2];
    for (int i = 0; i < 3; ++i) {
      b13[i] = static_cast<int16_t>(std::lround(c.b[i] * 8192));
      b28[i] = static_cast<int32_t>(std::lround(c.b[i] * 268435456.0));
    }
    for (int i = 0; i < 2; ++i) {
      a13[i] = static_cast<int16_t>(std::lround(c.a[i] * 8192));
      a28[i] = static_cast<int32_t>(std::lround(c.a[i] * 268435456.0));
    }
    // The Q13 form: coefficients rounded to 13 bits, plus its constant offset of one.
    const std::vector<double> want13 = biquad_reference(
        x, std::array<double, 3>{b13[0] / 8192.0, b13[1] / 8192.0, b13[2] / 8192.0}.data(),
        std::array<double, 2>{a13[0] / 8192.0, a13[1] / 8192.0}.data());
    std::vector<int16_t> y13(x.size());
    std::vector<int16_t> y28(x.size());
    int32_t s13[2] = {};
    int32_t s28[2] = {};
    SKP_Silk_biquad(x.data(), b13, a13, s13, y13.data(), static_cast<int>(x.size()));
    SKP_Silk_biquad_alt(x.data(), b28, a28, s28, y28.data(), static_cast<int>(x.size()));
    for (size_t n = 0; n < x.size(); ++n) {
      ASSERT_NEAR(y13[n], want13[n] + 1, 3.0) << n;
      ASSERT_NEAR(y28[n], want[n], 3.0) << n;
    }
  }
}

TEST(SilkSigProc, SynthesisFilterMatchesAllPoleReference) {
  std::mt19937 rng(12);
  const std::vector<double> k = {0.5, -0.4, 0.3, 0.2, -0.1, 0.1, 0.05, -0.05, 0.3, -0.2};
  const std::vector<double> a = step_up(k);
  for (const int order : {10, 16}) {
    int16_t a_q12[16] = {};
    std::vector<double> quantised(order, 0.0);
    for (int i = 0; i < 10; ++i) {
      a_q12[i] = static_cast<int16_t>(std::lround(a[i] * 4096));
      quantised[i] = a_q12[i] / 4096.0;
    }
    std::vector<int16_t> x(800);
    for (int16_t& v : x) v = static_cast<int16_t>(static_cast<int>(rng() % 4001) - 2000);
    int32_t state[16] = {};
    std::vector<int16_t> y(x.size());
    const int32_t gain_q26 = 1 << 25;  // one half
    if (order == 16) {
      SKP_Silk_LPC_synthesis_order16(x.data(), a_q12, gain_q26, state, y.data(), static_cast<int>(x.size()));
    } else {
      SKP_Silk_LPC_synthesis_filter(x.data(), a_q12, gain_q26, state, y.data(), static_cast<int>(x.size()), order);
    }
    std::vector<double> want(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
      double v = 0.5 * x[n];
      for (int j = 0; j < order && j < static_cast<int>(n); ++j) v += quantised[j] * want[n - 1 - j];
      want[n] = v;
    }
    for (size_t n = 0; n < x.size(); ++n) ASSERT_NEAR(y[n], want[n], 3.0) << "order " << order << " at " << n;
  }
  int16_t out[3];
  const int16_t in[3] = {1000, -1000, 32767};
  SKP_Silk_scale_copy_vector16(out, in, 1 << 15, 3);  // gain one half in Q16
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(out[1], -500);
  EXPECT_EQ(out[2], 16383);
}

}  // namespace
}  // namespace zorva::silk
