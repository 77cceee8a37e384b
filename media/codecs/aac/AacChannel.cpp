#include "media/codecs/aac/AacChannel.h"

#include "media/codecs/aac/AacDecoder.h"

namespace zorva::aac {

int huffdecode(int /*id*/, tDec_Int_File* /*s*/) { return MP4AUDEC_UNSUPPORTED; }

}  // namespace zorva::aac
