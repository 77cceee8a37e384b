// The noise-shaping quantiser (one decision per sample).
#include "media/codecs/silk/SilkNsq.h"
#include "media/codecs/silk/SilkNsqInternal.h"

#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

int32_t nsq_harmonic_taps(int32_t harm_shape_gain_q14) {
  return ((harm_shape_gain_q14 >> 2) & 0xFFFF) | lshift_wrap(harm_shape_gain_q14 >> 1, 16);
}

NsqScaling nsq_subframe_setup(silk_nsq_state* nsq, const silk_frame_control& ctrl, int k, int L, int order,
                              int32_t* ltp, int* lag) {
  const int N = L / 4;
  const bool voiced = ctrl.signal_type == 0;
  const bool interpolate = ctrl.nlsf_interp_coef_q2 != 4;
  const int16_t* a = ctrl.pred_coef_q12[(k >> 1) | (interpolate ? 0 : 1)];
  int16_t rewhite[kNsqMaxFrame];
  nsq->rewhitened = 0;
  if (voiced) {
    *lag = ltp_lag_in_reach(ctrl.pitch_lags[k], L);
    if ((k & (3 - 2 * (interpolate ? 1 : 0))) == 0) {
      const int start = std::max(L - *lag - order - 2, 0);
      int32_t ma_state[16] = {};
      SKP_Silk_MA_Prediction(&nsq->out_hist[start + k * N], a, ma_state, &rewhite[start], L - start, order);
      nsq->rewhitened = 1;
      nsq->ltp_write_idx = L;
    }
  }
  // Bring the shared states to this subframe's gain.
  const int32_t inv = std::min(inverse32_varq(std::max(ctrl.gains_q16[k], 1), 32), 32767);
  const int lo = std::max(nsq->ltp_write_idx - *lag - 2, 0);
  if (nsq->rewhitened) {
    const int32_t g = k == 0 ? lshift_wrap(mul_wrap(inv, ctrl.ltp_scale_q14), 2) : lshift_wrap(inv, 16);
    for (int i = std::max(lo, L - *lag - 2); i < nsq->ltp_write_idx; ++i) ltp[i] = mul32x16_hi(g, rewhite[i]);
  }
  NsqScaling out{inv, 65536};
  if (inv != nsq->last_inv_gain_q16) {
    out.adj = div32_varq(inv, nsq->last_inv_gain_q16, 16);
    for (int i = nsq->shape_write_idx - L; i < nsq->shape_write_idx; ++i)
      nsq->shape_hist_q10[i] = mul32x32_q16(out.adj, nsq->shape_hist_q10[i]);
    if (voiced && !nsq->rewhitened)
      for (int i = lo; i < nsq->ltp_write_idx; ++i) ltp[i] = mul32x32_q16(out.adj, ltp[i]);
  }
  nsq->last_inv_gain_q16 = inv;
  return out;
}

bool nsq_settings_valid(const NsqSettings& s) {
  const int L = s.frame_length;
  return L == 4 * s.subframe_length && (L == 160 || L == 240 || L == 320 || L == 480) &&
         (s.predict_lpc_order == 10 || s.predict_lpc_order == 16) && s.shaping_lpc_order >= 2 &&
         s.shaping_lpc_order <= 16 && (s.shaping_lpc_order & 1) == 0;
}

