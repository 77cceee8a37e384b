#pragma once
// The stages after parsing: stereo tools, noise substitution, prediction, TNS and the inverse
// filterbank, run once per frame for every channel.

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

// Runs the tools and the inverse filterbank for every channel of the frame. When `to_output`
// is set the PCM goes straight to `output` (interleaved, stride 2), else into each channel's
// time buffer after its 288 samples of SBR analysis history. 0, or a nonzero status when there
// is no output buffer.
int reconstruct_channels(tDec_Int_File* s, int16_t* output, bool to_output);

}  // namespace zorva::aac
