// Streamed playback against a loopback HTTP server: recordings made in the test from the speech
// fixture (AAC-LC in MP4, index first and last, and ADTS) served whole, throttled, cut, redirected,
// missing and over-size; the output queue plays through a paced device that the test pumps as fast
// as it likes (or not at all).
#include "recordings/AudioStreamer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "media/device/AudioDevice.h"
#include "platform/NotificationCenter.h"
#include "recordings/RecordingPlayers.h"
#include "tests/platform/audio/AudioFileFixtures.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tools/recordingfiles/RecordingFileServer.h"
#include "tools/servicepeer/RecordingsWorld.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using platform::audio::testing::Container;
using platform::audio::testing::EncodedFile;
using platform::audio::testing::encodeSpeech;
using S = AudioStreamer;

constexpr double kSeconds = 3;
// The toasts of a failed download and of a packet larger than a buffer.
constexpr const char* kNetworkToast = "哎呀，网络不给力哦，稍后再试吧";
constexpr const char* kOverSizeToast = "Audio packets are larger than kAQBufSize.";

const EncodedFile& file(Container c) {
  static std::map<Container, EncodedFile> files;
  static std::mutex lock;
  std::lock_guard guard(lock);
  auto found = files.find(c);
  if (found == files.end()) found = files.emplace(c, encodeSpeech(c, kSeconds)).first;
  return found->second;
}

