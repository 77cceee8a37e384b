#pragma once
// 16-bit PCM WAV files: reading whole, and the header of a file being written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/device/AudioFormat.h"

namespace zorva::media {

struct WavData {
  audio_format format;
  std::vector<std::int16_t> samples;  // interleaved
};

// The file's samples, or an error text (not RIFF/WAVE, not 16-bit PCM, truncated chunks).
struct WavRead {
  std::optional<WavData> wav;
  std::string error;
};
WavRead wav_parse(const std::uint8_t* data, std::size_t size);
WavRead wav_read_file(const std::string& path);
// A 44-byte header for `data_bytes` bytes of PCM.
std::vector<std::uint8_t> wav_header(const audio_format& format, std::uint32_t data_bytes);

}  // namespace zorva::media
