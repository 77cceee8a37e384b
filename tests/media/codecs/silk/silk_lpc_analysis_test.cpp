// Short-term prediction analysis: Burg against a floating-point Burg, NLSF conversion round trips,
// the interpolation choice, the NLSF quantiser and the residual energies.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkLpcAnalysis.h"
#include "media/codecs/silk/SilkPulses.h"
#include "media/codecs/silk/SilkSigProc.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

// An autoregressive process x[n] = sum a[k] x[n-1-k] + noise.
std::vector<int16_t> ar_signal(const std::vector<double>& a, int n, double amplitude, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, amplitude);
  std::vector<double> y(static_cast<size_t>(n) + 200, 0.0);
  std::vector<int16_t> x(static_cast<size_t>(n));
  for (size_t i = 0; i < y.size(); ++i) {
    double v = g(rng);
    for (size_t k = 0; k < a.size() && k < i; ++k) v += a[k] * y[i - 1 - k];
    y[i] = v;
    if (i >= 200) x[i - 200] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return x;
}

// Burg over several segments in double: predictor coefficients.
std::vector<double> float_burg(const std::vector<int16_t>& x, int seg_len, int segs, int order) {
  std::vector<std::vector<double>> f(static_cast<size_t>(segs)), b(static_cast<size_t>(segs));
  for (int s = 0; s < segs; ++s) {
    f[static_cast<size_t>(s)].assign(x.begin() + s * seg_len, x.begin() + (s + 1) * seg_len);
    b[static_cast<size_t>(s)] = f[static_cast<size_t>(s)];
  }
  std::vector<double> a;  // error filter 1 + sum a z^-(k+1)
  for (int m = 0; m < order; ++m) {
    double num = 0;
    double den = 0;
    for (int s = 0; s < segs; ++s) {
      for (int i = m + 1; i < seg_len; ++i) {
        num += f[static_cast<size_t>(s)][static_cast<size_t>(i)] * b[static_cast<size_t>(s)][static_cast<size_t>(i - 1)];
        den += std::pow(f[static_cast<size_t>(s)][static_cast<size_t>(i)], 2) +
               std::pow(b[static_cast<size_t>(s)][static_cast<size_t>(i - 1)], 2);
      }
    }
    const double k = -2 * num / den;
    std::vector<double> next(static_cast<size_t>(m) + 1);
    for (int j = 0; j < m; ++j) next[static_cast<size_t>(j)] = a[static_cast<size_t>(j)] + k * a[static_cast<size_t>(m - 1 - j)];
    next[static_cast<size_t>(m)] = k;
    a = next;
    for (int s = 0; s < segs; ++s) {
      auto& fs = f[static_cast<size_t>(s)];
      auto& bs = b[static_cast<size_t>(s)];
      for (int i = seg_len - 1; i > m; --i) {
        const double fi = fs[static_cast<size_t>(i)];
        fs[static_cast<size_t>(i)] = fi + k * bs[static_cast<size_t>(i - 1)];
        bs[static_cast<size_t>(i)] = bs[static_cast<size_t>(i - 1)] + k * fi;
      }
    }
  }
  for (auto& v : a) v = -v;
  return a;
}

double residual_energy(const std::vector<int16_t>& x, const std::vector<double>& a, int seg_len, int segs) {
  double e = 0;
  for (int s = 0; s < segs; ++s) {
    for (int i = static_cast<int>(a.size()); i < seg_len; ++i) {
      const int at = s * seg_len + i;
      double r = x[static_cast<size_t>(at)];
      for (size_t k = 0; k < a.size(); ++k) r -= a[k] * x[static_cast<size_t>(at) - 1 - k];
      e += r * r;
    }
  }
  return e;
}

