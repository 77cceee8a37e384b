// Encoder cost per 20 ms frame at each complexity on one second of speech (16 kHz, 20 kbit/s, test
// tables), beside the Speex wideband encoder on the same samples; ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "media/codecs/silk/SilkEncoder.h"
#include "media/codecs/silk/SilkResampler.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

// One second of the committed speech file at 16 kHz (from 0.5 s on).
const std::vector<int16_t>& speech_16k() {
  static const std::vector<int16_t> pcm = [] {
    const auto all = testing::speech_file_at(16000);
    return std::vector<int16_t>(all.begin() + 8000, all.begin() + 24000);
  }();
  return pcm;
}

void BM_SilkEncode1s(benchmark::State& st) {
  const auto& pcm = speech_16k();
  silk_enc_control c;
  c.api_sample_rate = 16000;
  c.max_internal_sample_rate = 16000;
  c.packet_size = 320;
  c.bit_rate = 20000;
  c.complexity = static_cast<int32_t>(st.range(0));
  auto enc = std::make_unique<silk_encoder_state>();
  silk_enc_control status;
  SKP_Silk_SDK_InitEncoder(enc.get(), &status, &testing::test_tables());
  uint8_t out[1250];
  for (auto _ : st) {
    for (size_t at = 0; at + 320 <= pcm.size(); at += 320) {
      int16_t n = 1250;
      SKP_Silk_SDK_Encode(enc.get(), &c, &pcm[at], 320, out, &n);
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(BM_SilkEncode1s)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The Speex codec, loaded at run time so the build needs nothing of it.
struct Speex {
  using ModeGet = const void* (*)(int);
  using Init = void* (*)(const void*);
  using Ctl = int (*)(void*, int, void*);
  using Encode = int (*)(void*, int16_t*, void*);
  using BitsInit = void (*)(void*);
  using BitsReset = void (*)(void*);
  using BitsWrite = int (*)(void*, char*, int);
  using BitsDestroy = void (*)(void*);
  using Destroy = void (*)(void*);
  Speex() {
    lib = dlopen("libspeex.so.1", RTLD_NOW);
    if (lib == nullptr) return;
    mode = reinterpret_cast<ModeGet>(dlsym(lib, "speex_lib_get_mode"));
    init = reinterpret_cast<Init>(dlsym(lib, "speex_encoder_init"));
    ctl = reinterpret_cast<Ctl>(dlsym(lib, "speex_encoder_ctl"));
    encode = reinterpret_cast<Encode>(dlsym(lib, "speex_encode_int"));
    bits_init = reinterpret_cast<BitsInit>(dlsym(lib, "speex_bits_init"));
    bits_reset = reinterpret_cast<BitsReset>(dlsym(lib, "speex_bits_reset"));
    bits_write = reinterpret_cast<BitsWrite>(dlsym(lib, "speex_bits_write"));
    bits_destroy = reinterpret_cast<BitsDestroy>(dlsym(lib, "speex_bits_destroy"));
    destroy = reinterpret_cast<Destroy>(dlsym(lib, "speex_encoder_destroy"));
  }
  [[nodiscard]] bool ok() const {
    return mode && init && ctl && encode && bits_init && bits_reset && bits_write && bits_destroy && destroy;
  }
  void* lib = nullptr;
  ModeGet mode = nullptr;
  Init init = nullptr;
  Ctl ctl = nullptr;
  Encode encode = nullptr;
  BitsInit bits_init = nullptr;
  BitsReset bits_reset = nullptr;
  BitsWrite bits_write = nullptr;
  BitsDestroy bits_destroy = nullptr;
  Destroy destroy = nullptr;
};

void BM_SpeexEncode1s(benchmark::State& st) {
  static const Speex speex;
  if (!speex.ok()) {
    st.SkipWithError("libspeex.so.1 not installed (libspeex1)");
    return;
  }
  constexpr int kModeWideband = 1;
  constexpr int kSetQuality = 4;
  constexpr int kSetComplexity = 16;
  auto pcm = speech_16k();
  void* enc = speex.init(speex.mode(kModeWideband));
  int quality = 6;  // about 20 kbit/s in wideband
  int complexity = 1 + 2 * static_cast<int>(st.range(0));
  speex.ctl(enc, kSetQuality, &quality);
  speex.ctl(enc, kSetComplexity, &complexity);
  alignas(16) unsigned char bits[256] = {};
  speex.bits_init(bits);
  char out[1250];
  for (auto _ : st) {
    for (size_t at = 0; at + 320 <= pcm.size(); at += 320) {
      speex.bits_reset(bits);
      speex.encode(enc, &pcm[at], bits);
      benchmark::DoNotOptimize(speex.bits_write(bits, out, sizeof(out)));
    }
  }
  speex.bits_destroy(bits);
  speex.destroy(enc);
}
BENCHMARK(BM_SpeexEncode1s)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorva::silk

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Complexity 0, 1, 2 of SILK beside Speex wideband at complexity 1, 3, 5.
  zorva::bench::RatioReporter reporter({{"BM_SilkEncode1s", "BM_SpeexEncode1s", "SILK encoder / Speex wideband encoder"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
