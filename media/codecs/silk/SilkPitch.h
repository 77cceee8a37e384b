#pragma once
// The SILK encoder's pitch analysis: a voiced/unvoiced decision and one pitch lag per 5 ms subframe,
// found in three stages (4 kHz coarse search, 8 kHz refinement over lag contours, and at rates above
// 8 kHz a final search at the internal rate), plus the small routines it shares with the prediction
// and noise-shaping analysis (sine window, autocorrelation, Schur recursion, reflection to
// prediction coefficients, inner products). Everything works on caller buffers and the stack.
#include <cstdint>

#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

inline constexpr int kPitchMaxLpcOrder = 16;
inline constexpr int kPitchMaxBuffer = 2 * 480 + 48;  // two 20 ms frames and 2 ms look-ahead at 24 kHz
inline constexpr int kSignalVoiced = 0;
inline constexpr int kSignalUnvoiced = 1;

// Largest absolute value; 32767 stands for -32768. Returns 0 for an empty vector.
[[nodiscard]] int32_t SKP_Silk_int16_array_maxabs(const int16_t* x, int n);
// Sum of products with 32-bit wrap-around.
[[nodiscard]] int32_t SKP_Silk_inner_prod_aligned(const int16_t* a, const int16_t* b, int n);
[[nodiscard]] int64_t SKP_Silk_inner_prod16_aligned_64(const int16_t* a, const int16_t* b, int n);
// Window type 1 rises, type 2 falls; n is a multiple of 4 in 16..120 (other lengths copy the input).
void SKP_Silk_apply_sine_window_new(int16_t* out, const int16_t* in, int type, int n);
// r[0..lags-1] = autocorrelation >> *scale.
void SKP_Silk_autocorr(int32_t* r, int* scale, const int16_t* x, int n, int lags);
// Reflection coefficients (Q15) from order+1 correlations; returns the residual energy.
int32_t SKP_Silk_schur(int16_t* rc_q15, const int32_t* r, int order);
// Prediction coefficients (Q24) from reflection coefficients (Q15).
void SKP_Silk_k2a(int32_t* a_q24, const int16_t* rc_q15, int order);
// Right shift that keeps sums of `block` squared samples inside 30 bits.
[[nodiscard]] int SKP_FIX_P_Ana_find_scaling(const int16_t* x, int n, int block);

// The stage-3 store: per subframe, per contour, five neighbouring lags.
using PitchStage3Store = int32_t[4][34][5];
void SKP_FIX_P_Ana_calc_corr_st3(PitchStage3Store& cross, const int16_t* signal, int start_lag, int subfr_len,
                                 int complexity, const SilkTables& tables);
void SKP_FIX_P_Ana_calc_energy_st3(PitchStage3Store& energy, const int16_t* signal, int start_lag, int subfr_len,
                                   int complexity, const SilkTables& tables);

struct PitchCoreResult {
  int pitch_lags[4] = {};
  int lag_index = 0;
  int contour_index = 0;
};

// Core search over 40 ms of whitened signal at fs_khz (8, 12, 16 or 24); complexity 0..2.
// Returns kSignalVoiced or kSignalUnvoiced; *ltp_corr_q15 is read and written.
int SKP_Silk_pitch_analysis_core(const int16_t* signal, PitchCoreResult* out, int32_t* ltp_corr_q15, int prev_lag,
                                 int32_t threshold1_q16, int32_t threshold2_q15, int fs_khz, int complexity,
                                 bool for_outside_use, const SilkTables& tables);

// What the per-frame pitch search reads of the encoder.
struct PitchAnalysisInput {
  int fs_khz = 16;
  int frame_length = 320;         // 20 ms
  int la_pitch = 32;              // 2 ms
  int pitch_lpc_win_length = 384; // 24 ms
  int lpc_order = 12;             // pitch_estimation_lpc_order
  int complexity = 2;
  int32_t threshold_q16 = 0;
  int32_t speech_activity_q8 = 0;
  int prev_signal_type = kSignalUnvoiced;
  int prev_lag = 0;
  int32_t input_tilt_q15 = 0;
};

struct PitchAnalysisResult {
  PitchCoreResult lags;
  int signal_type = kSignalUnvoiced;
  int32_t lpc_pred_gain_q16 = 0;
};

// x_buf holds 2 * frame_length + la_pitch samples; the whitened signal of the same length goes to
// `residual` (residual_capacity must hold it). Returns false, touching nothing, on settings
// outside the encoder's range or a buffer too small.
bool SKP_Silk_find_pitch_lags_FIX(const PitchAnalysisInput& in, PitchAnalysisResult* out, int32_t* ltp_corr_q15,
                                  int16_t* residual, int residual_capacity, const int16_t* x_buf,
                                  const SilkTables& tables);

}  // namespace zorva::silk
