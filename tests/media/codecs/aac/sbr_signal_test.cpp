// The SBR signal path's building blocks: mantissa/exponent arithmetic against doubles over its
// ranges, the energy estimate over every slot count a grid allows, chirp factors, the predictor
// against the covariance method in doubles, patches and limiter bands over many headers.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "media/codecs/aac/sbr/SbrEnvAdjust.h"
#include "media/codecs/aac/sbr/SbrHfGen.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

double value(Fx a) { return fx_zero(a) ? 0.0 : std::ldexp(a.m, a.e); }

TEST(SbrFx, ArithmeticMatchesDoublesOverItsRange) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> mant(1.0, 2.0);
  std::uniform_int_distribution<int> expo(-60, 60);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::ldexp(mant(rng), expo(rng)), y = std::ldexp(mant(rng), expo(rng));
    const Fx a = fx_from(std::llround(std::ldexp(x, 40 - std::ilogb(x))), std::ilogb(x) - 40);
    const Fx b = fx_from(std::llround(std::ldexp(y, 40 - std::ilogb(y))), std::ilogb(y) - 40);
    const double va = value(a), vb = value(b);
    ASSERT_NEAR(va / x, 1.0, 2e-9);
    EXPECT_NEAR(value(fx_mul(a, b)) / (va * vb), 1.0, 5e-9);
    EXPECT_NEAR(value(fx_add(a, b)) / (va + vb), 1.0, 5e-9);
    EXPECT_NEAR(value(fx_div(a, b)) / (va / vb), 1.0, 2e-8);
    EXPECT_NEAR(value(fx_sqrt(a, nullptr)) / std::sqrt(va), 1.0, 1e-5);
    EXPECT_EQ(fx_less(a, b), va < vb);
    const Fx d = fx_sub(a, b);
    if (va > vb * (1 + 1e-8)) {
      EXPECT_NEAR(value(d), va - vb, 1e-8 * va);
    } else if (va < vb) {
      EXPECT_TRUE(fx_zero(d));
    }
  }
  // Zero behaves as zero, and the sample scaling saturates instead of overflowing.
  EXPECT_TRUE(fx_zero(fx_div(fx_one(), Fx{})));
  EXPECT_TRUE(fx_zero(fx_sqrt(Fx{}, nullptr)));
  EXPECT_EQ(fx_scale(1000, fx_from(3, 0), 10), 3 * 1000 * 1024);
  EXPECT_EQ(fx_scale(-1000, fx_from(1, 40), 0), INT32_MIN);
  EXPECT_EQ(fx_scale(1000, fx_from(1, -80), 0), 0);
}

// Every slot count a grid can give (2..38, odd ones included) divides exactly: a table of
// reciprocals up to 32 slots would not cover a one-envelope frame that reaches into the next.
TEST(SbrEnergy, EstimateIsTheMeanForEverySlotCount) {
  std::array<std::array<int32_t, kSbrHighBands>, kSbrHighSlots> re{}, im{};
  for (int l = 0; l < kSbrHighSlots; ++l) {
    re[static_cast<size_t>(l)][3] = 600 * ((l % 3) - 1);
    im[static_cast<size_t>(l)][3] = 800;
    re[static_cast<size_t>(l)][4] = 1 << 30;  // large values keep their precision
  }
  for (int first = 0; first <= 6; first += 3) {
    for (int last = first + 1; last <= kSbrHighSlots; ++last) {
      double sum = 0, big = 0;
      for (int l = first; l < last; ++l) {
        sum += std::pow(600.0 * ((l % 3) - 1), 2) + 800.0 * 800.0;
        big += std::pow(2.0, 60);
      }
      const int n = last - first;
      EXPECT_NEAR(value(sbr_energy_estimate(re, &im, 3, first, last)) / (sum / n), 1.0, 1e-6) << first << ".." << last;
      // Real-valued: counted double.
      EXPECT_NEAR(value(sbr_energy_estimate(re, nullptr, 4, first, last)) / (2 * big / n), 1.0, 1e-6) << n;
    }
  }
  EXPECT_TRUE(fx_zero(sbr_energy_estimate(re, &im, 9, 0, kSbrHighSlots)));
}