// An ADTS file whose sixth frame is padded to `size` bytes (its header says so).
std::vector<std::uint8_t> adtsWithFrameOf(std::size_t size) {
  std::vector<std::uint8_t> bytes = file(Container::ADTS).bytes, out;
  std::size_t at = 0;
  for (int frame = 0; at + 7 <= bytes.size(); ++frame) {
    const std::size_t length = ((bytes[at + 3] & 3u) << 11) | (bytes[at + 4] << 3) | (bytes[at + 5] >> 5);
    std::vector<std::uint8_t> f(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (frame == 5) {
      f.resize(size, 0);
      f[3] = static_cast<std::uint8_t>((f[3] & ~3u) | ((size >> 11) & 3u));
      f[4] = static_cast<std::uint8_t>(size >> 3);
      f[5] = static_cast<std::uint8_t>((f[5] & 0x1f) | ((size & 7u) << 5));
    }
    out.insert(out.end(), f.begin(), f.end());
    at += length;
  }
  return out;
}

// A paced device on a manual clock: it plays only when the test pumps it.
class PumpedDevice final : public media::PacedDevice {
 public:
  PumpedDevice() : PacedDevice(std::make_shared<ManualClock>()) {}
  const char* name() const override { return "pumped"; }
  std::atomic<bool> refusesToPlay{false};  // its output does not start
};

// What the queue opens: the test keeps the device to pump it after the queue is gone.
class DeviceHandle final : public media::AudioDevice {
 public:
  explicit DeviceHandle(std::shared_ptr<PumpedDevice> d) : d_(std::move(d)) {}
  ~DeviceHandle() override { d_->stop_render(); }
  const char* name() const override { return d_->name(); }
  bool open(const media::audio_format& c, const media::audio_format& r, int ms, media::DeviceCallbacks cb) override {
    return d_->open(c, r, ms, cb);
  }
  bool start_capture() override { return false; }
  void stop_capture() override {}
  bool start_render() override { return !d_->refusesToPlay && d_->start_render(); }
  void stop_render() override { d_->stop_render(); }

 private:
  std::shared_ptr<PumpedDevice> d_;
};

struct Served {
  std::vector<std::uint8_t> bytes;
  std::size_t chunk = 0;  // 0: all at once
  std::chrono::milliseconds pause{0};
  std::size_t cutAt = 0;  // 0: whole; else the connection drops after this many bytes
  std::size_t holdAt = 0;  // > 0: from this many bytes on, sends nothing until `release` says so
};

// The first ADTS frames of the speech file that fit in `limit` bytes: a whole, shorter recording.
EncodedFile adtsCut(std::size_t limit) {
  EncodedFile cut = file(Container::ADTS);
  std::size_t at = 0, frames = 0;
  while (at + 7 <= cut.bytes.size()) {
    const std::size_t length = ((cut.bytes[at + 3] & 3u) << 11) | (cut.bytes[at + 4] << 3) | (cut.bytes[at + 5] >> 5);
    if (at + length > limit) break;
    at += length;
    ++frames;
  }
  cut.bytes.resize(at);
  cut.packetSizes.resize(frames);
  return cut;
}

// The lengths of an ADTS file's frames (each frame is one packet of the stream, header and all).
std::vector<std::size_t> adtsFrameLengths(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::size_t> lengths;
  for (std::size_t at = 0; at + 7 <= bytes.size();) {
    const std::size_t length = ((bytes[at + 3] & 3u) << 11) | (bytes[at + 4] << 3) | (bytes[at + 5] >> 5);
    if (length == 0 || at + length > bytes.size()) break;
    lengths.push_back(length);
    at += length;
  }
  return lengths;
}

// Where the streamer's buffers end, as packets go into them (a packet that does not fit in what is
// left of a buffer starts the next): for each of the first `buffers`, its end in frames and in bytes.
struct BufferEnd {
  std::size_t frames = 0;
  std::size_t bytes = 0;
};
std::vector<BufferEnd> bufferEnds(const std::vector<std::size_t>& frames, int buffers) {
  std::vector<BufferEnd> ends;
  std::size_t filled = 0, offset = 0;
  for (std::size_t i = 0; i < frames.size() && static_cast<int>(ends.size()) < buffers; ++i) {
    if (filled + frames[i] > AudioStreamer::kAQBufSize) {
      ends.push_back({i, offset});
      filled = 0;
    }
    filled += frames[i];
    offset += frames[i];
  }
  return ends;
}

struct StreamerTest : ::testing::Test {
  test::TempDir dir;
  test::LoopbackHttpServer http;
  std::map<std::string, Served> files;
  std::atomic<int> requests{0};
  std::shared_ptr<PumpedDevice> device = std::make_shared<PumpedDevice>();
  std::atomic<bool> pumping{true}, ending{false};
  std::thread pump;
  NotificationCenter center;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> states;
  std::vector<std::string> toasts;
  bool holding = false;    // with `lock`: the server has come to a file's hold
  bool lettingGo = false;  // with `lock`: the test ends, nothing is held any more
  std::function<bool()> release = [this] { return ranDry(); };  // called with `lock` held
  std::unique_ptr<AudioStreamer> streamer;

  void SetUp() override {
    http.server().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      if (req.path.rfind("/old/", 0) == 0) {
        res.set_redirect("/rec/" + req.path.substr(5));
        return;
      }
      auto found = files.find(req.path);
      if (found == files.end()) {
        res.status = 404;
        return;
      }
      const Served* s = &found->second;
      if (s->bytes.empty()) {
        res.set_content("", "audio/mp4");
        return;
      }
      res.set_content_provider(s->bytes.size(), "audio/mp4", [this, s](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (s->cutAt && offset >= s->cutAt) return false;
        if (s->holdAt && offset >= s->holdAt) {
          {
            std::lock_guard g(lock);
            holding = true;
          }
          changed.notify_all();
          waitFor([this] { return lettingGo || release(); });
        }
        std::size_t n = s->chunk ? std::min(s->chunk, s->bytes.size() - offset) : s->bytes.size() - offset;
        if (s->cutAt) n = std::min(n, s->cutAt - offset);
        if (s->holdAt && offset < s->holdAt) n = std::min(n, s->holdAt - offset);  // the hold comes on its byte
        if (s->pause.count()) std::this_thread::sleep_for(s->pause);
        sink.write(reinterpret_cast<const char*>(s->bytes.data() + offset), n);
        return true;
      });
    });
    http.start();
    pump = std::thread([this] {
      while (!ending) {
        if (pumping) device->pump_periods(1);
        std::this_thread::yield();
      }
    });
  }
  void TearDown() override {
    {
      std::lock_guard g(lock);
      lettingGo = true;
    }
    changed.notify_all();
    streamer.reset();
    // The server may still be sending a file the streamer gave up: it stops before the files go.
    http.stop();
    ending = true;
    pump.join();
  }

  std::filesystem::path temp() const { return dir.path() / "tmp" / "streamer.part"; }
  std::filesystem::path local() const { return dir.path() / "voice" / "kept.m4a"; }

  AudioStreamer& make(const std::string& path, std::vector<std::string> urls = {}) {
    // The observer of an earlier streamer goes with it: a new one may reuse its address.
    streamer.reset();
    center.removeObserver(this);
    if (urls.empty()) urls.push_back(http.url(""));
    AudioStreamerEnvironment env;
    env.downloadUrls = [urls] { return urls; };
    env.tempFile = temp();
    env.localFile = local();
    env.makeDevice = [this] { return std::make_unique<DeviceHandle>(device); };
    env.showError = [this](const std::string& text) {
      std::lock_guard g(lock);
      toasts.push_back(text);
    };
    env.center = &center;
    streamer = std::make_unique<AudioStreamer>(path, std::move(env));
    observe();
    return *streamer;
  }
  void observe() {
    AudioStreamer* s = streamer.get();
    center.addObserver(this, S::kStatusChangedNotification, s, [this, s](const Notification&) {
      std::lock_guard g(lock);
      states.push_back(s->state());
      changed.notify_all();
    });
  }
  // The streamer went from playing to buffering: it played out all it had. Called with `lock` held.
  bool ranDry() const {
    return std::adjacent_find(states.begin(), states.end(), [](int a, int b) {
             return a == S::kPlaying && b == S::kBuffering;
           }) != states.end();
  }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    std::unique_lock g(lock);
    return changed.wait_for(g, limit, done);
  }
  // For what the streamer tells no one (it changes no state): checked until it holds.
  static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  bool waitForState(int state) {
    return waitFor([&] { return std::find(states.begin(), states.end(), state) != states.end(); });
  }
  // The states seen, each "buffering, playing" pair of an underrun taken out.
  std::vector<int> statesWithoutUnderruns() {
    std::lock_guard g(lock);
    std::vector<int> out;
    for (int s : states) {
      if (s == S::kPlaying && !out.empty() && out.back() == S::kBuffering) {
        out.pop_back();
        continue;
      }
      out.push_back(s);
    }
    return out;
  }
  // The states told from the `mark`th on.
  std::vector<int> statesSince(std::size_t mark) {
    std::lock_guard g(lock);
    return {states.begin() + static_cast<std::ptrdiff_t>(std::min(mark, states.size())), states.end()};
  }
  // Paused by a call, or by the user (whose pause an interruption coming and going leaves as it is).
  static void pauseAs(AudioStreamer& s, bool byInterruption) {
    if (byInterruption) {
      s.handleInterruptionChangeToState(1);
      return;
    }
    s.pause();
    s.handleInterruptionChangeToState(1);
    s.handleInterruptionChangeToState(0);
  }
  // How a paused stream is taken up again: the call ends, the user plays, or the user presses pause
  // once more (which plays on).
  enum Resume { kInterruptionEnds, kUserPlays, kUserPausesAgain };
  struct PauseCase {
    const char* name;
    bool byInterruption;
    Resume resume;
  };
  static void resumeAs(AudioStreamer& s, Resume resume) {
    switch (resume) {
      case kInterruptionEnds: s.handleInterruptionChangeToState(0); break;
      case kUserPlays: s.start(); break;
      case kUserPausesAgain: s.pause(); break;
    }
  }
  static std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

double fileSeconds(const EncodedFile& f) { return f.packetSizes.size() * 1024.0 / f.sampleRate; }

