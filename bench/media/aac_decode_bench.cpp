// AAC decoding cost per second of audio (LC stereo at 44.1 kHz; HE-AAC mono and stereo, a
// 22.05 kHz core with SBR to 44.1 kHz; frames written with the test writers and the test table
// set), and the inverse MDCT beside FFTW's DCT-IV doing the same transform sizes; ratios are
// printed as counters measured in the same run.
// The test table set is read from $ZORVA_DATA_DIR/codecs or from the source tree.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacFilterbank.h"
#include "media/codecs/aac/AacTableFile.h"
#include "tests/media/codecs/aac/AacTableLocator.h"
#include "tests/media/codecs/aac/AacElementWriter.h"
#include "tests/media/codecs/aac/SbrWriter.h"

namespace {

using namespace zorva::aac;

const AacTables& tables() { return zorva::aac::test::located_test_tables(__FILE__, "/../../"); }

struct Stream {
  std::vector<uint64_t> memory;
  tPVMP4AudioDecoderExternal ext{};
  std::vector<int16_t> pcm = std::vector<int16_t>(4096);
  std::vector<std::vector<uint8_t>> frames;

  // LC stereo at 44.1 kHz, or (sbr) HE-AAC with `channels` channels from a 22.05 kHz core.
  explicit Stream(bool sbr = false, int channels = 2) {
    memory.assign((PVMP4AudioDecoderGetMemRequirements() + 7) / 8, 0);
    ext.outputChannels = 2;
    ext.sbrEnabled = sbr ? 1 : 0;
    ext.outputSamples = pcm.data();
    ext.outputSamples2 = pcm.data() + 2048;
    PVMP4AudioDecoderInitLibrary(&ext, memory.data(), &tables());
    if (sbr) {
      PVMP4SetAudioConfig(&ext, memory.data(), 2, 22050, channels, 5);
    } else {
      PVMP4SetAudioConfig(&ext, memory.data(), 1, 44100, 2, 2);
    }
    // One second of frames: every band coded, books and values at random, like a busy mix; with
    // SBR, an envelope over the whole SBR range, noise, and a sinusoid.
    auto* s = static_cast<tDec_Int_File*>(static_cast<void*>(memory.data()));
    test::ElementWriter writer(tables(), s->longFrame, s->shortFrame);
    test::SbrWriter sbr_writer(tables(), 44100, {});
    test::SbrChannelSpec spec;
    spec.n_env = 2;
    spec.env = 20;
    spec.noise = 10;
    spec.invf = 2;
    spec.harmonic_band = 4;
    std::mt19937 rng(1);
    static const int kLimit[12] = {0, 1, 1, 2, 2, 4, 4, 7, 7, 12, 12, 60};
    for (int f = 0; f < (sbr ? 22 : 43); ++f) {
      test::IcsSpec ics;
      ics.max_sfb = s->longFrame.sfb_per_win[0];
      ics.quant.assign(1024, 0);
      for (int b = 0; b < ics.max_sfb; ++b) {
        const int book = 1 + static_cast<int>(rng() % 11);
        ics.books.push_back(book);
        ics.factors.push_back(110 + static_cast<int>(rng() % 8));
        const int lo = b > 0 ? s->longFrame.win_sfb_top[0][b - 1] : 0;
        for (int k = lo; k < s->longFrame.win_sfb_top[0][b]; ++k) {
          const int lim = std::min(kLimit[book], 3);
          ics.quant[static_cast<size_t>(k)] = static_cast<int>(rng() % static_cast<uint32_t>(2 * lim + 1)) - lim;
        }
      }
      ics.global_gain = ics.factors[0];
      test::BitWriter w;
      writer.element(w, channels, ics);
      if (sbr) {
        const std::vector<test::SbrChannelSpec> specs(static_cast<size_t>(channels), spec);
        test::SbrWriter::fill_element(w, sbr_writer.data(f % 8 == 0, specs), false);
      }
      w.put(7, 3).align();
      frames.push_back(w.data());
    }
  }
  void decode_second() {
    for (const auto& f : frames) {
      ext.inputData = f.data();
      ext.inputLength = static_cast<int32_t>(f.size());
      ext.consumedBytes = 0;
      ext.consumedBits = 0;
      if (PVMP4AudioDecodeFrame(&ext, memory.data()) != 0) std::abort();
    }
  }
};

void BM_AacDecodeLcStereoSecond(benchmark::State& state) {
  Stream stream;
  for (auto _ : state) {
    stream.decode_second();
    benchmark::DoNotOptimize(stream.pcm.data());
  }
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AacDecodeLcStereoSecond)->Unit(benchmark::kMillisecond);

// HE-AAC: one second of 44.1 kHz output (22 frames of 2048 samples per channel) from a
// 22.05 kHz core, mono (complex SBR path) and stereo (real-valued path); the counter gives the
// cost against LC stereo decoding of one second measured in the same run.
void BM_AacDecodeSbrSecond(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Stream stream(true, channels), lc;
  using Clock = std::chrono::steady_clock;
  double sbr_s = 0, lc_s = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    stream.decode_second();
    const auto t1 = Clock::now();
    lc.decode_second();
    const auto t2 = Clock::now();
    sbr_s += std::chrono::duration<double>(t1 - t0).count();
    lc_s += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(stream.pcm.data());
  }
  state.counters["ms_per_second"] = 1000 * sbr_s / static_cast<double>(state.iterations());
  state.counters["sbr_over_lc"] = sbr_s / lc_s;
}
BENCHMARK(BM_AacDecodeSbrSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Our inverse MDCT (16-bit output with exponent) beside FFTW: a DCT-IV of N/2 points plus the
// unfolding to N samples, which is the same transform in floating point.
void BM_ImdctBesideFftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int half = n / 2;
  std::mt19937 rng(2);
  std::vector<int32_t> coef(static_cast<size_t>(half)), work(static_cast<size_t>(half));
  for (auto& v : coef) v = static_cast<int32_t>(rng() % 2000001) - 1000000;
  uint32_t mag = 0;
  for (int32_t v : coef) mag |= static_cast<uint32_t>(v ^ (v >> 31));
  std::vector<int16_t> out(static_cast<size_t>(n));
  double* in = fftw_alloc_real(static_cast<size_t>(half));
  double* dct = fftw_alloc_real(static_cast<size_t>(half));
  std::vector<double> y(static_cast<size_t>(n));
  fftw_plan plan = fftw_plan_r2r_1d(half, in, dct, FFTW_REDFT11, FFTW_MEASURE);
  for (int k = 0; k < half; ++k) in[k] = coef[static_cast<size_t>(k)];
  const int q = half / 2;
  auto ours = [&] {
    std::copy(coef.begin(), coef.end(), work.begin());
    benchmark::DoNotOptimize(imdct_fxp(work.data(), out.data(), n, 20, mag));
  };
  auto peer = [&] {
    fftw_execute(plan);
    // Unfold the DCT-IV output u into the time-aliased inverse MDCT: y = [u2, -u2', -u1', -u1].
    for (int i = 0; i < q; ++i) {
      y[static_cast<size_t>(i)] = dct[q + i];
      y[static_cast<size_t>(q + i)] = -dct[half - 1 - i];
      y[static_cast<size_t>(2 * q + i)] = -dct[q - 1 - i];
      y[static_cast<size_t>(3 * q + i)] = -dct[i];
    }
    benchmark::DoNotOptimize(y.data());
  };
  using clock = std::chrono::steady_clock;
  double ours_ns = 0, peer_ns = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    for (int i = 0; i < 16; ++i) ours();
    auto t1 = clock::now();
    for (int i = 0; i < 16; ++i) peer();
    auto t2 = clock::now();
    ours_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    peer_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    rounds += 16;
  }
  state.counters["ours_ns"] = ours_ns / static_cast<double>(rounds);
  state.counters["fftw_ns"] = peer_ns / static_cast<double>(rounds);
  state.counters["ours_over_fftw"] = ours_ns / peer_ns;
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(dct);
}
BENCHMARK(BM_ImdctBesideFftw)->Arg(2048)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
