// Cost per 20 ms frame of Speex (8 kHz, quality 4) and AMR-WB (mode 8) through the codec holders,
// beside the libraries called directly on the same audio.
#include <speex/speex.h>
#include <opencore-amrwb/dec_if.h>
#include <vo-amrwbenc/enc_if.h>

#include <cmath>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "media/codecs/Codec.h"

namespace zorva::media {
namespace {

std::vector<std::int16_t> voice_like(int rate, int samples) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    double t = static_cast<double>(i) / rate;
    v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
        4000 * std::sin(2 * M_PI * 180 * t) + 2000 * std::sin(2 * M_PI * 720 * t) * (1 + std::sin(2 * M_PI * 3 * t)));
  }
  return v;
}

void drop(double, std::int32_t, audio_buffer* b) { buf_release(b); }

// Arg 0: Speex; 1: AMR-WB.
void BM_WrapperEncode20ms(benchmark::State& state) {
  bool amr = state.range(0) == 1;
  int rate = amr ? 16000 : 8000;
  auto pcm = voice_like(rate, rate);
  CAudioEncoder enc;
  enc.Prepare(amr ? kCodecAmrWb : kCodecSpeex, rate, 1, 16, amr ? 8 : 4);
  DecodeCallback sink;
  sink.fn = drop;
  const int frame = rate / 50;
  std::size_t pos = 0;
  for (auto _ : state) {
    enc.Encode(reinterpret_cast<const std::uint8_t*>(pcm.data() + pos), static_cast<unsigned>(frame * 2), sink);
    pos = (pos + static_cast<std::size_t>(frame)) % (pcm.size() - static_cast<std::size_t>(frame));
  }
}

void BM_LibraryEncode20ms(benchmark::State& state) {
  bool amr = state.range(0) == 1;
  int rate = amr ? 16000 : 8000;
  auto pcm = voice_like(rate, rate);
  const int frame = rate / 50;
  std::size_t pos = 0;
  std::uint8_t out[128];
  std::vector<std::int16_t> scratch(static_cast<std::size_t>(frame));
  if (amr) {
    void* st = E_IF_init();
    for (auto _ : state) {
      benchmark::DoNotOptimize(E_IF_encode(st, 8, pcm.data() + pos, out, 1));
      pos = (pos + static_cast<std::size_t>(frame)) % (pcm.size() - static_cast<std::size_t>(frame));
    }
    E_IF_exit(st);
    return;
  }
  void* st = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
  int q = 4, on = 1;
  speex_encoder_ctl(st, SPEEX_SET_QUALITY, &q);
  speex_encoder_ctl(st, SPEEX_SET_HIGHPASS, &on);
  SpeexBits bits;
  speex_bits_init(&bits);
  for (auto _ : state) {
    std::copy_n(pcm.data() + pos, frame, scratch.data());
    speex_bits_reset(&bits);
    speex_encode_int(st, scratch.data(), &bits);
    benchmark::DoNotOptimize(speex_bits_write(&bits, reinterpret_cast<char*>(out), sizeof out));
    pos = (pos + static_cast<std::size_t>(frame)) % (pcm.size() - static_cast<std::size_t>(frame));
  }
  speex_bits_destroy(&bits);
  speex_encoder_destroy(st);
}

// Encoded frames of one second, for the decode benchmarks.
std::vector<std::vector<std::uint8_t>> encoded(bool amr) {
  int rate = amr ? 16000 : 8000;
  auto pcm = voice_like(rate, rate);
  static std::vector<std::vector<std::uint8_t>> frames;
  frames.clear();
  CAudioEncoder enc;
  enc.Prepare(amr ? kCodecAmrWb : kCodecSpeex, rate, 1, 16, amr ? 8 : 4);
  DecodeCallback sink;
  sink.fn = [](double, std::int32_t, audio_buffer* b) {
    frames.emplace_back(b->data, b->data + b->length);
    buf_release(b);
  };
  enc.Encode(reinterpret_cast<const std::uint8_t*>(pcm.data()), static_cast<unsigned>(pcm.size() * 2), sink);
  return frames;
}

void BM_WrapperDecode20ms(benchmark::State& state) {
  bool amr = state.range(0) == 1;
  auto frames = encoded(amr);
  CAudioDecoder dec;
  dec.Prepare(amr ? kCodecAmrWb : kCodecSpeex, static_cast<int>(frames[0].size()), amr ? 16000 : 8000, 1, 16, 0);
  DecodeCallback sink;
  sink.fn = drop;
  std::size_t i = 0;
  for (auto _ : state) {
    auto& f = frames[i++ % frames.size()];
    dec.Decode(f.data(), static_cast<unsigned>(f.size()), sink);
  }
}

void BM_LibraryDecode20ms(benchmark::State& state) {
  bool amr = state.range(0) == 1;
  auto frames = encoded(amr);
  std::int16_t out[640];
  std::size_t i = 0;
  if (amr) {
    void* st = D_IF_init();
    for (auto _ : state) {
      D_IF_decode(st, frames[i++ % frames.size()].data(), out, 0);
      benchmark::DoNotOptimize(out[0]);
    }
    D_IF_exit(st);
    return;
  }
  void* st = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
  int on = 1;
  speex_decoder_ctl(st, SPEEX_SET_ENH, &on);
  speex_decoder_ctl(st, SPEEX_SET_HIGHPASS, &on);
  SpeexBits bits;
  speex_bits_init(&bits);
  for (auto _ : state) {
    auto& f = frames[i++ % frames.size()];
    speex_bits_read_from(&bits, reinterpret_cast<const char*>(f.data()), static_cast<int>(f.size()));
    speex_decode_int(st, &bits, out);
    benchmark::DoNotOptimize(out[0]);
  }
  speex_bits_destroy(&bits);
  speex_decoder_destroy(st);
}

BENCHMARK(BM_WrapperEncode20ms)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryEncode20ms)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapperDecode20ms)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryDecode20ms)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorva::media

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter({{"BM_WrapperEncode20ms", "BM_LibraryEncode20ms", "encode through the holder / library (0 Speex, 1 AMR-WB)"},
                                        {"BM_WrapperDecode20ms", "BM_LibraryDecode20ms", "decode through the holder / library (0 Speex, 1 AMR-WB)"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
