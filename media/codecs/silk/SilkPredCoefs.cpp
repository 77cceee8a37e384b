// Prediction step of a frame: LTP, LTP scaling, LPC/NLSF and residual energies.
#include "media/codecs/silk/SilkPredCoefs.h"

#include <algorithm>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkLpcAnalysis.h"
#include "media/codecs/silk/SilkLtp.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {

void SKP_Silk_LTP_scale_ctrl_FIX(PredCoefsState* s, silk_frame_control* ctrl) {
  s->hp_lt_pred_cod_gain_q7 = rshift_round(s->hp_lt_pred_cod_gain_q7, 1) +
                              std::max(ctrl->ltp_coding_gain_q7 - s->prev_lt_pred_cod_gain_q7, 0);
  s->prev_lt_pred_cod_gain_q7 = ctrl->ltp_coding_gain_q7;
  const int32_t g_out_q5 = rshift_round((ctrl->ltp_coding_gain_q7 >> 1) + (s->hp_lt_pred_cod_gain_q7 >> 1), 3);
  const int32_t g_limit_q15 = SKP_Silk_sigm_Q15(g_out_q5 - 96);
  ctrl->ltp_scale_index = 0;
  if (s->first_frame_in_packet) {
    // A loss percentage outside 0..100 must not index outside the threshold table.
    const int loss_index = std::clamp(s->packet_loss_perc - 1 + s->packet_size_ms / 20, 0, 10);
    const int32_t thr1 = ltp_scale_thresholds_q15[loss_index];
    const int32_t thr2 = ltp_scale_thresholds_q15[std::min(loss_index + 1, 10)];
    if (g_limit_q15 > thr1) {
      ctrl->ltp_scale_index = 2;
    } else if (g_limit_q15 > thr2) {
      ctrl->ltp_scale_index = 1;
    }
  }
  ctrl->ltp_scale_q14 = SKP_Silk_LTPScales_table_Q14[ctrl->ltp_scale_index];
}

bool SKP_Silk_find_pred_coefs_FIX(PredCoefsState* s, silk_frame_control* ctrl, const int16_t* residual,
                                  const int16_t* x_buf, const SilkTables& tables) {
  const int L = s->subframe_length;
  const int p = s->predict_lpc_order;
  const int fs = s->fs_khz;
  if ((fs != 8 && fs != 12 && fs != 16 && fs != 24) || s->frame_length != 20 * fs || L != 5 * fs ||
      (p != 10 && p != 16) || s->nlsf_codebooks[0] == nullptr || s->nlsf_codebooks[1] == nullptr ||
      s->nlsf_codebooks[0]->order != p || s->nlsf_codebooks[1]->order != p)
    return false;

  int32_t min_gain = (1 << 25) - 1;
  for (int32_t g : ctrl->gains_q16) min_gain = std::min(min_gain, g);
  int32_t inv[4];
  int32_t w_q15[4];
  int32_t local_gain[4];
  for (int i = 0; i < 4; ++i) {
    inv[i] = std::max(div32_varq(min_gain, std::max(ctrl->gains_q16[i], 1), 14), 363);
    w_q15[i] = mul32x16_hi(inv[i], inv[i]) >> 1;
    local_gain[i] = 65536 / inv[i];
  }

  int16_t prewhite[4 * (120 + 16)];
  const int16_t* frame = x_buf + s->frame_length - p;
  if (ctrl->signal_type == 0) {
    int32_t wltp[4][25];
    int shifts[4];
    SKP_Silk_find_LTP_FIX(ctrl->ltp_coef_q14, wltp, &ctrl->ltp_coding_gain_q7, residual, ctrl->pitch_lags, w_q15, L,
                          s->frame_length, shifts);
    SKP_Silk_quant_LTP_gains_FIX(ctrl->ltp_coef_q14, ctrl->ltp_index, &ctrl->periodicity_index, wltp, s->mu_ltp_q8,
                                 s->ltp_quant_low_complexity, tables);
    SKP_Silk_LTP_scale_ctrl_FIX(s, ctrl);
    int lags[4];
    for (int k = 0; k < 4; ++k) lags[k] = std::clamp(ctrl->pitch_lags[k], 2 * fs, 18 * fs);
    SKP_Silk_LTP_analysis_filter_FIX(prewhite, frame, ctrl->ltp_coef_q14, lags, inv, L, p);
  } else {
    for (int i = 0; i < 4; ++i) SKP_Silk_scale_copy_vector16(prewhite + i * (L + p), frame + i * L, inv[i], L + p);
    std::fill(std::begin(ctrl->ltp_coef_q14), std::end(ctrl->ltp_coef_q14), int16_t{0});
    ctrl->ltp_coding_gain_q7 = 0;
  }

  int nlsf[16];
  SKP_Silk_find_LPC_FIX(nlsf, &ctrl->nlsf_interp_coef_q2, s->prev_nlsf_q15,
                        s->use_interpolated_nlsfs && !s->after_reset, p, prewhite, L, tables.lsf_cos_tab_q12.data());
  NlsfQuantInput q;
  q.signal_type = ctrl->signal_type;
  q.speech_activity_q8 = s->speech_activity_q8;
  q.sparseness_q8 = ctrl->sparseness_q8;
  q.use_interpolated_nlsfs = s->use_interpolated_nlsfs;
  q.after_reset = s->after_reset;
  q.interp_coef_q2 = ctrl->nlsf_interp_coef_q2;
  q.survivors = s->nlsf_msvq_survivors;
  q.order = p;
  SKP_Silk_process_NLSFs_FIX(q, s->nlsf_codebooks, s->prev_nlsf_q15, nlsf, ctrl->nlsf_indices, ctrl->pred_coef_q12,
                             tables.lsf_cos_tab_q12.data());
  SKP_Silk_residual_energy_FIX(ctrl->res_energy, ctrl->res_energy_q, prewhite, ctrl->pred_coef_q12, local_gain, L, p);
  std::copy(nlsf, nlsf + p, s->prev_nlsf_q15);
  return true;
}

}  // namespace zorva::silk