TEST(SilkBurg, MatchesFloatingPointBurg) {
  struct Case {
    int seg_len;
    int segs;
    int order;
    double amplitude;
  };
  const std::vector<double> ar = {1.3, -0.9, 0.3, 0.1, -0.2};
  // Loud input takes the right-shift path, quiet input the left-shift ones.
  for (const Case c : {Case{96, 4, 16, 800.0}, Case{56, 4, 10, 30.0}, Case{136, 2, 16, 3000.0}, Case{96, 4, 12, 0.7}}) {
    SCOPED_TRACE(::testing::Message() << c.seg_len << "x" << c.segs << " order " << c.order << " amp " << c.amplitude);
    const auto x = ar_signal(ar, c.seg_len * c.segs, c.amplitude, static_cast<uint32_t>(c.seg_len + c.order));
    int32_t a_q16[16];
    int32_t nrg = 0;
    int q = 0;
    SKP_Silk_burg_modified(&nrg, &q, a_q16, x.data(), c.seg_len, c.segs, kBurgWhiteNoiseQ32, c.order);
    const auto ref = float_burg(x, c.seg_len, c.segs, c.order);
    for (int k = 0; k < c.order; ++k) EXPECT_NEAR(a_q16[k] / 65536.0, ref[static_cast<size_t>(k)], 0.02) << k;
    // The residual energy it reports is the energy the coefficients leave (within a few percent,
    // the edges of each segment being counted differently).
    std::vector<double> fixed(static_cast<size_t>(c.order));
    for (int k = 0; k < c.order; ++k) fixed[static_cast<size_t>(k)] = a_q16[k] / 65536.0;
    const double direct = residual_energy(x, fixed, c.seg_len, c.segs);
    EXPECT_NEAR(std::ldexp(static_cast<double>(nrg), -q) / direct, 1.0, 0.25);
  }
}

TEST(SilkBurg, ZeroInputAndBadLengths) {
  std::vector<int16_t> zeros(400, 0);
  int32_t a[16];
  int32_t nrg = -1;
  int q = 0;
  SKP_Silk_burg_modified(&nrg, &q, a, zeros.data(), 100, 4, kBurgWhiteNoiseQ32, 16);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(a[k], 0);
  EXPECT_GE(nrg, 0);
  // More input than four 24 kHz subframes with history, or subframes shorter than the order: refused.
  std::vector<int16_t> big(1000, 100);
  for (auto [len, segs, order] : {std::tuple{250, 4, 16}, std::tuple{10, 4, 16}, std::tuple{100, 4, 17}}) {
    nrg = 5;
    SKP_Silk_burg_modified(&nrg, &q, a, big.data(), len, segs, kBurgWhiteNoiseQ32, order);
    EXPECT_EQ(nrg, 0);
    EXPECT_EQ(a[0], 0);
  }
}

std::vector<int> even_nlsfs(int d, int jitter, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> j(-jitter, jitter);
  std::vector<int> n(static_cast<size_t>(d));
  for (int i = 0; i < d; ++i) n[static_cast<size_t>(i)] = (i + 1) * 32768 / (d + 1) + j(rng);
  return n;
}

TEST(SilkA2Nlsf, RecoversTheNlsfsOfNlsf2A) {
  const auto& t = testing::test_tables();
  int worst = 0;
  for (int d : {10, 16}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      const auto in = even_nlsfs(d, 32768 / (d + 1) / 3, seed);
      int16_t a_q12[16];
      // The Q12 coefficients lose a little; the roots come back within 16 (0.05 %).
      SKP_Silk_NLSF2A(a_q12, in.data(), d, t.lsf_cos_tab_q12.data());
      int32_t a_q16[16];
      for (int k = 0; k < d; ++k) a_q16[k] = a_q12[k] * 16;
      int out[16];
      SKP_Silk_A2NLSF(out, a_q16, d, t.lsf_cos_tab_q12.data());
      for (int k = 0; k < d; ++k) {
        worst = std::max(worst, std::abs(out[k] - in[static_cast<size_t>(k)]));
        EXPECT_NEAR(out[k], in[static_cast<size_t>(k)], 16) << "order " << d << " seed " << seed << " k " << k;
      }
    }
  }
  RecordProperty("worst_nlsf_error_q15", worst);
}

