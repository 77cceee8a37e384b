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

// Calls f(window, filter, coefficients) for every filter of order above 0 whose range is not
// empty, window by window; the coefficient store advances by the order of every such filter.
template <typename F>
void for_each_tns_filter(const FrameInfo& fi, const TNS_frame_info& tns, F&& f) {
  int filter = 0;
  int coef_at = 0;
  for (int w = 0; w < fi.num_win; ++w) {
    for (int i = 0; i < tns.n_filt[static_cast<size_t>(w)]; ++i, ++filter) {
      const TNSfilt& flt = tns.filt[static_cast<size_t>(filter)];
      if (flt.order <= 0) continue;
      const int32_t* a = &tns.lpc_coef[static_cast<size_t>(coef_at)];
      coef_at += flt.order;
      if (flt.stop_coef > flt.start_coef) f(w, flt, a);
    }
  }
}

// All-pole filter over `count` lines (direction +1 upward, -1 downward); returns the input shift.
int tns_ar_filter(int32_t* lines, int count, int direction, const int32_t* a, int Q, int order);
// TNS synthesis on a channel's spectrum, moving the exponents of the filtered bands.
void apply_tns(int32_t* coef, int32_t* q_format, const FrameInfo& fi, const TNS_frame_info& tns);

}  // namespace zorva::aac
