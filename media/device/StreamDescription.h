#pragma once
// The description of a PCM stream as the sound hardware is told it: every format the device layer
// hands the hardware (the capture format, the output's and the mixer's) is built by aufmt.
#include <cstdint>

#include "media/device/AudioFormat.h"

namespace zorva::media {

inline constexpr std::uint32_t kFormatLinearPcm = 0x6c70636d;  // 'lpcm'
inline constexpr std::uint32_t kFormatFlagSignedInteger = 1u << 2;
inline constexpr std::uint32_t kFormatFlagPacked = 1u << 3;
inline constexpr std::uint32_t kFormatFlagNonInterleaved = 1u << 5;

struct stream_description {
  double sample_rate = 0;
  std::uint32_t format_id = 0;
  std::uint32_t format_flags = 0;
  std::uint32_t bytes_per_packet = 0;
  std::uint32_t frames_per_packet = 0;
  std::uint32_t bytes_per_frame = 0;
  std::uint32_t channels_per_frame = 0;
  std::uint32_t bits_per_channel = 0;
  friend bool operator==(const stream_description&, const stream_description&) = default;
};

// Linear PCM at the format's rate, signed integer and packed plus `extra_flags`, one frame per
// packet. A non-interleaved description carries two channels; the byte sizes are always those of
// the format's own channel count (bits × channels / 8).
void aufmt(const audio_format& format, stream_description* out, std::uint32_t extra_flags);

}  // namespace zorva::media
