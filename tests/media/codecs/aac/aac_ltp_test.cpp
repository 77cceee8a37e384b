// Long-term prediction: the estimate's indexing, the forward MDCT against its direct sum, and
// the synthesis rules on constructed bands.

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "media/codecs/aac/AacLtp.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

TEST(AacLtpPrediction, EstimateIsCutAtTheLag) {
  std::vector<int16_t> time(2 * 1312);
  for (int i = 0; i < 2048; ++i) time[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);  // halves 1..1024, 1025..2048
  std::vector<int32_t> overlap(1024);
  for (int i = 0; i < 1024; ++i) overlap[static_cast<size_t>(i)] = (3000 + i) << 10;
  std::vector<int32_t> pred(2048);
  const int32_t weight = 32273;  // index 4
  struct Case {
    int lag, ltp_state;
    std::vector<std::pair<int, int32_t>> samples;  // index, sample before weighting
  };
  const Case cases[] = {
      // Lag 0: the overlap, then zeros.
      {0, 0, {{0, 3000}, {1023, 4023}, {1024, 0}, {2047, 0}}},
      // Lag 2047 with the frame before last in the first half: from its second sample on.
      {2047, 0, {{0, 2}, {1022, 1024}, {1023, 1025}, {2046, 2048}, {2047, 3000}}},
      // The halves swap with the state: the frame before last is now the second half.
      {2047, 1024, {{0, 1026}, {1023, 1}, {2047, 3000}}},
      {1024, 0, {{0, 1025}, {1023, 2048}, {1024, 3000}, {2047, 4023}}},
      {500, 0, {{0, 1549}, {499, 2048}, {500, 3000}, {1523, 4023}, {1524, 0}}},
  };
  for (const Case& c : cases) {
    long_term_prediction(4, c.lag, time.data(), c.ltp_state, overlap.data(), pred.data());
    for (auto [i, v] : c.samples) EXPECT_EQ(pred[static_cast<size_t>(i)], v * weight) << c.lag << " at " << i;
  }
  // Headroom: bits above 16 of the largest weighted sample.
  std::vector<int16_t> loud(2 * 1312, 32767);
  std::vector<int32_t> none(1024, 0);
  EXPECT_EQ(long_term_prediction(7, 1024, loud.data(), 0, none.data(), pred.data()), 31 - 15);
}

// Direct MDCT: X[k] = sum_n x[n] cos(2 pi / N (n + n0)(k + 1/2)), n0 = (N/2 + 1) / 2.
std::vector<double> direct_mdct(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  const double n0 = (n / 2.0 + 1) / 2;
  std::vector<double> out(static_cast<size_t>(n / 2));
  for (int k = 0; k < n / 2; ++k) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += x[static_cast<size_t>(i)] * std::cos(2 * std::numbers::pi / n * (i + n0) * (k + 0.5));
    out[static_cast<size_t>(k)] = s;
  }
  return out;
}

// The forward MDCT gives twice the direct sum (the transform pair of the inverse MDCT's 2/N), for
// inputs of the 16-bit range the prediction's headroom leaves.
TEST(AacMdct, MatchesTheDirectSum) {
  std::mt19937 rng(21);
  for (int bits : {10, 13, 15}) {
    std::vector<int32_t> x(2048);
    std::vector<double> ref_in(2048);
    for (int i = 0; i < 2048; ++i) {
      x[static_cast<size_t>(i)] = static_cast<int32_t>(rng() % (2u << bits)) - (1 << bits);
      ref_in[static_cast<size_t>(i)] = x[static_cast<size_t>(i)];
    }
    std::vector<int32_t> scratch(1024);
    const int q = mdct_fxp(x.data(), scratch.data());
    const auto ref = direct_mdct(ref_in);
    double num = 0, den = 0;
    for (int k = 0; k < 1024; ++k) {
      const double got = std::ldexp(x[static_cast<size_t>(k)], -q);
      num += got * ref[static_cast<size_t>(k)];
      den += ref[static_cast<size_t>(k)] * ref[static_cast<size_t>(k)];
    }
    const double scale = num / den;
    double err = 0;
    for (int k = 0; k < 1024; ++k) {
      const double d = std::ldexp(x[static_cast<size_t>(k)], -q) - scale * ref[static_cast<size_t>(k)];
      err += d * d;
    }
    EXPECT_NEAR(scale, 2.0, 2e-3) << bits;
    EXPECT_LT(std::sqrt(err / den) / scale, 3e-3) << bits;
  }
}

TEST(AacLtpSynthesis, BandRules) {
  static const int16_t tops[2] = {4, 8};
  const int flags[2] = {1, 1};
  struct Case {
    const char* what;
    int32_t band_value;
    int band_q;
    int32_t pred_value;
    int pred_q;
  };
  const Case cases[] = {{"empty band takes the prediction", 0, 80, 1 << 10, 20},
                        {"band finer than the prediction", 1 << 28, 30, 1 << 12, 10},
                        {"band coarser than the prediction", 1 << 20, 10, 1 << 26, 40},
                        {"prediction far below", 1 << 28, 10, 1 << 5, 60}};
  for (const Case& c : cases) {
    std::vector<int32_t> coef(8, c.band_value), pred(8, c.pred_value);
    pred[4] = pred[5] = pred[6] = pred[7] = 0;  // band 1: no prediction
    coef[4] = 99;
    int32_t q[2] = {c.band_q, 7};
    long_term_synthesis(2, tops, flags, coef.data(), q, pred.data(), c.pred_q);
    const double want = std::ldexp(c.band_value, -c.band_q) + std::ldexp(c.pred_value, -c.pred_q);
    EXPECT_NEAR(std::ldexp(coef[0], -q[0]), want, std::abs(want) * 1e-6) << c.what;
    EXPECT_EQ(coef[4], 99) << c.what;
    EXPECT_EQ(q[1], 7) << c.what;
  }
}

}  // namespace
}  // namespace zorva::aac
