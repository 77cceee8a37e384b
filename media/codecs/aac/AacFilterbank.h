#pragma once
// The inverse filterbank: inverse MDCT (through a 512-point mixed-radix or a 64-point radix-4
// FFT), the sine and Kaiser-Bessel-derived windows and overlap-add, in 32-bit integers with
// headroom measured at every stage. Windows and twiddles are computed from their formulas once.

#include <array>
#include <cstdint>

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

// Rising window halves in Q15 (1.0 stored as 32767): shape 0 sine, 1 Kaiser-Bessel derived.
const std::array<int16_t, 1024>& long_window(int shape);
const std::array<int16_t, 128>& short_window(int shape);
// Twiddle tables of the rotations: entry k packs 2^15/sqrt(2) cos and sin of 2 pi (k + 1/8) / N.
const std::array<int32_t, 512>& exp_rotation_N_2048();
const std::array<int32_t, 64>& exp_rotation_N_256();

// 512 complex values (re, im interleaved) in place; returns the input shift; `or_mag` in/out.
int mix_radix_fft(int32_t* data, uint32_t* or_mag);

// Inverse MDCT of N/2 coefficients (N = 2048 or 256) at exponent `exponent` with the window's
// magnitude value; writes N samples to `out` and returns their exponent (31 for silence, 10 for
// an unsupported N). `data` is used as work space.
int imdct_fxp(int32_t* data, int16_t* out, int n, int exponent, uint32_t magnitude);

// Aligns a channel's band exponents to their minimum; returns it and fills the per-window
// magnitude values.
int q_normalize(int32_t* q_format, const FrameInfo& fi, int32_t* abs_max_per_window, int32_t* coef);

// Inverse filterbank of one channel: `stride` 1 writes consecutive samples, 2 every second one.
void trans4m_freq_2_time(int32_t* coef, int32_t* overlap, int16_t* out, int stride, WINDOW_SEQUENCE wnd,
                         int shape_prev, int shape_this, int exponent, const int32_t* abs_max_per_window,
                         int16_t* y, int32_t* frame);

}  // namespace zorva::aac
