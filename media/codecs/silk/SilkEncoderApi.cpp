// The SILK encoder's interface and control: settings, internal rate choice, buffering of input.
#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkEncoder.h"

namespace zorva::silk {
namespace {

bool api_rate_valid(int32_t hz) {
  return hz == 8000 || hz == 12000 || hz == 16000 || hz == 24000 || hz == 32000 || hz == 44100 || hz == 48000;
}

bool internal_rate_valid(int32_t hz) { return hz == 8000 || hz == 12000 || hz == 16000 || hz == 24000; }

// Sampling-rate set-up: the resampler from the API rate and the analysis buffer carried over.
int setup_rate(silk_encoder_state* s, int fs_new) {
  int result = 0;
  if (s->fs_khz == fs_new && s->api_fs_hz == s->prev_api_fs_hz) return 0;
  if (s->fs_khz == 0) {
    result = SKP_Silk_resampler_init(&s->resampler_state, s->api_fs_hz, fs_new * 1000, s->tables);
  } else {
    int n = 2 * s->frame_length + 5 * s->fs_khz;
    int16_t scratch[6480];
    if (fs_new * 1000 < s->api_fs_hz) {
      silk_resampler_state tmp;
      result += SKP_Silk_resampler_init(&tmp, s->fs_khz * 1000, s->api_fs_hz, s->tables);
      result += SKP_Silk_resampler(&tmp, scratch, s->x_buf, n);
      n = static_cast<int>(static_cast<int64_t>(n) * s->api_fs_hz / (s->fs_khz * 1000));
      result += SKP_Silk_resampler_init(&s->resampler_state, s->api_fs_hz, fs_new * 1000, s->tables);
    } else {
      std::copy(s->x_buf, s->x_buf + n, scratch);
    }
    if (s->api_fs_hz != fs_new * 1000) result += SKP_Silk_resampler(&s->resampler_state, s->x_buf, scratch, n);
  }
  s->prev_api_fs_hz = s->api_fs_hz;
  return result;
}

void new_internal_rate(silk_encoder_state* s, int fs) {
  const PredCoefsState fresh_pred;
  s->shape_state = silk_shape_state{};
  s->prefilter_state = silk_prefilter_state{};
  s->pred_state = fresh_pred;
  s->nsq_state = silk_nsq_state{};
  std::fill(std::begin(s->nsq_state_lbrr.out_hist), std::end(s->nsq_state_lbrr.out_hist), int16_t{0});
  for (silk_lbrr_buffer& b : s->lbrr_buffer) b = silk_lbrr_buffer{};
  s->lp_state.lp_filter_state[0] = s->lp_state.lp_filter_state[1] = 0;
  s->input_buf_ix = 0;
  s->oldest_lbrr_idx = 0;
  s->frames_in_packet = 0;
  s->packet_bytes_so_far = 0;
  s->target_rate_bps = 0;
  s->lp_state.transition_frame_count = s->lp_state.transition_mode == 1 ? 1 : 0;
  s->prev_signal_type = 1;
  s->prev_lag = 100;
  s->nsq_state.last_lag = 100;
  s->nsq_state.last_inv_gain_q16 = 65536;
  s->nsq_state_lbrr.last_inv_gain_q16 = 65536;
  s->prefilter_state.lag_prev = 100;
  s->prev_gain_index = 1;
  s->after_reset = 1;
  s->fs_khz = fs;
  s->predict_lpc_order = fs == 8 ? 10 : 16;
  s->pred_state.nlsf_codebooks[0] = fs == 8 ? &s->tables->nlsf_cb0_10 : &s->tables->nlsf_cb0_16;
  s->pred_state.nlsf_codebooks[1] = fs == 8 ? &s->tables->nlsf_cb1_10 : &s->tables->nlsf_cb1_16;
  s->frame_length = 20 * fs;
  s->subframe_length = 5 * fs;
  s->la_pitch = 2 * fs;
  s->mu_ltp_q8 = fs == 24 ? 4 : (fs == 16 ? 5 : (fs == 12 ? 6 : 8));
  s->bitrate_threshold_up = fs == 24 ? INT32_MAX : (fs == 16 ? 30000 : (fs == 12 ? 18000 : 14000));
  s->bitrate_threshold_down = fs == 24 ? 25000 : (fs == 16 ? 14000 : (fs == 12 ? 10000 : 0));
}

int set_complexity(silk_encoder_state* s, int complexity) {
  int result = 0;
  if (complexity >= 0 && complexity <= 2) {
    const int fs = s->fs_khz;
    static constexpr int32_t thresholds[3] = {52429, 49152, 45875};
    static constexpr int pitch_orders[3] = {6, 12, 16};
    static constexpr int shaping_orders[3] = {8, 12, 16};
    static constexpr int states[3] = {1, 2, 4};
    static constexpr int survivors[3] = {2, 4, 16};
    s->complexity = complexity;
    s->pitch_estimation_complexity = complexity;
    s->pitch_estimation_threshold_q16 = thresholds[complexity];
    s->pitch_estimation_lpc_order = pitch_orders[complexity];
    s->shaping_lpc_order = shaping_orders[complexity];
    s->la_shape = complexity == 0 ? 3 * fs : 5 * fs;
    s->n_states_delayed_decision = states[complexity];
    s->use_interpolated_nlsfs = complexity == 2 ? 1 : 0;
    s->ltp_quant_low_complexity = complexity == 0 ? 1 : 0;
    s->nlsf_msvq_survivors = survivors[complexity];
    s->warping_q16 = complexity == 0 ? 0 : 983 * fs;
  } else {
    result = enc_error_complexity;
  }
  s->pitch_estimation_lpc_order = std::min(s->pitch_estimation_lpc_order, s->predict_lpc_order);
  s->shape_win_length = 5 * s->fs_khz + 2 * s->la_shape;
  return result;
}

}  // namespace

int SKP_Silk_control_audio_bandwidth(silk_encoder_state* s, int32_t target_rate_bps) {
  int fs = s->fs_khz;
  const int api_khz = s->api_fs_hz / 1000;
  if (fs == 0) {
    const int chosen = target_rate_bps >= 25000 ? 24 : (target_rate_bps >= 14000 ? 16 : (target_rate_bps >= 10000 ? 12 : 8));
    return std::min({api_khz, s->max_internal_fs_khz, chosen});
  }
  if (fs * 1000 > s->api_fs_hz || fs > s->max_internal_fs_khz) return std::min(api_khz, s->max_internal_fs_khz);
  if (s->api_fs_hz > 8000) {
    const int64_t acc = static_cast<int64_t>(s->rate_deficit_acc) +
                        static_cast<int64_t>(s->packet_size_ms) * (s->target_rate_bps - s->bitrate_threshold_down);
    s->rate_deficit_acc = static_cast<int32_t>(std::clamp<int64_t>(acc, INT32_MIN, 0));
    if (s->vad_flag == 0) {
      const int fs_start = fs;
      silk_lp_state& lp = s->lp_state;
      if (lp.transition_frame_count == 0 &&
          (s->rate_deficit_acc <= -30000000 || (fs == 24 && s->swb_detect.wb_detected))) {
        lp.transition_frame_count = 1;
        lp.transition_mode = 0;
      }
      if (lp.transition_mode == 0 && lp.transition_frame_count > 127) {
        lp.transition_frame_count = 0;
        s->rate_deficit_acc = 0;
        fs = fs == 24 ? 16 : (fs == 16 ? 12 : 8);
      }
      const int next = fs_start == 8 ? 12 : (fs_start == 12 ? 16 : (fs_start == 16 ? 24 : 0));
      if (next != 0 && s->api_fs_hz > fs_start * 1000 && s->target_rate_bps >= s->bitrate_threshold_up &&
          !(fs_start == 16 && s->swb_detect.wb_detected) && s->max_internal_fs_khz >= next &&
          lp.transition_frame_count == 0) {
        lp.transition_mode = 1;
        s->rate_deficit_acc = 0;
        fs = next;
      }
    }
  }
  if (s->lp_state.transition_mode == 1 && s->lp_state.transition_frame_count > 255 && s->vad_flag == 0) {
    s->lp_state.transition_frame_count = 0;
    s->lp_state.lp_filter_state[0] = s->lp_state.lp_filter_state[1] = 0;
  }
  return fs;
}

int SKP_Silk_control_encoder_FIX(silk_encoder_state* s, int packet_size_ms, int32_t target_rate_bps,
                                 int packet_loss_perc, int use_dtx, int complexity) {
  if (s->settings_locked) {
    if (s->api_fs_hz != s->prev_api_fs_hz && s->fs_khz > 0) return setup_rate(s, s->fs_khz);
    return 0;
  }
  const int fs_new = SKP_Silk_control_audio_bandwidth(s, target_rate_bps);
  const int r_fs = setup_rate(s, fs_new);
  int r_pkt = 0;
  if (packet_size_ms == 20 || packet_size_ms == 40 || packet_size_ms == 60 || packet_size_ms == 80 ||
      packet_size_ms == 100) {
    if (packet_size_ms != s->packet_size_ms) {
      s->packet_size_ms = packet_size_ms;
      for (silk_lbrr_buffer& b : s->lbrr_buffer) b.usage = 0;
    }
  } else {
    r_pkt = enc_error_packet_size;
  }
  if (fs_new != s->fs_khz) new_internal_rate(s, fs_new);
  const int r_cx = set_complexity(s, complexity);
  if (target_rate_bps != s->target_rate_bps) {
    s->target_rate_bps = target_rate_bps;
    s->snr_db_q7 = silk_snr_db_q7_for_rate(s->fs_khz, target_rate_bps);
  }
  int result = r_fs + r_pkt + r_cx;
  if (packet_loss_perc < 0 || packet_loss_perc > 100) result = enc_error_loss_rate;
  s->packet_loss_perc = packet_loss_perc;
  int r_fec = 0;
  if (s->use_inband_fec != 0 && s->use_inband_fec != 1) r_fec = enc_error_inband_fec;
  const FecSettings fec =
      silk_fec_settings(s->fs_khz, s->target_rate_bps, std::clamp(s->packet_loss_perc, 0, 100), s->use_inband_fec == 1 ? 1 : 0);
  s->lbrr_enabled = fec.lbrr_enabled;
  s->lbrr_gain_increases = fec.lbrr_gain_increases;
  s->inband_fec_snr_comp_q8 = fec.inband_fec_snr_comp_q8;
  s->use_dtx = use_dtx;
  // Locked until the next frame is encoded; but with no valid packet size ever given no frame can be
  // encoded, and locking would keep the encoder from ever taking a correct setting.
  s->settings_locked = s->packet_size_ms != 0 ? 1 : 0;
  if (use_dtx != 0 && use_dtx != 1) return enc_error_dtx;
  return result + r_fec;
}

int SKP_Silk_init_encoder_FIX(silk_encoder_state* s, const SilkTables* tables) {
  *s = silk_encoder_state{};
  s->tables = tables;
  s->hp_state = silk_hp_state{};
  s->after_reset = 1;
  s->nsq_state.last_inv_gain_q16 = 65536;
  s->nsq_state_lbrr.last_inv_gain_q16 = 65536;
  return SKP_Silk_VAD_Init(&s->vad_state);
}

int SKP_Silk_SDK_Get_Encoder_Size(int32_t* size) {
  *size = static_cast<int32_t>(sizeof(silk_encoder_state));
  return 0;
}

int SKP_Silk_SDK_QueryEncoder(const void* state, silk_enc_control* status) {
  const auto* s = static_cast<const silk_encoder_state*>(state);
  status->api_sample_rate = s->api_fs_hz;
  status->max_internal_sample_rate = s->max_internal_fs_khz * 1000;
  status->packet_size = static_cast<int32_t>(static_cast<int64_t>(s->packet_size_ms) * s->api_fs_hz / 1000);
  status->bit_rate = s->target_rate_bps;
  status->packet_loss_percentage = s->packet_loss_perc;
  status->complexity = s->complexity;
  status->use_inband_fec = s->use_inband_fec;
  status->use_dtx = s->use_dtx;
  return 0;
}

int SKP_Silk_SDK_InitEncoder(void* state, silk_enc_control* status, const SilkTables* tables) {
  if (tables == nullptr) return enc_error_no_tables;
  auto* s = static_cast<silk_encoder_state*>(state);
  const int r = SKP_Silk_init_encoder_FIX(s, tables);
  return r + SKP_Silk_SDK_QueryEncoder(s, status);
}

int SKP_Silk_SDK_Encode(void* state, const silk_enc_control* c, const int16_t* samples, int n_samples, uint8_t* out,
                        int16_t* n_bytes) {
  auto* s = static_cast<silk_encoder_state*>(state);
  if (s->tables == nullptr) return enc_error_no_tables;
  if (!api_rate_valid(c->api_sample_rate) || !internal_rate_valid(c->max_internal_sample_rate))
    return enc_error_sample_rate;
  s->api_fs_hz = c->api_sample_rate;
  s->use_inband_fec = c->use_inband_fec;
  s->max_internal_fs_khz = (c->max_internal_sample_rate >> 10) + 1;
  if (n_samples < 0 || (static_cast<int64_t>(n_samples) * 100) % s->api_fs_hz != 0) return enc_error_input_length;
  int blocks = static_cast<int>(static_cast<int64_t>(n_samples) * 100 / s->api_fs_hz);
  const int packet_ms = static_cast<int>(static_cast<int64_t>(c->packet_size) * 1000 / s->api_fs_hz);
  const int r = SKP_Silk_control_encoder_FIX(s, packet_ms, std::clamp(c->bit_rate, 5000, 100000),
                                             c->packet_loss_percentage, c->use_dtx, c->complexity);
  if (r != 0) return r;
  if (static_cast<int64_t>(n_samples) * 1000 > static_cast<int64_t>(s->packet_size_ms) * s->api_fs_hz)
    return enc_error_input_length;
  if (std::min(s->max_internal_fs_khz * 1000, s->api_fs_hz) == 24000 && !s->swb_detect.swb_detected &&
      !s->swb_detect.wb_detected)
    SKP_Silk_detect_SWB_input(&s->swb_detect, samples, n_samples);

  int result = 0;
  int max_bytes = 0;
  const int16_t room = *n_bytes;
  while (true) {
    int count = 0;
    int consumed = 0;
    const int space = s->frame_length - s->input_buf_ix;
    if (s->api_fs_hz == s->fs_khz * 1000) {
      count = std::min(n_samples, space);
      consumed = count;
      std::memcpy(&s->input_buf[s->input_buf_ix], samples, sizeof(int16_t) * static_cast<size_t>(count));
    } else {
      count = std::min(blocks * s->fs_khz * 10, space);
      consumed = static_cast<int>(static_cast<int64_t>(count) * s->api_fs_hz / (s->fs_khz * 1000));
      result += SKP_Silk_resampler(&s->resampler_state, &s->input_buf[s->input_buf_ix], samples, consumed);
    }
    s->input_buf_ix += count;
    blocks -= static_cast<int>(static_cast<int64_t>(consumed) * 100 / s->api_fs_hz);
    n_samples -= consumed;
    samples += consumed;
    if (s->input_buf_ix < s->frame_length) break;
    // At most one packet of input arrives per call, so at most one payload is written.
    int16_t frame_bytes = room;
    result = SKP_Silk_encode_frame_FIX(s, out, &frame_bytes);
    if (frame_bytes > 0) max_bytes = frame_bytes;
    s->input_buf_ix = 0;
    s->settings_locked = 0;
    if (n_samples <= 0) break;
  }
  *n_bytes = static_cast<int16_t>(max_bytes);
  if (s->use_dtx && s->dtx_active) *n_bytes = 0;
  return result;
}

}  // namespace zorva::silk
