#include "media/processing/FarChannel.h"

#include <speex/speex_resampler.h>

#include <cstring>

#include "media/base/MediaLog.h"

namespace zorva::media {
namespace {

template <typename T>
void ensure(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

}  // namespace

CFarChannel::CFarChannel(int far_rate, int far_channels, int processor_rate, int processor_channels)
    : far_rate_(far_rate), far_channels_(far_channels), processor_rate_(processor_rate),
      processor_channels_(processor_channels) {}

CFarChannel::~CFarChannel() { DestroyResampler(); }

void CFarChannel::DestroyResampler() {
  if (resampler_) speex_resampler_destroy(resampler_);
  resampler_ = nullptr;
}

bool CFarChannel::Init() {
  media_log("CFarChannel::Init %d %d, %d", far_rate_, far_channels_, processor_rate_);
  if (resampler_ || far_rate_ == processor_rate_) return true;
  const spx_uint32_t channels = far_channels_ == 2 && processor_channels_ == 2 ? 2 : 1;
  int err = 0;
  resampler_ = speex_resampler_init(channels, static_cast<spx_uint32_t>(far_rate_),
                                    static_cast<spx_uint32_t>(processor_rate_), 1, &err);
  if (!resampler_) return false;
  speex_resampler_skip_zeros(resampler_);
  return true;
}

bool CFarChannel::ReCreate(int processor_rate, int processor_channels) {
  DestroyResampler();
  processor_rate_ = processor_rate;
  processor_channels_ = processor_channels;
  return Init();
}

int CFarChannel::Convert(const std::int16_t* samples, int count, const std::int16_t** out) {
  const int frames = count / far_channels_;
  if (frames <= 0) return 0;
  // Channel conversion before resampling when the far side has more channels, after it when fewer.
  const bool down = far_channels_ == 2 && processor_channels_ == 1;
  const bool up = far_channels_ == 1 && processor_channels_ == 2;
  const std::int16_t* cur = samples;
  int cur_channels = far_channels_;
  if (down) {
    ensure(in_scratch_, static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
      in_scratch_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((samples[2 * i] + samples[2 * i + 1]) / 2);
    cur = in_scratch_.data();
    cur_channels = 1;
  }
  int out_frames = frames;
  if (resampler_) {
    const std::size_t capacity = static_cast<std::size_t>(frames) * static_cast<std::size_t>(processor_rate_) /
                                     static_cast<std::size_t>(far_rate_) + 16;
    ensure(out_scratch_, capacity * static_cast<std::size_t>(cur_channels) * (up ? 2 : 1));
    spx_uint32_t in_len = static_cast<spx_uint32_t>(frames), out_len = static_cast<spx_uint32_t>(capacity);
    speex_resampler_process_interleaved_int(resampler_, cur, &in_len, out_scratch_.data(), &out_len);
    out_frames = static_cast<int>(out_len);
    cur = out_scratch_.data();
  } else if (up) {
    ensure(out_scratch_, static_cast<std::size_t>(frames) * 2);
  }
  if (up) {
    // Duplicate from the end so that the conversion can run in place in the output scratch.
    if (cur != out_scratch_.data()) std::memcpy(out_scratch_.data(), cur, static_cast<std::size_t>(out_frames) * 2);
    for (int i = out_frames - 1; i >= 0; --i) {
      const std::int16_t s = out_scratch_[static_cast<std::size_t>(i)];
      out_scratch_[static_cast<std::size_t>(2 * i)] = s;
      out_scratch_[static_cast<std::size_t>(2 * i + 1)] = s;
    }
    cur = out_scratch_.data();
    cur_channels = 2;
  }
  *out = cur;
  return out_frames * cur_channels;
}

}  // namespace zorva::media
