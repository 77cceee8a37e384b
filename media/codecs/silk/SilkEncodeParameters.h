#pragma once
// Writing one frame's parameters and pulses into the range coder, in the frame order the decoder reads.
#include <cstdint>

#include "media/codecs/silk/SilkNoiseShape.h"
#include "media/codecs/silk/SilkRangeCoder.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

// What the bitstream writer reads and keeps of the encoder.
struct EncodeParamsState {
  int fs_khz = 16;
  int frames_in_packet = 0;  // frames already coded into the current packet
  int type_offset_prev = 0;  // updated
  const SilkNlsfCodebook* nlsf_codebooks[2] = {};
  int vad_flag = 1;
};

// Writes everything up to and including the voice-activity flag (the caller adds the termination
// code). Refuses (writes nothing, returns false) indices outside their tables.
bool SKP_Silk_encode_parameters(EncodeParamsState* s, const silk_frame_control& ctrl, silk_range_coder_state* rc,
                                const int8_t* pulses, const SilkTables& tables);

}  // namespace zorva::silk