TEST_F(StreamerTest, PlaysWholeRecordingsAndKeepsTheDownload) {
  struct Case {
    const char* name;
    Container container;
    const char* served;  // where the file is
    const char* asked;   // the path the streamer is given
    std::size_t chunk;
    bool playsBeforeTheEnd;  // the download lasts long enough for the queue to report running
  } cases[] = {
      {"index first, throttled", Container::MP4FastStart, "/rec/a.m4a", "/rec/a.m4a", 512, true},
      {"index last", Container::MP4, "/rec/b.m4a", "/rec/b.m4a", 0, false},
      {"adts, throttled", Container::ADTS, "/rec/c.aac", "/rec/c.aac", 512, true},
      {"redirected", Container::MP4FastStart, "/rec/d.m4a", "/old/d.m4a", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EncodedFile& f = file(c.container);
    ASSERT_TRUE(f.ok);
    files[c.served] = {f.bytes, c.chunk, c.chunk ? 8ms : 0ms, 0};
    states.clear();
    std::filesystem::remove(local());
    AudioStreamer& s = make(c.asked);
    s.start();
    ASSERT_TRUE(waitForState(S::kIdle));
    EXPECT_EQ(s.errorCode(), S::kNoError);
    std::vector<int> seen = statesWithoutUnderruns();
    if (!c.playsBeforeTheEnd) std::erase(seen, S::kPlaying);
    const std::vector<int> expected = c.playsBeforeTheEnd
                                          ? std::vector<int>{S::kStarting, S::kWaitingForData, S::kWaitingForQueue, S::kPlaying,
                                                             S::kStopping, S::kStopped, S::kIdle}
                                          : std::vector<int>{S::kStarting, S::kWaitingForData, S::kWaitingForQueue,
                                                             S::kStopping, S::kStopped, S::kIdle};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(s.stopReason(), S::kStoppingEOF);
    EXPECT_NEAR(s.progress(), fileSeconds(f), 1024.0 / f.sampleRate);
    EXPECT_NE(s.bitRate(), 0u);
    EXPECT_EQ(readFile(local()), f.bytes);
    EXPECT_FALSE(std::filesystem::exists(temp()));
    streamer.reset();
  }
  EXPECT_TRUE(toasts.empty());
}

TEST_F(StreamerTest, FailuresReportTheFirstCodeOnceAndDiscardTheDownload) {
  const auto& m4a = file(Container::MP4FastStart).bytes;
  struct Case {
    const char* name;
    const char* path;
    Served served;
    int code;
    const char* toast;
  } cases[] = {
      {"cut off", "/rec/cut.m4a", {m4a, 1024, 0ms, m4a.size() / 2}, S::kAudioDataNotFound, kNetworkToast},
      {"missing", "/rec/none.m4a", {}, S::kAudioDataNotFound, kNetworkToast},
      {"empty", "/rec/empty.m4a", {{}, 0, 0ms, 0}, S::kAudioDataNotFound, kNetworkToast},
      {"over-size packet", "/rec/big.aac", {adtsWithFrameOf(3000), 0, 0ms, 0}, S::kAudioBufferTooSmall, kOverSizeToast},
      {"a packet one byte over a buffer", "/rec/over.aac", {adtsWithFrameOf(2049), 0, 0ms, 0}, S::kAudioBufferTooSmall,
       kOverSizeToast},
      {"no audio in the file", "/rec/junk.m4a", {std::vector<std::uint8_t>(100000, 0x5a), 0, 0ms, 0}, S::kAudioDataNotFound,
       kNetworkToast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.path) != "/rec/none.m4a") files[c.path] = c.served;
    states.clear();
    toasts.clear();
    AudioStreamer& s = make(c.path);
    s.start();
    ASSERT_TRUE(waitForState(S::kIdle));
    EXPECT_EQ(s.errorCode(), c.code);
    EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
    EXPECT_FALSE(std::filesystem::exists(temp()));
    EXPECT_FALSE(std::filesystem::exists(local()));
    streamer.reset();
  }
}

// A packet as large as a buffer fills one of its own: the recording plays to its end.
TEST_F(StreamerTest, APacketAsLargeAsABufferPlays) {
  files["/rec/full.aac"] = {adtsWithFrameOf(S::kAQBufSize), 0, 0ms, 0};
  AudioStreamer& s = make("/rec/full.aac");
  s.start();
  ASSERT_TRUE(waitForState(S::kIdle));
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_EQ(s.stopReason(), S::kStoppingEOF);
  EXPECT_TRUE(toasts.empty());
}

