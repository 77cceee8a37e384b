// Packets per second through the media packet decoder and the receive caches, beside a bare
// copy of the same bytes into preallocated storage; and the builders beside a plain byte append.
// The counter allocs_per_packet counts the tracked allocator's allocations per packet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/base/MediaClock.h"
#include "media/base/MediaPacket.h"
#include "media/base/TrackedAlloc.h"
#include "media/net/ReceiveCache.h"
#include "media/protocol/Builders.h"
#include "media/protocol/Decoder.h"

namespace {

using namespace zorva::media;

constexpr int kFrames = 4;
constexpr int kFrameBytes = 38;

// A proxy compact packet of four Speex frames (packing mode 1 indexes) for packet number seq.
std::string compact_packet(std::uint32_t seq) {
  std::string p(26, '\0');
  const std::uint32_t first = 0xB8000002u | (4u << 21);
  std::memcpy(&p[0], &first, 4);
  std::memcpy(&p[4], &seq, 4);
  const std::uint32_t stamp = 1, uid = 77, ssid = 3, frame_seq = seq * 4;
  std::memcpy(&p[8], &stamp, 4);
  std::memcpy(&p[12], &uid, 4);
  std::memcpy(&p[16], &ssid, 4);
  std::memcpy(&p[22], &frame_seq, 4);
  for (int i = 0; i < kFrames; ++i) {
    p.push_back(static_cast<char>(i));
    p.append(kFrameBytes, static_cast<char>('a' + i));
  }
  return p;
}

void release_chain(audio_buffer* first) {
  while (first->next != first) {
    audio_buffer* b = first->next;
    buf_unlink(b);
    b->release(b);
  }
  first->release(first);
}

void set_rates(benchmark::State& state, std::uint64_t allocs_before) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["allocs_per_packet"] = benchmark::Counter(
      static_cast<double>(debug_alloc_count() - allocs_before) / static_cast<double>(state.iterations()));
}

void BM_BareCopy(benchmark::State& state) {
  const std::string packet = compact_packet(2);
  std::vector<std::vector<std::uint8_t>> frames(kFrames, std::vector<std::uint8_t>(28 + kFrameBytes));
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      std::memcpy(frames[static_cast<std::size_t>(i)].data() + 28, packet.data() + 27 + i * (kFrameBytes + 1),
                  kFrameBytes);
    }
    benchmark::DoNotOptimize(frames.data());
    benchmark::ClobberMemory();
  }
  set_rates(state, debug_alloc_count());
}
BENCHMARK(BM_BareCopy);

void BM_Unpack(benchmark::State& state) {
  const std::string bytes = compact_packet(2);
  audio_buffer* packet = buf_alloc2(static_cast<std::int32_t>(bytes.size()));
  std::memcpy(packet->data, bytes.data(), bytes.size());
  const std::uint64_t allocs = debug_alloc_count();
  for (auto _ : state) {
    std::int32_t uri;
    audio_buffer* out = proto_packet_unpack(packet, &uri);
    benchmark::DoNotOptimize(out);
    release_chain(out);
  }
  set_rates(state, allocs);
  packet->release(packet);
}
BENCHMARK(BM_Unpack);

// Unpack and push into the receive caches; a pull every 80 ms of a clock that moves 20 ms per
// frame, so every frame goes through ordering and out again.
void BM_UnpackAndCache(benchmark::State& state) {
  auto clock = std::make_shared<zorva::ManualClock>();
  media_clock_use(clock);
  ReceiveCaches caches;
  std::vector<audio_buffer*> packets;
  for (std::uint32_t seq = 2; seq < 2 + 2 * 1024; seq += 2) {
    const std::string bytes = compact_packet(seq);
    audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(b->data, bytes.data(), bytes.size());
    packets.push_back(b);
  }
  audio_buffer out;
  buf_list_init(&out);
  std::size_t next = 0;
  const std::uint64_t allocs = debug_alloc_count();
  for (auto _ : state) {
    std::int32_t uri;
    audio_buffer* frames = proto_packet_unpack(packets[next], &uri);
    packets_stat stat;
    caches.cache_push(&stat, frames, 400, &caches);
    clock->advance(std::chrono::milliseconds(80));
    caches.cache_flush(&out, nullptr);
    buf_list_release(&out);
    if (++next == packets.size()) {
      // A new run of numbers: the old speaker's cache goes first.
      state.PauseTiming();
      caches.cache_clear2(&caches);
      for (std::size_t i = 0; i < packets.size(); ++i) {
        const std::uint32_t seq = static_cast<std::uint32_t>(2 + 2 * i);
        std::memcpy(packets[i]->data + 4, &seq, 4);
      }
      next = 0;
      state.ResumeTiming();
    }
  }
  set_rates(state, allocs);
  for (audio_buffer* b : packets) b->release(b);
  media_clock_use(nullptr);
}
BENCHMARK(BM_UnpackAndCache);

void BM_BareAppend(benchmark::State& state) {
  std::vector<std::string> frames(kFrames, std::string(kFrameBytes, 'a'));
  std::vector<std::uint8_t> out;
  out.reserve(256);
  for (auto _ : state) {
    out.assign(22, 0);
    for (int i = 0; i < kFrames; ++i) {
      out.push_back(static_cast<std::uint8_t>(i));
      out.insert(out.end(), frames[static_cast<std::size_t>(i)].begin(), frames[static_cast<std::size_t>(i)].end());
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_rates(state, debug_alloc_count());
}
BENCHMARK(BM_BareAppend);

// Builds one voice packet of four Speex frames per iteration with the given builder.
template <audio_buffer* (*Build)(const voice_meta&, const voice_frames&)>
void build_voice(benchmark::State& state, const voice_meta& meta) {
  audio_buffer frames;
  buf_list_init(&frames);
  for (int i = 0; i < kFrames; ++i) {
    audio_buffer* f = buf_alloc2(kFrameBytes);
    std::memset(f->data, 'a', kFrameBytes);
    buf_link_tail(&frames, f);
  }
  const std::uint64_t allocs = debug_alloc_count();
  for (auto _ : state) {
    audio_buffer* packet = Build(meta, {&frames, 0});
    benchmark::DoNotOptimize(packet);
    packet->release(packet);
  }
  set_rates(state, allocs);
  buf_list_release(&frames);
}

void BM_BuildCompact(benchmark::State& state) { build_voice<proto_audio_packet2>(state, {0, 1, 0, 1, 2, 3, 4}); }
BENCHMARK(BM_BuildCompact);

void BM_Build179(benchmark::State& state) { build_voice<proto_audio_packet>(state, {0xFFFFFFFF, 0, 0, 1, 2, 3, 4}); }
BENCHMARK(BM_Build179);

}  // namespace

BENCHMARK_MAIN();
