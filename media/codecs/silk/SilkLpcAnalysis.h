#pragma once
// Short-term prediction analysis of the SILK encoder: the modified Burg method, LPC to NLSF
// conversion, the choice of an interpolated first half-frame, the multi-stage NLSF quantiser and
// the residual energies the gain processing needs. All on caller buffers and the stack.
#include <cstdint>

#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

inline constexpr int32_t kBurgWhiteNoiseQ32 = 107374;  // 2.5e-5
inline constexpr int kMaxBurgInput = 4 * (120 + 16);   // four 5 ms subframes at 24 kHz with history

// Q16 prediction coefficients (x[n] ~ sum a[k] x[n-1-k]) over nb_subfr subframes of subfr_length
// samples, order d <= 16; the residual energy is *res_nrg * 2^*res_nrg_q. Refuses (all zero, energy 0)
// lengths outside the encoder's range.
void SKP_Silk_burg_modified(int32_t* res_nrg, int* res_nrg_q, int32_t* a_q16, const int16_t* x, int subfr_length,
                            int nb_subfr, int32_t white_noise_frac_q32, int d);

[[nodiscard]] int32_t SKP_Silk_A2NLSF_eval_poly(const int32_t* p, int32_t x_q12, int dd);
// NLSFs (Q15, rising) of Q16 coefficients of even order <= 16; a_q16 may be bandwidth-expanded in place.
void SKP_Silk_A2NLSF(int* nlsf_q15, int32_t* a_q16, int d, const int32_t* cos_tab_q12);

// out[i] = x0[i] + (((x1[i] - x0[i]) * factor_q2) >> 2).
void SKP_Silk_interpolate(int* out, const int* x0, const int* x1, int factor_q2, int d);

// Even order; state holds the last `order` inputs (newest first) and is carried across calls.
void SKP_Silk_LPC_analysis_filter(const int16_t* in, const int16_t* b_q12, int16_t* state, int16_t* out, int n,
                                  int order);

// Four subframes of (subfr_length + order) samples each, the first `order` of each its history.
// Writes the NLSFs and the interpolation factor (4 = none).
void SKP_Silk_find_LPC_FIX(int* nlsf_q15, int* interp_coef_q2, const int* prev_nlsf_q15, bool allow_interpolation,
                           int order, const int16_t* x, int subfr_length, const int32_t* cos_tab_q12);

// Energies (and their Q) of the four subframes' residuals, scaled by each subframe's gain squared.
void SKP_Silk_residual_energy_FIX(int32_t* nrgs, int* nrgs_q, const int16_t* x, const int16_t (*a_q12)[16],
                                  const int32_t* gains_q16, int subfr_length, int order);

// The quantiser's weights for NLSFs of even order (each spacing at least 3 assumed).
void SKP_Silk_NLSF_VQ_weights_laroia(int* w_q6, const int* nlsf_q15, int d);
// err[i * n_vectors + j] (Q20) for inputs i and vectors j.
void SKP_Silk_NLSF_VQ_sum_error_FIX(int32_t* err_q20, const int* in_q15, const int* w_q6, const int16_t* cb_q15,
                                    int n_inputs, int n_vectors, int d);

inline constexpr int kMaxNlsfSurvivors = 16;

// Multi-stage search with `survivors` (1..16) candidates; writes the stage indices and replaces
// the NLSFs by their quantised form.
void SKP_Silk_NLSF_MSVQ_encode_FIX(int* indices, int* nlsf_q15, const SilkNlsfCodebook& cb, const int* prev_nlsf_q15,
                                   const int* w_q6, int32_t mu_q15, int32_t penalty_q16, int survivors, int d,
                                   bool penalty_off);

struct NlsfQuantInput {
  int signal_type = 1;  // 0 voiced, 1 unvoiced
  int32_t speech_activity_q8 = 0;
  int32_t sparseness_q8 = 0;
  bool use_interpolated_nlsfs = false;
  bool after_reset = false;
  int interp_coef_q2 = 4;
  int survivors = 2;
  int order = 16;
};

// Quantises the NLSFs (in place), writes the stage indices and both halves' Q12 coefficients.
void SKP_Silk_process_NLSFs_FIX(const NlsfQuantInput& in, const SilkNlsfCodebook* const codebooks[2],
                                const int* prev_nlsf_q15, int* nlsf_q15, int* indices, int16_t (*pred_coef_q12)[16],
                                const int32_t* cos_tab_q12);

}  // namespace zorva::silk
