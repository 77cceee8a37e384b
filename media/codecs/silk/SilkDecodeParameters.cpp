#include <algorithm>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkPulses.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

struct PitchLagCdf {
  const uint16_t* cdf;
  int start;
};

PitchLagCdf pitch_lag_cdf(const SilkTables& t, int fs_khz) {
  switch (fs_khz) {
    case 8: return {t.pitch_lag_nb_cdf.data(), SKP_Silk_pitch_lag_NB_CDF_offset};
    case 12: return {t.pitch_lag_mb_cdf.data(), SKP_Silk_pitch_lag_MB_CDF_offset};
    case 16: return {t.pitch_lag_wb_cdf.data(), SKP_Silk_pitch_lag_WB_CDF_offset};
    default: return {t.pitch_lag_swb_cdf.data(), SKP_Silk_pitch_lag_SWB_CDF_offset};
  }
}

}  // namespace

void SKP_Silk_decode_parameters(silk_decoder_state* s, silk_decoder_control* c, int* pulses, int full_decoding) {
  const SilkTables& t = *s->tables;
  silk_range_coder_state* rc = &s->range_decoder;
  if (s->frames_decoded == 0) {
    int rate_index = 0;
    SKP_Silk_range_decoder(&rate_index, rc, SKP_Silk_SamplingRates_CDF, SKP_Silk_SamplingRates_offset);
    if (rate_index < 0 || rate_index > 3) {
      rc->error = rc_error_bad_rate_index;
      return;
    }
    if (rc->error != 0) return;
    SKP_Silk_decoder_set_fs(s, SKP_Silk_SamplingRates_table[rate_index]);
  }

  int type_offset = 0;
  if (s->frames_decoded == 0) {
    SKP_Silk_range_decoder(&type_offset, rc, SKP_Silk_type_offset_CDF, SKP_Silk_type_offset_CDF_offset);
  } else {
    SKP_Silk_range_decoder(&type_offset, rc, t.type_offset_joint_cdf[s->type_offset_prev].data(),
                           SKP_Silk_type_offset_CDF_offset);
  }
  s->type_offset_prev = type_offset;
  c->signal_type = type_offset >> 1;
  c->quant_offset_type = type_offset & 1;

  int gain_indices[4];
  if (s->frames_decoded == 0) {
    SKP_Silk_range_decoder(&gain_indices[0], rc, t.gain_cdf[c->signal_type].data(), SKP_Silk_gain_CDF_offset);
  } else {
    SKP_Silk_range_decoder(&gain_indices[0], rc, t.delta_gain_cdf.data(), SKP_Silk_delta_gain_CDF_offset);
  }
  for (int k = 1; k < 4; ++k) {
    SKP_Silk_range_decoder(&gain_indices[k], rc, t.delta_gain_cdf.data(), SKP_Silk_delta_gain_CDF_offset);
  }
  SKP_Silk_gains_dequant(c->gains_q16, gain_indices, &s->prev_gain_index, s->frames_decoded != 0);

  const SilkNlsfCodebook& cb = *s->nlsf_codebooks[c->signal_type];
  int stage_indices[kNlsfMaxStages];
  const uint16_t* stage_cdfs[kNlsfMaxStages];
  for (int k = 0; k < cb.stages; ++k) stage_cdfs[k] = &cb.cdf[cb.cdf_start[k]];
  SKP_Silk_range_decoder_multi(stage_indices, rc, stage_cdfs, cb.middle_idx.data(), cb.stages);
  int nlsf_q15[16];
  SKP_Silk_NLSF_MSVQ_decode(nlsf_q15, cb, stage_indices, s->lpc_order);

  SKP_Silk_range_decoder(&c->nlsf_interp_coef_q2, rc, SKP_Silk_NLSF_interpolation_factor_CDF,
                         SKP_Silk_NLSF_interpolation_factor_offset);
  if (s->fresh_after_reset == 1) c->nlsf_interp_coef_q2 = 4;

  if (full_decoding) {
    SKP_Silk_NLSF2A_stable(c->pred_coef_q12[1], nlsf_q15, s->lpc_order, t.lsf_cos_tab_q12.data());
    if (c->nlsf_interp_coef_q2 < 4) {
      int interpolated[16];
      for (int i = 0; i < s->lpc_order; ++i) {
        interpolated[i] = s->prev_nlsf_q15[i] + ((c->nlsf_interp_coef_q2 * (nlsf_q15[i] - s->prev_nlsf_q15[i])) >> 2);
      }
      SKP_Silk_NLSF2A_stable(c->pred_coef_q12[0], interpolated, s->lpc_order, t.lsf_cos_tab_q12.data());
    } else {
      std::copy(c->pred_coef_q12[1], c->pred_coef_q12[1] + s->lpc_order, c->pred_coef_q12[0]);
    }
  }
  std::copy(nlsf_q15, nlsf_q15 + s->lpc_order, s->prev_nlsf_q15);
  if (s->loss_count != 0) {
    SKP_Silk_bwexpander(c->pred_coef_q12[0], s->lpc_order, 63570);
    SKP_Silk_bwexpander(c->pred_coef_q12[1], s->lpc_order, 63570);
  }

  if (c->signal_type == signal_voiced) {
    const PitchLagCdf lag_cdf = pitch_lag_cdf(t, s->fs_khz);
    int lag_index = 0;
    SKP_Silk_range_decoder(&lag_index, rc, lag_cdf.cdf, lag_cdf.start);
    int contour_index = 0;
    if (s->fs_khz == 8) {
      SKP_Silk_range_decoder(&contour_index, rc, t.pitch_contour_nb_cdf.data(), SKP_Silk_pitch_contour_NB_CDF_offset);
    } else {
      SKP_Silk_range_decoder(&contour_index, rc, t.pitch_contour_cdf.data(), SKP_Silk_pitch_contour_CDF_offset);
    }
    SKP_Silk_decode_pitch(lag_index, contour_index, c->pitch_lags, s->fs_khz, t);

    SKP_Silk_range_decoder(&c->periodicity_index, rc, SKP_Silk_LTP_per_index_CDF, SKP_Silk_LTP_per_index_CDF_offset);
    const auto* codebook = t.ltp_codebook(c->periodicity_index);
    for (int k = 0; k < kSubframes; ++k) {
      int row = 0;
      SKP_Silk_range_decoder(&row, rc, t.ltp_gain_cdf(c->periodicity_index),
                             SKP_Silk_LTP_gain_CDF_offsets[c->periodicity_index]);
      std::copy(codebook[row].begin(), codebook[row].end(), &c->ltp_coef_q14[k * kLtpTaps]);
    }
    int scale_index = 0;
    SKP_Silk_range_decoder(&scale_index, rc, SKP_Silk_LTPscale_CDF, SKP_Silk_LTPscale_offset);
    c->ltp_scale_q14 = SKP_Silk_LTPScales_table_Q14[scale_index];
  } else {
    std::fill(std::begin(c->pitch_lags), std::end(c->pitch_lags), 0);
    std::fill(std::begin(c->ltp_coef_q14), std::end(c->ltp_coef_q14), int16_t{0});
    c->periodicity_index = 0;
    c->ltp_scale_q14 = 0;
  }

  int seed = 0;
  SKP_Silk_range_decoder(&seed, rc, SKP_Silk_Seed_CDF, SKP_Silk_Seed_offset);
  c->seed = seed;

  SKP_Silk_decode_pulses(rc, t, pulses, s->frame_length, c->signal_type, c->quant_offset_type,
                         &c->rate_level_index);

  SKP_Silk_range_decoder(&s->vad_flag, rc, SKP_Silk_vadflag_CDF, SKP_Silk_vadflag_offset);
  SKP_Silk_range_decoder(&s->frame_termination, rc, SKP_Silk_FrameTermination_CDF, SKP_Silk_FrameTermination_offset);

  int bytes_used = 0;
  SKP_Silk_range_coder_get_length(rc, &bytes_used);
  s->bytes_left = rc->buffer_length - bytes_used;
  if (s->bytes_left < 0) {
    if (rc->error == 0) rc->error = rc_error_read_beyond;
  } else if (s->bytes_left == 0 && rc->error == 0) {
    SKP_Silk_range_coder_check_after_decoding(rc);
  }
}

}  // namespace zorva::silk