TEST(SilkA2Nlsf, FallsBackToEvenSpacingWhenRootsAreMissing) {
  const auto& t = testing::test_tables();
  // A filter with a zero far outside the unit circle (1 + 5/z): thirty bandwidth expansions cannot
  // bring every root of the two polynomials onto the circle.
  int32_t a_q16[10] = {-5 * 65536, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int out[10];
  SKP_Silk_A2NLSF(out, a_q16, 10, t.lsf_cos_tab_q12.data());
  for (int k = 0; k < 10; ++k) EXPECT_EQ(out[k], (k + 1) * 2978);
}

TEST(SilkFindLpc, InterpolatesOnlyWhenAllowedAndUseful) {
  const auto& t = testing::test_tables();
  const int L = 80;
  const int d = 16;
  const int n = L + d;
  // First half one spectrum, second half another.
  const auto first = ar_signal({1.6, -0.9}, 2 * n, 1000.0, 7);
  const auto second = ar_signal({-0.5, 0.3, 0.2}, 2 * n, 1000.0, 8);
  std::vector<int16_t> x(first);
  x.insert(x.end(), second.begin(), second.end());
  // The previous frame's NLSFs: those of the first half's spectrum.
  int32_t a_prev[16];
  int32_t nrg = 0;
  int q = 0;
  SKP_Silk_burg_modified(&nrg, &q, a_prev, first.data(), n, 2, kBurgWhiteNoiseQ32, d);
  int prev[16];
  SKP_Silk_A2NLSF(prev, a_prev, d, t.lsf_cos_tab_q12.data());

  int nlsf[16];
  int k = -1;
  SKP_Silk_find_LPC_FIX(nlsf, &k, prev, false, d, x.data(), L, t.lsf_cos_tab_q12.data());
  EXPECT_EQ(k, 4);
  SKP_Silk_find_LPC_FIX(nlsf, &k, prev, true, d, x.data(), L, t.lsf_cos_tab_q12.data());
  EXPECT_LT(k, 2);  // the first half is best predicted mostly from the previous NLSFs
  for (int i = 1; i < d; ++i) EXPECT_GT(nlsf[i], nlsf[i - 1]);
  // A stationary frame whose previous NLSFs are far off gains nothing from interpolating.
  const auto steady = ar_signal({1.6, -0.9}, 4 * n, 1000.0, 9);
  const auto far = even_nlsfs(d, 0, 1);
  SKP_Silk_find_LPC_FIX(nlsf, &k, far.data(), true, d, steady.data(), L, t.lsf_cos_tab_q12.data());
  EXPECT_EQ(k, 4);
}

TEST(SilkNlsfQuantiser, LaroiaWeights) {
  const int x[4] = {3000, 9000, 9002, 20000};
  int w[4];
  SKP_Silk_NLSF_VQ_weights_laroia(w, x, 4);
  const int t = 1 << 21;
  EXPECT_EQ(w[0], t / 3000 + t / 6000);
  EXPECT_EQ(w[1], std::min(t / 6000 + t / 3, 32767));  // spacing 2 counts as 3, then the cap
  EXPECT_EQ(w[2], std::min(t / 3 + t / 10998, 32767));
  EXPECT_EQ(w[3], t / 10998 + t / 12768);
}

// Weighted squared error of a quantised vector (double).
double weighted_error(const int* q, const std::vector<int>& in, const int* w, int d) {
  double e = 0;
  for (int i = 0; i < d; ++i) e += std::pow(q[i] - in[static_cast<size_t>(i)], 2) * w[i];
  return e;
}

TEST(SilkNlsfQuantiser, MoreSurvivorsNeverQuantiseWorseOnAverage) {
  const auto& t = testing::test_tables();
  struct Case {
    const SilkNlsfCodebook* cb;
    int d;
  };
  for (const Case c : {Case{&t.nlsf_cb0_10, 10}, Case{&t.nlsf_cb1_16, 16}}) {
    double total[3] = {};
    const int survivors[3] = {1, 4, 16};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      const auto in = even_nlsfs(c.d, 600, seed * 11);
      int w[16];
      SKP_Silk_NLSF_VQ_weights_laroia(w, in.data(), c.d);
      for (int s = 0; s < 3; ++s) {
        int q[16];
        std::copy(in.begin(), in.end(), q);
        int idx[kNlsfMaxStages] = {};
        SKP_Silk_NLSF_MSVQ_encode_FIX(idx, q, *c.cb, in.data(), w, 1, 0, survivors[s], c.d, true);
        for (int st = 0; st < c.cb->stages; ++st) {
          ASSERT_GE(idx[st], 0);
          ASSERT_LT(idx[st], c.cb->vectors[static_cast<size_t>(st)]);
        }
        int decoded[16];
        SKP_Silk_NLSF_MSVQ_decode(decoded, *c.cb, idx, c.d);
        for (int i = 0; i < c.d; ++i) ASSERT_EQ(decoded[i], q[i]);
        total[s] += weighted_error(q, in, w, c.d);
      }
    }
    EXPECT_LE(total[1], total[0] * 1.001) << c.d;
    EXPECT_LE(total[2], total[1] * 1.001) << c.d;
    EXPECT_LT(total[2], total[0]) << c.d;
  }
}

