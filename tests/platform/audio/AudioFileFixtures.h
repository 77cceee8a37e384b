#pragma once
// Audio files made in the test from the committed speech fixture (data/codecs/speech_22050.raw,
// 16-bit little-endian mono at 22050 Hz) with libavcodec's encoders and libavformat's muxers, so no
// encoded file is committed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/recordingfiles/SpeechFiles.h"

namespace zorva::platform::audio::testing {

using recordingfiles::Container;
using recordingfiles::EncodedFile;

inline std::vector<std::int16_t> speech22050(double seconds) {
  std::string dir = std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
  return recordingfiles::speech22050(dir + "/codecs/speech_22050.raw", seconds);
}

// Encodes `seconds` of speech into `container` (AAC-LC for MP4 and ADTS, MP3 through libmp3lame).
// `ok` is false when the encoder is not present.
inline EncodedFile encodeSpeech(Container container, double seconds) {
  return recordingfiles::encodeSpeech(container, speech22050(seconds));
}

}  // namespace zorva::platform::audio::testing
