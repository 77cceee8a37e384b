// Fuzz target: the AAC decoder on arbitrary input, as a raw-block stream after configuration
// (LC mono, LC stereo, LTP, SBR at 22050 Hz dual-rate or down-sampled) or with ADTS/ADIF
// detection. The first byte picks the set-up; the rest is handed to the decoder frame by frame,
// as a caller would.
// The test table set is read from $ZORVA_DATA_DIR/codecs or from the source tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacTableFile.h"
#include "tests/media/codecs/aac/AacTableLocator.h"

namespace {

const zorva::aac::AacTables* tables() { return &zorva::aac::test::located_test_tables(__FILE__, "/../../"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorva::aac;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  std::vector<uint64_t> state((PVMP4AudioDecoderGetMemRequirements() + 7) / 8);
  std::vector<int16_t> pcm(4096);
  tPVMP4AudioDecoderExternal ext{};
  ext.outputChannels = 2;
  ext.sbrEnabled = (mode & 4) ? 1 : 0;
  ext.outputSamples = pcm.data();
  ext.outputSamples2 = pcm.data() + 2048;
  PVMP4AudioDecoderInitLibrary(&ext, state.data(), tables());
  switch (mode & 3) {
    case 0: break;  // ADTS or ADIF
    case 1: PVMP4SetAudioConfig(&ext, state.data(), 1, 44100, 1, (mode & 8) ? 4 : 2); break;
    case 2: PVMP4SetAudioConfig(&ext, state.data(), 1, 48000, 2, (mode & 8) ? 4 : 2); break;
    default: PVMP4SetAudioConfig(&ext, state.data(), (mode & 0x40) ? 1 : 2, 22050, 1 + ((mode >> 4) & 1), 5); break;
  }
  ext.inputData = data;
  ext.inputLength = static_cast<int32_t>(size);
  for (int call = 0; call < 16; ++call) {
    const int32_t before = ext.consumedBytes * 8 + ext.consumedBits;
    PVMP4AudioDecodeFrame(&ext, state.data());
    if ((mode & 0x20) && call == 7) PVMP4AudioDecoderResetBuffer(state.data());
    const int32_t after = ext.consumedBytes * 8 + ext.consumedBits;
    if (after > static_cast<int32_t>(8 * size)) std::abort();
    if (after == before && call > 1) break;
  }
  return 0;
}
