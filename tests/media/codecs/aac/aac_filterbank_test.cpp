// The inverse filterbank against direct sums: the inverse MDCT, the windows and overlap-add.

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "media/codecs/aac/AacFilterbank.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

// Direct inverse MDCT: y[n] = sum_k X[k] cos(2 pi / N (n + n0)(k + 1/2)), n0 = (N/2 + 1) / 2.
std::vector<double> direct_imdct(const std::vector<double>& x, int n) {
  std::vector<double> y(static_cast<size_t>(n));
  const double n0 = (n / 2.0 + 1) / 2;
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int k = 0; k < n / 2; ++k) s += x[static_cast<size_t>(k)] * std::cos(2 * std::numbers::pi / n * (i + n0) * (k + 0.5));
    y[static_cast<size_t>(i)] = s;
  }
  return y;
}

struct ImdctResult {
  double scale;     // least-squares ratio of the fixed-point output to the direct sum
  double rel_error;  // rms error relative to the rms of the reference
};

ImdctResult run_imdct(int n, const std::vector<int32_t>& coef, int exponent) {
  std::vector<int32_t> data(coef);
  data.resize(static_cast<size_t>(n / 2));
  uint32_t mag = 0;
  for (int32_t v : data) mag |= static_cast<uint32_t>(v ^ (v >> 31));
  std::vector<int16_t> out(static_cast<size_t>(n));
  const int e = imdct_fxp(data.data(), out.data(), n, exponent, mag);
  std::vector<double> x(static_cast<size_t>(n / 2));
  for (int k = 0; k < n / 2; ++k) x[static_cast<size_t>(k)] = std::ldexp(coef[static_cast<size_t>(k)], -exponent);
  const auto ref = direct_imdct(x, n);
  double num = 0, den = 0;
  for (int i = 0; i < n; ++i) {
    const double got = std::ldexp(out[static_cast<size_t>(i)], -e);
    num += got * ref[static_cast<size_t>(i)];
    den += ref[static_cast<size_t>(i)] * ref[static_cast<size_t>(i)];
  }
  const double scale = num / den;
  double err = 0;
  for (int i = 0; i < n; ++i) {
    const double d = std::ldexp(out[static_cast<size_t>(i)], -e) - scale * ref[static_cast<size_t>(i)];
    err += d * d;
  }
  return {scale, std::sqrt(err / den)};
}

// The inverse MDCT equals (2 / N) times the direct sum, over input magnitudes from 4 to 29 bits.
TEST(AacImdct, MatchesTheDirectSum) {
  std::mt19937 rng(3);
  for (int n : {2048, 256}) {
    for (int round = 0; round < 6; ++round) {
      std::vector<int32_t> coef(static_cast<size_t>(n / 2));
      const int bits = 4 + round * 5;
      for (auto& v : coef) v = static_cast<int32_t>(rng() % (2u << bits)) - (1 << bits);
      const ImdctResult r = run_imdct(n, coef, 20 + round);
      EXPECT_NEAR(r.scale * n / 2, 1.0, 1e-3) << n << " " << bits;
      EXPECT_LT(r.rel_error / r.scale, 5e-4) << n << " " << bits;
    }
    std::vector<int32_t> tone(static_cast<size_t>(n / 2), 0);
    tone[5] = 1 << 20;
    const ImdctResult r = run_imdct(n, tone, 20);
    EXPECT_NEAR(r.scale * n / 2, 1.0, 1e-3);
    EXPECT_LT(r.rel_error / r.scale, 5e-4);
  }
  std::vector<int32_t> zero(1024, 0);
  std::vector<int16_t> out(2048);
  EXPECT_EQ(imdct_fxp(zero.data(), out.data(), 2048, 20, 0), 31);
  EXPECT_EQ(imdct_fxp(zero.data(), out.data(), 512, 20, 1), 10);
}

TEST(AacWindows, FollowTheirFormulas) {
  struct Case {
    int shape;
    bool is_long;
    int first[3];
  };
  const Case cases[] = {{0, true, {25, 75, 126}}, {1, true, {10, 14, 18}}, {0, false, {201, 603, 1005}},
                        {1, false, {1, 4, 8}}};
  for (const Case& c : cases) {
    const int16_t* w = c.is_long ? long_window(c.shape).data() : short_window(c.shape).data();
    const int half = c.is_long ? 1024 : 128;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w[i], c.first[i]) << c.shape << c.is_long;
    EXPECT_EQ(w[half - 1], 32767);
    // Princen-Bradley: w[i]^2 + w[half - 1 - i]^2 = 1.
    for (int i = 0; i < half; ++i) {
      const double a = w[i] / 32768.0, b = w[half - 1 - i] / 32768.0;
      ASSERT_NEAR(a * a + b * b, 1.0, 1e-4) << i;
    }
    if (c.shape == 0) {
      for (int i = 0; i < half; ++i) {
        ASSERT_NEAR(w[i], 32768.0 * std::sin(std::numbers::pi * (i + 0.5) / (2 * half)), 1.5) << i;
      }
    }
  }
  const auto& rot = exp_rotation_N_2048();
  const double c0 = 32768.0 / std::sqrt(2.0) * std::cos(2 * std::numbers::pi * 0.125 / 2048);
  EXPECT_EQ(rot[0] >> 16, std::lround(c0));
}

