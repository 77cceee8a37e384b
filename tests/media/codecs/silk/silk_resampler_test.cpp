// The resampler: method choice, output lengths, and sines through each ratio (gain and delay).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkResampler.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

using testing::test_tables;

constexpr int16_t kSentinel = -32761;

std::vector<int16_t> sine(double freq, int rate, int n, double amplitude = 10000) {
  std::vector<int16_t> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * freq * i / rate)));
  return x;
}

// Runs `input` through in 10 ms blocks (20 ms when `block_ms` says so); checks each call's length.
std::vector<int16_t> resample(int in_rate, int out_rate, const std::vector<int16_t>& input, int block_ms = 10) {
  silk_resampler_state s;
  EXPECT_EQ(SKP_Silk_resampler_init(&s, in_rate, out_rate, &test_tables()), 0);
  std::vector<int16_t> output;
  const int block = in_rate / 100 * block_ms / 10;
  for (size_t at = 0; at + block <= input.size(); at += block) {
    const int want = static_cast<int>(static_cast<int64_t>(block) * out_rate / in_rate);
    std::vector<int16_t> out(want + 8, kSentinel);
    EXPECT_EQ(SKP_Silk_resampler(&s, out.data(), &input[at], block), 0);
    for (int i = want; i < want + 8; ++i) EXPECT_EQ(out[i], kSentinel) << in_rate << "->" << out_rate;
    EXPECT_NE(out[want - 1], kSentinel) << in_rate << "->" << out_rate;
    output.insert(output.end(), out.begin(), out.begin() + want);
  }
  return output;
}

// Amplitude and delay (seconds) of a sine of `freq` in `y`, by a least-squares fit after `skip` samples.
void fit_sine(const std::vector<int16_t>& y, double freq, int rate, int skip, double* amplitude, double* delay) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (size_t i = static_cast<size_t>(skip); i < y.size(); ++i) {
    const double w = 2 * M_PI * freq * static_cast<double>(i) / rate;
    const double s = std::sin(w);
    const double c = std::cos(w);
    ss += s * s;
    sc += s * c;
    cc += c * c;
    ys += y[i] * s;
    yc += y[i] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det;  // y ~ a sin + b cos = A sin(w - phi)
  const double b = (yc * ss - ys * sc) / det;
  *amplitude = std::hypot(a, b);
  double phase = std::atan2(-b, a);
  if (phase < 0) phase += 2 * M_PI;
  *delay = phase / (2 * M_PI * freq);
}

TEST(SilkResampler, MethodChoice) {
  struct Case {
    int in, out;
    ResamplerMethod method;
    int fracs;
    int input2x;
    int batch;
  };
  const Case cases[] = {
      {24000, 16000, ResamplerMethod::down_fir, 2, 0, 240},
      {16000, 48000, ResamplerMethod::iir_fir, 0, 1, 160},
      {24000, 48000, ResamplerMethod::up2_hq, 0, 0, 240},
      {12000, 44100, ResamplerMethod::iir_fir, 0, 1, 120},
      {12000, 22050, ResamplerMethod::iir_fir, 0, 1, 480},  // 10 ms would give 220.5 samples
      {48000, 8000, ResamplerMethod::down_fir, 1, 1, 480},
      {22050, 16000, ResamplerMethod::iir_fir, 0, 0, 441},  // 320:441, the ARMA path
      {44100, 32000, ResamplerMethod::iir_fir, 0, 0, 441},
      {16000, 16000, ResamplerMethod::copy, 0, 0, 160},
      {32000, 12000, ResamplerMethod::down_fir, 3, 0, 320},
  };
  for (const Case& c : cases) {
    silk_resampler_state s;
    ASSERT_EQ(SKP_Silk_resampler_init(&s, c.in, c.out, &test_tables()), 0);
    EXPECT_EQ(s.resampler_function, c.method) << c.in << "->" << c.out;
    if (c.method == ResamplerMethod::down_fir) {
      EXPECT_EQ(s.fir_fracs, c.fracs) << c.in << "->" << c.out;
    }
    EXPECT_EQ(s.input2x, c.input2x) << c.in << "->" << c.out;
    EXPECT_EQ(s.batch_size, c.batch) << c.in << "->" << c.out;
  }
  silk_resampler_state s;
  EXPECT_EQ(SKP_Silk_resampler_init(&s, 7999, 16000, &test_tables()), -1);
  EXPECT_EQ(SKP_Silk_resampler_init(&s, 16000, 192001, &test_tables()), -1);
  int16_t in[160] = {};
  int16_t out[160] = {};
  EXPECT_EQ(SKP_Silk_resampler(&s, out, in, 160), -1);
  silk_resampler_state never{};
  EXPECT_EQ(SKP_Silk_resampler(&never, out, in, 160), -1);
}

TEST(SilkResampler, EqualRatesCopy) {
  const std::vector<int16_t> x = sine(440, 16000, 1600);
  EXPECT_EQ(resample(16000, 16000, x), x);
}

