#pragma once
// The SILK decoder: packets of one to five 20 ms frames into 16-bit mono PCM at 8 to 48 kHz, one
// frame per call, with loss concealment and comfort noise. The caller owns the state block (its
// size from SKP_Silk_SDK_Get_Decoder_Size); one state serves one stream; nothing is allocated.
//
// The tables come from a table file loaded once (SilkTableFile.h). When they are a generated test
// set, SKP_Silk_SDK_Tables_Are_Test_Set says so, and callers must not feed payloads from the
// network or from files: they would decode to noise.

#include <cstdint>

#include "media/codecs/silk/SilkRangeCoder.h"
#include "media/codecs/silk/SilkResampler.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

inline constexpr int kMaxFramesPerPacket = 5;
inline constexpr int kMaxFrameLength = 480;
inline constexpr int kMaxSubframeLength = 120;
inline constexpr int kSubframes = 4;
inline constexpr int kLtpTaps = 5;
inline constexpr int signal_voiced = 0;
inline constexpr int signal_unvoiced = 1;
inline constexpr int frame_term_last = 0;
inline constexpr int frame_term_more = 1;
inline constexpr int frame_term_fec_back1 = 2;
inline constexpr int frame_term_fec_back2 = 3;

inline constexpr int dec_error_bad_api_rate = -10;
inline constexpr int dec_error_payload_too_large = -11;
inline constexpr int dec_error_payload_corrupt = -12;
inline constexpr int dec_error_no_tables = -13;

struct silk_decode_control {
  int32_t api_sample_rate = 0;
  int32_t frame_size = 0;
  int32_t frames_per_packet = 0;
  int32_t more_frames = 0;
  int32_t inband_fec_offset = 0;
};

struct silk_plc_state {
  int32_t conceal_lag_q8 = 0;
  int16_t conceal_ltp_q14[kLtpTaps] = {};
  int16_t last_lpc_q12[16] = {};
  int prev_frame_lost = 0;
  int32_t noise_seed = 0;
  int16_t noise_scale_q14 = 0;
  int32_t conceal_energy = 0;
  int conceal_energy_shift = 0;
  int16_t last_ltp_scale_q14 = 0;
  int32_t last_gains_q16[kSubframes] = {};
  int state_fs_khz = 0;
};

struct silk_cng_state {
  int32_t exc_buf_q10[kMaxFrameLength] = {};
  int smooth_nlsf_q15[16] = {};
  int32_t synth_state[16] = {};
  int32_t smooth_gain_q16 = 0;
  int32_t noise_seed = 0;
  int state_fs_khz = 0;
};

struct silk_decoder_control {
  int pitch_lags[kSubframes] = {};
  int32_t gains_q16[kSubframes] = {};
  int32_t seed = 0;
  alignas(4) int16_t pred_coef_q12[2][16] = {};
  int16_t ltp_coef_q14[kLtpTaps * kSubframes] = {};
  int ltp_scale_q14 = 0;
  int periodicity_index = 0;
  int rate_level_index = 0;
  int quant_offset_type = 0;
  int signal_type = 0;
  int nlsf_interp_coef_q2 = 0;
};

struct silk_decoder_state {
  silk_range_coder_state range_decoder;
  int32_t last_inv_gain_q16 = 0;
  int32_t ltp_state_q16[2 * kMaxFrameLength] = {};
  int32_t lpc_state_q14[16 + kMaxSubframeLength] = {};
  int32_t exc_q10[kMaxFrameLength] = {};
  int32_t res_q10[kMaxFrameLength] = {};
  alignas(4) int16_t out_buf[2 * kMaxFrameLength] = {};
  int last_pitch_lag = 0;
  int prev_gain_index = 0;
  int type_offset_prev = 0;
  int32_t hp_state[2] = {};
  const int16_t* hp_a = nullptr;
  const int16_t* hp_b = nullptr;
  int fs_khz = 0;
  int32_t prev_api_sample_rate = 0;
  int frame_length = 0;
  int subframe_length = 0;
  int lpc_order = 0;
  int prev_nlsf_q15[16] = {};
  int fresh_after_reset = 0;
  int bytes_left = 0;
  int frames_decoded = 0;
  int frames_in_packet = 0;
  int more_frames = 0;
  int frame_termination = 0;
  silk_resampler_state resampler;
  const SilkNlsfCodebook* nlsf_codebooks[2] = {};
  int vad_flag = 0;
  int no_fec_counter = 0;
  int inband_fec_offset = 0;
  silk_cng_state cng;
  int loss_count = 0;
  int prev_signal_type = 0;
  silk_plc_state plc;
  const SilkTables* tables = nullptr;
};

int SKP_Silk_SDK_Get_Decoder_Size(int32_t* size);
// Returns 0, or dec_error_no_tables when `tables` is null.
int SKP_Silk_SDK_InitDecoder(void* state, const SilkTables* tables);
// 1 when the decoder runs on a generated test table set (never decode network or file payloads then).
[[nodiscard]] int SKP_Silk_SDK_Tables_Are_Test_Set(const void* state);
// Decodes the next frame of the current packet, the first frame of a new packet, or conceals one
// frame (lost_flag 1). `samples_out` must hold a 20 ms frame at max(output rate, 24 kHz).
int SKP_Silk_SDK_Decode(void* state, silk_decode_control* control, int lost_flag, const uint8_t* payload,
                        int payload_bytes, int16_t* samples_out, int16_t* n_samples_out);

// Internal steps, shared with the tests.
void SKP_Silk_init_decoder(silk_decoder_state* s, const SilkTables* tables);
void SKP_Silk_decoder_set_fs(silk_decoder_state* s, int fs_khz);
void SKP_Silk_decode_parameters(silk_decoder_state* s, silk_decoder_control* c, int* pulses, int full_decoding);
void SKP_Silk_decode_core(silk_decoder_state* s, silk_decoder_control* c, int16_t* xq, const int* pulses);
void SKP_Silk_PLC_Reset(silk_decoder_state* s);
void SKP_Silk_PLC(silk_decoder_state* s, silk_decoder_control* c, int16_t* signal, int length, int lost);
void SKP_Silk_PLC_glue_frames(silk_decoder_state* s, silk_decoder_control* c, int16_t* signal, int length);
void SKP_Silk_CNG_Reset(silk_decoder_state* s);
void SKP_Silk_CNG(silk_decoder_state* s, silk_decoder_control* c, int16_t* signal, int length);

}  // namespace zorva::silk
