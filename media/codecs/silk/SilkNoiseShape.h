#pragma once
// Noise-shaping analysis, prefilter and gain processing of the SILK encoder, and the per-frame
// control record the encoder's analysis stages fill in for the quantisers and the bitstream.
#include <cstdint>

namespace zorva::silk {

inline constexpr int kMaxShapeLpcOrder = 16;
inline constexpr int kMaxShapeWindow = 360;  // 5 ms plus two 5 ms look-aheads at 24 kHz

// What the analysis of one frame decides.
struct silk_frame_control {
  int lag_index = 0;
  int contour_index = 0;
  int periodicity_index = 0;
  int ltp_index[4] = {};
  int nlsf_indices[10] = {};
  int nlsf_interp_coef_q2 = 4;
  int gains_indices[4] = {};
  int seed = 0;
  int ltp_scale_index = 0;
  int rate_level_index = 0;
  int quant_offset_type = 0;
  int signal_type = 1;
  int pitch_lags[4] = {};
  int lbrr_flag = 0;
  int32_t gains_q16[4] = {};
  int16_t pred_coef_q12[2][16] = {};
  int16_t ltp_coef_q14[20] = {};
  int32_t ltp_scale_q14 = 0;
  int16_t ar1_q13[64] = {};
  int16_t ar2_q13[64] = {};
  int32_t lf_shp_q14[4] = {};
  int32_t gains_pre_q14[4] = {};
  int32_t harm_boost_q14[4] = {};
  int32_t tilt_q14[4] = {};
  int32_t harm_shape_gain_q14[4] = {};
  int32_t lambda_q10 = 0;
  int32_t input_quality_q14 = 0;
  int32_t coding_quality_q14 = 0;
  int32_t hp_cutoff_hz = 0;
  int32_t current_snr_db_q7 = 0;
  int32_t sparseness_q8 = 0;
  int32_t lpc_pred_gain_q16 = 0;
  int32_t ltp_coding_gain_q7 = 0;
  int32_t input_quality_bands_q15[4] = {};
  int32_t input_tilt_q15 = 0;
  int32_t res_energy[4] = {};
  int res_energy_q[4] = {};
};

struct silk_shape_state {
  int32_t harm_boost_smth_q16 = 0;
  int32_t harm_shape_gain_smth_q16 = 0;
  int32_t tilt_smth_q16 = 0;
};

struct silk_prefilter_state {
  int16_t ltp_shp_buf[512] = {};
  int32_t ar_shp_state[kMaxShapeLpcOrder + 1] = {};
  int ltp_shp_buf_idx = 0;
  int32_t lf_ar_shp_q12 = 0;
  int32_t lf_ma_shp_q12 = 0;
  int16_t harm_hp = 0;
  int lag_prev = 100;
};

// What the shaping reads of the encoder's settings and state.
struct NoiseShapeSettings {
  int fs_khz = 16;
  int subframe_length = 80;
  int la_shape = 80;
  int shape_win_length = 240;
  int shaping_lpc_order = 16;
  int32_t warping_q16 = 0;
  int32_t snr_db_q7 = 0;
  int32_t buffered_in_channel_ms = 0;
  int32_t speech_activity_q8 = 0;
  int32_t inband_fec_snr_comp_q8 = 0;
  int32_t ltp_corr_q15 = 0;
  int n_states_delayed_decision = 1;
  int frames_in_packet = 0;
};

void SKP_Silk_warped_autocorrelation_FIX(int32_t* corr, int* scale, const int16_t* x, int32_t warping_q16, int n,
                                         int order);
int32_t SKP_Silk_schur64(int32_t* rc_q16, const int32_t* r, int order);
void SKP_Silk_k2a_Q16(int32_t* a_q24, const int32_t* rc_q16, int order);
void SKP_Silk_warped_LPC_analysis_filter_FIX(int32_t* state, int16_t* res, const int16_t* coef_q13,
                                             const int16_t* in, int32_t warping_q16, int n, int order);

// x_frame must have la_shape samples before it and shape_win_length - la_shape after the start of
// the last subframe; pitch_res holds the frame's pitch residual. Returns false (nothing written)
// on settings outside the encoder's range.
bool SKP_Silk_noise_shape_analysis_FIX(const NoiseShapeSettings& s, int32_t* avg_gain_q16, silk_shape_state* shape,
                                       silk_frame_control* ctrl, const int16_t* pitch_res, const int16_t* x_frame);
void SKP_Silk_prefilter_FIX(const NoiseShapeSettings& s, silk_prefilter_state* p, const silk_frame_control& ctrl,
                            int16_t* out, const int16_t* x_frame);
void SKP_Silk_process_gains_FIX(const NoiseShapeSettings& s, int* prev_gain_index, silk_frame_control* ctrl);

}  // namespace zorva::silk
