// Composing a 100-frame 320×240 animated GIF into animation pictures: our split, repackage and
// compose against the toolkit decoding every frame of the same file in one go (the peer), in the
// same run. The peak resident size of the process after each is reported as a counter (MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "platform/ui/BitmapOps.h"
#include "widgets/AnimatedGif.h"

namespace {

constexpr int W = 320, H = 240, Frames = 100;

// LZW codes of 9 bits with a clear code every 254 pixels, so the code size never grows.
void pixels(std::vector<std::uint8_t>& out, int count, std::uint8_t index) {
  std::vector<std::uint8_t> packed;
  std::uint32_t acc = 0;
  int bits = 0;
  const auto code = [&](std::uint32_t c) {
    acc |= c << bits;
    bits += 9;
    while (bits >= 8) {
      packed.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  };
  for (int i = 0; i < count; ++i) {
    if (i % 254 == 0) code(256);
    code(index);
  }
  code(257);
  if (bits) packed.push_back(static_cast<std::uint8_t>(acc));
  out.push_back(8);
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + n));
  }
  out.push_back(0);
}

std::vector<std::uint8_t> animation() {
  std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', W & 0xFF, W >> 8, H & 0xFF, H >> 8, 0xF7, 0, 0};
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 128});
  for (int f = 0; f < Frames; ++f) {
    const int x = (f * 3) % (W / 2), y = (f * 2) % (H / 2);
    const int w = W / 2, h = H / 2;
    b.insert(b.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>((f % 3 + 1) << 2), 4, 0, 0, 0});
    b.insert(b.end(), {0x2C, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(y), 0,
                       static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(h), 0, 0});
    pixels(b, w * h, static_cast<std::uint8_t>(f * 7));
  }
  b.push_back(0x3B);
  return b;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ComposeGif(benchmark::State& state) {
  const auto file = animation();
  for (auto _ : state) {
    const auto composed = zorva::ui::AnimatedGif::compose(zorva::ui::AnimatedGif::decodeGIF(file));
    if (composed.snapshots.size() != Frames) state.SkipWithError("frames missing");
    benchmark::DoNotOptimize(composed.snapshots.data());
  }
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_ComposeGif)->Arg(Frames)->Unit(benchmark::kMillisecond);

void BM_ToolkitGifFrames(benchmark::State& state) {
  const auto file = animation();
  for (auto _ : state) {
    const auto frames = zorva::ui::decodeAnimationFrames(file);
    if (frames.size() != Frames) state.SkipWithError("frames missing");
    benchmark::DoNotOptimize(frames.data());
  }
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_ToolkitGifFrames)->Arg(Frames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter({{"BM_ComposeGif", "BM_ToolkitGifFrames", "split and compose / toolkit frames"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
