// The stream mixer against 1 to 8 inputs: mono 16 kHz speech-like tones into stereo 44.1 kHz, 10 ms
// per pull. The peer does the same work with speexdsp and a plain averaging loop, no handles,
// locks or carried input.
#include <speex/speex_resampler.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "bench/media/MixerLoop.h"
#include "media/device/EntryPool.h"
#include "media/processing/GenericMixer.h"

namespace zorva::media {
namespace {

constexpr int kInRate = 16000, kOutRate = 44100, kOutFrames = 441;

std::vector<std::int16_t> tone(double freq) {
  std::vector<std::int16_t> v(kInRate);
  for (int i = 0; i < kInRate; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * freq * i / kInRate));
  return v;
}

struct Source {
  std::vector<std::int16_t> samples;
  std::size_t pos = 0;
  static int pull(void* user, audio_buffer* list, audio_buffer*) {
    auto* s = static_cast<Source*>(user);
    auto* out = reinterpret_cast<std::int16_t*>(list->data);
    int n = list->length / 2;
    for (int i = 0; i < n; ++i) {
      out[i] = s->samples[s->pos];
      s->pos = (s->pos + 1) % s->samples.size();
    }
    return n * 2;
  }
};

void BM_GenericMixer10ms(benchmark::State& state) {
  entry_init(8);
  const int inputs = static_cast<int>(state.range(0));
  audio_format out_fmt{2, kOutRate, 16}, in_fmt{1, kInRate, 16};
  int mixer = generic_mixer_create(&out_fmt, 8);
  std::vector<Source> sources(static_cast<std::size_t>(inputs));
  for (int i = 0; i < inputs; ++i) {
    sources[static_cast<std::size_t>(i)].samples = tone(200 + 50 * i);
    generic_mixer_config_input(mixer, -1, &in_fmt, Source::pull, &sources[static_cast<std::size_t>(i)]);
  }
  run_mixer_pulls(state, mixer, kOutFrames);
  generic_mixer_destroy(mixer);
}

void BM_PlainResampleAndAverage10ms(benchmark::State& state) {
  const int inputs = static_cast<int>(state.range(0));
  std::vector<Source> sources(static_cast<std::size_t>(inputs));
  std::vector<SpeexResamplerState*> resamplers;
  for (int i = 0; i < inputs; ++i) {
    sources[static_cast<std::size_t>(i)].samples = tone(200 + 50 * i);
    int err = 0;
    resamplers.push_back(speex_resampler_init(1, kInRate, kOutRate, 3, &err));
  }
  std::vector<std::vector<std::int16_t>> in(static_cast<std::size_t>(inputs), std::vector<std::int16_t>(161)),
      mono(static_cast<std::size_t>(inputs), std::vector<std::int16_t>(kOutFrames));
  std::vector<std::int16_t> out(kOutFrames * 2);
  for (auto _ : state) {
    for (int i = 0; i < inputs; ++i) {
      auto& s = sources[static_cast<std::size_t>(i)];
      audio_buffer req{nullptr, nullptr, 160 * 2, reinterpret_cast<std::uint8_t*>(in[static_cast<std::size_t>(i)].data()), nullptr};
      Source::pull(&s, &req, nullptr);
      spx_uint32_t n_in = 160, n_out = kOutFrames;
      speex_resampler_process_int(resamplers[static_cast<std::size_t>(i)], 0, in[static_cast<std::size_t>(i)].data(), &n_in,
                                  mono[static_cast<std::size_t>(i)].data(), &n_out);
    }
    for (int k = 0; k < kOutFrames; ++k) {
      int sum = 0;
      for (int i = 0; i < inputs; ++i) sum += mono[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
      auto v = static_cast<std::int16_t>(sum / inputs);
      out[static_cast<std::size_t>(2 * k)] = out[static_cast<std::size_t>(2 * k + 1)] = v;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  for (auto* r : resamplers) speex_resampler_destroy(r);
}

BENCHMARK(BM_GenericMixer10ms)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainResampleAndAverage10ms)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorva::media

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter(
      {{"BM_GenericMixer10ms", "BM_PlainResampleAndAverage10ms", "stream mixer / speexdsp with a plain average"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