// The window of each sequence, as the overlap-add applies it to a 2048-sample transform.
double window_of(WINDOW_SEQUENCE wnd, int prev, int cur, int i) {
  const auto& lp = long_window(prev);
  const auto& lc = long_window(cur);
  const auto& sp = short_window(prev);
  const auto& sc = short_window(cur);
  auto q = [](int16_t v) { return v / 32768.0; };
  if (i < 1024) {
    if (wnd == LONG_STOP_SEQUENCE) return i < 448 ? 0 : i < 576 ? q(sp[static_cast<size_t>(i - 448)]) : 1.0;
    return q(lp[static_cast<size_t>(i)]);
  }
  const int j = i - 1024;
  if (wnd == LONG_START_SEQUENCE) return j < 448 ? 1.0 : j < 576 ? q(sc[static_cast<size_t>(575 - j)]) : 0;
  return q(lc[static_cast<size_t>(1023 - j)]);
}

// A run of frames through every window sequence and shape, against the same chain in doubles.
TEST(AacOverlapAdd, SequencesJoinAsTheirWindowsSay) {
  struct Frame {
    WINDOW_SEQUENCE wnd;
    int shape;
  };
  const Frame frames[] = {{ONLY_LONG_SEQUENCE, 0}, {LONG_START_SEQUENCE, 1}, {EIGHT_SHORT_SEQUENCE, 0},
                          {EIGHT_SHORT_SEQUENCE, 1}, {LONG_STOP_SEQUENCE, 1}, {ONLY_LONG_SEQUENCE, 0},
                          {ONLY_LONG_SEQUENCE, 1}};
  std::mt19937 rng(5);
  std::vector<int32_t> overlap(1024, 0);
  std::vector<double> ref_overlap(1024, 0.0);
  std::vector<int16_t> y(2048), out(2048);
  std::vector<int32_t> work(2048);
  int prev_shape = 0;
  // Coefficients of up to 2^15 at exponent 0 give some hundreds in the output: above the level
  // below which a frame is only the overlap it carries, so that every window is applied.
  const int exponent = 0;
  for (const Frame& f : frames) {
    std::vector<int32_t> coef(1024);
    for (auto& v : coef) v = static_cast<int32_t>(rng() % 60000) - 30000;
    std::vector<double> ref_out(1024);
    std::vector<double> next_overlap(1024, 0.0);
    if (f.wnd != EIGHT_SHORT_SEQUENCE) {
      std::vector<double> x(1024);
      for (int k = 0; k < 1024; ++k) x[static_cast<size_t>(k)] = std::ldexp(coef[static_cast<size_t>(k)], -exponent);
      const auto t = direct_imdct(x, 2048);
      for (int i = 0; i < 1024; ++i) {
        ref_out[static_cast<size_t>(i)] = ref_overlap[static_cast<size_t>(i)] + t[static_cast<size_t>(i)] / 1024 * window_of(f.wnd, prev_shape, f.shape, i);
        next_overlap[static_cast<size_t>(i)] = t[static_cast<size_t>(1024 + i)] / 1024 * window_of(f.wnd, prev_shape, f.shape, 1024 + i);
      }
    } else {
      std::vector<double> frame(2048, 0.0);
      for (int w = 0; w < 8; ++w) {
        std::vector<double> x(128);
        for (int k = 0; k < 128; ++k) x[static_cast<size_t>(k)] = std::ldexp(coef[static_cast<size_t>(128 * w + k)], -exponent);
        const auto t = direct_imdct(x, 256);
        const auto& rise = short_window(w == 0 ? prev_shape : f.shape);
        const auto& fall = short_window(f.shape);
        for (int i = 0; i < 128; ++i) {
          frame[static_cast<size_t>(448 + 128 * w + i)] += t[static_cast<size_t>(i)] / 128 * rise[static_cast<size_t>(i)] / 32768.0;
          frame[static_cast<size_t>(576 + 128 * w + i)] += t[static_cast<size_t>(128 + i)] / 128 * fall[static_cast<size_t>(127 - i)] / 32768.0;
        }
      }
      for (int i = 0; i < 1024; ++i) ref_out[static_cast<size_t>(i)] = ref_overlap[static_cast<size_t>(i)] + frame[static_cast<size_t>(i)];
      for (int i = 0; i < 1024; ++i) next_overlap[static_cast<size_t>(i)] = frame[static_cast<size_t>(1024 + i)];
    }
    std::vector<int32_t> abs_max(8, 0);
    const int windows = f.wnd == EIGHT_SHORT_SEQUENCE ? 8 : 1;
    for (int w = 0; w < windows; ++w) {
      uint32_t m = 0;
      for (int k = 0; k < 1024 / windows; ++k) m |= static_cast<uint32_t>(coef[static_cast<size_t>(w * 1024 / windows + k)] ^ (coef[static_cast<size_t>(w * 1024 / windows + k)] >> 31));
      abs_max[static_cast<size_t>(w)] = static_cast<int32_t>(m);
    }
    trans4m_freq_2_time(coef.data(), overlap.data(), out.data(), 2, f.wnd, prev_shape, f.shape, exponent, abs_max.data(),
                        y.data(), work.data());
    double worst = 0;
    for (int i = 0; i < 1024; ++i) {
      worst = std::max(worst, std::abs(out[static_cast<size_t>(2 * i)] - ref_out[static_cast<size_t>(i)]));
    }
    EXPECT_LT(worst, 2.0) << "sequence " << f.wnd << " shape " << f.shape;
    ref_overlap = next_overlap;
    prev_shape = f.shape;
  }
  // Silence after the run drains the overlap, then gives zeros.
  for (int round = 0; round < 2; ++round) {
    std::vector<int32_t> zero(1024, 0);
    std::vector<int32_t> abs_max(8, 0);
    trans4m_freq_2_time(zero.data(), overlap.data(), out.data(), 1, ONLY_LONG_SEQUENCE, prev_shape, 0, exponent,
                        abs_max.data(), y.data(), work.data());
    for (int i = 0; i < 1024; ++i) {
      const double want = round == 0 ? ref_overlap[static_cast<size_t>(i)] : 0.0;
      ASSERT_NEAR(out[static_cast<size_t>(i)], want, 1.0) << round << " " << i;
    }
  }
}

