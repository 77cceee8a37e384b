// Stereo tools, noise substitution and TNS on constructed spectra, against their definitions
// in doubles.

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/aac/AacLtp.h"
#include "media/codecs/aac/AacStereo.h"
#include "media/codecs/aac/AacTns.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

// One long window of two bands: lines 0-7 and 8-1023.
struct TwoBands {
  FrameInfo fi;
  static constexpr int16_t tops[2] = {8, 1024};
  TwoBands() {
    fi.islong = 1;
    fi.num_win = 1;
    fi.coef_per_win[0] = 1024;
    fi.sfb_per_win[0] = 2;
    fi.win_sfb_top[0] = tops;
  }
};

double value(int32_t mantissa, int q) { return std::ldexp(mantissa, -q); }

TEST(AacMidSide, RebuildsLeftAndRightFromMidAndSide) {
  struct Case {
    int ql, qr;
    int32_t l, r;
  };
  const Case cases[] = {{20, 20, 1 << 20, 1 << 18}, {24, 18, -(1 << 25), 1 << 17}, {12, 22, 3 << 10, -(5 << 19)},
                        {20, 40, 1 << 20, 0}};
  TwoBands layout;
  const int32_t group[8] = {1};
  const int32_t ms_used[2] = {1, 0};
  const int32_t cb_map[2] = {1, 1};
  for (const Case& c : cases) {
    std::vector<int32_t> left(1024, 0), right(1024, 0);
    left[3] = c.l;
    right[3] = c.r;
    left[9] = 77;
    int32_t ql[2] = {c.ql, 5}, qr[2] = {c.qr, 5};
    const double m = value(c.l, c.ql), s = value(c.r, c.qr);
    apply_ms_synt(layout.fi, group, ms_used, cb_map, left.data(), right.data(), ql, qr);
    if (c.qr > 30) {
      EXPECT_DOUBLE_EQ(value(right[3], qr[0]), m);  // an empty side copies mid to both
      EXPECT_DOUBLE_EQ(value(left[3], ql[0]), m);
    } else {
      EXPECT_NEAR(value(left[3], ql[0]), m + s, std::abs(m + s) * 1e-6 + 1e-9);
      EXPECT_NEAR(value(right[3], qr[0]), m - s, std::abs(m - s) * 1e-6 + 1e-9);
    }
    EXPECT_EQ(left[9], 77);  // band 1 has no M/S flag
    EXPECT_EQ(ql[1], 5);
  }
}

TEST(AacIntensity, RightIsTheScaledLeft) {
  struct Case {
    int cb, position, ms_mask;
    double gain;  // right / left
  };
  const Case cases[] = {{15, 0, 0, 1.0},          {14, 0, 0, -32767.0 / 32768},   {15, 0, 1, -32767.0 / 32768},
                        {15, 4, 0, 0.5},          {15, 1, 0, std::pow(2.0, -0.25)}, {14, -7, 0, -std::pow(2.0, 1.75)}};
  TwoBands layout;
  for (const Case& c : cases) {
    SideInfo left, right;
    right.group[0] = 1;
    right.cb_map[0] = c.cb;
    right.factors[0] = c.position;
    std::vector<int32_t> cl(1024, 0), cr(1024, 0);
    cl[2] = 1 << 24;
    cl[5] = -(3 << 22);
    const int32_t ql[2] = {20, 20};
    right.q_format = {};
    const int32_t ms_used[2] = {1, 0};
    uint32_t seed = 0;
    pns_intensity_right(c.ms_mask, layout.fi, ms_used, left, &right, cl.data(), cr.data(), ql, &seed);
    for (int i : {2, 5}) {
      EXPECT_NEAR(value(cr[static_cast<size_t>(i)], right.q_format[0]), c.gain * value(cl[static_cast<size_t>(i)], 20),
                  std::abs(value(cl[static_cast<size_t>(i)], 20)) * 2e-4)
          << c.cb << " " << c.position;
    }
  }
}

double band_energy(const std::vector<int32_t>& lines, int q) {
  double e = 0;
  for (int32_t v : lines) e += value(v, q) * value(v, q);
  return e;
}

TEST(AacNoise, BandEnergyFollowsTheNoiseEnergy) {
  // Band energy grows by 2^(1/2) per step of the noise energy, whatever the band width.
  for (int width : {4, 32, 256, 1024}) {
    uint32_t seed = 1;
    std::vector<double> energies;
    for (int nrg = 0; nrg < 12; ++nrg) {
      std::vector<int32_t> lines(static_cast<size_t>(width));
      const int q = gen_rand_vector(lines.data(), width, &seed, 60 + nrg);
      energies.push_back(band_energy(lines, q));
    }
    for (size_t i = 1; i < energies.size(); ++i) {
      EXPECT_NEAR(energies[i] / energies[i - 1], std::sqrt(2.0), 0.02) << width << " " << i;
    }
    // Normalised: the energy at noise energy 60 is the same for every width.
    EXPECT_NEAR(energies[0] / std::pow(2.0, 60 / 2.0), 1.0, 0.02) << width;
  }
  // The seed carries over: the same band twice gives different noise.
  uint32_t seed = 0;
  std::vector<int32_t> a(16), b(16);
  gen_rand_vector(a.data(), 16, &seed, 80);
  gen_rand_vector(b.data(), 16, &seed, 80);
  EXPECT_NE(a, b);
  std::vector<int32_t> big(1025);
  EXPECT_EQ(gen_rand_vector(big.data(), 1025, &seed, 80), 30);
}

