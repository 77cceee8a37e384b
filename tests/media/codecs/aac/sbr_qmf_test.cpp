// The SBR QMF banks: the fast transforms against the direct modulation sums, analysis against the
// direct sum in doubles, analysis followed by synthesis returning the signal at unit gain on all
// four paths, silence, band limits and saturation.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "media/codecs/aac/sbr/SbrQmf.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

using test::test_tables;
constexpr double kPi = std::numbers::pi;

struct Path {
  const char* name;
  bool complex;
  bool down;
};
constexpr Path kQmfPaths[] = {{"complex 64", true, false}, {"real 64", false, false}, {"complex 32", true, true},
                           {"real 32", false, true}};

// Runs `in` (core rate) through analysis and synthesis as the SBR driver feeds them with an
// empty high band; returns the output (twice as many samples unless down-sampled).
std::vector<int16_t> round_trip(const std::vector<int16_t>& in, const Path& p) {
  std::vector<int16_t> history(320 + in.size(), 0);
  std::copy(in.begin(), in.end(), history.begin() + 320);
  const int bands = p.down ? 32 : 64;
  std::vector<int32_t> v(2 * bands + (p.down ? kQmfSynthesisStateDown : kQmfSynthesisState), 0);
  std::vector<int16_t> out;
  for (size_t slot = 0; slot + 1 <= in.size() / 32; ++slot) {
    int32_t re[32], im[32];
    qmf_analysis(test_tables(), history.data() + 319 + 32 * slot + 32, 32, re, p.complex ? im : nullptr);
    int32_t sre[64] = {}, sim[64] = {};
    for (int k = 0; k < 32; ++k) {
      if (p.complex) {
        sre[k] = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{re[k]}, INT32_MIN, INT32_MAX));
        sim[k] = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{im[k]}, INT32_MIN, INT32_MAX));
      } else {
        sre[k] = re[k] >> 9;
      }
    }
    std::copy_backward(v.begin(), v.end() - 2 * bands, v.end());
    std::vector<int16_t> o(static_cast<size_t>(bands));
    qmf_synthesis(test_tables(), sre, p.complex ? sim : nullptr, p.down, v.data(), o.data(), 1);
    out.insert(out.end(), o.begin(), o.end());
  }
  return out;
}

std::vector<int16_t> tone(double cycles_per_sample, double amplitude, int n) {
  std::vector<int16_t> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::cos(2 * kPi * cycles_per_sample * i + 0.3)));
  return x;
}

// Best least-squares fit of a sinusoid at `cycles` per output sample over the settled part:
// amplitude and the ratio of residual to signal energy.
struct Fit {
  double amplitude;
  double residual;
};
Fit fit_tone(const std::vector<int16_t>& y, double cycles) {
  double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0, yy = 0;
  const size_t from = y.size() / 3;
  for (size_t i = from; i < y.size(); ++i) {
    const double c = std::cos(2 * kPi * cycles * static_cast<double>(i)), s = std::sin(2 * kPi * cycles * static_cast<double>(i));
    const double yi = y[i];
    cc += c * c, ss += s * s, cs += c * s, yc += yi * c, ys += yi * s, yy += yi * yi;
  }
  const double det = cc * ss - cs * cs;
  const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
  const double fitted = a * yc + b * ys;
  return {std::hypot(a, b), (yy - fitted) / std::max(fitted, 1.0)};
}

// The banks' modulations as direct sums over Q24 cosine tables (64-bit, floor shifts): what the
// fast transforms replace, at the scales they keep.
struct DirectQmf {
  static int32_t q24(double v) { return static_cast<int32_t>(std::lround(std::ldexp(v, 24))); }
  static int32_t sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

