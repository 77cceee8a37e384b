// LTP tap analysis, smoothing, codebook search and the LTP analysis filter.
#include "media/codecs/silk/SilkLtp.h"

#include <algorithm>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {

void SKP_Silk_find_LTP_FIX(int16_t* taps, int32_t (*wltp)[25], int32_t* coding_gain_q7, const int16_t* residual,
                           const int* lags, const int32_t* w_q15, int L, int offset, int* corr_rshifts) {
  int32_t rr[4];
  int32_t nrg[4];
  int32_t w[4];
  int32_t d[4];
  for (int k = 0; k < 4; ++k) {
    const int16_t* r = residual + offset + k * L;
    const int lag = std::clamp(lags[k], 1, offset - 2);
    const int16_t* lagged = r - (lag + 2);
    int shift = 0;
    SKP_Silk_sum_sqr_shift(&rr[k], &shift, r, L);
    if (const int z = clz32(rr[k]); z < 2) {
      rr[k] = rshift_round(rr[k], 2 - z);
      shift += 2 - z;
    }
    corr_rshifts[k] = shift;
    SKP_Silk_corrMatrix_FIX(lagged, L, kLtpOrder, 2, wltp[k], &corr_rshifts[k]);
    int32_t rv[kLtpOrder];
    SKP_Silk_corrVector_FIX(lagged, r, L, kLtpOrder, rv, corr_rshifts[k]);
    if (corr_rshifts[k] > shift) rr[k] >>= std::min(corr_rshifts[k] - shift, 31);
    const int32_t regu = 1 + mul32x16_hi(rr[k], 218) + mul32x16_hi(wltp[k][0], 218) + mul32x16_hi(wltp[k][24], 218);
    SKP_Silk_regularize_correlations_FIX(wltp[k], &rr[k], regu, kLtpOrder);
    int32_t b_q16[kLtpOrder];
    SKP_Silk_solve_LDL_FIX(wltp[k], kLtpOrder, rv, b_q16);
    SKP_Silk_fit_LTP(b_q16, taps + kLtpOrder * k);
    nrg[k] = SKP_Silk_residual_energy16_covar_FIX(taps + kLtpOrder * k, wltp[k], rv, rr[k], kLtpOrder, 14);

    const int rs = std::min(corr_rshifts[k], 31);
    const int e = std::min(rs, 2);
    const int32_t den = std::max(
        add_wrap(lshift_sat32(mul32x16_hi(nrg[k], w_q15[k]), 1 + e), mul32x16_hi(L, 655) >> (rs - e)), 1);
    int32_t g = (lshift_wrap(w_q15[k], 16) / den) >> std::min(rs - e + 5, 31);
    int32_t mmax = 0;
    for (int i = 0; i < 25; ++i) mmax = std::max(mmax, wltp[k][i]);
    if (clz32(mmax) + 4 < 31) g = std::min(g, 1 << (clz32(mmax) + 4));
    SKP_Silk_scale_vector32_Q26_lshift_18(wltp[k], g, 25);
    w[k] = wltp[k][12];
  }
  int max_r = 0;
  for (int k = 0; k < 4; ++k) max_r = std::max(max_r, corr_rshifts[k]);
  max_r = std::min(max_r, 31);
  if (coding_gain_q7 != nullptr) {
    int32_t a = 0;
    int32_t b = 0;
    for (int k = 0; k < 4; ++k) {
      const int sh = std::min(1 + max_r - corr_rshifts[k], 31);
      a = add_wrap(a, (mul32x16_hi(rr[k], w_q15[k]) + 1) >> sh);
      b = add_wrap(b, (mul32x16_hi(nrg[k], w_q15[k]) + 1) >> sh);
    }
    b = std::max(b, 1);
    *coding_gain_q7 = mul16x16(3, SKP_Silk_lin2log(div32_varq(a, b, 16)) - 2048);
  }

  // Pull each subframe's tap sum towards the weighted mean of the frame.
  int32_t maxd = 0;
  int wbits = 0;
  for (int k = 0; k < 4; ++k) {
    d[k] = 0;
    for (int i = 0; i < kLtpOrder; ++i) d[k] += taps[k * kLtpOrder + i];
    maxd = std::max(maxd, abs32(d[k]));
    wbits = std::max(wbits, 32 - clz32(w[k]) + corr_rshifts[k] - max_r);
  }
  const int extra = std::max(wbits - clz32(maxd) - 11 - max_r, 0);
  const int s = std::min(max_r + extra, 31);
  int32_t t = (s >= 16 ? 0 : (262 >> s)) + 1;
  int32_t wd = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t ws = w[k] >> std::min(s - corr_rshifts[k], 31);
    t = add_wrap(t, ws);
    wd = add_wrap(wd, lshift_wrap(mul32x32_q16(ws, d[k]), 2));
  }
  const int32_t m_q12 = t > 0 ? div32_varq(wd, t, 12) : 0;
  for (int k = 0; k < 4; ++k) {
    const int down = 2 - corr_rshifts[k];
    const int32_t wk = down > 0 ? w[k] >> down : lshift_sat32(w[k], -down);
    int32_t g = mul_wrap(6710887 / std::max(6553 + wk, 1), lshift_sat32(sub_sat32(m_q12, d[k] >> 2), 4));
    int32_t delta[kLtpOrder];
    int32_t sum = 0;
    for (int i = 0; i < kLtpOrder; ++i) {
      delta[i] = std::max<int32_t>(taps[k * kLtpOrder + i], 1638);
      sum += delta[i];
    }
    g /= sum;
    for (int i = 0; i < kLtpOrder; ++i) {
      int16_t& tap = taps[k * kLtpOrder + i];
      tap = static_cast<int16_t>(std::clamp(tap + mul32x16_hi(lshift_sat32(g, 4), delta[i]), -16000, 28000));
    }
  }
}