// A recording of runs of 512 packets, each one real frame of speech and 511 of 2 bytes (which
// decode to nothing), about two thirds of a buffer a run: five runs, the last packet filling the
// fifth buffer's packet descriptions, so that no bytes wait to be queued when the download ends.
// The download holds right after the first three runs (the three buffers that start playback,
// although by their size they fill fewer than three) until `release` says so.
struct MixedRecording {
  EncodedFile file;
  std::size_t holdAt = 0;
};
MixedRecording mixedRecording() {
  constexpr std::size_t kPacketsToStart = S::kAQMaxPacketDescs * S::kBuffersToStart;
  const EncodedFile& adts = file(Container::ADTS);
  std::vector<std::vector<std::uint8_t>> packets;
  std::size_t at = 0;
  for (const std::size_t length : adtsFrameLengths(adts.bytes)) {
    if (packets.size() >= kPacketsToStart + 2 * S::kAQMaxPacketDescs) break;
    const std::size_t header = (adts.bytes[at + 1] & 1u) ? 7 : 9;  // without or with its CRC
    packets.emplace_back(adts.bytes.begin() + static_cast<std::ptrdiff_t>(at + header),
                         adts.bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    packets.insert(packets.end(), S::kAQMaxPacketDescs - 1, std::vector<std::uint8_t>{0x00, 0x00});
    at += length;
  }
  EXPECT_EQ(packets.size(), kPacketsToStart + 2 * S::kAQMaxPacketDescs);
  std::size_t startBytes = 0;
  for (std::size_t i = 0; i < kPacketsToStart && i < packets.size(); ++i) startBytes += packets[i].size();
  EXPECT_LT(startBytes, S::kBuffersToStart * S::kAQBufSize) << "by size the first 1536 packets fill fewer than three buffers";
  const EncodedFile& speech = file(Container::MP4FastStart);
  MixedRecording out{recordingfiles::muxAac(Container::MP4FastStart, speech.sampleRate, speech.extradata, packets)};
  EXPECT_TRUE(out.file.ok);
  // The packets lie one after another at the end of the media data.
  const std::string tag = "mdat";
  const auto mdat = std::search(out.file.bytes.begin(), out.file.bytes.end(), tag.begin(), tag.end());
  EXPECT_NE(mdat, out.file.bytes.end());
  if (mdat != out.file.bytes.end())
    out.holdAt = static_cast<std::size_t>(mdat - out.file.bytes.begin()) + tag.size() + startBytes;
  return out;
}

// A buffer takes at most 512 packets: after the 512th it is queued however many of its bytes are
// still free: the first 1536 packets start playback.
TEST_F(StreamerTest, ABufferIsQueuedAfterItsLastPacketDescriptionWithBytesStillFree) {
  const MixedRecording mixed = mixedRecording();
  ASSERT_FALSE(HasFailure());
  files["/rec/mixed.m4a"] = {mixed.file.bytes, 1000, 0ms, 0, mixed.holdAt};
  release = [this] { return std::find(states.begin(), states.end(), S::kWaitingForQueue) != states.end(); };
  AudioStreamer& s = make("/rec/mixed.m4a");
  s.start();
  EXPECT_TRUE(waitFor([this] { return holding && std::find(states.begin(), states.end(), S::kWaitingForQueue) != states.end(); }))
      << "the queue did not start on the first 1536 packets; error " << s.errorCode() << ", states "
      << ::testing::PrintToString(statesWithoutUnderruns());
  ASSERT_TRUE(waitForState(S::kIdle)) << ::testing::PrintToString(statesWithoutUnderruns());
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_EQ(s.stopReason(), S::kStoppingEOF);
  EXPECT_EQ(readFile(local()), mixed.file.bytes);
  EXPECT_TRUE(toasts.empty());
}

// The queue runs dry while the download holds; then the rest comes, two buffers (fewer than start
// a queue) and no bytes left over, and the download ends: the queue plays them out and the play
// ends, instead of sitting paused in stopping for good.
TEST_F(StreamerTest, ADownloadEndingWhileTheQueueRanDryPlaysTheLastBuffersOut) {
  const MixedRecording mixed = mixedRecording();
  ASSERT_FALSE(HasFailure());
  files["/rec/mixed.m4a"] = {mixed.file.bytes, 1000, 0ms, 0, mixed.holdAt};
  // The default release: once the streamer went from playing to buffering.
  AudioStreamer& s = make("/rec/mixed.m4a");
  s.start();
  ASSERT_TRUE(waitFor([this] { return ranDry(); })) << ::testing::PrintToString(statesWithoutUnderruns());
  ASSERT_TRUE(waitForState(S::kIdle)) << "states " << ::testing::PrintToString(statesWithoutUnderruns());
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_EQ(s.stopReason(), S::kStoppingEOF);
  const auto seen = statesWithoutUnderruns();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), S::kBuffering), 1) << "it ran dry once, at the hold";
  EXPECT_EQ(readFile(local()), mixed.file.bytes);
  EXPECT_TRUE(toasts.empty());
}

