#pragma once
// Envelope adjustment: scales the generated high band to the transmitted envelope, adds the
// noise floor and the sinusoids, limits the gains per limiter band and compensates with a boost,
// smooths the gains in time (complex path) and reduces the aliasing of the real-valued bank.

#include "media/codecs/aac/sbr/SbrDecoder.h"

namespace zorva::aac {

// Limiter band borders (relative to kx) of all four settings from the low-resolution table and
// the patches.
void sbr_create_limiter_bands(SBR_DEC* dec);

// One frame of one channel, over the high band that the generation filled.
void calc_sbr_envelope(const AacTables& t, SBR_FRAME_DATA* f, SBR_DEC* dec, SbrWork* work, bool lc);

// Mean energy of `n` values per slot (`im` null: real values, counted double), over slots
// [first, last) of entry m; exact for any slot count of a valid grid (up to 38).
Fx sbr_energy_estimate(const std::array<std::array<int32_t, kSbrHighBands>, kSbrHighSlots>& re,
                       const std::array<std::array<int32_t, kSbrHighBands>, kSbrHighSlots>* im, int m, int first,
                       int last);

}  // namespace zorva::aac
