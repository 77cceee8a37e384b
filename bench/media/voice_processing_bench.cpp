// Voice processing per 10 ms block (mobile echo control with comfort noise, high-pass filter,
// fixed-digital gain, moderate noise suppression, voice detection) through HardWareOut and
// HardWareIn, beside webrtc-audio-processing called directly with the same settings. Speech at
// 8 and 16 kHz; the played side either at the processor's format or at 44.1 kHz stereo (then the
// peer averages the channels and resamples with speexdsp at quality 1, as the far channel does).
#include <speex/speex_resampler.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "media/processing/HardWare.h"

namespace zorva::media {
namespace {

constexpr int kFarRate = 44100, kFarFrames = 441;

// Speech-like test signal: a few harmonics under a syllable-rate envelope.
std::vector<std::int16_t> voice(int rate, int samples, double pitch) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const double t = double(i) / rate;
    const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
    double s = 0;
    for (int h = 1; h <= 5; ++h) s += std::sin(2 * M_PI * pitch * h * t) / h;
    v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(5000 * env * s);
  }
  return v;
}

struct Signals {
  std::vector<std::int16_t> far, far_stereo, near;
  explicit Signals(int rate) {
    far = voice(rate, rate, 140);
    const auto far44 = voice(kFarRate, kFarRate, 140);
    far_stereo.resize(far44.size() * 2);
    for (std::size_t i = 0; i < far44.size(); ++i) far_stereo[2 * i] = far_stereo[2 * i + 1] = far44[i];
    near = voice(rate, rate, 210);
    for (std::size_t i = 0; i < near.size(); ++i) near[i] = static_cast<std::int16_t>(near[i] / 2 + far[i] / 4);
  }
};

void BM_Wrapper(benchmark::State& state, bool far44) {
  const int rate = static_cast<int>(state.range(0)), block = rate / 100;
  const Signals sig(rate);
  auto p = std::make_unique<CAProcessor>();
  p->InitAudioP(rate);
  p->EnableAec(true, 0);
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(4 * block));
  std::size_t blk = 0;
  for (auto _ : state) {
    const std::size_t at = blk % 100;
    audio_buffer out = far44 ? audio_buffer{nullptr, nullptr, kFarFrames * 4,
                                            reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(sig.far_stereo.data() + at * kFarFrames * 2)), nullptr}
                             : audio_buffer{nullptr, nullptr, block * 2,
                                            reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(sig.far.data() + at * static_cast<std::size_t>(block))), nullptr};
    p->HardWareOut(&out, far44 ? kFarRate : rate, far44 ? 2 : 1, 40);
    std::memcpy(scratch.data() + 2 * block, sig.near.data() + at * static_cast<std::size_t>(block), static_cast<std::size_t>(block) * 2);
    audio_buffer in{nullptr, nullptr, block * 2, scratch.data() + 2 * block, nullptr};
    benchmark::DoNotOptimize(p->HardWareIn(&in, 10, 2 * block));
    benchmark::ClobberMemory();
    ++blk;
  }
}

void BM_Library(benchmark::State& state, bool far44) {
  using webrtc::AudioProcessing;
  const int rate = static_cast<int>(state.range(0)), block = rate / 100;
  const Signals sig(rate);
  std::unique_ptr<AudioProcessing> apm(AudioProcessing::Create());
  apm->Initialize(rate, rate, rate, AudioProcessing::kMono, AudioProcessing::kMono, AudioProcessing::kMono);
  apm->echo_control_mobile()->Enable(true);
  apm->echo_control_mobile()->enable_comfort_noise(true);
  apm->high_pass_filter()->Enable(true);
  apm->gain_control()->set_mode(webrtc::GainControl::kFixedDigital);
  apm->gain_control()->Enable(true);
  apm->voice_detection()->Enable(true);
  apm->noise_suppression()->Enable(true);
  apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
  int err = 0;
  SpeexResamplerState* rs = speex_resampler_init(1, kFarRate, static_cast<spx_uint32_t>(rate), 1, &err);
  speex_resampler_skip_zeros(rs);
  std::vector<std::int16_t> mono(kFarFrames), resampled(static_cast<std::size_t>(block) + 16);
  std::vector<std::int16_t> carry;
  webrtc::AudioFrame far, near;
  for (webrtc::AudioFrame* f : {&far, &near}) {
    f->sample_rate_hz_ = rate;
    f->num_channels_ = 1;
    f->samples_per_channel_ = static_cast<std::size_t>(block);
  }
  int level = 220;
  std::size_t blk = 0;
  for (auto _ : state) {
    const std::size_t at = blk % 100;
    if (far44) {
      const std::int16_t* s = sig.far_stereo.data() + at * kFarFrames * 2;
      for (int i = 0; i < kFarFrames; ++i) mono[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((s[2 * i] + s[2 * i + 1]) / 2);
      spx_uint32_t n_in = kFarFrames, n_out = static_cast<spx_uint32_t>(resampled.size());
      speex_resampler_process_int(rs, 0, mono.data(), &n_in, resampled.data(), &n_out);
      carry.insert(carry.end(), resampled.begin(), resampled.begin() + n_out);
      if (carry.size() >= static_cast<std::size_t>(block)) {
        std::memcpy(far.data_, carry.data(), static_cast<std::size_t>(block) * 2);
        carry.erase(carry.begin(), carry.begin() + block);
        apm->AnalyzeReverseStream(&far);
      }
    } else {
      std::memcpy(far.data_, sig.far.data() + at * static_cast<std::size_t>(block), static_cast<std::size_t>(block) * 2);
      apm->AnalyzeReverseStream(&far);
    }
    std::memcpy(near.data_, sig.near.data() + at * static_cast<std::size_t>(block), static_cast<std::size_t>(block) * 2);
    apm->gain_control()->set_stream_analog_level(level);
    apm->set_stream_delay_ms(50);
    apm->ProcessStream(&near);
    level = apm->gain_control()->stream_analog_level();
    benchmark::DoNotOptimize(apm->voice_detection()->stream_has_voice());
    benchmark::ClobberMemory();
    ++blk;
  }
  speex_resampler_destroy(rs);
}

BENCHMARK_CAPTURE(BM_Wrapper, same_format_far, false)->Arg(8000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Library, same_format_far, false)->Arg(8000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Wrapper, far_44k_stereo, true)->Arg(8000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Library, far_44k_stereo, true)->Arg(8000)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorva::media

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter(
      {{"BM_Wrapper/same_format_far", "BM_Library/same_format_far", "voice processing per 10 ms / library alone"},
       {"BM_Wrapper/far_44k_stereo", "BM_Library/far_44k_stereo",
        "voice processing with 44.1 kHz stereo played audio / library and speexdsp alone"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