// A failure's console line carries the status of the last platform call after its text, when there
// is one; the streamer keeps that status.
TEST_F(StreamerTest, AFailureLogsTheLastPlatformStatusAfterItsText) {
  const auto& m4a = file(Container::MP4FastStart).bytes;
  files["/rec/ok.m4a"] = {m4a, 0, 0ms, 0};
  struct Case {
    const char* name;
    const char* path;
    bool deviceRefuses;
    int code;
    std::int32_t status;
    const char* text;
  } cases[] = {
      {"the output does not start", "/rec/ok.m4a", true, S::kAudioQueueStartFailed,
       static_cast<std::int32_t>(media::QueueStatus::DeviceFailed), "Audio queue start failed."},
      {"no download, no platform call failed", "/rec/none.m4a", false, S::kAudioDataNotFound, 0, kNetworkToast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConsoleAndFile log(dir.path() / "log" / c.name);
    device->refusesToPlay = c.deviceRefuses;
    states.clear();
    AudioStreamer& s = make(c.path);
    s.start();
    ASSERT_TRUE(waitForState(S::kIdle));
    EXPECT_EQ(s.errorCode(), c.code);
    EXPECT_EQ(s.err(), c.status);
    const std::string text = c.text;
    const std::string line = c.status != 0 ? text + " err: " + std::to_string(c.status) : text;
    const std::string traces = log.traces();
    EXPECT_TRUE(traces.rfind(line + "\n", 0) == 0 || traces.find("\n" + line + "\n") != std::string::npos) << traces;
    streamer.reset();
  }
  device->refusesToPlay = false;
}

TEST_F(StreamerTest, BuffersWhenTheDownloadIsSlowerThanPlayback) {
  const EncodedFile& f = file(Container::MP4FastStart);
  // Half-way the server holds the rest back until the streamer has played out what it had: a
  // download paced by the clock alone raced the free-running device and, on a loaded machine, now and
  // then stayed ahead of it.
  files["/rec/slow.m4a"] = {f.bytes, 600, 5ms, 0, f.bytes.size() / 2};
  AudioStreamer& s = make("/rec/slow.m4a");
  s.start();
  ASSERT_TRUE(waitForState(S::kIdle));
  EXPECT_EQ(s.errorCode(), S::kNoError);
  std::lock_guard g(lock);
  const auto underrun = std::adjacent_find(states.begin(), states.end(),
                                           [](int a, int b) { return a == S::kBuffering && b == S::kPlaying; });
  EXPECT_NE(underrun, states.end()) << "no underrun seen";
  EXPECT_NEAR(s.progress(), fileSeconds(f), 1024.0 / f.sampleRate);
}

TEST_F(StreamerTest, PauseHoldsThePositionAndResumeFinishesTheRecording) {
  const EncodedFile& f = file(Container::ADTS);
  files["/rec/p.aac"] = {f.bytes, 512, 10ms, 0};
  AudioStreamer& s = make("/rec/p.aac");
  s.pause();  // idle: nothing
  s.start();
  ASSERT_TRUE(waitForState(S::kPlaying));
  s.start();  // playing: nothing
  s.pause();
  EXPECT_EQ(s.state(), S::kPaused);
  const double held = s.progress();
  device->pump_periods(50);
  EXPECT_EQ(s.progress(), held);
  s.start();  // resumes
  EXPECT_NE(s.state(), S::kPaused);
  ASSERT_TRUE(waitForState(S::kIdle));
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_NEAR(s.progress(), fileSeconds(f), 1024.0 / f.sampleRate);
}

// Another use of the sound device pauses a playing streamer and gives it back afterwards; a
// streamer paused or stopped for its own reasons is left as it is.
TEST_F(StreamerTest, AnInterruptionPausesPlaybackAndItsEndResumesOnlyWhatItPaused) {
  const EncodedFile& f = file(Container::ADTS);
  // Served whole, and played only as the test pumps the device: the queue holds four buffers of a
  // file that needs many, so the stream plays (the download cannot end) until the test lets it. A
  // free-running device played the whole file out now and then before the interruption came.
  files["/rec/i.aac"] = {f.bytes, 0, 0ms, 0};
  pumping = false;
  AudioStreamer& s = make("/rec/i.aac");
  s.start();
  ASSERT_TRUE(waitForState(S::kPlaying));
  ASSERT_TRUE(waitUntil([&] {
    device->pump_periods(1);
    return s.progress() > 0;
  }));
  ASSERT_EQ(s.state(), S::kPlaying);
  s.handleInterruptionChangeToState(1);
  EXPECT_EQ(s.state(), S::kPaused);
  const double held = s.progress();
  device->pump_periods(50);
  EXPECT_EQ(s.progress(), held);
  s.handleInterruptionChangeToState(0);
  EXPECT_EQ(s.state(), S::kPlaying);
  device->pump_periods(5);
  EXPECT_GT(s.progress(), held);

  // Paused by the user: the interruption's end does not start it.
  s.pause();
  ASSERT_EQ(s.state(), S::kPaused);
  s.handleInterruptionChangeToState(1);
  s.handleInterruptionChangeToState(0);
  EXPECT_EQ(s.state(), S::kPaused);

  // Stopped during an interruption: it stays stopped when the interruption ends.
  s.start();
  s.handleInterruptionChangeToState(1);
  s.stop();
  s.handleInterruptionChangeToState(0);
  EXPECT_TRUE(s.isIdle());
  EXPECT_EQ(s.stopReason(), S::kStoppingUserAction);
}

// A short recording on a fast network is downloaded whole long before it has played: the stream
// plays out its end (state stopping). A call or the user pauses it there as anywhere else: the
// position holds however long the device runs, and resuming plays out the rest to the usual end.
TEST_F(StreamerTest, AStreamPlayingOutAWholeDownloadPausesAndPlaysTheRestOnceResumed) {
  const PauseCase cases[] = {
      {"a call comes and ends", true, kInterruptionEnds},
      {"a call comes, the user plays on before it ends", true, kUserPlays},
      {"the user pauses and plays", false, kUserPlays},
      {"the user pauses, and pausing again plays on", false, kUserPausesAgain},
  };
  // Fewer bytes than three buffers hold, even with a packet's room left over in each: the whole
  // download goes into the queue with nothing played.
  const EncodedFile cut = adtsCut(4000);
  const double total = fileSeconds(cut);
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("/rec/out") + (c.byInterruption ? "i" : "u") + std::to_string(c.resume) + ".aac";
    files[path] = {cut.bytes, 0, 0ms, 0};
    pumping = false;  // the device plays only as the test pumps it
    {
      std::lock_guard g(lock);
      states.clear();
    }
    std::filesystem::remove(local());
    AudioStreamer& s = make(path);
    s.start();
    ASSERT_TRUE(waitForState(S::kStopping)) << s.state();
    ASSERT_EQ(s.stopReason(), S::kStoppingEOF);
    // Some of it plays.
    ASSERT_TRUE(waitUntil([&] {
      device->pump_periods(1);
      return s.progress() > 0;
    }));
    ASSERT_EQ(s.state(), S::kStopping);

    pauseAs(s, c.byInterruption);
    ASSERT_EQ(s.state(), S::kPaused);
    EXPECT_FALSE(s.isWaiting());
    const double held = s.progress();
    EXPECT_GT(held, 0);
    EXPECT_LT(held, total);
    // Far longer than the recording: nothing of it plays, and it does not end.
    device->pump_periods(static_cast<int>(total / 0.02) + 50);
    EXPECT_EQ(s.state(), S::kPaused);
    EXPECT_EQ(s.progress(), held) << "the device played on while paused";
    std::size_t mark = 0;
    {
      std::lock_guard g(lock);
      EXPECT_EQ(states.back(), S::kPaused);
      mark = states.size();
    }

    resumeAs(s, c.resume);
    EXPECT_EQ(s.state(), S::kStopping);
    // An interruption that ends after the user played on has nothing left to resume.
    if (c.byInterruption) s.handleInterruptionChangeToState(0);
    EXPECT_EQ(s.state(), S::kStopping);
    pumping = true;
    ASSERT_TRUE(waitForState(S::kIdle));
    EXPECT_EQ(s.errorCode(), S::kNoError);
    EXPECT_EQ(s.stopReason(), S::kStoppingEOF);
    EXPECT_EQ(statesSince(mark), (std::vector<int>{S::kStopping, S::kStopped, S::kIdle}));
    EXPECT_NEAR(s.progress(), total, 1024.0 / cut.sampleRate);
    EXPECT_EQ(readFile(local()), cut.bytes);
    streamer.reset();
  }
  EXPECT_TRUE(toasts.empty());
}

