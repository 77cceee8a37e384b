#pragma once
// Temporal noise shaping side information and coefficient conversion.

#include <cstdint>

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

// Q31 inverse quantisation of a TNS coefficient index (-4..3 for 3-bit, -8..7 for 4-bit coefficients).
int32_t tns_coef_q31(int resolution, int index);
// Converts `order` coefficient indexes in place to direct-form coefficients; returns their Q
// (a coefficient holds its value times 2^(Q + 16)).
int tns_decode_coef(int order, int resolution, int32_t* coef);
// Reads the TNS data of a channel; returns 0 (lengths reaching below band 0 are clamped).
int get_tns(int max_sfb, BITS* bits, WINDOW_SEQUENCE wnd, const FrameInfo& fi, int sampling_rate_idx,
            TNS_frame_info* tns);

}  // namespace zorva::aac

namespace zorva::aac {

// All-pole filter over `count` lines (direction +1 upward, -1 downward); returns the input shift.
int tns_ar_filter(int32_t* lines, int count, int direction, const int32_t* a, int Q, int order);
// TNS synthesis on a channel's spectrum, moving the exponents of the filtered bands.
void apply_tns(int32_t* coef, int32_t* q_format, const FrameInfo& fi, const TNS_frame_info& tns);

}  // namespace zorva::aac
