#pragma once
// Long-term (pitch) prediction analysis of the SILK encoder: five-tap filters per 5 ms subframe found
// by weighted least squares, smoothed across the frame, quantised with one of three codebooks by a
// rate-distortion search, and the LTP analysis filter. All on caller buffers and the stack.
#include <cstdint>

#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

inline constexpr int kLtpOrder = 5;
inline constexpr int kMaxLdlOrder = 16;
inline constexpr int32_t kLtpMiddleAvgRdQ14 = 11010;

// Correlation matrix (order × order, row-major) of x (L + order - 1 samples); *shift is the least
// shift on input and the one used on output.
void SKP_Silk_corrMatrix_FIX(const int16_t* x, int L, int order, int head_room, int32_t* m, int* shift);
void SKP_Silk_corrVector_FIX(const int16_t* x, const int16_t* t, int L, int order, int32_t* v, int shift);
void SKP_Silk_regularize_correlations_FIX(int32_t* m, int32_t* energy, int32_t noise, int order);
// Solves A x = b (A symmetric positive, M <= 16, row-major) in Q16.
void SKP_Silk_solve_LDL_FIX(int32_t* a, int m, const int32_t* b, int32_t* x_q16);
[[nodiscard]] int32_t SKP_Silk_residual_energy16_covar_FIX(const int16_t* c, const int32_t* w, const int32_t* v,
                                                           int32_t energy, int d, int c_q);
void SKP_Silk_fit_LTP(const int32_t* taps_q16, int16_t* taps_q14);
void SKP_Silk_scale_vector32_Q26_lshift_18(int32_t* v, int32_t gain_q26, int n);

// residual: the pitch residual, with at least `offset` samples of history before the frame and
// 4 * L samples from there; lags must lie in 1..offset - 2 (others are clamped into it).
void SKP_Silk_find_LTP_FIX(int16_t* taps_q14, int32_t (*wltp)[25], int32_t* coding_gain_q7, const int16_t* residual,
                           const int* lags, const int32_t* w_q15, int L, int offset, int* corr_rshifts);

void SKP_Silk_VQ_WMat_EC_FIX(int* index, int32_t* rd_q14, const int16_t* target_q14, const int32_t* w_q18,
                             const std::array<int16_t, 5>* cb_q14, const int16_t* rates_q6, int32_t mu_q8, int k);
void SKP_Silk_quant_LTP_gains_FIX(int16_t* taps_q14, int* indices, int* periodicity, const int32_t (*wltp)[25],
                                  int32_t mu_q8, bool low_complexity, const SilkTables& tables);

// x starts p samples before the frame (and holds at least max lag + 2 samples before that);
// out gets four blocks of L + p samples.
void SKP_Silk_LTP_analysis_filter_FIX(int16_t* out, const int16_t* x, const int16_t* taps_q14, const int* lags,
                                      const int32_t* inv_gains_q16, int L, int p);

}  // namespace zorva::silk
