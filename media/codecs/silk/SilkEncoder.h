#pragma once
// The SILK encoder: 16-bit mono PCM at 8 to 48 kHz into packets of one to five 20 ms frames. The
// caller owns the state block (its size from SKP_Silk_SDK_Get_Encoder_Size); one state serves one
// stream; nothing is allocated. The tables come from a table file loaded once (SilkTableFile.h).
#include <cstdint>

#include "media/codecs/silk/SilkEncoderControl.h"
#include "media/codecs/silk/SilkNoiseShape.h"
#include "media/codecs/silk/SilkNsq.h"
#include "media/codecs/silk/SilkPredCoefs.h"
#include "media/codecs/silk/SilkRangeCoder.h"
#include "media/codecs/silk/SilkResampler.h"
#include "media/codecs/silk/SilkTables.h"
#include "media/codecs/silk/SilkVad.h"

namespace zorva::silk {

inline constexpr int enc_error_input_length = -1;
inline constexpr int enc_error_sample_rate = -2;
inline constexpr int enc_error_packet_size = -3;
inline constexpr int enc_error_payload_too_short = -4;
inline constexpr int enc_error_loss_rate = -5;
inline constexpr int enc_error_complexity = -6;
inline constexpr int enc_error_inband_fec = -7;
inline constexpr int enc_error_dtx = -8;
inline constexpr int enc_error_range_coder = -9;
inline constexpr int enc_error_no_tables = -13;

struct silk_enc_control {
  int32_t api_sample_rate = 0;
  int32_t max_internal_sample_rate = 0;
  int32_t packet_size = 0;
  int32_t bit_rate = 0;
  int32_t packet_loss_percentage = 0;
  int32_t complexity = 0;
  int32_t use_inband_fec = 0;
  int32_t use_dtx = 0;
};

struct silk_lbrr_buffer {
  uint8_t payload[1024] = {};
  int lbrr_n_bytes = 0;
  int usage = 0;
};

struct silk_encoder_state {
  silk_range_coder_state range_coder;
  silk_range_coder_state range_coder_lbrr;
  silk_nsq_state nsq_state;
  silk_nsq_state nsq_state_lbrr;
  silk_resampler_state resampler_state;
  int8_t pulses[480] = {};
  int8_t pulses_lbrr[480] = {};
  // Rates and framing.
  int32_t api_fs_hz = 0;
  int32_t prev_api_fs_hz = 0;
  int max_internal_fs_khz = 0;
  int fs_khz = 0;
  int frame_length = 0;
  int subframe_length = 0;
  int la_pitch = 0;
  int la_shape = 0;
  int shape_win_length = 0;
  int packet_size_ms = 0;
  int32_t target_rate_bps = 0;
  int packet_loss_perc = 0;
  // Complexity settings.
  int complexity = 0;
  int pitch_estimation_complexity = 0;
  int32_t pitch_estimation_threshold_q16 = 0;
  int pitch_estimation_lpc_order = 0;
  int shaping_lpc_order = 0;
  int predict_lpc_order = 0;
  int n_states_delayed_decision = 0;
  int use_interpolated_nlsfs = 0;
  int ltp_quant_low_complexity = 0;
  int nlsf_msvq_survivors = 0;
  int32_t warping_q16 = 0;
  // Packet assembly.
  int16_t input_buf[480] = {};
  int input_buf_ix = 0;
  int frames_in_packet = 0;
  int packet_bytes_so_far = 0;
  int settings_locked = 0;
  silk_lbrr_buffer lbrr_buffer[2];
  int oldest_lbrr_idx = 0;
  int frame_counter = 0;
  // Redundancy.
  int use_inband_fec = 0;
  int lbrr_enabled = 0;
  int lbrr_gain_increases = 0;
  int32_t inband_fec_snr_comp_q8 = 0;
  int lbrr_prev_gain_index = 0;
  // Bandwidth control.
  silk_lp_state lp_state;
  silk_swb_detect_state swb_detect;
  int32_t rate_deficit_acc = 0;
  int32_t bitrate_threshold_up = 0;
  int32_t bitrate_threshold_down = 0;
  // Voice activity and DTX.
  silk_vad_state vad_state;
  int32_t speech_activity_q8 = 0;
  int vad_flag = 0;
  int use_dtx = 0;
  int dtx_active = 0;
  int inactive_frame_count = 0;
  // Analysis memories.
  int16_t x_buf[1080] = {};
  silk_hp_state hp_state;
  silk_shape_state shape_state;
  silk_prefilter_state prefilter_state;
  PredCoefsState pred_state;  // previous NLSFs and the LTP-scaling memories
  int prev_signal_type = 1;
  int prev_lag = 0;
  int type_offset_prev = 0;
  int prev_gain_index = 0;
  int after_reset = 1;
  int32_t ltp_corr_q15 = 0;
  int32_t mu_ltp_q8 = 0;
  int32_t snr_db_q7 = 0;
  int32_t avg_gain_q16 = 0;
  int32_t buffered_in_channel_ms = 0;
  const SilkTables* tables = nullptr;
};

int SKP_Silk_SDK_Get_Encoder_Size(int32_t* size);
// Returns 0, or enc_error_no_tables when `tables` is null.
int SKP_Silk_SDK_InitEncoder(void* state, silk_enc_control* status, const SilkTables* tables);
int SKP_Silk_SDK_QueryEncoder(const void* state, silk_enc_control* status);
// n_bytes: room in `out` on entry, payload length on return (0 when no packet was completed or DTX
// withheld it).
int SKP_Silk_SDK_Encode(void* state, const silk_enc_control* control, const int16_t* samples, int n_samples,
                        uint8_t* out, int16_t* n_bytes);

// Internal steps, shared with the tests.
int SKP_Silk_init_encoder_FIX(silk_encoder_state* s, const SilkTables* tables);
int SKP_Silk_control_encoder_FIX(silk_encoder_state* s, int packet_size_ms, int32_t target_rate_bps,
                                 int packet_loss_perc, int use_dtx, int complexity);
int SKP_Silk_control_audio_bandwidth(silk_encoder_state* s, int32_t target_rate_bps);
// Encodes the frame in input_buf; `n_bytes` is the room on entry and the payload length on return.
int SKP_Silk_encode_frame_FIX(silk_encoder_state* s, uint8_t* out, int16_t* n_bytes);

}  // namespace zorva::silk
