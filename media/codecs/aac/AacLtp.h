#pragma once
// Long-term prediction: an estimate of the current frame cut from the channel's recent output,
// windowed and transformed with the forward MDCT, and added to the bands that ask for it.

#include <cstdint>

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

// The weighted estimate (2048 samples, Q15) for lag `lag`; returns the headroom bits for
// 16-bit processing.
int long_term_prediction(int weight_index, int lag, const int16_t* time_buffer, int ltp_state, const int32_t* overlap,
                         int32_t* predicted);
// Forward MDCT of 2048 samples into 1024 coefficients (in place, over `x`); returns the
// exponent offset (43 for silence). `scratch` holds 1024 int32.
int mdct_fxp(int32_t* x, int32_t* scratch);
// Windows the estimate for the window sequence and transforms it; `q` in: headroom, out: the
// spectrum's exponent.
void trans4m_time_2_freq_fxp(int32_t* x, WINDOW_SEQUENCE wnd, int shape_prev, int shape_this, int* q,
                             int32_t* scratch);
// TNS in analysis form on the predicted spectrum: the exact inverse of the synthesis filter.
void apply_tns_analysis(int32_t* coef, const FrameInfo& fi, const TNS_frame_info& tns);
// Adds the predicted spectrum (exponent `pred_q`) to the flagged bands below max_sfb.
void long_term_synthesis(int max_sfb, const int16_t* band_tops, const int* band_flags, int32_t* coef,
                         int32_t* q_format, const int32_t* predicted, int pred_q);

}  // namespace zorva::aac
