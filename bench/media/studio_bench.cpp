// The studio's hot paths beside plain stdio doing the same work: feeding one packet while
// recording (the packet's buffer made, the record written, the buffer released) against a malloc,
// a copy and the same three writes; and listing the speakers of a ten-minute record file against
// a plain read of every record.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "media/base/AudioBuffer.h"
#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/studio/AudioStudio.h"

namespace zorva::media {
namespace {

int quiet(const char*, ...) { return 0; }

std::vector<std::uint8_t> packet(std::uint32_t uid, int frame) {
  media_packet_header h{};
  h.kind = 2;
  h.uid = uid;
  h.payload_type = 21;
  std::vector<std::uint8_t> out(sizeof h + static_cast<std::size_t>(frame), 0x5a);
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

void BM_StudioFeedRecording(benchmark::State& state) {
  media_set_log_hook(quiet);
  const auto bytes = packet(7, static_cast<int>(state.range(0)));
  CAudioStudio studio;
  studio.RecordStart("/dev/null", nullptr, nullptr);
  for (auto _ : state) {
    audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(b->data, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(studio.RecordFeed(b, nullptr));
  }
  studio.RecordStop(nullptr, nullptr);
}

void BM_PlainRecordWrite(benchmark::State& state) {
  const auto bytes = packet(7, static_cast<int>(state.range(0)));
  std::FILE* f = std::fopen("/dev/null", "wb");
  std::uint32_t time = 0;
  for (auto _ : state) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    ++time;
    std::fwrite(&time, 4, 1, f);
    std::fwrite(&length, 4, 1, f);
    std::fwrite(copy, 1, length, f);
    std::free(copy);
    benchmark::ClobberMemory();
  }
  std::fclose(f);
}

// Ten minutes of 20-byte frames every 20 ms, three speakers.
const std::string& ten_minute_file() {
  static const std::string path = [] {
    std::string p = "/tmp/zorva_studio_bench_" + std::to_string(::getpid()) + ".zrec";
    std::FILE* f = std::fopen(p.c_str(), "wb");
    RecordHeader h;
    h.stop = 600000;
    record_header_write(f, h);
    for (std::uint32_t t = 0; t < 600000; t += 20) {
      const auto bytes = packet(t / 20 % 3, 20);
      record_write(f, t, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_StudioReplayUids(benchmark::State& state) {
  media_set_log_hook(quiet);
  CAudioStudio studio;
  studio.ReplayPrepare(ten_minute_file().c_str(), nullptr);
  int uids[8];
  for (auto _ : state) benchmark::DoNotOptimize(studio.ReplayUids(uids, 8));
  studio.ReplayClose();
}

void BM_PlainRecordScan(benchmark::State& state) {
  std::FILE* f = std::fopen(ten_minute_file().c_str(), "rb");
  std::vector<std::uint8_t> body;
  for (auto _ : state) {
    std::fseek(f, kRecordHeaderSize, SEEK_SET);
    std::uint32_t head[2];
    int uids[8], count = 0;
    while (std::fread(head, 4, 2, f) == 2) {
      body.resize(head[1]);
      if (std::fread(body.data(), 1, head[1], f) != head[1]) break;
      int uid;
      std::memcpy(&uid, body.data() + 4, 4);
      bool seen = false;
      for (int i = 0; i < count; ++i) seen |= uids[i] == uid;
      if (!seen && count < 8) uids[count++] = uid;
    }
    benchmark::DoNotOptimize(count);
  }
  std::fclose(f);
}

BENCHMARK(BM_StudioFeedRecording)->Arg(20)->Arg(160);
BENCHMARK(BM_PlainRecordWrite)->Arg(20)->Arg(160);
BENCHMARK(BM_StudioReplayUids)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRecordScan)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorva::media

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter(
      {{"BM_StudioFeedRecording", "BM_PlainRecordWrite", "studio feed while recording / plain malloc and writes"},
       {"BM_StudioReplayUids", "BM_PlainRecordScan", "speakers of a ten-minute file / plain record scan"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::remove(zorva::media::ten_minute_file().c_str());
  benchmark::Shutdown();
  return 0;
}
