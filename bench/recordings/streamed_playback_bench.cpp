// A minute of AAC-LC in MP4 (made from the speech fixture) played by the streamer from a local file
// through the file stream parser, the four 2048-byte buffers and the output queue (decoding and
// converting) into a sink that counts frames as fast as they come; beside it the same file decoded
// by `ffmpeg -f null` (when the program is installed) and by libavformat and libavcodec called
// directly. Times are CPU seconds of the process (or of the ffmpeg child), all threads counted.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "bench/media/BenchRatio.h"
#include "platform/NotificationCenter.h"
#include "recordings/AudioStreamer.h"
#include "tools/recordingfiles/SpeechFiles.h"

extern char** environ;

namespace zorva {
namespace {

constexpr double kSeconds = 60;

const std::filesystem::path& minuteFile() {
  static const std::filesystem::path path = [] {
    auto file = recordingfiles::encodeSpeech(recordingfiles::Container::MP4FastStart,
                                             recordingfiles::speech22050(std::string(ZORVA_BENCH_DATA_DIR) + "/codecs/speech_22050.raw", kSeconds));
    auto p = std::filesystem::temp_directory_path() / "zorva-streamed-playback-bench.m4a";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    return p;
  }();
  return path;
}

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

// Takes rendered audio as fast as the queue gives it, counting the periods that carried sound; waits
// a little after a silent period (the queue may still be decoding) instead of spinning.
class CountingSink final : public media::AudioDevice {
 public:
  explicit CountingSink(std::atomic<std::uint64_t>* frames) : frames_(frames) {}
  ~CountingSink() override { stop_render(); }
  const char* name() const override { return "counting"; }
  bool open(const media::audio_format&, const media::audio_format& render, int, media::DeviceCallbacks cb) override {
    format_ = render;
    cb_ = cb;
    return true;
  }
  bool start_capture() override { return false; }
  void stop_capture() override {}
  bool start_render() override {
    if (thread_.joinable()) return true;
    running_ = true;
    thread_ = std::thread([this] {
      const int frames = format_.rate / 50;
      std::vector<std::int16_t> period(static_cast<std::size_t>(frames * format_.channels));
      while (running_) {
        cb_.render(cb_.user, period.data(), frames);
        bool silent = true;
        for (std::int16_t v : period) silent = silent && v == 0;
        if (silent) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        } else {
          *frames_ += static_cast<std::uint64_t>(frames);
        }
      }
    });
    return true;
  }
  void stop_render() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<std::uint64_t>* frames_;
  media::audio_format format_{};
  media::DeviceCallbacks cb_{};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

void BM_Streamer(benchmark::State& state) {
  const std::string path = minuteFile().string();
  for (auto _ : state) {
    std::atomic<std::uint64_t> frames{0};
    NotificationCenter center;
    std::mutex lock;
    std::condition_variable idle;
    bool done = false;
    AudioStreamerEnvironment env;
    env.downloadUrls = [] { return std::vector<std::string>{"file://"}; };
    env.writeToFile = false;
    env.center = &center;
    env.makeDevice = [&frames] { return std::make_unique<CountingSink>(&frames); };
    const double before = cpuSeconds(RUSAGE_SELF);
    AudioStreamer streamer(path, env);
    center.addObserver(&idle, AudioStreamer::kStatusChangedNotification, &streamer, [&](const Notification&) {
      if (!streamer.isIdle()) return;
      std::lock_guard g(lock);
      done = true;
      idle.notify_all();
    });
    streamer.start();
    {
      std::unique_lock g(lock);
      idle.wait(g, [&] { return done; });
    }
    streamer.stop();
    state.SetIterationTime(cpuSeconds(RUSAGE_SELF) - before);
    if (streamer.errorCode() != 0) state.SkipWithError("the streamer failed");
    state.counters["audio_s"] = streamer.progress();
  }
}

void BM_FfmpegNull(benchmark::State& state) {
  const std::string path = minuteFile().string();
  for (auto _ : state) {
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    char* argv[] = {const_cast<char*>("ffmpeg"), const_cast<char*>("-v"), const_cast<char*>("quiet"),
                    const_cast<char*>("-nostdin"), const_cast<char*>("-i"), const_cast<char*>(path.c_str()),
                    const_cast<char*>("-f"), const_cast<char*>("null"), const_cast<char*>("-"), nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv, environ) != 0 || waitpid(child, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the ffmpeg program is not installed");
      return;
    }
    state.SetIterationTime(cpuSeconds(RUSAGE_CHILDREN) - before);
  }
}

void BM_LibavDecode(benchmark::State& state) {
  const std::string path = minuteFile().string();
  for (auto _ : state) {
    const double before = cpuSeconds(RUSAGE_SELF);
    AVFormatContext* format = nullptr;
    std::int64_t samples = 0;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) == 0 && avformat_find_stream_info(format, nullptr) >= 0) {
      const AVCodecParameters* par = format->streams[0]->codecpar;
      AVCodecContext* ctx = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
      avcodec_parameters_to_context(ctx, par);
      avcodec_open2(ctx, ctx->codec, nullptr);
      AVPacket* packet = av_packet_alloc();
      AVFrame* frame = av_frame_alloc();
      while (av_read_frame(format, packet) >= 0) {
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(ctx, frame) == 0) samples += frame->nb_samples;
      }
      av_frame_free(&frame);
      av_packet_free(&packet);
      avcodec_free_context(&ctx);
    }
    avformat_close_input(&format);
    state.SetIterationTime(cpuSeconds(RUSAGE_SELF) - before);
    state.counters["audio_s"] = static_cast<double>(samples) / 22050;
  }
}

BENCHMARK(BM_Streamer)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegNull)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibavDecode)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorva

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter({{"BM_Streamer", "BM_FfmpegNull", "streamer over ffmpeg -f null (CPU)"},
                                        {"BM_Streamer", "BM_LibavDecode", "streamer over libavcodec alone (CPU)"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