TEST(AacOverlapAdd, RoundingAndSaturation) {
  struct Case {
    int32_t overlap;
    int16_t expected;
  };
  const Case cases[] = {{1023, 1}, {511, 0}, {512, 1}, {-512, 0}, {-513, -1}, {32767 * 1024 + 511, 32767},
                        {32767 * 1024 + 512, 32767}, {40000 * 1024, 32767}, {-40000 * 1024, -32768}};
  for (const Case& c : cases) {
    std::vector<int32_t> overlap(1024, c.overlap), zero(1024, 0), abs_max(8, 0), work(2048);
    std::vector<int16_t> out(1024), y(2048);
    trans4m_freq_2_time(zero.data(), overlap.data(), out.data(), 1, ONLY_LONG_SEQUENCE, 0, 0, 20, abs_max.data(),
                        y.data(), work.data());
    EXPECT_EQ(out[0], c.expected) << c.overlap;
    EXPECT_EQ(overlap[0], 0);
  }
}

TEST(AacQNormalize, AlignsBandsToTheSmallestExponent) {
  FrameInfo fi;
  static const int16_t tops[3] = {4, 8, 1024};
  fi.num_win = 1;
  fi.coef_per_win[0] = 1024;
  fi.sfb_per_win[0] = 3;
  fi.win_sfb_top[0] = tops;
  std::vector<int32_t> coef(1024, 0);
  coef[0] = 1 << 20;
  coef[4] = -(1 << 20);
  coef[8] = 1 << 20;
  int32_t q[3] = {20, 25, 60};
  int32_t abs_max[8] = {};
  EXPECT_EQ(q_normalize(q, fi, abs_max, coef.data()), 20);
  EXPECT_EQ(coef[0], 1 << 20);
  EXPECT_EQ(coef[4], -(1 << 15));
  EXPECT_EQ(coef[8], 0);  // 40 bits apart: zeroed
  EXPECT_EQ(abs_max[0], (1 << 20) | ((1 << 15) - 1));
}

// A click: the coefficients of a time impulse are all of full magnitude and coherent, which
// concentrates the whole frame in one FFT output; the transform must not overflow.
TEST(AacImdct, FullScaleClick) {
  for (int n : {2048, 256}) {
    for (int position : {3, n / 4 + 7, n / 2 - 1}) {
      std::vector<int32_t> coef(static_cast<size_t>(n / 2));
      const double n0 = (n / 2.0 + 1) / 2;
      for (int k = 0; k < n / 2; ++k) {
        coef[static_cast<size_t>(k)] = static_cast<int32_t>(
            std::lround(1073741823.0 * std::cos(2 * std::numbers::pi / n * (position + n0) * (k + 0.5))));
      }
      const ImdctResult r = run_imdct(n, coef, 20);
      EXPECT_NEAR(r.scale * n / 2, 1.0, 1e-3) << n << " " << position;
      EXPECT_LT(r.rel_error / r.scale, 2e-3) << n << " " << position;  // a 16-bit impulse response
    }
  }
}

}  // namespace
}  // namespace zorva::aac
