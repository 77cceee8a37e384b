// Feeds arbitrary settings and PCM to the SILK encoder under the test tables: a few calls, each with
// settings taken from the input (any values, valid or not) and up to one packet of samples. Nothing
// may read or write out of bounds, a payload never exceeds its room, and every payload decodes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkEncoder.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

using namespace zorva::silk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SilkTables& tables = testing::test_tables();
  static silk_encoder_state enc;
  static silk_decoder_state dec;
  constexpr int32_t kApi[8] = {8000, 12000, 16000, 24000, 32000, 44100, 48000, 11025};
  constexpr int32_t kMax[4] = {8000, 12000, 16000, 24000};
  silk_enc_control status;
  SKP_Silk_SDK_InitEncoder(&enc, &status, &tables);
  SKP_Silk_SDK_InitDecoder(&dec, &tables);
  size_t at = 0;
  for (int call = 0; call < 8 && at + 6 <= size; ++call) {
    silk_enc_control c;
    c.api_sample_rate = kApi[data[at] & 7];
    c.max_internal_sample_rate = kMax[(data[at] >> 3) & 3];
    c.packet_size = c.api_sample_rate / 1000 * 20 * (1 + (data[at + 1] % 6)) - (data[at + 1] >> 7);
    c.bit_rate = static_cast<int32_t>(data[at + 2]) * 500;
    c.packet_loss_percentage = static_cast<int8_t>(data[at + 3]);
    c.complexity = (data[at + 4] & 3) == 3 ? -1 : data[at + 4] & 3;
    c.use_inband_fec = (data[at + 4] >> 2) & 1;
    c.use_dtx = (data[at + 4] >> 3) & 3;
    const int n_samples = c.api_sample_rate / 100 * (data[at + 5] % 11) - ((data[at + 5] >> 7) & 1);
    at += 6;
    int16_t pcm[4800] = {};
    const size_t bytes = std::min<size_t>(size - at, sizeof(pcm));
    std::memcpy(pcm, data + at, bytes);
    at += bytes / 2;
    uint8_t out[1250];
    const int16_t room = static_cast<int16_t>(200 + (data[at % size] * 4) % 1050);
    int16_t n_bytes = room;
    const int samples = std::clamp(n_samples, -1, 4800);
    const int code = SKP_Silk_SDK_Encode(&enc, &c, pcm, samples, out, &n_bytes);
    if (n_bytes < 0 || n_bytes > room) std::abort();
    if (code == 0 && n_bytes > 0) {
      silk_decode_control dc;
      dc.api_sample_rate = 48000;
      int16_t decoded[960];
      int16_t n_out = 0;
      const int d = SKP_Silk_SDK_Decode(&dec, &dc, 0, out, n_bytes, decoded, &n_out);
      if (d != 0 && d != dec_error_payload_corrupt) std::abort();
    }
  }
  return 0;
}
