// Speex and AMR-WB decoding through the holder, and WAV parsing, on arbitrary bytes: every decode
// must stay inside its input and hand over only whole buffers.
#include <cstddef>
#include <cstdint>

#include "media/codecs/Codec.h"
#include "media/device/Wav.h"

using namespace zorva::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)wav_parse(data, size);
  if (size < 1) return 0;
  static CAudioDecoder speex, amrwb;
  static bool ready = speex.Prepare(kCodecSpeex, 20, 8000, 1, 16, 0) && amrwb.Prepare(kCodecAmrWb, 0, 0, 0, 0, 0);
  if (!ready) return 0;
  DecodeCallback sink;
  sink.fn = [](double, std::int32_t, audio_buffer* b) { buf_release(b); };
  CAudioDecoder& dec = data[0] & 1 ? amrwb : speex;
  int consumed = dec.Decode(data + 1, static_cast<unsigned>(size - 1), sink);
  if (consumed > static_cast<int>(size - 1)) __builtin_trap();
  dec.Recover(data[0] >> 5, sink);
  return 0;
}