TEST(SbrChirp, FactorsFollowTheModesAndTheirLimits) {
  struct Case {
    int mode, prev_mode;
    int32_t prev_bw;
    double expected;  // 0..1
  };
  const Case cases[] = {
      {0, 1, 0, 0.6 * 29 / 32},            // off after low: 0.6
      {0, 2, 0, 0.0},                      // off after anything else: 0
      {1, 0, 0, 0.6 * 29 / 32},            // low after off: 0.6
      {1, 1, 0, 0.75 * 29 / 32},           // low after low: 0.75
      {2, 0, 0, 0.9 * 29 / 32},            // mid
      {3, 0, 0, 0.98 * 29 / 32},           // strong
      {3, 3, 483183808, 0.98 * 29 / 32 + 0.9 * 3 / 32},  // rising: 29/32 new + 3/32 old
      {3, 3, 534773760, (3 * 0.98 + 0.99609375) / 4},  // falling: (3 new + old) / 4
      {0, 0, 322122560, (0.6 / 4)},
      {0, 0, 30000000, 0.0},               // below 1/64 becomes 0
  };
  for (const Case& c : cases) {
    int32_t bw = 0;
    sbr_inv_filt_levelemphasis(&c.mode, &c.prev_mode, 1, &bw, &c.prev_bw);
    EXPECT_NEAR(std::ldexp(bw, -29), c.expected, 1e-6) << c.mode << " after " << c.prev_mode;
  }
}

// The predictor of a band carrying a known second-order process equals the covariance method's
// solution computed in doubles; silent and unstable bands get none.
TEST(SbrPredictor, MatchesTheCovarianceMethodInDoubles) {
  using C = std::complex<double>;
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 1);
  for (bool complex : {true, false}) {
    for (const auto& [p1, p2] : {std::pair{0.9, -0.5}, std::pair{-0.3, 0.2}, std::pair{1.2, -0.7}}) {
      std::array<std::array<int32_t, 32>, kSbrLowSlots> re{}, im{};
      std::vector<C> x(kSbrLowSlots);
      for (int n = 0; n < kSbrLowSlots; ++n) {
        C v(noise(rng), complex ? noise(rng) : 0.0);
        if (n >= 1) v += p1 * x[static_cast<size_t>(n - 1)];
        if (n >= 2) v += p2 * x[static_cast<size_t>(n - 2)];
        x[static_cast<size_t>(n)] = v;
        re[static_cast<size_t>(n)][7] = static_cast<int32_t>(std::lround(v.real() * 1e6));
        im[static_cast<size_t>(n)][7] = static_cast<int32_t>(std::lround(v.imag() * 1e6));
      }
      auto phi = [&](int i, int j) {
        C s = 0;
        for (int n = 2; n < kSbrLowSlots; ++n) {
          const C a(re[static_cast<size_t>(n - i)][7], im[static_cast<size_t>(n - i)][7]);
          const C b(re[static_cast<size_t>(n - j)][7], im[static_cast<size_t>(n - j)][7]);
          s += a * std::conj(b);
        }
        return s;
      };
      const C f11 = phi(1, 1), f22 = phi(2, 2), f01 = phi(0, 1), f02 = phi(0, 2), f12 = phi(1, 2);
      const C det = f11 * f22 - std::norm(f12) * (1 - std::ldexp(1.0, -20));
      const C a1 = (f01 * f12 - f02 * f11) / det;
      const C a0 = -(f01 + a1 * std::conj(f12)) / f11;
      const SbrPredictor p = sbr_predictor(re, complex ? &im : nullptr, 7);
      EXPECT_NEAR(std::ldexp(p.a0re, -28), a0.real(), 2e-4) << p1;
      EXPECT_NEAR(std::ldexp(p.a1re, -28), a1.real(), 2e-4) << p1;
      if (complex) {
        EXPECT_NEAR(std::ldexp(p.a0im, -28), a0.imag(), 2e-4) << p1;
        EXPECT_NEAR(std::ldexp(p.a1im, -28), a1.imag(), 2e-4) << p1;
      } else {
        EXPECT_NEAR(std::ldexp(p.reflection, -30), std::clamp(-f01.real() / f11.real(), -1.0, 1.0), 1e-5);
      }
    }
  }
  std::array<std::array<int32_t, 32>, kSbrLowSlots> silent{};
  const SbrPredictor none = sbr_predictor(silent, &silent, 3);
  EXPECT_EQ(none.a0re | none.a0im | none.a1re | none.a1im, 0);
  // A band that jumps from almost nothing at its last slot would need |a0| far above 4.
  std::array<std::array<int32_t, 32>, kSbrLowSlots> growing{};
  for (int n = 0; n < kSbrLowSlots; ++n) growing[static_cast<size_t>(n)][2] = n + 1 == kSbrLowSlots ? 1000000 : 8;
  const SbrPredictor unstable = sbr_predictor(growing, nullptr, 2);
  EXPECT_EQ(unstable.a0re | unstable.a1re, 0);
}

