#pragma once
// A PCM format: channel count, sample rate in Hz, bits per sample (16 in practice).
namespace zorva::media {

struct audio_format {
  int channels = 1;
  int rate = 16000;
  int bits = 16;
};

}  // namespace zorva::media
