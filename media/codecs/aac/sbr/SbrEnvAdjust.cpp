#include "media/codecs/aac/sbr/SbrEnvAdjust.h"

#include <algorithm>
#include <cstdlib>

namespace zorva::aac {
namespace {

constexpr int32_t kBandsPerOctave[4] = {0, 644245120, 1073741824, 1610612736};  // Q29
constexpr int32_t kSmoothWeights[5] = {34177740, 123656224, 234257712, 323736192, 357913952};  // Q30, oldest first

Fx limiter_gain(int setting) {
  switch (setting & 3) {
    case 0: return fx_from(760155520, -30);
    case 1: return fx_one();
    case 2: return fx_from(1516703232, -30);
    default: return fx_from(1250000000, 3);  // 1.16415 x 2^33 = 10^10
  }
}
Fx max_gain() { return fx_from(100000, 0); }
Fx max_boost() { return fx_from(425441536, -28); }

// Per QMF band of the SBR range, for one envelope.
struct BandGains {
  Fx e, estimate, g, n, s;
  bool sine_band = false;  // the envelope band carries a sinusoid
};

void rotate_history(std::array<std::array<Fx, 64>, kSbrSmoothRows>& h, const std::array<Fx, 64>& current) {
  for (int r = 0; r + 1 < kSbrSmoothRows; ++r) h[static_cast<size_t>(r)] = h[static_cast<size_t>(r + 1)];
  h[kSbrSmoothRows - 1] = current;
}

Fx smoothed(const std::array<std::array<Fx, 64>, kSbrSmoothRows>& h, Fx current, int m) {
  Fx acc = fx_mul(current, fx_from(kSmoothWeights[4], -30));
  for (int r = 0; r < kSbrSmoothRows; ++r) {
    acc = fx_add(acc, fx_mul(h[static_cast<size_t>(r)][static_cast<size_t>(m)], fx_from(kSmoothWeights[r], -30)));
  }
  return acc;
}

// Regroups the real-valued path's gains so that aliasing between neighbouring bands cancels.
void aliasing_reduction(const SBR_FRAME_DATA& f, std::array<BandGains, 64>& b, int kx, int count, SqrtCache* cache) {
  const auto& deg = f.lcAliasDegree;
  auto degree = [&](int m) { return m + kx < 64 ? deg[static_cast<size_t>(m + kx)] : 0; };
  int m = 0;
  while (m < count) {
    int end = m;
    while (end + 1 < count && degree(end + 1) != 0 && fx_zero(b[static_cast<size_t>(end)].s) &&
           fx_zero(b[static_cast<size_t>(end + 1)].s)) {
      ++end;
    }
    if (end > m) {
      Fx total, energy;
      for (int i = m; i <= end; ++i) {
        const BandGains& g = b[static_cast<size_t>(i)];
        total = fx_add(total, fx_mul(fx_mul(g.g, g.g), g.estimate));
        energy = fx_add(energy, g.estimate);
      }
      const Fx mean = fx_div(total, energy);
      std::array<Fx, 64> g2{};
      Fx new_total;
      for (int i = m; i <= end; ++i) {
        const int32_t a = std::max(degree(i), i + 1 < count ? degree(i + 1) : degree(i));
        const Fx alpha = fx_from(a, -30);
        const Fx rest = fx_sub(fx_one(), alpha);
        const Fx gg = fx_mul(b[static_cast<size_t>(i)].g, b[static_cast<size_t>(i)].g);
        g2[static_cast<size_t>(i)] = fx_add(fx_mul(alpha, mean), fx_mul(rest, gg));
        new_total = fx_add(new_total, fx_mul(g2[static_cast<size_t>(i)], b[static_cast<size_t>(i)].estimate));
      }
      for (int i = m; i <= end; ++i) {
        b[static_cast<size_t>(i)].g =
            fx_zero(new_total) ? Fx{} : fx_sqrt(fx_div(fx_mul(g2[static_cast<size_t>(i)], total), new_total), cache);
      }
    }
    m = end + 1;
  }
}

}  // namespace

Fx sbr_energy_estimate(const std::array<std::array<int32_t, kSbrHighBands>, kSbrHighSlots>& re,
                       const std::array<std::array<int32_t, kSbrHighBands>, kSbrHighSlots>* im, int m, int first,
                       int last) {
  if (last <= first || m < 0 || m >= kSbrHighBands) return {};
  uint32_t mag = 0;
  for (int l = first; l < last; ++l) {
    mag |= static_cast<uint32_t>(std::abs(int64_t{re[static_cast<size_t>(l)][static_cast<size_t>(m)]}) & 0xFFFFFFFF);
    if (im) mag |= static_cast<uint32_t>(std::abs(int64_t{(*im)[static_cast<size_t>(l)][static_cast<size_t>(m)]}) & 0xFFFFFFFF);
  }
  const int shift = std::max(0, 32 - std::countl_zero(mag) - 26);
  int64_t sum = 0;
  for (int l = first; l < last; ++l) {
    const int64_t r = re[static_cast<size_t>(l)][static_cast<size_t>(m)] >> shift;
    sum += r * r;
    if (im) {
      const int64_t i = (*im)[static_cast<size_t>(l)][static_cast<size_t>(m)] >> shift;
      sum += i * i;
    }
  }
  // The real-valued path counts its energy double (a real band carries half a complex one's).
  return fx_div(fx_from(sum, 2 * shift + (im ? 0 : 1)), fx_from(last - first, 0));
}

void sbr_create_limiter_bands(SBR_DEC* dec) {
  const SbrFreqTables& t = dec->tables;
  const int kx = dec->lowSubband;
  const int n_lo = std::clamp(t.nSfbLo, 1, kSbrMaxBorders - 1);
  const int patches = std::clamp(dec->patchInfo[0], 0, 6);
  const int top = t.freqBandTableLo[static_cast<size_t>(n_lo)] - kx;
  dec->nLimiterBands[0] = 1;
  dec->limiterBandTable[0][0] = 0;
  dec->limiterBandTable[0][1] = top;
  // Patch borders: the start of every patch and the top of the range (never dropped together).
  auto is_patch_border = [&](int v) {
    if (v == top) return true;
    for (int p = 0; p < patches; ++p) {
      if (dec->patchInfo[static_cast<size_t>(1 + p)] - kx == v) return true;
    }
    return false;
  };
  for (int setting = 1; setting < 4; ++setting) {
    std::array<int32_t, 72> b{};
    int n = 0;
    for (int i = 0; i <= n_lo; ++i) b[static_cast<size_t>(n++)] = t.freqBandTableLo[static_cast<size_t>(i)] - kx;
    for (int p = 1; p < patches; ++p) b[static_cast<size_t>(n++)] = dec->patchInfo[static_cast<size_t>(1 + p)] - kx;
    shellsort(b.data(), n);
    int count = n - 1;
    for (int k = 1; k <= count;) {
      const int32_t lo = b[static_cast<size_t>(k - 1)] + kx, hi = b[static_cast<size_t>(k)] + kx;
      const int64_t q = lo > 0 ? (int64_t{pv_log2((hi << 20) / lo)} * kBandsPerOctave[setting]) >> 20 : 0;
      if (q > 263066746) {
        ++k;
        continue;
      }
      const bool pk = is_patch_border(b[static_cast<size_t>(k)]), pk1 = is_patch_border(b[static_cast<size_t>(k - 1)]);
      int drop;
      if (b[static_cast<size_t>(k)] == b[static_cast<size_t>(k - 1)] || (pk1 && !pk)) {
        drop = k;
      } else if (pk && !pk1) {
        drop = k - 1;
      } else if (pk && pk1) {
        ++k;
        continue;
      } else {
        drop = k;
      }
      for (int i = drop; i < count; ++i) b[static_cast<size_t>(i)] = b[static_cast<size_t>(i + 1)];
      --count;
    }
    // The table holds 12 bands; a finer split (never reached by valid layouts) keeps the top.
    count = std::min(count, 12);
    b[static_cast<size_t>(count)] = top;
    dec->nLimiterBands[static_cast<size_t>(setting)] = count;
    for (int i = 0; i <= count; ++i) dec->limiterBandTable[static_cast<size_t>(setting)][static_cast<size_t>(i)] = b[static_cast<size_t>(i)];
  }
}

void calc_sbr_envelope(const AacTables& t, SBR_FRAME_DATA* f, SBR_DEC* dec, SbrWork* work, bool lc) {
  const SbrFreqTables& ft = dec->tables;
  const int kx = dec->lowSubband;
  if (f->resetPending) {
    f->smoothingInit = 1;
    f->noiseIndex = 0;
    sbr_create_limiter_bands(dec);
  }
  const int n_hi = std::clamp(ft.nSfbHi, 1, kSbrMaxBorders - 1);
  const int n_lo = std::clamp(ft.nSfbLo, 1, kSbrMaxBorders - 1);
  const int top = std::clamp(ft.freqBandTableHi[static_cast<size_t>(n_hi)] - kx, 0, kSbrHighBands);
  std::array<int, 64> sine_map{};
  for (int i = 0; i < n_hi; ++i) {
    const int m = (ft.freqBandTableHi[static_cast<size_t>(i)] + ft.freqBandTableHi[static_cast<size_t>(i + 1)]) / 2 - kx;
    if (m >= 0 && m < 64) sine_map[static_cast<size_t>(m)] = f->addHarmonics[static_cast<size_t>(i)];
  }
  const int n_env = std::clamp(f->frameInfo[0], 1, kSbrMaxEnvelopes);
  const int transient_env = f->frameInfo[static_cast<size_t>(2 * n_env + 2)];
  const int n_noise_env = f->frameInfo[static_cast<size_t>(2 * n_env + 3)] == 2 ? 2 : 1;
  const int nq = std::clamp(ft.nNoiseBandsDec, 1, kSbrMaxNoiseBands);
  const int lim_setting = f->header.limiterBands & 3;
  const int n_lim = std::clamp(dec->nLimiterBands[static_cast<size_t>(lim_setting)], 1, 12);
  const auto& lim = dec->limiterBandTable[static_cast<size_t>(lim_setting)];
  const auto* im = lc ? nullptr : &work->highIm;
  int value = 0, noise_env = 0;
  for (int l = 0; l < n_env; ++l) {
    const int first = 2 * f->frameInfo[static_cast<size_t>(1 + l)];
    const int last = std::min(2 * f->frameInfo[static_cast<size_t>(2 + l)], kSbrHighSlots);
    if (n_noise_env == 2 && f->frameInfo[static_cast<size_t>(1 + l)] >= f->frameInfo[static_cast<size_t>(2 * n_env + 5)]) noise_env = 1;
    const bool transient = l == transient_env || l == f->carriedTransient;
    const int smooth_len = transient || f->header.smoothingMode ? 0 : 4;
    const int res = f->frameInfo[static_cast<size_t>(n_env + 2 + l)] ? 1 : 0;
    const int n_bands = res ? n_hi : n_lo;
    const auto& border = res ? ft.freqBandTableHi : ft.freqBandTableLo;

    std::array<BandGains, 64> b{};
    int q_band = 0;
    for (int band = 0; band < n_bands; ++band, ++value) {
      const int lo = std::clamp(border[static_cast<size_t>(band)] - kx, 0, top);
      const int hi = std::clamp(border[static_cast<size_t>(band + 1)] - kx, lo, top);
      if (value >= kSbrMaxEnvelopeValues) break;
      const Fx e = fx_q30(f->envelope[static_cast<size_t>(value)], f->envelopeExp[static_cast<size_t>(value)]);
      bool sine = false;
      for (int m = lo; m < hi; ++m) {
        const bool before = transient_env >= 0 && l < transient_env;
        if (sine_map[static_cast<size_t>(m)] && (!before || f->prevSineMap[static_cast<size_t>(m)])) sine = true;
      }
      Fx mean_estimate;
      for (int m = lo; m < hi; ++m) {
        b[static_cast<size_t>(m)].e = e;
        b[static_cast<size_t>(m)].estimate = sbr_energy_estimate(work->highRe, im, m, first, last);
        b[static_cast<size_t>(m)].sine_band = sine;
        mean_estimate = fx_add(mean_estimate, b[static_cast<size_t>(m)].estimate);
      }
      if (!f->header.interpolFreq && hi > lo) {
        mean_estimate = fx_div(mean_estimate, fx_from(hi - lo, 0));
        for (int m = lo; m < hi; ++m) b[static_cast<size_t>(m)].estimate = mean_estimate;
      }
      for (int m = lo; m < hi; ++m) {
        while (q_band < nq - 1 && m + kx >= ft.freqBandTableNoise[static_cast<size_t>(q_band + 1)]) ++q_band;
        const int qi = std::min(noise_env * nq + q_band, 9);
        const Fx q = fx_q30(f->noiseLevel[static_cast<size_t>(qi)], f->noiseLevelExp[static_cast<size_t>(qi)]);
        BandGains& g = b[static_cast<size_t>(m)];
        const Fx one_q = fx_add(fx_one(), q);
        const Fx q_ratio = fx_div(q, one_q);
        const Fx e_over_est = fx_div(g.e, fx_add(fx_one(), g.estimate));
        if (sine) {
          g.g = fx_sqrt(fx_mul(e_over_est, q_ratio), &dec->sqrtCache[0]);
          g.s = sine_map[static_cast<size_t>(m)] ? fx_sqrt(fx_div(g.e, one_q), &dec->sqrtCache[1]) : Fx{};
        } else {
          g.g = fx_sqrt(transient ? e_over_est : fx_div(e_over_est, one_q), &dec->sqrtCache[0]);
        }
        g.n = fx_sqrt(fx_mul(g.e, q_ratio), &dec->sqrtCache[2]);
      }
    }

    // Limiter and boost per limiter band.
    for (int i = 0; i < n_lim; ++i) {
      const int lo = std::clamp(lim[static_cast<size_t>(i)], 0, top);
      const int hi = std::clamp(lim[static_cast<size_t>(i + 1)], lo, top);
      Fx sum_e, sum_est;
      for (int m = lo; m < hi; ++m) {
        sum_e = fx_add(sum_e, b[static_cast<size_t>(m)].e);
        sum_est = fx_add(sum_est, b[static_cast<size_t>(m)].estimate);
      }
      Fx g_max = fx_zero(sum_est) ? max_gain()
                                  : fx_mul(fx_sqrt(fx_div(sum_e, sum_est), &dec->sqrtCache[3]), limiter_gain(f->header.limiterGains));
      if (fx_less(max_gain(), g_max)) g_max = max_gain();
      Fx sum_out;
      for (int m = lo; m < hi; ++m) {
        BandGains& g = b[static_cast<size_t>(m)];
        if (fx_less(g_max, g.g)) {
          g.n = fx_mul(g.n, fx_div(g_max, g.g));
          g.g = g_max;
        }
        sum_out = fx_add(sum_out, fx_add(fx_mul(fx_mul(g.g, g.g), g.estimate), fx_mul(g.s, g.s)));
        if (fx_zero(g.s) && !transient) sum_out = fx_add(sum_out, fx_mul(g.n, g.n));
      }
      Fx boost = fx_zero(sum_out) ? max_boost() : fx_sqrt(fx_div(sum_e, sum_out), &dec->sqrtCache[4]);
      if (fx_less(max_boost(), boost)) boost = max_boost();
      for (int m = lo; m < hi; ++m) {
        BandGains& g = b[static_cast<size_t>(m)];
        g.g = fx_mul(g.g, boost);
        g.n = fx_mul(g.n, boost);
        g.s = fx_mul(g.s, boost);
      }
    }
    if (lc) aliasing_reduction(*f, b, kx, top, &dec->sqrtCache[5]);

    // Application, slot by slot.
    std::array<Fx, 64> cur_g{}, cur_n{};
    for (int m = 0; m < top; ++m) {
      cur_g[static_cast<size_t>(m)] = b[static_cast<size_t>(m)].g;
      cur_n[static_cast<size_t>(m)] = b[static_cast<size_t>(m)].n;
    }
    if (!lc && f->smoothingInit) {
      for (int r = 0; r < kSbrSmoothRows; ++r) {
        f->smoothGain[static_cast<size_t>(r)] = cur_g;
        f->smoothNoise[static_cast<size_t>(r)] = cur_n;
      }
      f->smoothingInit = 0;
    }
    const int gain_exp = lc ? 0 : 10;
    for (int slot = first; slot < last; ++slot) {
      auto& xr = work->highRe[static_cast<size_t>(slot)];
      auto& xi = work->highIm[static_cast<size_t>(slot)];
      const int phase = f->sineIndex;
      std::array<int64_t, kSbrHighBands + 1> leakage{};
      for (int m = 0; m < top; ++m) {
        const BandGains& g = b[static_cast<size_t>(m)];
        Fx gain = g.g, noise = g.n;
        if (!lc && smooth_len == 4) {
          gain = smoothed(f->smoothGain, gain, m);
          noise = smoothed(f->smoothNoise, noise, m);
        }
        int64_t re = fx_scale(xr[static_cast<size_t>(m)], gain, gain_exp);
        int64_t imv = lc ? 0 : fx_scale(xi[static_cast<size_t>(m)], gain, gain_exp);
        const size_t ni = static_cast<size_t>(f->noiseIndex);
        f->noiseIndex = (f->noiseIndex + 1) & 511;
        if (fx_zero(g.s)) {
          if (!transient) {
            re += fx_scale(t.sbr_noise_q15[2 * ni], noise, gain_exp - 15);
            if (!lc) imv += fx_scale(t.sbr_noise_q15[2 * ni + 1], noise, gain_exp - 15);
          }
        } else {
          const int64_t s = fx_scale(1, g.s, gain_exp);
          const bool odd_band = ((m + kx) & 1) != 0;
          if (phase == 0) re += s;
          if (phase == 2) re -= s;
          if (phase & 1) {
            const int sign = (phase == 1) != odd_band ? 1 : -1;
            if (!lc) {
              imv += sign * s;
            } else {
              // The real bank leaks an odd-phase sinusoid into both neighbours.
              const int64_t leak = (s * 534) >> 16;
              if (m > 0) leakage[static_cast<size_t>(m - 1)] += sign * leak;
              leakage[static_cast<size_t>(m + 1)] -= sign * leak;
            }
          }
        }
        xr[static_cast<size_t>(m)] = static_cast<int32_t>(std::clamp<int64_t>(re, INT32_MIN, INT32_MAX));
        if (!lc) xi[static_cast<size_t>(m)] = static_cast<int32_t>(std::clamp<int64_t>(imv, INT32_MIN, INT32_MAX));
      }
      for (int m = 0; m < top; ++m) {
        xr[static_cast<size_t>(m)] = static_cast<int32_t>(std::clamp<int64_t>(xr[static_cast<size_t>(m)] + leakage[static_cast<size_t>(m)], INT32_MIN, INT32_MAX));
      }
      if (!lc) {
        rotate_history(f->smoothGain, cur_g);
        rotate_history(f->smoothNoise, cur_n);
      }
      f->sineIndex = (f->sineIndex + 1) & 3;
    }
  }
  for (int m = 0; m < 64; ++m) f->prevSineMap[static_cast<size_t>(m)] = sine_map[static_cast<size_t>(m)];
  f->carriedTransient = transient_env == n_env ? 0 : -1;
}

}  // namespace zorva::aac