// Direct-form all-pole filter from reflection coefficients through a lattice, in doubles.
std::vector<double> lattice_all_pole(const std::vector<double>& x, const std::vector<double>& k, bool downward) {
  const size_t p = k.size();
  std::vector<double> in = x;
  if (downward) std::reverse(in.begin(), in.end());
  std::vector<double> b_prev(p + 1, 0.0), y(in.size());
  for (size_t n = 0; n < in.size(); ++n) {
    std::vector<double> f(p + 1), b(p + 1);
    f[p] = in[n];
    for (size_t m = p; m >= 1; --m) f[m - 1] = f[m] - k[m - 1] * b_prev[m - 1];
    b[0] = f[0];
    for (size_t m = 1; m <= p; ++m) b[m] = b_prev[m - 1] + k[m - 1] * f[m - 1];
    y[n] = f[0];
    b_prev = b;
  }
  if (downward) std::reverse(y.begin(), y.end());
  return y;
}

TEST(AacTnsFilter, MatchesALatticeFilter) {
  std::mt19937 rng(9);
  struct Case {
    int resolution;
    std::vector<int> indices;
    bool downward;
  };
  const std::vector<Case> cases = {{1, {3}, false},          {1, {-5, 2}, true},      {0, {2, -3, 1, 0}, false},
                                   {1, {6, -7, 5, -4, 3, -2, 1, 0}, true}, {0, {1, -1, 2, 0, -1, 1, 0, 0, 1, -1, 0, 1}, false}};
  for (const Case& c : cases) {
    const int order = static_cast<int>(c.indices.size());
    std::vector<int32_t> a(c.indices.begin(), c.indices.end());
    const int q = tns_decode_coef(order, c.resolution, a.data());
    std::vector<double> k;
    for (int i : c.indices) k.push_back(tns_coef_q31(c.resolution, i) / 2147483648.0);
    const int count = 200;
    std::vector<int32_t> lines(count);
    std::vector<double> x(count);
    for (int n = 0; n < count; ++n) {
      lines[static_cast<size_t>(n)] = static_cast<int32_t>(rng() % (1u << 27)) - (1 << 26);  // spectra arrive near full scale
      x[static_cast<size_t>(n)] = lines[static_cast<size_t>(n)];
    }
    const int s = tns_ar_filter(lines.data(), count, c.downward ? -1 : 1, a.data(), q, order);
    const auto ref = lattice_all_pole(x, k, c.downward);
    double err = 0, energy = 0;
    for (int n = 0; n < count; ++n) {
      const double got = std::ldexp(lines[static_cast<size_t>(n)], s);
      err += (got - ref[static_cast<size_t>(n)]) * (got - ref[static_cast<size_t>(n)]);
      energy += ref[static_cast<size_t>(n)] * ref[static_cast<size_t>(n)];
    }
    EXPECT_LT(std::sqrt(err / energy), 1e-3) << "order " << order;
  }
}

TEST(AacTnsFilter, SynthesisMovesTheBandExponents) {
  TwoBands layout;
  TNS_frame_info tns;
  tns.tns_data_present = 1;
  tns.n_filt[0] = 1;
  tns.filt[0] = TNSfilt{0, 2, 0, 1024, 1, 1, 0};
  tns.lpc_coef[0] = 0;  // index 0: a zero coefficient, the filter only rescales
  tns.filt[0].q_lpc = tns_decode_coef(1, 1, tns.lpc_coef.data());
  std::vector<int32_t> coef(1024, 0);
  coef[1] = 1 << 20;
  coef[100] = 1 << 20;
  int32_t q[2] = {20, 22};
  apply_tns(coef.data(), q, layout.fi, tns);
  EXPECT_EQ(q[0], q[1]);
  EXPECT_DOUBLE_EQ(value(coef[1], q[0]), 1.0);
  EXPECT_DOUBLE_EQ(value(coef[100], q[1]), 0.25);
}

// The analysis form used on the prediction undoes the synthesis filter, in both directions.
TEST(AacTnsFilter, AnalysisIsTheInverseOfSynthesis) {
  TwoBands layout;
  std::mt19937 rng(13);
  for (int direction : {1, -1}) {
    TNS_frame_info tns;
    tns.tns_data_present = 1;
    tns.n_filt[0] = 1;
    tns.filt[0] = TNSfilt{0, 2, 0, 1024, 4, direction, 0};
    const int32_t indices[4] = {5, -3, 2, -1};
    std::copy_n(indices, 4, tns.lpc_coef.begin());
    tns.filt[0].q_lpc = tns_decode_coef(4, 1, tns.lpc_coef.data());
    std::vector<int32_t> original(1024), coef(1024);
    for (auto& v : original) v = static_cast<int32_t>(rng() % (1u << 24)) - (1 << 23);
    coef = original;
    apply_tns_analysis(coef.data(), layout.fi, tns);
    int32_t q[2] = {20, 20};
    apply_tns(coef.data(), q, layout.fi, tns);
    double err = 0, energy = 0;
    for (int i = 0; i < 1024; ++i) {
      const double d = value(coef[static_cast<size_t>(i)], q[0]) - value(original[static_cast<size_t>(i)], 20);
      err += d * d;
      energy += value(original[static_cast<size_t>(i)], 20) * value(original[static_cast<size_t>(i)], 20);
    }
    EXPECT_LT(std::sqrt(err / energy), 1e-4) << direction;
  }
}

}  // namespace
}  // namespace zorva::aac
