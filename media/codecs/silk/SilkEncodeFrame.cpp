// The SILK encoder's frame loop: analysis, quantisation, redundancy and packet assembly.
#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkEncodeParameters.h"
#include "media/codecs/silk/SilkEncoder.h"
#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkPulses.h"

namespace zorva::silk {
namespace {

NoiseShapeSettings shape_settings(const silk_encoder_state& s) {
  NoiseShapeSettings ns;
  ns.fs_khz = s.fs_khz;
  ns.subframe_length = s.subframe_length;
  ns.la_shape = s.la_shape;
  ns.shape_win_length = s.shape_win_length;
  ns.shaping_lpc_order = s.shaping_lpc_order;
  ns.warping_q16 = s.warping_q16;
  ns.snr_db_q7 = s.snr_db_q7;
  ns.buffered_in_channel_ms = s.buffered_in_channel_ms;
  ns.speech_activity_q8 = s.speech_activity_q8;
  ns.inband_fec_snr_comp_q8 = s.inband_fec_snr_comp_q8;
  ns.ltp_corr_q15 = s.ltp_corr_q15;
  ns.n_states_delayed_decision = s.n_states_delayed_decision;
  ns.frames_in_packet = s.frames_in_packet;
  return ns;
}

bool quantise(const silk_encoder_state& s, silk_frame_control* ctrl, silk_nsq_state* nsq, const int16_t* x,
              int8_t* pulses) {
  NsqSettings q;
  q.frame_length = s.frame_length;
  q.subframe_length = s.subframe_length;
  q.predict_lpc_order = s.predict_lpc_order;
  q.shaping_lpc_order = s.shaping_lpc_order;
  q.n_states_delayed_decision = s.n_states_delayed_decision;
  q.warping_q16 = s.warping_q16;
  if (s.n_states_delayed_decision > 1 || s.warping_q16 > 0) return SKP_Silk_NSQ_del_dec(q, ctrl, nsq, x, pulses);
  return SKP_Silk_NSQ(q, *ctrl, nsq, x, pulses);
}

EncodeParamsState params_state(silk_encoder_state* s) {
  EncodeParamsState e;
  e.fs_khz = s->fs_khz;
  e.frames_in_packet = s->frames_in_packet;
  e.type_offset_prev = s->type_offset_prev;
  e.nlsf_codebooks[0] = s->pred_state.nlsf_codebooks[0];
  e.nlsf_codebooks[1] = s->pred_state.nlsf_codebooks[1];
  e.vad_flag = s->vad_flag;
  return e;
}

// One redundant copy of the frame at a lower quality into range_coder_lbrr; *n_bytes is its room on
// entry and its payload length on return (left unchanged when redundancy is off).
void lbrr_encode(silk_encoder_state* s, silk_frame_control* ctrl, uint8_t* out, int* n_bytes, const int16_t* x) {
  ctrl->lbrr_flag = SKP_Silk_LBRR_ctrl(s->lbrr_enabled, s->speech_activity_q8, s->packet_loss_perc);
  if (!s->lbrr_enabled) return;
  int saved_indices[4];
  int32_t saved_gains[4];
  std::copy(ctrl->gains_indices, ctrl->gains_indices + 4, saved_indices);
  std::copy(ctrl->gains_q16, ctrl->gains_q16 + 4, saved_gains);
  const int saved_scale = ctrl->ltp_scale_index;
  const int saved_type_offset = s->type_offset_prev;
  const int fs = s->fs_khz;
  const int32_t floor = fs == 8 ? 13500 : (fs == 12 ? 15500 : (fs == 16 ? 17500 : 19500));
  if (s->complexity > 0 && s->target_rate_bps > floor) {
    if (s->frames_in_packet == 0) {
      s->nsq_state_lbrr = s->nsq_state;
      s->lbrr_prev_gain_index = s->prev_gain_index;
      ctrl->gains_indices[0] = std::clamp(ctrl->gains_indices[0] + s->lbrr_gain_increases, 0, 63);
    }
    SKP_Silk_gains_dequant(ctrl->gains_q16, ctrl->gains_indices, &s->lbrr_prev_gain_index,
                           s->frames_in_packet != 0 ? 1 : 0);
    quantise(*s, ctrl, &s->nsq_state_lbrr, x, s->pulses_lbrr);
  } else {
    std::fill(s->pulses_lbrr, s->pulses_lbrr + s->frame_length, int8_t{0});
    ctrl->ltp_scale_index = 0;
  }
  if (s->frames_in_packet == 0) SKP_Silk_range_enc_init(&s->range_coder_lbrr);
  EncodeParamsState e = params_state(s);
  SKP_Silk_encode_parameters(&e, *ctrl, &s->range_coder_lbrr, s->pulses_lbrr, *s->tables);
  s->type_offset_prev = e.type_offset_prev;
  const int frames = s->range_coder_lbrr.error != 0 ? 0 : s->frames_in_packet + 1;
  if (frames * 20 >= s->packet_size_ms) {
    SKP_Silk_range_encoder(&s->range_coder_lbrr, frame_term_last, SKP_Silk_FrameTermination_CDF);
    int bytes = 0;
    SKP_Silk_range_coder_get_length(&s->range_coder_lbrr, &bytes);
    if (bytes <= *n_bytes) {
      SKP_Silk_range_enc_wrap_up(&s->range_coder_lbrr);
      std::memcpy(out, s->range_coder_lbrr.buffer, static_cast<size_t>(bytes));
      *n_bytes = bytes;
    } else {
      *n_bytes = 0;
    }
  } else {
    *n_bytes = 0;
    SKP_Silk_range_encoder(&s->range_coder_lbrr, frame_term_more, SKP_Silk_FrameTermination_CDF);
  }
  std::copy(saved_indices, saved_indices + 4, ctrl->gains_indices);
  std::copy(saved_gains, saved_gains + 4, ctrl->gains_q16);
  ctrl->ltp_scale_index = saved_scale;
  s->type_offset_prev = saved_type_offset;
}

}  // namespace

int SKP_Silk_encode_frame_FIX(silk_encoder_state* s, uint8_t* out, int16_t* n_bytes) {
  const SilkTables& t = *s->tables;
  const int fs = s->fs_khz;
  const int L = s->frame_length;
  silk_frame_control ctrl;
  ctrl.seed = s->frame_counter & 3;
  ++s->frame_counter;

  VadResult v;
  const int ret = SKP_Silk_VAD_GetSA_Q8(&s->vad_state, &v, s->input_buf, L);
  s->speech_activity_q8 = v.speech_activity_q8;
  std::copy(v.quality_bands_q15, v.quality_bands_q15 + 4, ctrl.input_quality_bands_q15);
  ctrl.input_tilt_q15 = v.tilt_q15;
  int16_t hp[480];
  ctrl.hp_cutoff_hz = SKP_Silk_HP_variable_cutoff_FIX(&s->hp_state, fs, s->prev_signal_type, s->prev_lag,
                                                      s->speech_activity_q8, v.quality_bands_q15[0], hp,
                                                      s->input_buf, L);
  SKP_Silk_LP_variable_cutoff(&s->lp_state, &s->x_buf[L + 5 * fs], hp, L);

  PitchAnalysisInput pin;
  pin.fs_khz = fs;
  pin.frame_length = L;
  pin.la_pitch = s->la_pitch;
  pin.pitch_lpc_win_length = 24 * fs;
  pin.lpc_order = s->pitch_estimation_lpc_order;
  pin.complexity = s->pitch_estimation_complexity;
  pin.threshold_q16 = s->pitch_estimation_threshold_q16;
  pin.speech_activity_q8 = s->speech_activity_q8;
  pin.prev_signal_type = s->prev_signal_type;
  pin.prev_lag = s->prev_lag;
  pin.input_tilt_q15 = ctrl.input_tilt_q15;
  int16_t residual[kPitchMaxBuffer];
  PitchAnalysisResult pitch;
  SKP_Silk_find_pitch_lags_FIX(pin, &pitch, &s->ltp_corr_q15, residual, kPitchMaxBuffer, s->x_buf, t);
  ctrl.signal_type = pitch.signal_type;
  std::copy(pitch.lags.pitch_lags, pitch.lags.pitch_lags + 4, ctrl.pitch_lags);
  ctrl.lag_index = pitch.lags.lag_index;
  ctrl.contour_index = pitch.lags.contour_index;
  ctrl.lpc_pred_gain_q16 = pitch.lpc_pred_gain_q16;

  const NoiseShapeSettings ns = shape_settings(*s);
  const int16_t* x_frame = s->x_buf + L;
  SKP_Silk_noise_shape_analysis_FIX(ns, &s->avg_gain_q16, &s->shape_state, &ctrl, residual + L, x_frame);
  int16_t prefiltered[480];
  SKP_Silk_prefilter_FIX(ns, &s->prefilter_state, ctrl, prefiltered, x_frame);

  PredCoefsState& pred = s->pred_state;
  pred.fs_khz = fs;
  pred.frame_length = L;
  pred.subframe_length = s->subframe_length;
  pred.predict_lpc_order = s->predict_lpc_order;
  pred.use_interpolated_nlsfs = s->use_interpolated_nlsfs != 0;
  pred.after_reset = s->after_reset != 0;
  pred.nlsf_msvq_survivors = s->nlsf_msvq_survivors;
  pred.ltp_quant_low_complexity = s->ltp_quant_low_complexity != 0;
  pred.speech_activity_q8 = s->speech_activity_q8;
  pred.mu_ltp_q8 = s->mu_ltp_q8;
  pred.packet_loss_perc = s->packet_loss_perc;
  pred.packet_size_ms = s->packet_size_ms;
  pred.first_frame_in_packet = s->frames_in_packet == 0;
  SKP_Silk_find_pred_coefs_FIX(&pred, &ctrl, residual, s->x_buf, t);
  SKP_Silk_process_gains_FIX(ns, &s->prev_gain_index, &ctrl);

  uint8_t lbrr_payload[kMaxPayloadBytes] = {};
  int lbrr_bytes = kMaxPayloadBytes;
  lbrr_encode(s, &ctrl, lbrr_payload, &lbrr_bytes, prefiltered);
  if (!s->lbrr_enabled) lbrr_bytes = 0;  // nothing was coded: store no stale bytes
  quantise(*s, &ctrl, &s->nsq_state, prefiltered, s->pulses);

  if (s->speech_activity_q8 > 25) {
    s->vad_flag = 1;
    s->inactive_frame_count = 0;
    s->dtx_active = 0;
  } else {
    s->vad_flag = 0;
    ++s->inactive_frame_count;
    if (s->inactive_frame_count > 5) s->dtx_active = 1;
    if (s->inactive_frame_count > 20) {
      s->inactive_frame_count = 0;
      s->dtx_active = 0;
    }
  }
  if (s->frames_in_packet == 0) {
    SKP_Silk_range_enc_init(&s->range_coder);
    s->packet_bytes_so_far = 0;
  }
  EncodeParamsState e = params_state(s);
  if (!SKP_Silk_encode_parameters(&e, ctrl, &s->range_coder, s->pulses, t)) {
    s->range_coder.error = rc_error_bad_value;  // never send a frame the decoder could not read
  }
  s->type_offset_prev = e.type_offset_prev;
  std::memmove(s->x_buf, s->x_buf + L, sizeof(int16_t) * static_cast<size_t>(L + 5 * fs));
  s->prev_signal_type = ctrl.signal_type;
  s->prev_lag = ctrl.pitch_lags[3];
  s->after_reset = 0;

  // Packet assembly.
  int result = ret;
  const int room = *n_bytes;
  *n_bytes = 0;
  s->frames_in_packet = s->range_coder.error != 0 ? 0 : s->frames_in_packet + 1;
  int coded = 0;
  if (s->frames_in_packet * 20 < s->packet_size_ms) {
    SKP_Silk_range_encoder(&s->range_coder, frame_term_more, SKP_Silk_FrameTermination_CDF);
    SKP_Silk_range_coder_get_length(&s->range_coder, &coded);
  } else {
    int idx = (s->oldest_lbrr_idx + 1) & 1;
    int term = frame_term_last;
    if (s->lbrr_buffer[idx].usage == 1) term = frame_term_fec_back1;
    if (s->lbrr_buffer[s->oldest_lbrr_idx].usage == 2) {
      term = frame_term_fec_back2;
      idx = s->oldest_lbrr_idx;
    }
    SKP_Silk_range_encoder(&s->range_coder, term, SKP_Silk_FrameTermination_CDF);
    SKP_Silk_range_coder_get_length(&s->range_coder, &coded);
    if (coded > room) {
      result = enc_error_payload_too_short;
    } else {
      SKP_Silk_range_enc_wrap_up(&s->range_coder);
      std::memcpy(out, s->range_coder.buffer, static_cast<size_t>(coded));
      int total = coded;
      const silk_lbrr_buffer& old = s->lbrr_buffer[idx];
      if (term != frame_term_last && total + old.lbrr_n_bytes <= room) {
        std::memcpy(out + total, old.payload, static_cast<size_t>(old.lbrr_n_bytes));
        total += old.lbrr_n_bytes;
      }
      *n_bytes = static_cast<int16_t>(total);
      silk_lbrr_buffer& mine = s->lbrr_buffer[s->oldest_lbrr_idx];
      mine.lbrr_n_bytes = std::clamp(lbrr_bytes, 0, kMaxPayloadBytes);
      std::memcpy(mine.payload, lbrr_payload, static_cast<size_t>(mine.lbrr_n_bytes));
      mine.usage = ctrl.lbrr_flag;
      s->oldest_lbrr_idx = (s->oldest_lbrr_idx + 1) & 1;
    }
    s->frames_in_packet = 0;
  }
  if (s->range_coder.error != 0) result = enc_error_range_coder;
  if (s->target_rate_bps > 0) {
    s->buffered_in_channel_ms = std::clamp(
        s->buffered_in_channel_ms + (coded - s->packet_bytes_so_far) * 8000 / s->target_rate_bps - 20, 0, 100);
  }
  s->packet_bytes_so_far = coded;
  if (s->speech_activity_q8 > 179) s->swb_detect.active_speech_ms += 20;
  return result;
}

}  // namespace zorva::silk
