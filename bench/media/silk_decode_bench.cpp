// SILK decoding and resampling cost, each beside a peer doing comparable work in the same run:
// decoding 10 s of packets beside copying the same PCM, and the resampler beside SpeexDSP's
// resampler (quality 3, its VoIP setting) on the same rate pairs. Ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkResampler.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace {

using namespace zorva::silk;

constexpr int kPackets = 500;  // 10 s of 20 ms frames

std::vector<std::vector<uint8_t>> ten_seconds_of_packets(int fs_khz) {
  std::mt19937 rng(77);
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < kPackets; ++i) {
    packets.push_back(testing::write_packet(testing::test_tables(), fs_khz,
                                            {testing::random_frame(rng, testing::test_tables(), fs_khz, true)}));
  }
  return packets;
}

void BM_SilkDecode10s(benchmark::State& st) {
  const int fs_khz = static_cast<int>(st.range(0));
  const int api_rate = static_cast<int>(st.range(1));
  const auto packets = ten_seconds_of_packets(fs_khz);
  static silk_decoder_state decoder;
  silk_decode_control control;
  control.api_sample_rate = api_rate;
  int16_t out[960];
  for (auto _ : st) {
    SKP_Silk_SDK_InitDecoder(&decoder, &testing::test_tables());
    for (const auto& p : packets) {
      int16_t n = 0;
      SKP_Silk_SDK_Decode(&decoder, &control, 0, p.data(), static_cast<int>(p.size()), out, &n);
      benchmark::DoNotOptimize(out);
    }
  }
  // Seconds of audio decoded per second of CPU: the inverse of the real-time factor.
  st.counters["x_realtime"] = benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SilkDecode10s)->Args({24, 48000})->Args({16, 16000})->Args({8, 8000})->Unit(benchmark::kMillisecond);

// The peer: moving the same 10 s of output PCM through a frame buffer.
void BM_PcmCopy10s(benchmark::State& st) {
  const int api_rate = static_cast<int>(st.range(1));
  const int frame = api_rate / 50;
  std::vector<int16_t> pcm(static_cast<size_t>(frame) * kPackets, 1);
  std::vector<int16_t> out(static_cast<size_t>(frame));
  for (auto _ : st) {
    for (int i = 0; i < kPackets; ++i) {
      std::memcpy(out.data(), &pcm[static_cast<size_t>(i) * frame], static_cast<size_t>(frame) * sizeof(int16_t));
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_PcmCopy10s)->Args({24, 48000})->Args({16, 16000})->Args({8, 8000})->Unit(benchmark::kMillisecond);

std::vector<int16_t> one_second(int rate) {
  std::vector<int16_t> x(static_cast<size_t>(rate));
  for (int i = 0; i < rate; ++i) x[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
  return x;
}

void BM_SilkResample1s(benchmark::State& st) {
  const int in = static_cast<int>(st.range(0));
  const int out_rate = static_cast<int>(st.range(1));
  const auto x = one_second(in);
  std::vector<int16_t> y(static_cast<size_t>(out_rate / 50));
  silk_resampler_state s;
  SKP_Silk_resampler_init(&s, in, out_rate, &testing::test_tables());
  for (auto _ : st) {
    for (int at = 0; at + in / 50 <= in; at += in / 50) {
      SKP_Silk_resampler(&s, y.data(), &x[at], in / 50);
      benchmark::DoNotOptimize(y.data());
    }
  }
}
BENCHMARK(BM_SilkResample1s)->Args({24000, 48000})->Args({16000, 48000})->Args({24000, 16000})->Args({8000, 44100});

// SpeexDSP's resampler, loaded at run time so the codec's build needs nothing of it.
struct Speex {
  using Init = void* (*)(uint32_t, uint32_t, uint32_t, int, int*);
  using Process = int (*)(void*, uint32_t, const int16_t*, uint32_t*, int16_t*, uint32_t*);
  using Destroy = void (*)(void*);
  Speex() {
    lib = dlopen("libspeexdsp.so.1", RTLD_NOW);
    if (lib == nullptr) return;
    init = reinterpret_cast<Init>(dlsym(lib, "speex_resampler_init"));
    process = reinterpret_cast<Process>(dlsym(lib, "speex_resampler_process_int"));
    destroy = reinterpret_cast<Destroy>(dlsym(lib, "speex_resampler_destroy"));
  }
  void* lib = nullptr;
  Init init = nullptr;
  Process process = nullptr;
  Destroy destroy = nullptr;
};

void BM_SpeexResample1s(benchmark::State& st) {
  static const Speex speex;
  if (speex.init == nullptr || speex.process == nullptr) {
    st.SkipWithError("libspeexdsp.so.1 not installed (libspeexdsp-dev)");
    return;
  }
  const int in = static_cast<int>(st.range(0));
  const int out_rate = static_cast<int>(st.range(1));
  const auto x = one_second(in);
  std::vector<int16_t> y(static_cast<size_t>(out_rate / 50) + 16);
  int err = 0;
  void* r = speex.init(1, static_cast<uint32_t>(in), static_cast<uint32_t>(out_rate), 3, &err);
  for (auto _ : st) {
    for (int at = 0; at + in / 50 <= in; at += in / 50) {
      uint32_t in_len = static_cast<uint32_t>(in / 50);
      uint32_t out_len = static_cast<uint32_t>(y.size());
      speex.process(r, 0, &x[at], &in_len, y.data(), &out_len);
      benchmark::DoNotOptimize(y.data());
    }
  }
  speex.destroy(r);
}
BENCHMARK(BM_SpeexResample1s)->Args({24000, 48000})->Args({16000, 48000})->Args({24000, 16000})->Args({8000, 44100});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter({{"BM_SilkDecode10s", "BM_PcmCopy10s", "decoding / copying the PCM"},
                                       {"BM_SilkResample1s", "BM_SpeexResample1s", "SILK resampler / SpeexDSP resampler"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
