// The prefilter (analysis half of the noise shaping) and the final gain processing.
#include <algorithm>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkNoiseShape.h"
#include "media/codecs/silk/SilkPulses.h"
#include "media/codecs/silk/SilkSigProc.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

void SKP_Silk_warped_LPC_analysis_filter_FIX(int32_t* s, int16_t* res, const int16_t* c, const int16_t* in,
                                             int32_t lambda, int n, int order) {
  order = std::clamp(order & ~1, 2, kMaxShapeLpcOrder);
  for (int k = 0; k < n; ++k) {
    int32_t t2 = mla32x16_hi(s[0], s[1], lambda);
    s[0] = lshift_wrap(in[k], 14);
    int32_t t1 = mla32x16_hi(s[1], sub_wrap(s[2], t2), lambda);
    s[1] = t2;
    int32_t acc = mul32x16_hi(t2, c[0]);
    for (int i = 2; i < order; i += 2) {
      t2 = mla32x16_hi(s[i], sub_wrap(s[i + 1], t1), lambda);
      s[i] = t1;
      acc = add_wrap(acc, mul32x16_hi(t1, c[i - 1]));
      t1 = mla32x16_hi(s[i + 1], sub_wrap(s[i + 2], t2), lambda);
      s[i + 1] = t2;
      acc = add_wrap(acc, mul32x16_hi(t2, c[i]));
    }
    s[order] = t1;
    acc = add_wrap(acc, mul32x16_hi(t1, c[order - 1]));
    res[k] = static_cast<int16_t>(sat16(sub_wrap(in[k], rshift_round(acc, 11))));
  }
}

void SKP_Silk_prefilter_FIX(const NoiseShapeSettings& s, silk_prefilter_state* p, const silk_frame_control& ctrl,
                            int16_t* out, const int16_t* x_frame) {
  const int L = std::clamp(s.subframe_length, 0, 120);
  const bool voiced = ctrl.signal_type == 0;
  for (int k = 0; k < 4; ++k) {
    const int lag = std::clamp(voiced ? ctrl.pitch_lags[k] : p->lag_prev, 0, 509);
    const int32_t hsg = mul32x16_hi(ctrl.harm_shape_gain_q14[k], 16384 - ctrl.harm_boost_q14[k]);
    const int32_t centre = hsg >> 1;
    const int32_t side = hsg >> 2;
    int16_t st[120];
    SKP_Silk_warped_LPC_analysis_filter_FIX(p->ar_shp_state, st, &ctrl.ar1_q13[16 * k], x_frame + k * L, s.warping_q16,
                                            L, s.shaping_lpc_order);
    const int32_t b_lo = rshift_round(ctrl.gains_pre_q14[k], 2);
    const int32_t b_hi = sat16(rshift_round(
        mul32x16_hi(add_wrap(add_wrap(3355443, mul_wrap(ctrl.harm_boost_q14[k], hsg)), ctrl.coding_quality_q14 * 410),
                    -ctrl.gains_pre_q14[k]),
        12));
    int32_t xf[120];
    xf[0] = mla16x16(mul16x16(st[0], b_lo), p->harm_hp, b_hi);
    for (int j = 1; j < L; ++j) xf[j] = mla16x16(mul16x16(st[j], b_lo), st[j - 1], b_hi);
    if (L > 0) p->harm_hp = st[L - 1];

    for (int i = 0; i < L; ++i) {
      int32_t n_ltp = 0;
      if (lag > 0) {
        const int at = p->ltp_shp_buf_idx + lag;
        n_ltp = mul16x16(p->ltp_shp_buf[(at - 1) & 511], centre);
        n_ltp = mla16x16(n_ltp, p->ltp_shp_buf[(at - 2) & 511], side);
        n_ltp = mla16x16(n_ltp, p->ltp_shp_buf[at & 511], side);
      }
      const int32_t n_tilt = mul32x16_hi(p->lf_ar_shp_q12, ctrl.tilt_q14[k]);
      const int32_t n_lf = add_wrap(mul32x16t_hi(p->lf_ar_shp_q12, ctrl.lf_shp_q14[k]),
                                    mul32x16_hi(p->lf_ma_shp_q12, ctrl.lf_shp_q14[k]));
      p->lf_ar_shp_q12 = sub_wrap(xf[i], lshift_wrap(n_tilt, 2));
      p->lf_ma_shp_q12 = sub_wrap(p->lf_ar_shp_q12, lshift_wrap(n_lf, 2));
      p->ltp_shp_buf_idx = (p->ltp_shp_buf_idx - 1) & 511;
      p->ltp_shp_buf[p->ltp_shp_buf_idx] = static_cast<int16_t>(sat16(rshift_round(p->lf_ma_shp_q12, 12)));
      out[k * L + i] = static_cast<int16_t>(sat16(rshift_round(sub_wrap(p->lf_ma_shp_q12, n_ltp), 12)));
    }
  }
  p->lag_prev = ctrl.pitch_lags[3];
}

void SKP_Silk_process_gains_FIX(const NoiseShapeSettings& s, int* prev_gain_index, silk_frame_control* ctrl) {
  const int32_t sa = s.speech_activity_q8;
  if (ctrl->signal_type == 0) {
    const int32_t sg = -SKP_Silk_sigm_Q15(rshift_round(ctrl->ltp_coding_gain_q7 - 1536, 4));
    for (int32_t& g : ctrl->gains_q16) g = mla32x16_hi(g, g, sg);
  }
  const int32_t inv_max =
      SKP_Silk_log2lin(mul32x16_hi(8960 - ctrl->current_snr_db_q7, 21627)) / std::max(s.subframe_length, 1);
  for (int k = 0; k < 4; ++k) {
    int32_t part = mul32x32_q16(ctrl->res_energy[k], inv_max);
    const int q = ctrl->res_energy_q[k];
    if (q > 0) {
      part = q >= 32 ? 0 : rshift_round(part, q);
    } else if (q < 0) {
      const int up = -q;
      part = (up >= 31 || part > (INT32_MAX >> up) || part < (INT32_MIN >> up)) ? (part == 0 ? 0 : INT32_MAX)
                                                                                : lshift_wrap(part, up);
    }
    int32_t& gain = ctrl->gains_q16[k];
    const int32_t sq = add_sat32(part, mul32x32_hi(gain, gain));
    if (sq < 32767) {
      const int32_t g = sqrt_approx(mla32x32_q16(lshift_wrap(part, 16), gain, gain));
      gain = g >= (1 << 23) ? 2147483392 : lshift_wrap(std::max(g, -(1 << 23)), 8);
    } else {
      const int32_t g = sqrt_approx(sq);
      gain = g >= 32768 ? 2147418112 : lshift_wrap(g, 16);
    }
  }
  SKP_Silk_gains_quant(ctrl->gains_indices, ctrl->gains_q16, prev_gain_index, s.frames_in_packet != 0 ? 1 : 0);
  if (ctrl->signal_type == 0)
    ctrl->quant_offset_type = ctrl->ltp_coding_gain_q7 + (ctrl->input_tilt_q15 >> 8) > 128 ? 0 : 1;
  const int offset_q10 = SKP_Silk_Quantization_Offsets_Q10[ctrl->signal_type == 0 ? 0 : 1][ctrl->quant_offset_type & 1];
  ctrl->lambda_q10 = -50 * s.n_states_delayed_decision + mul32x16_hi(-78642, sa) + 1229 +
                     mul32x16_hi(-818, ctrl->input_quality_q14) + mul32x16_hi(-409, ctrl->coding_quality_q14) +
                     mul32x16_hi(98304, offset_q10);
}

}  // namespace zorva::silk