  // Analysis of 64 folded values u (Q14): 32 bands.
  static void analysis(const int32_t* u, bool complex, int32_t* re, int32_t* im) {
    for (int k = 0; k < 32; ++k) {
      int64_t ar = 0, ai = 0;
      for (int n = 0; n < 64; ++n) {
        if (complex) {
          const double a = kPi * (k + 0.5) * (2 * n - 0.5) / 64;
          ar += int64_t{u[n]} * q24(std::cos(a));
          ai += int64_t{u[n]} * q24(std::sin(a));
        } else {
          ar += int64_t{u[n]} * q24(std::cos(kPi * (k + 0.5) * (2 * n - 96) / 64));
        }
      }
      re[k] = sat(ar >> (complex ? 28 : 27));
      if (complex) im[k] = sat(ai >> 28);
    }
  }
  // The new delay-line values of one synthesis slot.
  static std::vector<int32_t> synthesis(const int32_t* re, const int32_t* im, bool down) {
    const int bands = down ? 32 : 64;
    std::vector<int32_t> v(static_cast<size_t>(2 * bands));
    for (int n = 0; n < 2 * bands; ++n) {
      int64_t acc = 0;
      for (int k = 0; k < bands; ++k) {
        if (im != nullptr) {
          const double a = down ? kPi * (k + 0.5) * (2 * n - 127) / 64 : kPi * (k + 0.5) * (2 * n - 255) / 128;
          acc += int64_t{re[k]} * q24(std::cos(a)) - int64_t{im[k]} * q24(std::sin(a));
        } else {
          const double a = down ? kPi * (k + 0.5) * (2 * n - 32) / 64 : kPi * (k + 0.5) * (2 * n - 64) / 128;
          acc += int64_t{re[k]} * q24(std::cos(a));
        }
      }
      v[static_cast<size_t>(n)] = sat(acc >> (im != nullptr ? 32 : 22));
    }
    return v;
  }
};

// Random subband and folded values over the whole range the banks see (down to single units and up
// to the saturating ends) through the fast transforms and the direct sums: on every path and band
// they agree within 2 units plus the direct sums' own error (each Q24 table entry is off by up to
// half a unit: the sum of the inputs' magnitudes, halved, at the output's scale).
TEST(SbrQmf, FastTransformsMatchTheDirectSums) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 60; ++trial) {
    const int bits = 4 + trial % 28;  // magnitudes up to 2^bits
    std::uniform_int_distribution<int64_t> value(-(int64_t{1} << bits), (int64_t{1} << bits) - 1);
    for (const Path& p : kQmfPaths) {
      SCOPED_TRACE(::testing::Message() << p.name << ", values of " << bits << " bits");
      const int bands = p.down ? 32 : 64;
      int32_t re[64], im[64];
      for (int k = 0; k < 64; ++k) {
        re[k] = static_cast<int32_t>(value(rng));
        im[k] = static_cast<int32_t>(value(rng));
      }
      const std::vector<int32_t> want = DirectQmf::synthesis(re, p.complex ? im : nullptr, p.down);
      std::vector<int32_t> v(static_cast<size_t>(2 * bands) + (p.down ? kQmfSynthesisStateDown : kQmfSynthesisState));
      std::vector<int16_t> out(static_cast<size_t>(bands));
      qmf_synthesis(test_tables(), re, p.complex ? im : nullptr, p.down, v.data(), out.data(), 1);
      int64_t magnitude = 0;
      for (int k = 0; k < bands; ++k) magnitude += std::abs(int64_t{re[k]}) + (p.complex ? std::abs(int64_t{im[k]}) : 0);
      const int64_t tolerance = 2 + (magnitude >> (p.complex ? 33 : 23));
      for (int n = 0; n < 2 * bands; ++n) {
        ASSERT_NEAR(v[static_cast<size_t>(n)], want[static_cast<size_t>(n)], tolerance) << "delay-line value " << n;
      }
    }
  }
  // Analysis: a window of random samples; the reference folds it the same way (Q14).
  const auto& w = test_tables().qmf_window_q24;
  for (int trial = 0; trial < 40; ++trial) {
    const int amplitude = trial % 4 == 0 ? 32767 : 1 << (trial % 15);
    std::uniform_int_distribution<int> sample(-amplitude - 1, amplitude);
    std::vector<int16_t> x(320);
    for (auto& s : x) s = static_cast<int16_t>(sample(rng));
    int32_t u[64];
    for (int n = 0; n < 64; ++n) {
      int64_t acc = 0;
      for (int j = 0; j < 5; ++j) acc += int64_t{x[static_cast<size_t>(319 - n - 64 * j)]} * w[static_cast<size_t>(2 * (n + 64 * j))];
      u[n] = DirectQmf::sat(acc >> 10);
    }
    int64_t magnitude = 0;
    for (const int32_t v : u) magnitude += std::abs(int64_t{v});
    for (bool complex : {true, false}) {
      const int64_t tolerance = 2 + (magnitude >> (complex ? 29 : 28));
      int32_t want_re[32], want_im[32], re[32], im[32];
      DirectQmf::analysis(u, complex, want_re, want_im);
      qmf_analysis(test_tables(), x.data() + 319, 32, re, complex ? im : nullptr);
      for (int k = 0; k < 32; ++k) {
        ASSERT_NEAR(re[k], want_re[k], tolerance) << "band " << k << (complex ? " complex" : " real") << ", amplitude " << amplitude;
        if (complex) {
          ASSERT_NEAR(im[k], want_im[k], tolerance) << "band " << k << ", amplitude " << amplitude;
        }
      }
    }
  }
}

