#pragma once
// Shared signal routines of the SILK encoder and decoder: log/exp approximations, sigmoid,
// bandwidth expansion, energy, partial sorts, LPC stability, NLSF to LPC, and the small filters.
// All work on caller buffers and allocate nothing.

#include <cstdint>

namespace zorva::silk {

inline constexpr int kMaxLpcOrder = 16;

[[nodiscard]] int32_t SKP_Silk_lin2log(int32_t x);
[[nodiscard]] int32_t SKP_Silk_log2lin(int32_t v);
[[nodiscard]] int32_t SKP_Silk_sigm_Q15(int32_t x_q5);

void SKP_Silk_bwexpander(int16_t* a, int n, int32_t chirp_q16);
void SKP_Silk_bwexpander_32(int32_t* a, int n, int32_t chirp_q16);
void SKP_Silk_sum_sqr_shift(int32_t* energy, int* shift, const int16_t* x, int n);

void SKP_Silk_insertion_sort_increasing(int32_t* a, int* idx, int L, int K);
void SKP_Silk_insertion_sort_decreasing_int16(int16_t* a, int* idx, int L, int K);
void SKP_Silk_insertion_sort_increasing_all_values(int* a, int L);

// Return 1 when the filter is unstable, 0 when stable (inverse prediction gain in Q30 written then).
int SKP_Silk_LPC_inverse_pred_gain(int32_t* inv_gain_q30, const int16_t* a_q12, int order);
int SKP_Silk_LPC_inverse_pred_gain_Q24(int32_t* inv_gain_q30, const int32_t* a_q24, int order);

// The cosine table the NLSF conversion interpolates in (129 entries, Q12); supplied by the caller's tables.
void SKP_Silk_NLSF2A(int16_t* a_q12, const int* nlsf_q15, int order, const int32_t* cos_tab_q12);
void SKP_Silk_NLSF2A_stable(int16_t* a_q12, const int* nlsf_q15, int order, const int32_t* cos_tab_q12);
void SKP_Silk_NLSF_stabilize(int* nlsf_q15, const int* min_delta_q15, int L);

void SKP_Silk_MA_Prediction(const int16_t* in, const int16_t* b_q12, int32_t* state, int16_t* out, int n, int order);
void SKP_Silk_MA_Prediction_Q13(const int16_t* in, const int16_t* b_q13, int32_t* state, int16_t* out, int n,
                                int order);
void SKP_Silk_scale_copy_vector16(int16_t* out, const int16_t* in, int32_t gain_q16, int n);
void SKP_Silk_allpass_int(const int32_t* in_q25, int32_t* state, int32_t a_q15, int32_t* out, int n);
void SKP_Silk_biquad(const int16_t* in, const int16_t* b_q13, const int16_t* a_q13, int32_t* state, int16_t* out,
                     int n);
void SKP_Silk_biquad_alt(const int16_t* in, const int32_t* b_q28, const int32_t* a_q28, int32_t* state, int16_t* out,
                         int n);

// Comfort-noise synthesis filters: even order, state S[order-1] the newest sample (Q14), gain Q26.
void SKP_Silk_LPC_synthesis_filter(const int16_t* in, const int16_t* a_q12, int32_t gain_q26, int32_t* state,
                                   int16_t* out, int n, int order);
void SKP_Silk_LPC_synthesis_order16(const int16_t* in, const int16_t* a_q12, int32_t gain_q26, int32_t* state,
                                    int16_t* out, int n);

}  // namespace zorva::silk
