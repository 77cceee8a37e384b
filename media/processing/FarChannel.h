#pragma once
// The far channel turns played audio (the output's rate and channels) into the echo reference
// at the processor's format: stereo averaged to mono or mono duplicated, then resampled with
// speexdsp at quality 1 when the rates differ. Its scratch buffers grow only when a larger
// buffer arrives.
#include <cstdint>
#include <vector>

struct SpeexResamplerState_;

namespace zorva::media {

class CFarChannel {
 public:
  CFarChannel(int far_rate, int far_channels, int processor_rate, int processor_channels);
  ~CFarChannel();
  CFarChannel(const CFarChannel&) = delete;
  CFarChannel& operator=(const CFarChannel&) = delete;

  // Logs the formats and makes the resampler when the rates differ; false when it cannot be made.
  bool Init();
  // The processor's format changed: the resampler is made again for it.
  bool ReCreate(int processor_rate, int processor_channels);
  // Samples in 10 ms of played audio.
  int BlockSize() const { return far_channels_ * far_rate_ / 100; }
  // Converts count interleaved far samples; the result (processor format) stays valid until the
  // next call. Returns its sample count (a trailing half frame is dropped).
  int Convert(const std::int16_t* samples, int count, const std::int16_t** out);

  int far_rate() const { return far_rate_; }
  int far_channels() const { return far_channels_; }

 private:
  void DestroyResampler();

  int far_rate_, far_channels_, processor_rate_, processor_channels_;
  std::vector<std::int16_t> in_scratch_;
  std::vector<std::int16_t> out_scratch_;
  SpeexResamplerState_* resampler_ = nullptr;
};

}  // namespace zorva::media