TEST(SilkNlsfQuantiser, ProcessNlsfsGivesStableFiltersAndEqualHalvesWithoutInterpolation) {
  const auto& t = testing::test_tables();
  const SilkNlsfCodebook* books[2] = {&t.nlsf_cb0_16, &t.nlsf_cb1_16};
  const auto prev = even_nlsfs(16, 0, 1);
  for (bool interpolate : {false, true}) {
    for (int type : {0, 1}) {
      NlsfQuantInput in;
      in.signal_type = type;
      in.speech_activity_q8 = 180;
      in.use_interpolated_nlsfs = interpolate;
      in.interp_coef_q2 = 2;
      in.survivors = 4;
      in.order = 16;
      auto nlsf = even_nlsfs(16, 700, static_cast<uint32_t>(type + 3));
      int idx[kNlsfMaxStages];
      int16_t coef[2][16];
      SKP_Silk_process_NLSFs_FIX(in, books, prev.data(), nlsf.data(), idx, coef, t.lsf_cos_tab_q12.data());
      for (int h = 0; h < 2; ++h) {
        int32_t inv_gain = 0;
        EXPECT_EQ(SKP_Silk_LPC_inverse_pred_gain(&inv_gain, coef[h], 16), 0);
      }
      const bool equal = std::equal(coef[0], coef[0] + 16, coef[1]);
      EXPECT_EQ(equal, !interpolate) << type;
    }
  }
}

TEST(SilkResidualEnergy, MatchesDirectFiltering) {
  const int L = 60;
  const int d = 10;
  const int n = L + d;
  const auto x = ar_signal({1.2, -0.5}, 4 * n, 500.0, 3);
  int16_t a_q12[2][16] = {};
  a_q12[0][0] = 4915;   // 1.2
  a_q12[0][1] = -2048;  // -0.5
  a_q12[1][0] = 2048;
  const int32_t gains[4] = {65536, 2 * 65536, 32768, 5 * 65536 + 123};
  int32_t nrgs[4];
  int q[4];
  SKP_Silk_residual_energy_FIX(nrgs, q, x.data(), a_q12, gains, L, d);
  for (int i = 0; i < 4; ++i) {
    const int16_t* a = a_q12[i / 2];
    double e = 0;
    for (int j = d; j < n; ++j) {
      const int at = i * n + j;
      double r = x[static_cast<size_t>(at)];
      for (int k = 0; k < d; ++k) r -= a[k] / 4096.0 * x[static_cast<size_t>(at - 1 - k)];
      e += r * r;
    }
    e *= std::pow(static_cast<double>(gains[i]), 2);  // the gain enters as its Q16 integer, squared
    EXPECT_NEAR(std::ldexp(static_cast<double>(nrgs[i]), -q[i]) / e, 1.0, 0.01) << i;
  }
}

}  // namespace
}  // namespace zorva::silk