// Over every header a reset accepts at 44100 Hz: the patches tile the SBR range from kx upward
// without gaps, read only analysed low bands, and the limiter bands of every setting rise from
// 0 to the top of the range.
TEST(SbrPatches, TileTheRangeAndLimiterBandsRise) {
  const AacTables& t = test::test_tables();
  int headers = 0;
  for (int start = 0; start < 16; ++start) {
    for (int stop = 0; stop < 16; ++stop) {
      for (int scale = 0; scale < 4; ++scale) {
        for (int xover = 0; xover < 3; ++xover) {
          SBR_DEC dec;
          dec.outSampleRate = 44100;
          SbrBandHeader h{44100, start, stop, scale, 1, 2, xover};
          if (sbr_reset_bands(h, &dec.tables) != 0) continue;
          ++headers;
          dec.lowSubband = dec.tables.lowSubband;
          SbrWork work;
          SBR_FRAME_DATA f;
          f.frameInfo = {1, 0, 16, 1, -1, 1, 0, 16};
          f.nNoiseBands = dec.tables.nNoiseBandsDec;
          for (auto& slot : f.lowBandRe) {
            for (auto& v : slot) v = 1000;
          }
          for (bool lc : {false, true}) {
            sbr_generate_high_freq(&f, &dec, &work, lc);
            const int patches = dec.patchInfo[0];
            ASSERT_GE(patches, 1);
            ASSERT_LE(patches, 6);
            EXPECT_EQ(dec.patchInfo[1], dec.lowSubband);
            for (int p = 1; p < patches; ++p) EXPECT_GT(dec.patchInfo[static_cast<size_t>(1 + p)], dec.patchInfo[static_cast<size_t>(p)]);
            EXPECT_LE(dec.highSubband, dec.tables.masterTable[static_cast<size_t>(dec.tables.nMaster)]);
            EXPECT_LE(dec.highSubband - dec.lowSubband, kSbrHighBands);
            sbr_create_limiter_bands(&dec);
            const int top = dec.tables.freqBandTableLo[static_cast<size_t>(dec.tables.nSfbLo)] - dec.lowSubband;
            for (int s = 0; s < 4; ++s) {
              const int n = dec.nLimiterBands[static_cast<size_t>(s)];
              ASSERT_GE(n, 1);
              ASSERT_LE(n, 12);
              const auto& b = dec.limiterBandTable[static_cast<size_t>(s)];
              EXPECT_EQ(b[0], 0);
              EXPECT_EQ(b[static_cast<size_t>(n)], top);
              for (int i = 0; i < n; ++i) EXPECT_LT(b[static_cast<size_t>(i)], b[static_cast<size_t>(i + 1)]) << s;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(headers, 200);
  (void)t;
}

}  // namespace
}  // namespace zorva::aac
