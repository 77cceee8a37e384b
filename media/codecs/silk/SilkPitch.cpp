// Pitch analysis of the SILK encoder and the small correlation routines it shares.
#include "media/codecs/silk/SilkPitch.h"

#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"

namespace zorva::silk {
namespace {

int clz16(int32_t v) { return (v & 0xFFFF) == 0 ? 16 : clz32(v & 0xFFFF) - 16; }

}  // namespace

int32_t SKP_Silk_int16_array_maxabs(const int16_t* x, int n) {
  if (n <= 0) return 0;
  int best = 0;
  int32_t best_sq = -1;
  for (int i = 0; i < n; ++i) {
    const int32_t sq = x[i] * x[i];
    if (sq >= best_sq) {
      best_sq = sq;
      best = i;
    }
  }
  const int32_t v = x[best] < 0 ? -x[best] : x[best];
  return v >= 32768 ? 32767 : v;
}

int32_t SKP_Silk_inner_prod_aligned(const int16_t* a, const int16_t* b, int n) {
  int32_t sum = 0;
  for (int i = 0; i < n; ++i) sum = add_wrap(sum, a[i] * b[i]);
  return sum;
}

int64_t SKP_Silk_inner_prod16_aligned_64(const int16_t* a, const int16_t* b, int n) {
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

void SKP_Silk_apply_sine_window_new(int16_t* out, const int16_t* in, int type, int n) {
  if (n < 16 || n > 120 || n % 4 != 0 || (type != 1 && type != 2)) {
    std::memmove(out, in, sizeof(int16_t) * static_cast<size_t>(std::max(n, 0)));
    return;
  }
  const int32_t f = sine_window_freq_q16[n / 4 - 4];
  const int32_t c = mul32x16_hi(f, -f);
  int32_t s0 = 0;
  int32_t s1 = 0;
  if (type == 1) {
    s1 = f + (n >> 3);
  } else {
    s0 = 65536;
    s1 = 65536 + (c >> 1) + (n >> 4);
  }
  for (int k = 0; k < n; k += 4) {
    out[k] = static_cast<int16_t>(mul32x16_hi((s0 + s1) >> 1, in[k]));
    out[k + 1] = static_cast<int16_t>(mul32x16_hi(s1, in[k + 1]));
    s0 = std::min(mul32x16_hi(s1, c) + 2 * s1 - s0 + 1, 65536);
    out[k + 2] = static_cast<int16_t>(mul32x16_hi((s0 + s1) >> 1, in[k + 2]));
    out[k + 3] = static_cast<int16_t>(mul32x16_hi(s0, in[k + 3]));
    s1 = std::min(mul32x16_hi(s0, c) + 2 * s0 - s1, 65536);
  }
}

void SKP_Silk_autocorr(int32_t* r, int* scale, const int16_t* x, int n, int lags) {
  const int count = std::min(lags, n);
  const int64_t energy = SKP_Silk_inner_prod16_aligned_64(x, x, n) + 1;
  const int s = 35 - clz64(energy);
  *scale = s;
  if (count <= 0) return;
  if (s > 0) {
    r[0] = static_cast<int32_t>(energy >> s);
    for (int i = 1; i < count; ++i) r[i] = static_cast<int32_t>(SKP_Silk_inner_prod16_aligned_64(x, x + i, n - i) >> s);
  } else {
    r[0] = lshift_wrap(static_cast<int32_t>(energy), -s);
    for (int i = 1; i < count; ++i) r[i] = lshift_wrap(SKP_Silk_inner_prod_aligned(x, x + i, n - i), -s);
  }
}

int32_t SKP_Silk_schur(int16_t* rc_q15, const int32_t* r, int order) {
  int32_t c[kPitchMaxLpcOrder + 1][2];
  order = std::clamp(order, 0, kPitchMaxLpcOrder);
  const int z = clz32(r[0]);
  for (int k = 0; k <= order; ++k) {
    const int32_t v = z < 2 ? r[k] >> 1 : (z == 2 ? r[k] : lshift_wrap(r[k], z - 2));
    c[k][0] = c[k][1] = v;
  }
  for (int k = 0; k < order; ++k) {
    const int32_t den = std::max(c[0][1] >> 15, 1);
    const int32_t rc = sat16(static_cast<int32_t>(-static_cast<int64_t>(c[k + 1][0]) / den));
    rc_q15[k] = static_cast<int16_t>(rc);
    for (int n = 0; n < order - k; ++n) {
      const int32_t a = c[n + k + 1][0];
      const int32_t b = c[n][1];
      c[n + k + 1][0] = add_wrap(a, mul32x16_hi(lshift_wrap(b, 1), rc));
      c[n][1] = add_wrap(b, mul32x16_hi(lshift_wrap(a, 1), rc));
    }
  }
  return c[0][1];
}

void SKP_Silk_k2a(int32_t* a_q24, const int16_t* rc_q15, int order) {
  int32_t copy[kPitchMaxLpcOrder];
  order = std::clamp(order, 0, kPitchMaxLpcOrder);
  for (int k = 0; k < order; ++k) {
    for (int n = 0; n < k; ++n) copy[n] = a_q24[n];
    for (int n = 0; n < k; ++n) a_q24[n] = mla32x16_hi(a_q24[n], lshift_wrap(copy[k - n - 1], 1), rc_q15[k]);
    a_q24[k] = -lshift_wrap(rc_q15[k], 9);
  }
}

int SKP_FIX_P_Ana_find_scaling(const int16_t* x, int n, int block) {
  const int32_t m = SKP_Silk_int16_array_maxabs(x, n);
  int bits = m == 32767 ? 30 : 32 - clz32(m * m);
  bits += 17 - clz16(block);
  return bits > 30 ? bits - 30 : 0;
}

namespace {

// Correlations (energies when `energies`) of each subframe's target with the lags of its range,
// spread over the contours of the complexity's slice. The table loader guarantees that every
// contour of a slice, plus four neighbouring lags, stays inside the subframe's lag range.
void stage3_values(PitchStage3Store& out, const int16_t* signal, int start_lag, int subfr_len, int complexity,
                   const SilkTables& tables, bool energies) {
  complexity = std::clamp(complexity, 0, 2);
  const int first = SKP_Silk_cbk_offsets_stage3[complexity];
  const int count = SKP_Silk_cbk_sizes_stage3[complexity];
  const int16_t* target = signal + 4 * subfr_len;
  for (int k = 0; k < 4; ++k, target += subfr_len) {
    const int lo = SKP_Silk_Lag_range_stage3[complexity][k][0];
    const int hi = SKP_Silk_Lag_range_stage3[complexity][k][1];
    int32_t scratch[32];
    const int16_t* basis = target - (start_lag + lo);
    if (energies) {
      int32_t e = SKP_Silk_inner_prod_aligned(basis, basis, subfr_len);
      scratch[0] = e;
      for (int i = 1; i <= hi - lo; ++i) {
        e = sub_wrap(e, basis[subfr_len - i] * basis[subfr_len - i]);
        e = add_sat32(e, basis[-i] * basis[-i]);
        scratch[i] = e;
      }
    } else {
      for (int i = 0; i <= hi - lo; ++i) scratch[i] = SKP_Silk_inner_prod_aligned(target, basis - i, subfr_len);
    }
    for (int j = first; j < first + count; ++j) {
      const int at = std::clamp(tables.cb_lags_stage3[static_cast<size_t>(k)][static_cast<size_t>(j)] - lo, 0,
                                hi - lo - 4);
      for (int i = 0; i < 5; ++i) out[k][j][i] = scratch[at + i];
    }
  }
}

}  // namespace

void SKP_FIX_P_Ana_calc_corr_st3(PitchStage3Store& cross, const int16_t* signal, int start_lag, int subfr_len,
                                 int complexity, const SilkTables& tables) {
  stage3_values(cross, signal, start_lag, subfr_len, complexity, tables, false);
}

void SKP_FIX_P_Ana_calc_energy_st3(PitchStage3Store& energy, const int16_t* signal, int start_lag, int subfr_len,
                                   int complexity, const SilkTables& tables) {
  stage3_values(energy, signal, start_lag, subfr_len, complexity, tables, true);
}

}  // namespace zorva::silk
