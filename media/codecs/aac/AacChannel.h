#pragma once
// Reading single and pair channel elements: ics info, grouping, M/S masks, sections, scale
// factors and pulses, then the spectral data.

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

// Reads one element (id 0 single channel, 1 channel pair) and its channels' spectra.
// 0, or 1 for inconsistent side information / unsupported tools, -1 for bad spectral data.
int huffdecode(int id, tDec_Int_File* s);

}  // namespace zorva::aac