// A playing stream paused before its download ends stays paused when the download ends, however long
// the device runs; resuming it plays the rest to the usual end. The recording fills four buffers:
// the server holds the fourth one's bytes back until the pause, and the device plays the first
// buffer before it, so the end of the download finds a buffer free to queue the last bytes.
TEST_F(StreamerTest, APlayingStreamPausedWhenItsDownloadEndsPlaysTheRestOnceResumed) {
  const PauseCase cases[] = {
      {"a call comes and ends", true, kInterruptionEnds},
      {"the user pauses and plays", false, kUserPlays},
      {"the user pauses, and pausing again plays on", false, kUserPausesAgain},
  };
  const auto ends = bufferEnds(adtsFrameLengths(file(Container::ADTS).bytes), 4);
  ASSERT_EQ(ends.size(), 4u);
  const EncodedFile cut = adtsCut(ends[3].bytes);  // the frames of the four buffers
  const auto frames = adtsFrameLengths(cut.bytes);
  // The queue starts once the third buffer is queued, when the first packet of the fourth comes;
  // the parser may wait for the packet after it. The server sends 600 bytes at a time.
  const std::size_t holdAt = ends[2].bytes + frames[ends[2].frames] + frames[ends[2].frames + 1];
  ASSERT_LT((holdAt + 599) / 600 * 600, cut.bytes.size()) << "nothing left to hold back";
  const double firstBuffer = (ends[0].frames + 2) * 1024.0 / cut.sampleRate;
  const double total = fileSeconds(cut);
  release = [this] { return std::find(states.begin(), states.end(), S::kPaused) != states.end(); };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/rec/pp" + std::to_string(c.resume) + (c.byInterruption ? "i" : "u") + ".aac";
    files[path] = {cut.bytes, 600, 0ms, 0, holdAt};
    pumping = false;  // the device plays only as the test pumps it
    {
      std::lock_guard g(lock);
      states.clear();
      holding = false;
    }
    std::filesystem::remove(local());
    AudioStreamer& s = make(path);
    s.start();
    ASSERT_TRUE(waitFor([&] { return holding && !states.empty() && states.back() == S::kPlaying; })) << s.state();
    ASSERT_TRUE(waitUntil([&] {
      device->pump_periods(1);
      return s.progress() >= firstBuffer;
    }));
    ASSERT_EQ(s.state(), S::kPlaying);

    pauseAs(s, c.byInterruption);
    ASSERT_EQ(s.state(), S::kPaused);
    const double held = s.progress();
    // The rest comes and the download ends: nothing is told, the stream stays paused.
    ASSERT_TRUE(waitUntil([&] { return s.stopReason() == S::kStoppingEOF || s.state() != S::kPaused; }));
    EXPECT_EQ(s.state(), S::kPaused);
    device->pump_periods(static_cast<int>(total / 0.02) + 50);
    EXPECT_EQ(s.state(), S::kPaused) << "the paused stream ended without playing its rest";
    EXPECT_EQ(s.progress(), held) << "the device played on while paused";
    std::size_t mark = 0;
    {
      std::lock_guard g(lock);
      EXPECT_EQ(states.back(), S::kPaused) << "the stream went on while paused";
      mark = states.size();
    }

    resumeAs(s, c.resume);
    EXPECT_EQ(s.state(), S::kStopping);
    pumping = true;
    ASSERT_TRUE(waitForState(S::kIdle));
    EXPECT_EQ(s.errorCode(), S::kNoError);
    EXPECT_EQ(s.stopReason(), S::kStoppingEOF);
    EXPECT_EQ(statesSince(mark), (std::vector<int>{S::kStopping, S::kStopped, S::kIdle}));
    EXPECT_EQ(statesSince(0), (std::vector<int>{S::kStarting, S::kWaitingForData, S::kWaitingForQueue, S::kPlaying, S::kPaused,
                                                S::kStopping, S::kStopped, S::kIdle}));
    EXPECT_NEAR(s.progress(), total, 1024.0 / cut.sampleRate);
    EXPECT_EQ(readFile(local()), cut.bytes);
    streamer.reset();
  }
  EXPECT_TRUE(toasts.empty());
}

