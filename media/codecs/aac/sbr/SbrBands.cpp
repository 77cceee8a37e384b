#include "media/codecs/aac/sbr/SbrBands.h"

#include <algorithm>

#include "media/codecs/aac/sbr/SbrFixed.h"

namespace zorva::aac {
namespace {

constexpr int8_t kStartTable[7][16] = {
    {-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7},
    {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13},
    {-5, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16},
    {-6, -4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16},
    {-4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20},
    {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, 24},
    {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, 24, 28, 33},
};

constexpr uint8_t kStopTable[5][13] = {
    {21, 23, 25, 27, 29, 32, 35, 38, 41, 45, 49, 54, 59},
    {23, 25, 27, 29, 31, 34, 37, 40, 43, 47, 51, 55, 59},
    {32, 34, 36, 38, 40, 42, 44, 46, 49, 52, 55, 58, 61},
    {35, 36, 38, 40, 42, 44, 46, 48, 50, 52, 55, 58, 61},
    {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60, 62},
};

constexpr int kMaxBands = kSbrMaxBorders - 1;

void cum_sum(int32_t start, const int32_t* widths, int n, int32_t* out) {
  if (n <= 0) return;
  out[0] = start;
  for (int i = 0; i < n; ++i) out[i + 1] = out[i] + widths[i];
}

// Widths of n bands spaced logarithmically from start to stop; false when a band would be empty
// or the range is beyond the power helper (a ratio of 16 or more).
bool calc_bands(int32_t* widths, int start, int stop, int n) {
  if (start <= 0 || n <= 0) return n == 0;
  const int32_t q = pv_log2((stop << 20) / start);
  if (q >= (4 << 20)) return false;
  int32_t prev = start;
  for (int i = 1; i <= n; ++i) {
    const int32_t p = pv_pow2(static_cast<int32_t>((int64_t{q} * ((int64_t{i} << 27) / n)) >> 20));
    const int32_t f = static_cast<int32_t>((((int64_t{p} * start) >> 20) + 16) >> 5);
    widths[i - 1] = f - prev;
    if (widths[i - 1] <= 0) return false;
    prev = f;
  }
  return true;
}

}  // namespace

int get_sbr_startfreq(int32_t fs, int start_freq) {
  int row = 6, offset = 0;
  switch (fs) {
    case 16000: row = 0; offset = 24; break;
    case 22050: row = 1; offset = 17; break;
    case 24000: row = 2; offset = 16; break;
    case 32000: row = 3; offset = 16; break;
    case 44100: row = 4; offset = 12; break;
    case 48000: row = 4; offset = 11; break;
    case 64000: row = 4; offset = 10; break;
    case 88200: case 96000: row = 5; offset = 7; break;
    default: break;
  }
  return offset + kStartTable[row][std::clamp(start_freq, 0, 15)];
}

int get_sbr_stopfreq(int32_t fs, int stop_freq) {
  int row = 1;
  switch (fs) {
    case 48000: row = 0; break;
    case 24000: case 32000: row = 2; break;
    case 22050: row = 3; break;
    case 16000: row = 4; break;
    default: break;
  }
  return kStopTable[row][std::clamp(stop_freq, 0, 12)];
}

int sbr_find_start_andstop_band(int32_t fs, int start_freq, int stop_freq, int* k0, int* k2) {
  *k0 = get_sbr_startfreq(fs, start_freq);
  if (*k0 <= 0) return kSbrResetNoBands;
  if (stop_freq < 13) {
    *k2 = get_sbr_stopfreq(fs, stop_freq);
  } else if (stop_freq == 13) {
    *k2 = 64;
  } else {
    *k2 = (stop_freq == 14 ? 2 : 3) * *k0;
  }
  *k2 = std::min(*k2, 64);
  // A stop band at or below the start band leaves no SBR range (never indexed further).
  if (*k2 <= *k0) return kSbrResetNoBands;
  const int range = *k2 - *k0;
  if (range > 48 || (fs == 44100 && range > 35) || (fs >= 48000 && range > 32)) return kSbrResetRangeTooWide;
  return 0;
}

void shellsort(int32_t* v, int n) {
  int gap = 1;
  while (3 * gap + 1 < n) gap = 3 * gap + 1;
  for (; gap > 0; gap /= 3) {
    for (int i = gap; i < n; ++i) {
      const int32_t x = v[i];
      int j = i;
      for (; j >= gap && v[j - gap] > x; j -= gap) v[j] = v[j - gap];
      v[j] = x;
    }
  }
}

int sbr_update_freq_scale(int32_t* master, int* n_master, int k0, int k2, int freq_scale, int alter_scale) {
  std::array<int32_t, 64> w0{}, w1{};
  *n_master = 0;
  if (freq_scale == 0) {
    const int dk = alter_scale ? 2 : 1;
    const int n = alter_scale ? 2 * (((k2 - k0) + 2) / 4) : 2 * ((k2 - k0) / 2);
    if (n <= 0 || n > kMaxBands) return kSbrResetNoBands;
    w0.fill(dk);
    // Narrow bands from the first upward, or widen them from the last downward, until they end at k2.
    int diff = k2 - (k0 + n * dk);
    const int step = diff < 0 ? 1 : -1;
    for (int k = diff < 0 ? 0 : n - 1; diff != 0; k += step, diff += step) {
      if (k < 0 || k >= n) return kSbrResetNoBands;
      w0[static_cast<size_t>(k)] -= step;
    }
    for (int i = 0; i < n; ++i) {
      if (w0[static_cast<size_t>(i)] <= 0) return kSbrResetNoBands;
    }
    cum_sum(k0, w0.data(), n, master);
    *n_master = n;
    return 0;
  }
  const int bands = freq_scale == 1 ? 12 : freq_scale == 2 ? 10 : 8;
  const bool two_regions = k2 > static_cast<int>((int64_t{k0} * 602610755) >> 28);
  const int k1 = two_regions ? 2 * k0 : k2;
  const int32_t r0 = pv_log2((k1 << 20) / k0);
  const int n0 = 2 * ((((r0 * bands) >> 15) + 32) >> 6);
  if (n0 <= 0 || n0 > kMaxBands || !calc_bands(w0.data(), k0, k1, n0)) return kSbrResetNoBands;
  shellsort(w0.data(), n0);
  cum_sum(k0, w0.data(), n0, master);
  *n_master = n0;
  if (!two_regions) return 0;
  const int32_t r1 = pv_log2((k2 << 20) / k1);
  const int64_t warp = alter_scale ? 412977632 : (1 << 29);
  const int n1 = 2 * ((((((int64_t{r1} * warp) >> 30) * bands) >> 15) + 16) >> 5);
  if (n1 <= 0 || n0 + n1 > kMaxBands || !calc_bands(w1.data(), k1, k2, n1)) return kSbrResetNoBands;
  shellsort(w1.data(), n1);
  if (w1[0] < w0[static_cast<size_t>(n0 - 1)]) {
    const int32_t change = std::min(w0[static_cast<size_t>(n0 - 1)] - w1[0], (w1[static_cast<size_t>(n1 - 1)] - w1[0]) >> 1);
    w1[0] += change;
    w1[static_cast<size_t>(n1 - 1)] -= change;
    shellsort(w1.data(), n1);
  }
  cum_sum(k1, w1.data(), n1, master + n0);
  *n_master = n0 + n1;
  return 0;
}

int sbr_reset_bands(const SbrBandHeader& h, SbrFreqTables* t) {
  int k0 = 0, k2 = 0;
  if (const int e = sbr_find_start_andstop_band(h.outSampleRate, h.startFreq, h.stopFreq, &k0, &k2); e != 0) return e;
  if (sbr_update_freq_scale(t->masterTable.data(), &t->nMaster, k0, k2, h.freqScale, h.alterScale) != 0) {
    return kSbrResetNoBands;
  }
  // The crossover band must leave at least one high band.
  if (h.xoverBand < 0 || h.xoverBand >= t->nMaster) return kSbrResetNoBands;
  const int n_hi = t->nMaster - h.xoverBand;
  for (int i = 0; i <= n_hi; ++i) t->freqBandTableHi[static_cast<size_t>(i)] = t->masterTable[static_cast<size_t>(i + h.xoverBand)];
  int n_lo;
  if (n_hi % 2 == 0) {
    n_lo = n_hi / 2;
    for (int i = 0; i <= n_lo; ++i) t->freqBandTableLo[static_cast<size_t>(i)] = t->freqBandTableHi[static_cast<size_t>(2 * i)];
  } else {
    n_lo = (n_hi + 1) / 2;
    t->freqBandTableLo[0] = t->freqBandTableHi[0];
    for (int i = 1; i <= n_lo; ++i) t->freqBandTableLo[static_cast<size_t>(i)] = t->freqBandTableHi[static_cast<size_t>(2 * i - 1)];
  }
  t->nSfbHi = n_hi;
  t->nSfbLo = n_lo;
  t->lowSubband = t->freqBandTableLo[0];
  t->highSubband = t->freqBandTableLo[static_cast<size_t>(n_lo)];
  t->nSbrBands = t->highSubband - t->lowSubband;
  if (t->lowSubband > 32 || t->nSbrBands <= 0) return kSbrResetNoBands;
  int nq = 1;
  if (h.noiseBands != 0) {
    if (t->lowSubband == 0) return kSbrResetNoBands;
    const int32_t r = pv_log2((t->highSubband << 20) / t->lowSubband);
    nq = (((h.noiseBands * r) >> 15) + 16) >> 5;
    if (nq == 0) nq = 1;
  }
  // The noise tables hold 5 bands; more cannot be represented.
  if (nq > kSbrMaxNoiseBands) return kSbrResetNoBands;
  t->nNoiseBandsDec = nq;
  int i_prev = 0;
  t->freqBandTableNoise[0] = t->freqBandTableLo[0];
  for (int k = 1; k <= nq; ++k) {
    const int i_k = i_prev + (n_lo - i_prev) / (nq + 1 - k);
    t->freqBandTableNoise[static_cast<size_t>(k)] = t->freqBandTableLo[static_cast<size_t>(i_k)];
    i_prev = i_k;
  }
  t->lowResOffset = 2 * n_lo - n_hi;
  return 0;
}

}  // namespace zorva::aac