void SKP_Silk_VQ_WMat_EC_FIX(int* index, int32_t* rd_q14, const int16_t* target, const int32_t* w,
                             const std::array<int16_t, 5>* cb, const int16_t* rates_q6, int32_t mu_q8, int k) {
  *index = 0;
  *rd_q14 = INT32_MAX;
  for (int n = 0; n < k; ++n) {
    int32_t diff[kLtpOrder];
    for (int i = 0; i < kLtpOrder; ++i) diff[i] = int16_of(target[i] - cb[n][static_cast<size_t>(i)]);
    int32_t s1 = mul16x16(rates_q6[n], mu_q8);
    for (int r = 0; r < kLtpOrder; ++r) {
      int32_t s2 = 0;
      for (int c = r + 1; c < kLtpOrder; ++c) s2 = add_wrap(s2, mul32x16_hi(w[r * kLtpOrder + c], diff[c]));
      s2 = lshift_wrap(s2, 1);
      s2 = mla32x16_hi(s2, w[r * kLtpOrder + r], diff[r]);
      s1 = mla32x16_hi(s1, s2, diff[r]);
    }
    if (s1 < *rd_q14) {
      *rd_q14 = s1;
      *index = n;
    }
  }
}

void SKP_Silk_quant_LTP_gains_FIX(int16_t* taps, int* indices, int* periodicity, const int32_t (*wltp)[25],
                                  int32_t mu_q8, bool low_complexity, const SilkTables& tables) {
  const int16_t* rates[3] = {tables.ltp_gain_bits_q6_0.data(), tables.ltp_gain_bits_q6_1.data(),
                             tables.ltp_gain_bits_q6_2.data()};
  int32_t best = INT32_MAX;
  *periodicity = 0;
  for (int i = 0; i < 4; ++i) indices[i] = 0;
  for (int c = 0; c < 3; ++c) {
    int tmp[4];
    int32_t sum = 0;
    for (int j = 0; j < 4; ++j) {
      int32_t rd = 0;
      SKP_Silk_VQ_WMat_EC_FIX(&tmp[j], &rd, taps + kLtpOrder * j, wltp[j], tables.ltp_codebook(c), rates[c], mu_q8,
                              SKP_Silk_LTP_vq_sizes[c]);
      sum = add_sat32(sum, rd);
      if (sum < 0) sum = INT32_MAX;
    }
    sum = std::min(sum, 2147483646);
    if (sum < best) {
      best = sum;
      std::copy(tmp, tmp + 4, indices);
      *periodicity = c;
    }
    if (low_complexity && sum < kLtpMiddleAvgRdQ14) break;
  }
  const std::array<int16_t, 5>* cb = tables.ltp_codebook(*periodicity);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < kLtpOrder; ++i) taps[kLtpOrder * j + i] = cb[indices[j]][static_cast<size_t>(i)];
}

void SKP_Silk_LTP_analysis_filter_FIX(int16_t* out, const int16_t* x, const int16_t* taps, const int* lags,
                                      const int32_t* inv_gains_q16, int L, int p) {
  for (int k = 0; k < 4; ++k) {
    const int16_t* xk = x + k * L;
    int16_t* o = out + k * (L + p);
    const int16_t* b = taps + kLtpOrder * k;
    for (int n = 0; n < L + p; ++n) {
      const int16_t* lagged = xk + n - lags[k] + 2;
      int32_t est = 0;
      for (int j = 0; j < kLtpOrder; ++j) est = mla16x16(est, b[j], lagged[-j]);
      const int32_t res = sat16(sub_wrap(xk[n], rshift_round(est, 14)));
      o[n] = static_cast<int16_t>(sat16(mul32x16_hi(inv_gains_q16[k], res)));
    }
  }
}

}  // namespace zorva::silk
