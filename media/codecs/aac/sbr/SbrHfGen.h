#pragma once
// High-frequency generation: chirp factors from the inverse-filtering modes, a second-order
// predictor per low band (complex, or real with the degree of aliasing), and the patches that
// copy and whiten low bands into the SBR range.

#include <cstdint>

#include "media/codecs/aac/sbr/SbrDecoder.h"

namespace zorva::aac {

// Chirp factors (Q29) per noise band from this frame's and the previous frame's modes.
void sbr_inv_filt_levelemphasis(const int* invf_mode, const int* invf_mode_prev, int nq, int32_t* bw,
                                const int32_t* bw_prev);

// Predictor coefficients of one band in Q28 (|a| < 4): complex on the complex path.
struct SbrPredictor {
  int32_t a0re = 0, a0im = 0, a1re = 0, a1im = 0;
  int32_t reflection = 0;  // real-valued path: -phi01 / phi11 in Q30, clamped to [-1, 1]
};
// From the 40 low-band slots of band k (`im` null on the real-valued path).
SbrPredictor sbr_predictor(const std::array<std::array<int32_t, 32>, kSbrLowSlots>& re,
                           const std::array<std::array<int32_t, 32>, kSbrLowSlots>* im, int k);

// Fills the high band over the frame's slots, `patchInfo`, `highSubband`, the chirp factors
// and, on the real-valued path, the degree of aliasing.
void sbr_generate_high_freq(SBR_FRAME_DATA* f, SBR_DEC* dec, SbrWork* work, bool lc);

}  // namespace zorva::aac