TEST(SilkResampler, SinesKeepTheirLevelWithAConstantDelay) {
  struct Pair {
    int in, out;
  };
  // The decoder's internal rates to common output rates, and the paths above 48 kHz.
  const Pair pairs[] = {{8000, 16000},  {8000, 48000},  {12000, 44100}, {16000, 48000}, {24000, 48000},
                        {24000, 16000}, {24000, 8000},  {16000, 8000},  {24000, 12000}, {16000, 12000},
                        {48000, 8000},  {44100, 32000}, {12000, 22050}, {16000, 96000}, {192000, 16000},
                        {24000, 32000}, {32000, 12000}};
  for (const Pair p : pairs) {
    const int seconds_in = p.in / 2;  // half a second
    double delays[2];
    const double freqs[2] = {300.0, 1100.0};
    for (int f = 0; f < 2; ++f) {
      // 20 ms blocks, as the decoder calls it: 10 ms of 12 kHz is no whole number of 22.05 kHz samples.
      const std::vector<int16_t> y = resample(p.in, p.out, sine(freqs[f], p.in, seconds_in), 20);
      const int64_t block = p.in / 50;
      ASSERT_EQ(static_cast<int64_t>(y.size()), seconds_in / block * (block * p.out / p.in));
      double amplitude = 0;
      fit_sine(y, freqs[f], p.out, p.out / 20, &amplitude, &delays[f]);
      EXPECT_NEAR(20 * std::log10(amplitude / 10000), 0.0, 1.0) << p.in << "->" << p.out << " at " << freqs[f];
      EXPECT_LT(delays[f], 0.002) << p.in << "->" << p.out;
    }
    EXPECT_NEAR(delays[0], delays[1], 0.0002) << p.in << "->" << p.out << ": the delay depends on frequency";
  }
}

TEST(SilkResampler, BlockSizeDoesNotChangeTheOutput) {
  for (const int out_rate : {48000, 44100, 16000, 8000, 12000}) {
    const std::vector<int16_t> x = sine(700, 24000, 24000 / 5);
    EXPECT_EQ(resample(24000, out_rate, x, 20), resample(24000, out_rate, x, 10)) << out_rate;
  }
}

TEST(SilkResampler, FixedDecimators) {
  struct Case {
    const char* what;
    void (*run)(int32_t*, int16_t*, const int16_t*, int32_t);
    int factor_num, factor_den;
  };
  const Case cases[] = {{"2:1", SKP_Silk_resampler_down2, 1, 2},
                        {"3:2", SKP_Silk_resampler_down2_3, 2, 3},
                        {"3:1", SKP_Silk_resampler_down3, 1, 3}};
  for (const Case& c : cases) {
    const int in_rate = 24000;
    const int out_rate = in_rate * c.factor_num / c.factor_den;
    const std::vector<int16_t> x = sine(400, in_rate, 9600);
    std::vector<int16_t> y;
    int32_t state[8] = {};
    for (size_t at = 0; at < x.size(); at += 480) {
      std::vector<int16_t> out(480 * c.factor_num / c.factor_den);
      c.run(state, out.data(), &x[at], 480);
      y.insert(y.end(), out.begin(), out.end());
    }
    double amplitude = 0;
    double delay = 0;
    fit_sine(y, 400, out_rate, 200, &amplitude, &delay);
    EXPECT_NEAR(20 * std::log10(amplitude / 10000), 0.0, 1.0) << c.what;
    EXPECT_LT(delay, 0.002) << c.what;
  }
}

// The down-sampling FIR paths against a direct evaluation in double precision: the two-pole
// section over the whole input, then at each output position t = m * in / out the 12-tap
// polyphase filter of phase floor(frac(t) * fracs) over the 12 samples before floor(t).
TEST(SilkResampler, DownSamplingMatchesDirectPolyphaseFilter) {
  struct Case {
    int in, out, fracs;
    const int16_t* coefs;
  };
  const int16_t one_half[8] = {2415, -13101, 158, -295, -400, 1265, 4832, 7968};
  const int16_t one_third[8] = {16643, -14000, -331, 19, 581, 1421, 2290, 2845};
  const Case cases[] = {{48000, 24000, 1, one_half},
                        {48000, 16000, 1, one_third},
                        {24000, 16000, 2, test_tables().resampler_2_3_coefs.data()}};
  std::mt19937 rng(41);
  for (const Case& c : cases) {
    std::vector<int16_t> x(c.in / 5);
    for (int16_t& v : x) v = static_cast<int16_t>(static_cast<int>(rng() % 16001) - 8000);
    const std::vector<int16_t> y = resample(c.in, c.out, x, 20);
    std::vector<double> ar(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
      ar[n] = 256.0 * x[n] + (n >= 1 ? ar[n - 1] * c.coefs[0] / 16384.0 : 0) +
              (n >= 2 ? ar[n - 2] * c.coefs[1] / 16384.0 : 0);
    }
    const int16_t* h = c.coefs + 2;
    const int ratio_num = c.in / std::gcd(c.in, c.out);
    const int ratio_den = c.out / std::gcd(c.in, c.out);
    for (size_t m = 0; m < y.size(); ++m) {
      const int64_t whole = static_cast<int64_t>(m) * ratio_num / ratio_den;
      const int phase = static_cast<int>(static_cast<int64_t>(m) * ratio_num % ratio_den * c.fracs / ratio_den);
      auto at = [&](int64_t i) { return i >= 0 ? ar[static_cast<size_t>(i)] : 0.0; };
      double r = 0;
      for (int j = 0; j < 6; ++j) {
        r += at(whole - 12 + j) * h[6 * phase + j];
        r += at(whole - 12 + 11 - j) * h[6 * (c.fracs - 1 - phase) + j];
      }
      const double want = std::clamp(r / 4194304.0, -32768.0, 32767.0);
      ASSERT_NEAR(y[m], want, 2.0) << c.in << "->" << c.out << " at " << m;
    }
  }
}

