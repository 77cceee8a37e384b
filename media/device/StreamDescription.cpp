#include "media/device/StreamDescription.h"

namespace zorva::media {

void aufmt(const audio_format& format, stream_description* out, std::uint32_t extra_flags) {
  const auto channels = static_cast<std::uint32_t>(format.channels);
  const auto bits = static_cast<std::uint32_t>(format.bits);
  out->sample_rate = format.rate;
  out->format_id = kFormatLinearPcm;
  out->format_flags = kFormatFlagSignedInteger | kFormatFlagPacked | extra_flags;
  out->frames_per_packet = 1;
  out->channels_per_frame = (extra_flags & kFormatFlagNonInterleaved) ? 2 : channels;
  out->bits_per_channel = bits;
  out->bytes_per_frame = bits * channels / 8;
  out->bytes_per_packet = out->bytes_per_frame;
}

}  // namespace zorva::media
