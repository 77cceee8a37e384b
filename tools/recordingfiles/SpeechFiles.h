#pragma once
// Recordings made from speech with FFmpeg's encoders and muxers (AAC-LC in MP4 or ADTS, MP3 when
// libavcodec has its encoder), so that no encoded file is kept in the source tree: the embedded
// world's recordings, the tests' and the benchmarks' files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorva::recordingfiles {

// `seconds` of the committed speech (16-bit little-endian mono at 22050 Hz), repeated when more
// is asked than the file holds; empty when the file cannot be read.
std::vector<std::int16_t> speech22050(const std::filesystem::path& rawFile, double seconds);

struct EncodedFile {
  std::vector<std::uint8_t> bytes;
  std::vector<int> packetSizes;         // as the encoder gave them (no container framing)
  std::vector<std::uint8_t> extradata;  // the encoder's decoder configuration
  std::int64_t samples = 0;             // input samples encoded
  int sampleRate = 0;
  bool ok = false;
};

enum class Container { MP4, MP4FastStart, ADTS, MP3 };

// Encodes mono 22050 Hz samples into the container at 48 kbit/s; `ok` is false when the encoder
// is not present or the file cannot be written.
EncodedFile encodeSpeech(Container container, const std::vector<std::int16_t>& pcm);

// Writes the given AAC packets (1024 frames each, mono) as they are into the container (MP4 or
// MP4 with its index first): files whose packets no encoder makes, such as very small ones.
EncodedFile muxAac(Container container, int sampleRate, const std::vector<std::uint8_t>& extradata,
                   const std::vector<std::vector<std::uint8_t>>& packets);

}  // namespace zorva::recordingfiles
