#include "media/codecs/aac/sbr/SbrHfGen.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace zorva::aac {
namespace {

constexpr int32_t kChirp[5] = {0, 322122560, 402653184, 483183808, 526133504};  // Q29
constexpr int64_t kFour = int64_t{4} << 28;                                       // 4.0 in Q28

int goal_band(int32_t sbr_rate) {
  switch (sbr_rate) {
    case 16000: return 128;
    case 22050: return 93;
    case 24000: return 85;
    case 32000: return 64;
    case 48000: return 43;
    default: return 46;
  }
}

int bit_len(uint64_t v) { return 64 - std::countl_zero(v); }

// num / den in Q28 (den > 0), or nothing when the quotient reaches 4 in magnitude.
bool ratio_q28(int64_t num, int64_t den, int32_t* out) {
  if (den <= 0) return false;
  const int s = std::max(0, std::max(bit_len(static_cast<uint64_t>(std::llabs(num))), bit_len(static_cast<uint64_t>(den))) - 33);
  num >>= s;
  den >>= s;
  if (den == 0) return false;
  const int64_t q = (num << 28) / den;
  if (q >= kFour || q <= -kFour) return false;
  *out = static_cast<int32_t>(q);
  return true;
}

// Covariances of one band over the 38 slots, normalised together so that the largest magnitude
// has its top bit at bit 28.
struct Covariance {
  int64_t r11 = 0, r22 = 0, r01 = 0, r02 = 0, r12 = 0, i01 = 0, i02 = 0, i12 = 0;
};

Covariance covariance(const std::array<std::array<int32_t, 32>, kSbrLowSlots>& re,
                      const std::array<std::array<int32_t, 32>, kSbrLowSlots>* im, int k) {
  Covariance c;
  auto xr = [&](int slot) { return int64_t{re[static_cast<size_t>(slot)][static_cast<size_t>(k)] >> 3}; };
  auto xi = [&](int slot) { return im ? int64_t{(*im)[static_cast<size_t>(slot)][static_cast<size_t>(k)] >> 3} : 0; };
  // Generator slot n is buffer slot n + 2; n runs over 0..37.
  for (int n = 2; n < kSbrLowSlots; ++n) {
    const int64_t r0 = xr(n), r1 = xr(n - 1), r2 = xr(n - 2);
    const int64_t i0 = xi(n), i1 = xi(n - 1), i2 = xi(n - 2);
    c.r11 += r1 * r1 + i1 * i1;
    c.r22 += r2 * r2 + i2 * i2;
    c.r01 += r0 * r1 + i0 * i1;  // X[n] conj(X[n - 1])
    c.i01 += i0 * r1 - r0 * i1;
    c.r02 += r0 * r2 + i0 * i2;
    c.i02 += i0 * r2 - r0 * i2;
    c.r12 += r1 * r2 + i1 * i2;
    c.i12 += i1 * r2 - r1 * i2;
  }
  uint64_t mag = 0;
  for (int64_t v : {c.r11, c.r22, c.r01, c.r02, c.r12, c.i01, c.i02, c.i12}) mag |= static_cast<uint64_t>(std::llabs(v));
  if (mag == 0) return {};
  const int shift = bit_len(mag) - 29;
  for (int64_t* v : {&c.r11, &c.r22, &c.r01, &c.r02, &c.r12, &c.i01, &c.i02, &c.i12}) {
    *v = shift > 0 ? *v >> shift : *v << -shift;
  }
  return c;
}

}  // namespace

void sbr_inv_filt_levelemphasis(const int* invf_mode, const int* invf_mode_prev, int nq, int32_t* bw,
                                const int32_t* bw_prev) {
  for (int i = 0; i < nq; ++i) {
    int level;
    switch (invf_mode[i] & 3) {
      case 2: level = 3; break;
      case 3: level = 4; break;
      case 1: level = invf_mode_prev[i] == 0 ? 1 : 2; break;
      default: level = invf_mode_prev[i] == 1 ? 1 : 0; break;
    }
    const int64_t nw = kChirp[level], old = bw_prev[i];
    int64_t b = nw < old ? (3 * nw + old) >> 2 : ((nw * 486539264) >> 29) + ((old * 50331648) >> 29);
    if (b < 8388608) b = 0;
    bw[i] = static_cast<int32_t>(std::min<int64_t>(b, 534773760));
  }
}