// Golden outputs: the committed speech, taken as a signal at each input rate, through every method
// and every stage in 10 ms calls. The level and delay tests above let a changed filter coefficient
// pass; a digest of the whole output does not. A deliberate change of the code shows the new
// digest in the failure message.
TEST(SilkResampler, GoldenOutputsOfEveryMethod) {
  const std::vector<int16_t> speech = testing::speech_file_at(22050);
  ASSERT_GE(speech.size(), 22050u);
  struct Case {
    int in;
    int out;
    uint64_t digest;
  };
  const Case cases[] = {
      {24000, 16000, 0xacc07f2b5c8b1e1f},  // 2:3 down FIR
      {16000, 12000, 0x8980c08cd3100014},  // 3:4 down FIR
      {16000, 8000, 0x4322586426b9c5a8},   // 1:2 down FIR
      {32000, 12000, 0xc089ccb0c234b8e4},  // 3:8 down FIR
      {24000, 8000, 0x78e3a8df8cce5788},   // 1:3 down FIR
      {32000, 8000, 0xfed867760b6d9b60},   // 1:4: halving, then the FIR
      {48000, 8000, 0x4b0f42664dcd0113},   // 1:6: halving, then the FIR
      {44100, 16000, 0xe2b03193950a3e48},  // 160:441 ARMA4
      {44100, 8000, 0xcf8f8ec80ecc7b11},   // 80:441 ARMA4
      {48000, 44100, 0xe470cfa6aa2240c9},  // other down-sampling: 2x stage, fractional FIR
      {24000, 48000, 0x90100c69d97db8cd},  // high-quality 2x
      {16000, 48000, 0x2db960fed20a50d5},  // fractional with the high-quality 2x stage
      {12000, 44100, 0xd988ff6b8247ef62},  // fractional
      {32000, 44100, 0x3ce37eabefd4a3f9},  // fractional with the low-quality 2x stage
      {96000, 16000, 0x2ffe305cfacfd193},  // one halving ahead of the core
      {192000, 24000, 0x46198ddd0fc89e6d}, // two halvings
      {8000, 96000, 0x829edf92e0967195},   // one doubling after the core
      {12000, 192000, 0x7c79fdda14862db9}, // two doublings
  };
  for (const Case& c : cases) {
    silk_resampler_state st;
    ASSERT_EQ(SKP_Silk_resampler_init(&st, c.in, c.out, &test_tables()), 0);
    const int block = c.in / 100;
    std::vector<int16_t> y;
    for (size_t at = 0; at + static_cast<size_t>(block) <= speech.size(); at += static_cast<size_t>(block)) {
      std::vector<int16_t> out(static_cast<size_t>(static_cast<int64_t>(block) * c.out / c.in));
      ASSERT_EQ(SKP_Silk_resampler(&st, out.data(), &speech[at], block), 0);
      y.insert(y.end(), out.begin(), out.end());
    }
    EXPECT_EQ(testing::digest16(y), c.digest)
        << c.in << " -> " << c.out << ": 0x" << std::hex << testing::digest16(y);
  }
  // The pitch analysis' fixed decimators, in 480-sample calls.
  struct Fixed {
    const char* what;
    void (*run)(int32_t*, int16_t*, const int16_t*, int32_t);
    int num, den;
    uint64_t digest;
  };
  const Fixed fixed[] = {{"2:1", SKP_Silk_resampler_down2, 1, 2, 0x782af0551742858b},
                         {"3:2", SKP_Silk_resampler_down2_3, 2, 3, 0x67a429d9d701e26d},
                         {"3:1", SKP_Silk_resampler_down3, 1, 3, 0xcc28c14268ff5bac}};
  for (const Fixed& f : fixed) {
    int32_t state[8] = {};
    std::vector<int16_t> y;
    for (size_t at = 0; at + 480 <= speech.size(); at += 480) {
      std::vector<int16_t> out(static_cast<size_t>(480 * f.num / f.den));
      f.run(state, out.data(), &speech[at], 480);
      y.insert(y.end(), out.begin(), out.end());
    }
    EXPECT_EQ(testing::digest16(y), f.digest) << f.what << ": 0x" << std::hex << testing::digest16(y);
  }
}

}  // namespace
}  // namespace zorva::silk
