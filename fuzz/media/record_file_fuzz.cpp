// Arbitrary bytes as a downloaded record file: opening it, choosing ranges, listing its speakers,
// exporting a range and replaying a short file (its packets decoded by the local player's streams,
// on a manual clock) must end without reading past the file or trusting its record lengths.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/stream/DecodingStream.h"
#include "media/studio/AudioStudio.h"

namespace {

int quiet(const char*, ...) { return 0; }

// A player that takes every stream and plays nothing.
struct Output : zorva::media::LocalOutput {
  bool open(int, int, int) override { return true; }
  int add_stream(int, int, int, int) override { return 0; }
  bool remove_stream(int) override { return true; }
  void close() override {}
};

// Sleeping moves the manual clock at once.
struct Sleeper : zorva::media::StudioSleeper {
  std::shared_ptr<zorva::ManualClock> clock = std::make_shared<zorva::ManualClock>();
  void sleep_ms(std::uint32_t ms) override { clock->advance(std::chrono::milliseconds(ms)); }
};

struct Ended : zorva::media::IAudioStudioReplayObserver {
  void OnReplayStopped(int, std::uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::media;
  media_set_log_hook(quiet);
  static const std::string base = "/tmp/record_file_fuzz_" + std::to_string(getpid());
  static const std::string path = base + ".zrec", exported = base + "-export.zrec";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  static auto* sleeper = [] {
    auto* s = new std::shared_ptr<Sleeper>(std::make_shared<Sleeper>());
    media_clock_use((*s)->clock);
    backend_init();
    return s;
  }();
  static CAudioStudio* studio = new CAudioStudio(std::make_shared<Output>(), *sleeper);
  static Ended ended;
  std::uint32_t length = 0;
  if (!studio->ReplayPrepare(path.c_str(), &length)) return 0;
  int uids[16];
  const int count = studio->ReplayUids(uids, 16);
  if (count > 16) std::abort();
  if (length > 0) {
    studio->ReplayRange(length / 3, length);
    studio->ReplayUids(uids, 16);
    studio->ReplayExport(exported.c_str());
  }
  if (length <= 10000) {
    // At most 20 ticks of 500 ms on the manual clock.
    if (studio->ReplayStart(&ended) == 1) {
      while (studio->ReplayState()) std::this_thread::yield();
      studio->ReplayStop();
    }
  }
  if (studio->ReplayClose() != 1) std::abort();
  return 0;
}