SbrPredictor sbr_predictor(const std::array<std::array<int32_t, 32>, kSbrLowSlots>& re,
                           const std::array<std::array<int32_t, 32>, kSbrLowSlots>* im, int k) {
  SbrPredictor p;
  const Covariance c = covariance(re, im, k);
  if (c.r11 == 0) return p;
  // Reflection coefficient for the degree of aliasing of the real-valued path.
  if (im == nullptr) {
    const int64_t r = -(c.r01 << 30) / c.r11;
    p.reflection = static_cast<int32_t>(std::clamp<int64_t>(r, -(int64_t{1} << 30), int64_t{1} << 30));
  }
  // det = phi11 phi22 - |phi12|^2 (1 - 2^-20).
  int64_t mag12 = c.r12 * c.r12 + c.i12 * c.i12;
  mag12 -= mag12 >> 20;
  const int64_t det = c.r11 * c.r22 - mag12;
  int32_t a1re = 0, a1im = 0;
  if (det > 0) {
    const int64_t nre = c.r01 * c.r12 - c.i01 * c.i12 - c.r02 * c.r11;
    const int64_t nim = c.r01 * c.i12 + c.i01 * c.r12 - c.i02 * c.r11;
    if (im == nullptr && std::llabs(det) <= std::llabs(nre) >> 2) return p;
    if (!ratio_q28(nre, det, &a1re) || !ratio_q28(nim, det, &a1im)) return p;
  }
  // alpha0 = -(phi01 + alpha1 conj(phi12)) / phi11.
  const int64_t sre = c.r01 + ((int64_t{a1re} * c.r12 + int64_t{a1im} * c.i12) >> 28);
  const int64_t sim = c.i01 + ((int64_t{a1im} * c.r12 - int64_t{a1re} * c.i12) >> 28);
  int32_t a0re = 0, a0im = 0;
  if (!ratio_q28(-sre, c.r11, &a0re) || !ratio_q28(-sim, c.r11, &a0im)) return p;
  const auto sq = [](int32_t a) { return (int64_t{a} * a) >> 28; };
  if (sq(a0re) + sq(a0im) >= (int64_t{16} << 28) || sq(a1re) + sq(a1im) >= (int64_t{16} << 28)) return p;
  p.a0re = a0re, p.a0im = a0im, p.a1re = a1re, p.a1im = a1im;
  return p;
}