TEST(SbrQmf, AnalysisMatchesTheDirectSumInDoubles) {
  const auto& w = test_tables().qmf_window_q24;
  std::vector<int16_t> x(320);
  uint32_t seed = 7;
  for (auto& s : x) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768);
  }
  for (bool complex : {true, false}) {
    int32_t re[32], im[32];
    qmf_analysis(test_tables(), x.data() + 319, 32, re, complex ? im : nullptr);
    double u[64] = {};
    for (int n = 0; n < 64; ++n) {
      for (int j = 0; j < 5; ++j) u[n] += x[static_cast<size_t>(319 - n - 64 * j)] * std::ldexp(w[static_cast<size_t>(2 * (n + 64 * j))], -24);
    }
    for (int k = 0; k < 32; ++k) {
      double dr = 0, di = 0;
      for (int n = 0; n < 64; ++n) {
        if (complex) {
          dr += 2 * u[n] * std::cos(kPi * (k + 0.5) * (2 * n - 0.5) / 64);
          di += 2 * u[n] * std::sin(kPi * (k + 0.5) * (2 * n - 0.5) / 64);
        } else {
          dr += 2 * u[n] * std::cos(kPi * (k + 0.5) * (2 * n - 96) / 64);
        }
      }
      // 2^9 (complex) and 2^10 (real) times the standard's scale, within a few units.
      EXPECT_NEAR(re[k], dr * (complex ? 512 : 1024), 64) << "band " << k << (complex ? " complex" : " real");
      if (complex) {
        EXPECT_NEAR(im[k], di * 512, 64) << "band " << k;
      }
    }
  }
}

TEST(SbrQmf, AnalysisThenSynthesisReturnsTonesAtUnitGain) {
  for (const Path& p : kQmfPaths) {
    // Band centres low and high in the core band, and one between two bands.
    for (double band : {3.5, 12.5, 27.5, 9.25}) {
      const double cycles = band / 64;  // per core sample
      const auto y = round_trip(tone(cycles, 8000, 32 * 96), p);
      const Fit f = fit_tone(y, p.down ? cycles : cycles / 2);
      EXPECT_NEAR(20 * std::log10(f.amplitude / 8000), 0.0, 0.3) << p.name << " band " << band;
      EXPECT_LT(f.residual, band == 9.25 ? 0.03 : 1e-3) << p.name << " band " << band;
    }
  }
}

TEST(SbrQmf, SilenceAndEmptyBands) {
  for (const Path& p : kQmfPaths) {
    const auto y = round_trip(std::vector<int16_t>(32 * 40, 0), p);
    for (int16_t s : y) ASSERT_EQ(s, 0) << p.name;
  }
  const auto x = tone(0.1, 20000, 400);
  int32_t re[32], im[32];
  qmf_analysis(test_tables(), x.data() + 350, 0, re, im);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(re[k] | im[k], 0);
  qmf_analysis(test_tables(), x.data() + 350, 5, re, im);
  for (int k = 5; k < 32; ++k) EXPECT_EQ(re[k] | im[k], 0);
  EXPECT_NE(re[3] | im[3], 0);
}

TEST(SbrQmf, FullScaleInputClipsInsteadOfWrapping) {
  // A slow sine clipped at full scale: the bank's ripple overshoots the 16-bit range at the
  // flat tops. Saturated, the output stays at the rails; wrapped, it would jump by about 2^16.
  std::vector<int16_t> clipped(32 * 80);
  for (size_t i = 0; i < clipped.size(); ++i) {
    clipped[i] = static_cast<int16_t>(std::clamp(std::lround(60000 * std::sin(2 * kPi * static_cast<double>(i) / 512)), -32768L, 32767L));
  }
  for (const Path& p : kQmfPaths) {
    const auto y = round_trip(clipped, p);
    int worst = 0, top = 0;
    for (size_t i = 1; i < y.size(); ++i) {
      worst = std::max(worst, std::abs(int{y[i]} - int{y[i - 1]}));
      top = std::max(top, int{y[i]});
    }
    EXPECT_LT(worst, 40000) << p.name;
    EXPECT_EQ(top, 32767) << p.name;
  }
}

}  // namespace
}  // namespace zorva::aac
