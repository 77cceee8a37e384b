#pragma once
// Noise substitution, mid/side and intensity stereo on block-floating-point spectra: each tool
// moves the exponents of the bands it touches instead of rescaling whole spectra.

#include <cstdint>

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

// Fills `width` lines with noise of the band's energy; returns the band's exponent.
int gen_rand_vector(int32_t* lines, int width, uint32_t* seed, int noise_energy);
// Noise substitution of a channel whose bands are not paired with another channel's.
void pns_left(const FrameInfo& fi, SideInfo* side, int32_t* coef, uint32_t* seed);
void apply_ms_synt(const FrameInfo& fi, const int32_t* group, const int32_t* ms_used, const int32_t* cb_map_left,
                   int32_t* coef_left, int32_t* coef_right, int32_t* q_left, int32_t* q_right);
// Noise substitution and intensity stereo of the right channel of a pair.
void pns_intensity_right(int ms_mask_present, const FrameInfo& fi, const int32_t* ms_used, const SideInfo& left,
                         SideInfo* right, const int32_t* coef_left, int32_t* coef_right, const int32_t* q_left,
                         uint32_t* seed);

}  // namespace zorva::aac