void sbr_generate_high_freq(SBR_FRAME_DATA* f, SBR_DEC* dec, SbrWork* work, bool lc) {
  const SbrFreqTables& t = dec->tables;
  const int nq = std::clamp(t.nNoiseBandsDec, 1, kSbrMaxNoiseBands);
  sbr_inv_filt_levelemphasis(f->invfMode.data(), f->invfModePrev.data(), nq, f->bwArray.data(), f->bwArrayPrev.data());

  const int n_env = std::clamp(f->frameInfo[0], 1, kSbrMaxEnvelopes);
  const int first = 2 * f->frameInfo[1];
  const int last = std::min(2 * f->frameInfo[static_cast<size_t>(n_env + 1)], kSbrHighSlots);
  for (int l = first; l < last; ++l) {
    work->highRe[static_cast<size_t>(l)].fill(0);
    work->highIm[static_cast<size_t>(l)].fill(0);
  }

  const int k0 = std::clamp(t.masterTable[0], 1, 32);
  const int n_master = std::clamp(t.nMaster, 1, kSbrMaxBorders - 1);
  const int k2 = std::clamp(t.masterTable[static_cast<size_t>(n_master)], k0, 64);
  const int kx = dec->lowSubband;

  std::array<SbrPredictor, 32> pred{};
  const auto* im = lc ? nullptr : &f->lowBandIm;
  for (int k = 1; k < k0; ++k) pred[static_cast<size_t>(k)] = sbr_predictor(f->lowBandRe, im, k);
  if (lc) {
    // Degree of aliasing from the signs of neighbouring reflection coefficients.
    auto& deg = f->lcAliasDegree;
    deg.fill(0);
    const auto r = [&](int k) { return pred[static_cast<size_t>(k)].reflection; };
    constexpr int32_t kOneQ30 = 1 << 30;
    for (int k = 2; k < k0; ++k) {
      const int sign = (k % 2 == 0) ? 1 : -1;  // odd bands compare with reversed signs
      const auto neg = [&](int32_t v) { return sign * int64_t{v} < 0; };
      const auto pos = [&](int32_t v) { return sign * int64_t{v} > 0; };
      if (!neg(r(k))) continue;
      const int32_t one_minus = static_cast<int32_t>(kOneQ30 - ((int64_t{r(k - 1)} * r(k - 1)) >> 30));
      if (neg(r(k - 1))) {
        deg[static_cast<size_t>(k)] = kOneQ30;
        if (pos(r(k - 2))) deg[static_cast<size_t>(k - 1)] = one_minus;
      } else if (pos(r(k - 2))) {
        deg[static_cast<size_t>(k)] = one_minus;
      }
    }
  }

  // Goal band: the first master border at or above the rate's goal.
  int goal = goal_band(dec->outSampleRate);
  if (goal > k0) {
    int j = 0;
    while (j < n_master && t.masterTable[static_cast<size_t>(j)] < goal) ++j;
    goal = t.masterTable[static_cast<size_t>(j)];
  } else {
    goal = k0;
  }

  std::array<int32_t, 64> source_degree = f->lcAliasDegree;
  int usb = kx, patches = 0, limit = kx - k0 + 1;
  // At most six patches: each is recorded in patchInfo, and a loop without progress must end.
  while (usb < k2 && patches < 6) {
    int width = goal - usb;
    if (width >= k0 - limit) {
      const int target = k0 + ((usb - limit) & ~1);
      int j = n_master;
      if (target <= k0) {
        j = 0;
      } else if (target < k2) {
        while (j > 0 && t.masterTable[static_cast<size_t>(j)] > target) --j;
      }
      width = t.masterTable[static_cast<size_t>(j)] - usb;
    }
    const int new_usb = usb + width;
    if (goal - new_usb <= 2) goal = k2;
    if (width <= 2 && patches > 0) {
      if (lc) {
        for (int k = usb; k < std::min(usb + std::max(width, 0), 64); ++k) f->lcAliasDegree[static_cast<size_t>(k)] = 0;
      }
      break;
    }
    if (width <= 0) break;
    const int shift = (new_usb - k0 + 1) & ~1;
    dec->patchInfo[static_cast<size_t>(1 + patches)] = usb;
    int noise_band = 0;
    for (int target = usb; target < new_usb && target < 64; ++target) {
      const int src = target - shift;
      const int m = target - kx;
      if (src < 0 || src >= 32 || m < 0 || m >= kSbrHighBands) continue;
      while (noise_band < nq - 1 && target >= t.freqBandTableNoise[static_cast<size_t>(noise_band + 1)]) ++noise_band;
      const int64_t bw = f->bwArray[static_cast<size_t>(noise_band)];
      const SbrPredictor& p = pred[static_cast<size_t>(src)];
      const int64_t a0r = (bw * p.a0re) >> 29, a0i = (bw * p.a0im) >> 29;
      const int64_t bw2 = (bw * bw) >> 30;  // Q28
      const int64_t a1r = (bw2 * p.a1re) >> 28, a1i = (bw2 * p.a1im) >> 28;
      const bool filter = bw > 0 && (p.a0re | p.a0im | p.a1re | p.a1im) != 0;
      for (int l = first; l < last; ++l) {
        const auto& x0 = f->lowBandRe[static_cast<size_t>(l + 2)];
        const auto& x1 = f->lowBandRe[static_cast<size_t>(l + 1)];
        const auto& x2 = f->lowBandRe[static_cast<size_t>(l)];
        const int64_t xr0 = x0[static_cast<size_t>(src)], xr1 = x1[static_cast<size_t>(src)], xr2 = x2[static_cast<size_t>(src)];
        if (lc) {
          int64_t out = xr0;
          if (filter) out += ((a0r * xr1) >> 28) + ((a1r * xr2) >> 28);
          work->highRe[static_cast<size_t>(l)][static_cast<size_t>(m)] = static_cast<int32_t>(std::clamp<int64_t>(out, INT32_MIN, INT32_MAX));
          continue;
        }
        const int64_t xi0 = f->lowBandIm[static_cast<size_t>(l + 2)][static_cast<size_t>(src)];
        const int64_t xi1 = f->lowBandIm[static_cast<size_t>(l + 1)][static_cast<size_t>(src)];
        const int64_t xi2 = f->lowBandIm[static_cast<size_t>(l)][static_cast<size_t>(src)];
        int64_t outr = xr0, outi = xi0;
        if (filter) {
          outr += (a0r * xr1 - a0i * xi1 + a1r * xr2 - a1i * xi2) >> 28;
          outi += (a0r * xi1 + a0i * xr1 + a1r * xi2 + a1i * xr2) >> 28;
        }
        work->highRe[static_cast<size_t>(l)][static_cast<size_t>(m)] = static_cast<int32_t>(std::clamp<int64_t>(outr, INT32_MIN, INT32_MAX));
        work->highIm[static_cast<size_t>(l)][static_cast<size_t>(m)] = static_cast<int32_t>(std::clamp<int64_t>(outi, INT32_MIN, INT32_MAX));
      }
      if (lc) f->lcAliasDegree[static_cast<size_t>(target)] = target == usb ? 0 : source_degree[static_cast<size_t>(src)];
    }
    ++patches;
    usb = new_usb;
    limit = 1;
  }
  dec->patchInfo[0] = patches;
  std::copy(f->bwArray.begin(), f->bwArray.begin() + nq, f->bwArrayPrev.begin());
  dec->highSubband = std::clamp(goal, kx, 64);
}

}  // namespace zorva::aac
