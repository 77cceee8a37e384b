// Feeds arbitrary bytes to the SILK decoder under the test tables: a sequence of calls, each with
// a lost flag, an output rate and a payload cut from the input. Nothing may read or write out of
// bounds; every call returns 0 or an error code and a whole frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/codecs/silk/SilkDecoder.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

using namespace zorva::silk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SilkTables& tables = testing::test_tables();
  constexpr int32_t kRates[8] = {8000, 11025, 12000, 16000, 22050, 24000, 44100, 48000};
  static silk_decoder_state state;
  SKP_Silk_SDK_InitDecoder(&state, &tables);
  silk_decode_control control;
  int16_t out[960];
  size_t at = 0;
  for (int call = 0; call < 12 && at + 2 <= size; ++call) {
    const uint8_t flags = data[at];
    const size_t length = std::min<size_t>(data[at + 1] * 5u, size - at - 2);
    at += 2;
    control.api_sample_rate = kRates[flags & 7];
    const int lost = (flags >> 3) & 1;
    int16_t n = 0;
    const int code = SKP_Silk_SDK_Decode(&state, &control, lost, data + at, static_cast<int>(length), out, &n);
    const bool expected = code == 0 || code == dec_error_payload_corrupt || code == dec_error_payload_too_large;
    if (!expected) std::abort();
    if (n != control.api_sample_rate / 50) std::abort();
    at += length;
  }
  return 0;
}
