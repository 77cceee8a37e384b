// Fuzz target: an SBR payload read as the decoder will: header, band tables from it, then single
// or pair channel data, delta decoding and dequantisation. Nothing may be read or written out of
// bounds. The test table set is read from $ZORVA_DATA_DIR/codecs or from the source tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/aac/AacTableFile.h"
#include "tests/media/codecs/aac/AacTableLocator.h"
#include "media/codecs/aac/sbr/SbrBands.h"
#include "media/codecs/aac/sbr/SbrParse.h"
#include "media/codecs/aac/sbr/SbrPayload.h"

namespace {

const zorva::aac::AacTables& tables() { return zorva::aac::test::located_test_tables(__FILE__, "/../../"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorva::aac;
  if (size < 2 || size > 1024) return 0;
  const bool pair = data[0] & 1;
  const int32_t rates[4] = {32000, 44100, 48000, 22050};
  BIT_BUFFER b{data + 1, static_cast<uint32_t>(8 * (size - 1)), 0};
  SBR_FRAME_DATA left, right;
  if (buf_get_1bit(&b)) sbr_get_header_data(&left.header, &b, kSbrStateRunning);
  SbrFreqTables t;
  const SbrBandHeader h{rates[(data[0] >> 1) & 3], left.header.startFreq, left.header.stopFreq, left.header.freqScale,
                        left.header.alterScale, left.header.noiseBands, left.header.xoverBand};
  if (sbr_reset_bands(h, &t) != 0) return 0;
  for (SBR_FRAME_DATA* f : {&left, &right}) {
    f->nSfb = {t.nSfbLo, t.nSfbHi};
    f->nNoiseBands = t.nNoiseBandsDec;
    f->lowResOffset = t.lowResOffset;
    f->header.ampResolution = left.header.ampResolution;
  }
  const int status = pair ? sbr_get_cpe(tables(), &left, &right, &b) : sbr_get_sce(tables(), &left, &b);
  if (status != 0) return 0;
  for (SBR_FRAME_DATA* f : {&left, &right}) {
    sbr_decode_envelope(f);
    decode_noise_floorlevels(f);
  }
  if (pair && left.coupling) {
    sbr_envelope_unmapping(&left, &right);
  } else {
    sbr_requantize_envelope_data(&left);
    sbr_requantize_envelope_data(&right);
  }
  return 0;
}
