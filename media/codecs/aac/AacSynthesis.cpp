#include "media/codecs/aac/AacSynthesis.h"

#include "media/codecs/aac/AacDecoder.h"

namespace zorva::aac {

// The stereo tools, prediction, TNS and the inverse filterbank are still to come: until then a
// frame with channel elements is reported as not decodable instead of producing false output.
int reconstruct_channels(tDec_Int_File* /*s*/, int16_t* /*output*/, bool /*to_output*/) {
  return MP4AUDEC_UNSUPPORTED;
}

}  // namespace zorva::aac
