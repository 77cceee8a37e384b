#pragma once
// The QMF banks of SBR: a 32-band analysis of the core signal and a 64-band synthesis (32-band
// in down-sampled mode), each complex-valued (mono streams) or real-valued (the low-complexity
// path of stereo streams). The windows come from the table file's prototype, normalised to unit
// gain. The modulations run as fast transforms in 64-bit integers with rounded Q30 twiddles: the
// complex banks as a DCT-IV/DST-IV pair (through a complex FFT of half the size) after a phase turn
// per band, the real banks as a DCT-III (analysis) or DCT-II (synthesis) split down to 8 points.
// Values are shifted up to 26 significant bits per block (128-bit products above that). They match
// the direct modulation sums over Q24 tables (the tests' reference) within two units plus those
// sums' own table rounding.
//
// Scales: a core sinusoid gives complex subband samples of 2^9 times the standard's analysis
// (X_k = 2 sum u_n exp(i pi (k + 1/2)(2n - 1/2) / 64)); the real bank gives 2^10 times
// 2 sum u_n cos(pi (k + 1/2)(2n - 96) / 64). The synthesis takes its input at 2^10 times the
// standard's subband scale (complex) or at twice it (real), so analysis -> synthesis returns the
// core signal at unit gain on every path.

#include <cstdint>

#include "media/codecs/aac/AacTables.h"

namespace zorva::aac {

inline constexpr int kQmfSynthesisState = 1152;      // delay-line values kept between frames, 64 bands
inline constexpr int kQmfSynthesisStateDown = 576;   // the same, 32 bands
inline constexpr int kQmfSynthesisWork = 32 * 128 + kQmfSynthesisState;

// One analysis slot from the 320 samples ending at `newest` (newest[-319 .. 0]). Bands from
// `bands` to 31 are set to 0. `im` is null on the real-valued path.
void qmf_analysis(const AacTables& t, const int16_t* newest, int bands, int32_t* re, int32_t* im);

// One synthesis slot: 64 (down: 32) inputs, `im` null on the real-valued path. The slot's new
// delay-line values go to v[0 .. 127] (down: 0 .. 63); v[128 ..] holds the older ones (1152 of
// them, down 576). Writes 64 (32) samples to `out`, `stride` apart, saturated to 16 bits.
void qmf_synthesis(const AacTables& t, const int32_t* re, const int32_t* im, bool down, int32_t* v, int16_t* out,
                   int stride);

}  // namespace zorva::aac