// A stream waiting for bytes (buffering after an underrun, or before its first sound) that a call or
// the user pauses stays paused when the bytes come and the download ends; resuming it (the
// interruption's end, the user) plays the rest to the end. The server holds the rest of the file back
// until the stream is paused, so it waits for bytes when the pause comes.
TEST_F(StreamerTest, AStreamWaitingForBytesStaysPausedWhenTheyComeAndPlaysOnOnceResumed) {
  struct Case {
    const char* name;
    std::size_t fileBytes;  // short enough that the paused stream takes the whole download in
    std::size_t holdAt;
    int waiting;  // the state the stream is in when the pause comes
    bool byInterruption;
  } cases[] = {
      {"buffering, a call comes", 9900, 8192, S::kBuffering, true},
      {"buffering, the user pauses", 9900, 8192, S::kBuffering, false},
      {"before the first sound, a call comes", 3500, 1000, S::kWaitingForData, true},
      {"before the first sound, the user pauses", 3500, 1000, S::kWaitingForData, false},
  };
  release = [this] { return std::find(states.begin(), states.end(), S::kPaused) != states.end(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EncodedFile cut = adtsCut(c.fileBytes);
    const std::string path = "/rec/held" + std::to_string(c.holdAt) + (c.byInterruption ? "i" : "u") + ".aac";
    files[path] = {cut.bytes, 600, 0ms, 0, c.holdAt};
    {
      std::lock_guard g(lock);
      states.clear();
      holding = false;
    }
    std::filesystem::remove(local());
    AudioStreamer& s = make(path);
    s.start();
    ASSERT_TRUE(waitFor([&] { return holding && !states.empty() && states.back() == c.waiting; })) << s.state();
    pauseAs(s, c.byInterruption);
    ASSERT_EQ(s.state(), S::kPaused);
    EXPECT_FALSE(s.isWaiting());
    const double held = s.progress();
    // The rest comes and the download ends (nothing is told: the stream stays paused).
    ASSERT_TRUE(waitUntil([&] { return s.stopReason() == S::kStoppingEOF || s.state() != S::kPaused; }));
    std::size_t mark = 0;
    {
      std::lock_guard g(lock);
      EXPECT_EQ(states.back(), S::kPaused) << "the stream went on while paused";
      mark = states.size();
    }
    EXPECT_EQ(s.state(), S::kPaused);
    EXPECT_EQ(s.progress(), held) << "the device played on while paused";
    if (c.byInterruption) {
      s.handleInterruptionChangeToState(0);
    } else {
      s.pause();
    }
    ASSERT_TRUE(waitForState(S::kIdle));
    EXPECT_EQ(s.errorCode(), S::kNoError);
    EXPECT_EQ(s.stopReason(), S::kStoppingEOF);
    EXPECT_EQ(statesSince(mark), (std::vector<int>{S::kStopping, S::kStopped, S::kIdle}));
    EXPECT_NEAR(s.progress(), fileSeconds(cut), 1024.0 / cut.sampleRate);
    EXPECT_EQ(readFile(local()), cut.bytes);
    streamer.reset();
  }
  EXPECT_TRUE(toasts.empty());
}

// Resumed before the bytes come, a stream paused while buffering waits for them again, and plays
// once they come.
TEST_F(StreamerTest, AStreamPausedWhileBufferingAndResumedWaitsForTheBytesAgain) {
  const EncodedFile& f = file(Container::ADTS);
  files["/rec/r.aac"] = {f.bytes, 600, 0ms, 0, 8192};
  release = [this] {
    const auto paused = std::find(states.begin(), states.end(), S::kPaused);
    return paused != states.end() && std::find(paused, states.end(), S::kBuffering) != states.end();
  };
  AudioStreamer& s = make("/rec/r.aac");
  s.start();
  ASSERT_TRUE(waitFor([&] { return holding && !states.empty() && states.back() == S::kBuffering; })) << s.state();
  s.pause();
  ASSERT_EQ(s.state(), S::kPaused);
  // Resumed with nothing more come: it waits for the bytes again (which the server sends once it
  // does), then plays.
  s.start();
  ASSERT_TRUE(waitForState(S::kIdle));
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_NEAR(s.progress(), fileSeconds(f), 1024.0 / f.sampleRate);
  std::lock_guard g(lock);
  const auto paused = std::find(states.begin(), states.end(), S::kPaused);
  ASSERT_GE(states.end() - paused, 6);
  EXPECT_EQ(std::vector<int>(paused, paused + 3), (std::vector<int>{S::kPaused, S::kBuffering, S::kPlaying}));
  EXPECT_EQ(std::vector<int>(states.end() - 3, states.end()), (std::vector<int>{S::kStopping, S::kStopped, S::kIdle}));
}

// Paused before its first sound (the rest of the download coming meanwhile), a stream stops at once
// and keeps nothing.
TEST_F(StreamerTest, AStreamPausedBeforeItsFirstSoundStops) {
  const EncodedFile& f = file(Container::ADTS);
  files["/rec/s.aac"] = {f.bytes, 600, 0ms, 0, 1000};
  release = [this] { return std::find(states.begin(), states.end(), S::kPaused) != states.end(); };
  AudioStreamer& s = make("/rec/s.aac");
  s.start();
  ASSERT_TRUE(waitFor([&] { return holding && !states.empty() && states.back() == S::kWaitingForData; })) << s.state();
  s.handleInterruptionChangeToState(1);
  ASSERT_EQ(s.state(), S::kPaused);
  EXPECT_EQ(s.progress(), 0);
  s.stop();
  EXPECT_TRUE(s.isIdle());
  EXPECT_EQ(s.stopReason(), S::kStoppingUserAction);
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_FALSE(std::filesystem::exists(local()));
  s.handleInterruptionChangeToState(0);
  EXPECT_TRUE(s.isIdle());
}

TEST_F(StreamerTest, StopReturnsPromptlyWhileTheStreamingThreadWaitsForABuffer) {
  pumping = false;  // nothing plays, so no buffer comes back
  const EncodedFile& f = file(Container::ADTS);
  files["/rec/w.aac"] = {f.bytes, 0, 0ms, 0};
  AudioStreamer& s = make("/rec/w.aac");
  s.start();
  ASSERT_TRUE(waitForState(S::kPlaying));
  // The fourth buffer is filled and queued; the thread now waits for the first to come back.
  ASSERT_TRUE(waitFor([&] { return s.isPlaying() && s.progress() == 0; }));
  // stop() returns (or the test never ends) with the streamer idle, the wait for a buffer ended.
  s.stop();
  EXPECT_TRUE(s.isIdle());
  EXPECT_EQ(s.stopReason(), S::kStoppingUserAction);
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_FALSE(std::filesystem::exists(local()));
}

TEST_F(StreamerTest, NoDownloadAddressEndsTheThreadWithoutARequest) {
  AudioStreamerEnvironment env;
  env.center = &center;
  streamer = std::make_unique<AudioStreamer>("/rec/a.m4a", std::move(env));
  observe();
  streamer->start();
  ASSERT_TRUE(waitForState(S::kIdle));
  EXPECT_EQ(states, (std::vector<int>{S::kStarting, S::kIdle}));
  EXPECT_EQ(requests, 0);
}

TEST_F(StreamerTest, DownloadedRecordingsPlayThroughTheParserAndOthersGoToTheirPlayer) {
  struct OtherSounds : media::SoundPlayerPort {
    std::vector<std::string> played;
    bool play(const std::string& path, int, std::function<void(bool)>) override {
      played.push_back(path);
      return true;
    }
    void stop() override {}
    bool playing() override { return false; }
    double current_seconds() override { return 0; }
  };
  auto others = std::make_shared<OtherSounds>();
  RecordingPlayerOptions options;
  options.makeDevice = [this] { return std::make_unique<DeviceHandle>(device); };
  RecordingSoundPlayer player(options, others);
  const EncodedFile& f = file(Container::MP4);
  const auto path = dir.path() / "voice" / "a b.m4a";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
  std::optional<bool> finished;
  ASSERT_TRUE(player.play(path.string(), 0, [&](bool ok) {
    std::lock_guard g(lock);
    finished = ok;
    changed.notify_all();
  }));
  ASSERT_TRUE(waitFor([&] { return finished.has_value(); }));
  EXPECT_TRUE(*finished);
  EXPECT_NEAR(player.current_seconds(), fileSeconds(f), 1024.0 / f.sampleRate);
  EXPECT_TRUE(player.play((dir.path() / "ring.wav").string(), 1, {}));
  EXPECT_EQ(others->played, std::vector<std::string>{(dir.path() / "ring.wav").string()});
  EXPECT_FALSE(player.play((dir.path() / "none.m4a").string(), 0, {}));
}

TEST_F(StreamerTest, TheEmbeddedWorldServesItsRecordingsAsTheirRecordsSay) {
  std::string dataDir = std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
  std::vector<recordingfiles::RecordingFileServer::File> served;
  // A few of the world's recordings (each is encoded on first use).
  const std::vector<servicepeer::RecordingsWorld::Recording> records(
      servicepeer::RecordingsWorld::initialRecordings().begin(), servicepeer::RecordingsWorld::initialRecordings().begin() + 4);
  for (const auto& r : records) served.push_back({servicepeer::RecordingsWorld::audioPath(r.id), double(r.duration)});
  auto server = recordingfiles::RecordingFileServer::start(served, dataDir + "/codecs/speech_22050.raw", nullptr);
  ASSERT_TRUE(server);
  for (const auto& r : records) {
    const auto bytes = server->fileBytes(servicepeer::RecordingsWorld::audioPath(r.id));
    std::size_t packets = 0;
    platform::audio::AudioFileStream parser(platform::audio::AudioFileType::M4A,
                                            {{}, [&](auto, std::span<const platform::audio::PacketDescription> p) { packets += p.size(); }});
    ASSERT_EQ(parser.parse(bytes), platform::audio::FileStreamError::None);
    ASSERT_EQ(parser.finish(), platform::audio::FileStreamError::None);
    EXPECT_NEAR(packets * 1024.0 / 22050, r.duration, 0.2) << r.id;
  }
  // The shortest one plays from its address.
  const auto shortest = std::min_element(records.begin(), records.end(), [](auto& a, auto& b) { return a.duration < b.duration; });
  AudioStreamer& s = make(servicepeer::RecordingsWorld::audioPath(shortest->id), {server->address()});
  s.start();
  ASSERT_TRUE(waitForState(S::kIdle));
  EXPECT_EQ(s.errorCode(), S::kNoError);
  EXPECT_NEAR(s.progress(), shortest->duration, 0.2);
}

// The address probe answers whether anything answered, whatever the status, and never fetches the body.
// Every code has its own text, the pause and the dispose failures share one, and a code outside the
// table reads as a failed playback.
TEST(AudioStreamerTexts, EachErrorCodeReadsAsItsText) {
  const std::pair<int, const char*> cases[] = {
      {0, "No error."},
      {1, "Network connection failed"},
      {2, "File stream get property failed."},
      {3, "File stream seek failed."},
      {4, "分析音频数据出错."},
      {5, "Open audio file stream failed."},
      {6, "Close audio file stream failed."},
      {7, "哎呀，网络不给力哦，稍后再试吧"},
      {8, "Audio queue creation failed."},
      {9, "Audio buffer allocation failed."},
      {10, "Queueing of audio buffer failed."},
      {11, "Audio queue add listener failed."},
      {12, "Audio queue remove listener failed."},
      {13, "Audio queue start failed."},
      {14, "Audio queue dispose failed."},
      {15, "Audio queue buffers don't match."},
      {16, "Audio queue dispose failed."},
      {17, "Audio queue stop failed."},
      {18, "Audio queue flush failed."},
      {19, "Audio playback failed"},
      {20, "Audio queue get current time failed."},
      {21, "Audio packets are larger than kAQBufSize."},
      {22, "Audio playback failed"},
      {-1, "Audio playback failed"},
      {1000, "Audio playback failed"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(S::stringForErrorCode(code), text) << "code " << code;
}

TEST(AudioStreamerProbe, AnAddressExistsWhenItsServerAnswersAtAll) {
  test::LoopbackHttpServer http;
  std::atomic<int> heads{0}, gets{0};
  http.server().Get("/rec/a.aac", [&](const httplib::Request& req, httplib::Response& res) {
    ++(req.method == "HEAD" ? heads : gets);
    res.set_content("body", "audio/aac");
  });
  http.start();
  EXPECT_TRUE(AudioStreamer::isUrlExisted(http.url("/rec/a.aac")));
  EXPECT_TRUE(AudioStreamer::isUrlExisted(http.url("/rec/none.aac"))) << "a 404 is an answer too";
  EXPECT_EQ(heads.load(), 1);
  EXPECT_EQ(gets.load(), 0);
  EXPECT_FALSE(AudioStreamer::isUrlExisted("http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/a"));
}

}  // namespace
}  // namespace zorva