bool SKP_Silk_NSQ(const NsqSettings& s, const silk_frame_control& ctrl, silk_nsq_state* nsq, const int16_t* x,
                  int8_t* q) {
  const int L = s.frame_length;
  const int N = s.subframe_length;
  const int order = s.predict_lpc_order;
  const int shaping = s.shaping_lpc_order;
  if (!nsq_settings_valid(s)) return false;
  const bool voiced = ctrl.signal_type == 0;
  const int32_t offset = SKP_Silk_Quantization_Offsets_Q10[voiced ? 0 : 1][ctrl.quant_offset_type & 1];
  const bool interpolate = ctrl.nlsf_interp_coef_q2 != 4;
  int lag = nsq->last_lag > 0 ? ltp_lag_in_reach(nsq->last_lag, L) : 0;
  nsq->ltp_write_idx = L;
  nsq->shape_write_idx = L;
  nsq->dither_seed = ctrl.seed;
  int32_t ltp[2 * kNsqMaxFrame] = {};  // the frame's LTP buffer (Q16)

  const int32_t lambda = ctrl.lambda_q10;
  const int32_t half = lambda >> 1;
  for (int k = 0; k < 4; ++k) {
    const int16_t* a = ctrl.pred_coef_q12[(k >> 1) | (interpolate ? 0 : 1)];
    const int16_t* b = &ctrl.ltp_coef_q14[5 * k];
    const int16_t* ar = &ctrl.ar2_q13[16 * k];
    const int32_t h = nsq_harmonic_taps(ctrl.harm_shape_gain_q14[k]);
    const int32_t gain = ctrl.gains_q16[k];
    const NsqScaling sc = nsq_subframe_setup(nsq, ctrl, k, L, order, ltp, &lag);
    const int32_t inv = sc.inv;
    if (sc.adj != 65536) {
      nsq->shape_lf_q12 = mul32x32_q16(sc.adj, nsq->shape_lf_q12);
      for (int i = 0; i < kNsqHistory; ++i) nsq->synth_state_q14[i] = mul32x32_q16(sc.adj, nsq->synth_state_q14[i]);
      for (int32_t& v : nsq->shape_ar_state_q14) v = mul32x32_q16(sc.adj, v);
    }

    const int32_t t1 = -1536 - half;
    const int32_t t2 = -512 - half + ((offset * lambda) >> 10);
    const int32_t t3 = 512 + half;
    int32_t* synth = nsq->synth_state_q14;
    for (int i = 0; i < N; ++i) {
      const int n = kNsqHistory + i;
      nsq->dither_seed = rand_lcg(nsq->dither_seed);
      const int32_t d = nsq->dither_seed < 0 ? -1 : 0;
      int32_t p = 0;
      for (int j = 0; j < order; ++j) p = add_wrap(p, mul32x16_hi(synth[n - 1 - j], a[j]));
      int32_t t = 0;
      if (voiced) {
        const int w = nsq->ltp_write_idx;
        for (int j = 0; j < 5; ++j) t = add_wrap(t, mul32x16_hi(ltp[w - lag + 2 - j], b[j]));
      }
      // Short-term shaping over the newest synthesis word and the shaping memory.
      int32_t* z = nsq->shape_ar_state_q14;
      int32_t nar = mul32x16_hi(synth[n - 1], ar[0]);
      for (int j = 1; j < shaping; ++j) nar = add_wrap(nar, mul32x16_hi(z[j - 1], ar[j]));
      for (int j = shaping - 2; j > 0; --j) z[j] = z[j - 1];
      z[0] = synth[n - 1];
      nar = add_wrap(nar >> 1, mul32x16_hi(nsq->shape_lf_q12, ctrl.tilt_q14[k]));
      const int32_t nlf = add_wrap(lshift_wrap(mul32x16_hi(nsq->shape_hist_q10[nsq->shape_write_idx - 1], ctrl.lf_shp_q14[k]), 2),
                                   mul32x16t_hi(nsq->shape_lf_q12, ctrl.lf_shp_q14[k]));
      int32_t nltp = 0;
      if (lag > 0) {
        const int m = nsq->shape_write_idx - lag + 1;
        const int32_t* hist = nsq->shape_hist_q10;
        nltp = lshift_wrap(add_wrap(mul32x16_hi(add_wrap(hist[m], hist[m - 2]), h), mul32x16t_hi(hist[m - 1], h)), 6);
      }
      const int32_t xs = (int16_of(x[k * N + i]) * int16_of(inv)) >> 6;
      int32_t r = sub_wrap(xs, sub_wrap(sub_wrap(add_wrap(sub_wrap(t, nltp) >> 4, p), nar), nlf));
      r = sub_wrap(sub_wrap(r ^ d, d), offset);
      r = std::clamp(r, -65536, 65536);
      int32_t level = 0;
      if (r < t2) {
        level = r < t1 ? rshift_round(r + half, 10) : -1;
      } else if (r > t3) {
        level = rshift_round(r - half, 10);
      }
      q[k * N + i] = static_cast<int8_t>(level);
      const int32_t e = sub_wrap(add_wrap(lshift_wrap(level, 10), offset) ^ d, d);
      const int32_t x1 = add_wrap(e, rshift_round(t, 4));
      const int32_t y = add_wrap(x1, p);
      nsq->out_hist[L + k * N + i] = static_cast<int16_t>(sat16(rshift_round(mul32x32_q16(y, gain), 10)));
      synth[n] = lshift_wrap(y, 4);
      nsq->shape_lf_q12 = lshift_wrap(sub_wrap(y, nar), 2);
      nsq->shape_hist_q10[nsq->shape_write_idx] = sub_wrap(sub_wrap(y, nar), nlf);
      ltp[nsq->ltp_write_idx] = lshift_wrap(x1, 6);
      ++nsq->shape_write_idx;
      ++nsq->ltp_write_idx;
      nsq->dither_seed = add_wrap(nsq->dither_seed, level);
    }
    std::memmove(synth, synth + N, sizeof(int32_t) * kNsqHistory);
  }
  nsq->last_lag = ctrl.pitch_lags[3];
  std::memmove(nsq->out_hist, nsq->out_hist + L, sizeof(int16_t) * static_cast<size_t>(L));
  std::memmove(nsq->shape_hist_q10, nsq->shape_hist_q10 + L, sizeof(int32_t) * static_cast<size_t>(L));
  return true;
}

}  // namespace zorva::silk
