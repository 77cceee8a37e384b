// The render path: one 20 ms render cycle of the output unit (the device's buffer wrapped, the
// player's mixer pulled from the speakers' decoding streams, 8 kHz Speex speakers resampled into
// 44.1 kHz stereo, the echo reference queued) beside a plain mixer pull of the same inputs from
// ready PCM, in the same run. Every heap allocation made during the timed cycles is counted (the
// tracked allocator's and operator new's): the render path must make none once streams play.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "bench/media/MixerLoop.h"
#include "media/base/MediaClock.h"
#include "media/base/TrackedAlloc.h"
#include "media/codecs/Codec.h"
#include "media/device/EntryPool.h"
#include "media/engine/MediaEngine.h"

namespace {
std::atomic<std::uint64_t> g_new_calls{0};
}

// Out of line, so that the compiler never pairs an inlined release with an inlined allocation.
__attribute__((noinline)) void* operator new(std::size_t n) {
  g_new_calls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zorva::media {
namespace {

constexpr int kOutRate = 44100, kOutFrames = kOutRate / 50;  // 20 ms
constexpr int kFeedEvery = 40;                                // cycles between refills

std::uint64_t allocations() { return g_new_calls.load() + debug_alloc_count(); }

std::vector<std::int16_t> tone(int rate, double freq, int samples) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i)
    v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * freq * i / rate));
  return v;
}

// 20 ms Speex frames (8 kHz, quality 8) of a tone.
std::vector<std::vector<std::uint8_t>> speex_frames(int count, double freq) {
  static std::vector<std::vector<std::uint8_t>> out;
  out.clear();
  CAudioEncoder enc;
  enc.Prepare(kCodecSpeex, 8000, 1, 16, 8);
  auto pcm = tone(8000, freq, 160 * count);
  DecodeCallback sink;
  sink.fn = [](double, std::int32_t, audio_buffer* b) {
    out.emplace_back(b->data, b->data + b->length);
    buf_release(b);
  };
  enc.Encode(reinterpret_cast<const std::uint8_t*>(pcm.data()), static_cast<unsigned>(pcm.size() * 2), sink);
  return out;
}

// The voice operations of a channel that only hands over what the benchmark queued.
audio_buffer g_queued;
int fake_pull(audio_buffer* out, audio_buffer*) {
  buf_list_splice_tail(out, &g_queued);
  return 0;
}
int fake_stat(mc_handle, chan_stat*) { return -1; }
int fake_links(mc_handle, int) { return 0; }
int fake_adjust(mc_handle, int, int) { return 0; }
int fake_push(mc_handle, std::int32_t, audio_buffer* f, int, int) {
  buf_release(f);
  return 0;
}
const mc_net_ops kFakeOps = {fake_stat, fake_links, fake_adjust, fake_pull, fake_push};

struct Speakers {
  std::vector<std::vector<std::uint8_t>> frames = speex_frames(50, 300);
  std::uint32_t seq = 1;
  void queue(int speakers, int count) {
    for (int k = 0; k < count; ++k, seq += 2) {
      for (int s = 0; s < speakers; ++s) {
        const auto& f = frames[seq / 2 % frames.size()];
        audio_buffer* b = buf_alloc2(kMediaHeaderSize + static_cast<std::int32_t>(f.size()));
        set_packet_header(b, media_packet_header{kKindFullMessage, 100u + static_cast<std::uint32_t>(s), 501, seq, 0,
                                                 0xFFFFFFFFu, 0});
        std::memcpy(b->data + kMediaHeaderSize, f.data(), f.size());
        buf_link_tail(&g_queued, b);
      }
    }
  }
};

void BM_RenderCycle(benchmark::State& state) {
  const int speakers = static_cast<int>(state.range(0));
  entry_init(8);
  backend_init();
  buf_list_init(&g_queued);
  NullDevice device;
  AudioSession session;
  engine_options o;
  o.media_thread = false;
  o.render_format = {2, kOutRate, 16};
  o.voice.far_out = [](audio_buffer*, int, int, int) { return 1; };  // the echo reference is kept
  MediaEngine engine(device, session, o);
  player* p = engine.player_create(&generic_mop, 2, 16, kOutRate);
  const int slot = engine.network_stream_play({0, 0x1234, &kFakeOps}, p, nullptr);
  Speakers feed;
  feed.queue(speakers, 60);
  engine.pass();
  std::vector<std::int16_t> out(kOutFrames * 2), far(kOutRate * 2);
  for (int i = 0; i < 4; ++i) engine.output().render(out.data(), kOutFrames);  // first pulls
  std::uint64_t allocs = 0, cycles = 0;
  int until_feed = kFeedEvery;
  std::uint64_t before = allocations();
  for (auto _ : state) {
    engine.output().render(out.data(), kOutFrames);
    benchmark::ClobberMemory();
    ++cycles;
    if (--until_feed == 0) {
      state.PauseTiming();
      allocs += allocations() - before;
      feed.queue(speakers, kFeedEvery);
      engine.pass();  // decodes on the media thread's side, outside the render path
      engine.output().far_end().drain(far.data(), static_cast<int>(far.size()));  // the capture side's part
      until_feed = kFeedEvery;
      before = allocations();
      state.ResumeTiming();
    }
  }
  allocs += allocations() - before;
  state.counters["allocs_per_cycle"] = static_cast<double>(allocs) / static_cast<double>(cycles);
  state.counters["silent_cycles"] = static_cast<double>(engine.output().silent_cycles());
  engine.network_stream_stop(slot);
  engine.player_destroy(p);
  buf_list_release(&g_queued);
  backend_cleanup();
}

struct Source {
  std::vector<std::int16_t> samples = tone(8000, 300, 8000);
  std::size_t pos = 0;
  static int pull(void* user, audio_buffer* list, audio_buffer*) {
    auto* s = static_cast<Source*>(user);
    const auto n = static_cast<std::size_t>(list->length / 2);
    for (std::size_t i = 0; i < n; ++i, s->pos = (s->pos + 1) % s->samples.size())
      reinterpret_cast<std::int16_t*>(list->data)[i] = s->samples[s->pos];
    return list->length;
  }
};

void BM_PlainMixerPull(benchmark::State& state) {
  const int inputs = static_cast<int>(state.range(0));
  entry_init(8);
  const audio_format out_fmt{2, kOutRate, 16}, in_fmt{1, 8000, 16};
  const int mixer = generic_mixer_create(&out_fmt, 8);
  std::vector<Source> sources(static_cast<std::size_t>(inputs));
  for (Source& s : sources) generic_mixer_config_input(mixer, -1, &in_fmt, Source::pull, &s);
  run_mixer_pulls(state, mixer, kOutFrames);
  generic_mixer_destroy(mixer);
}

BENCHMARK(BM_RenderCycle)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMixerPull)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorva::media

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter(
      {{"BM_RenderCycle", "BM_PlainMixerPull", "render cycle from decoding streams / plain mixer pull"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
