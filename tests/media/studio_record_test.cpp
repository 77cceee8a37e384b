// The studio's recorder on the manual clock: the pre-record cache, the 6-minute limit, the header's
// speaker and payload counts, write failures, and a stop racing the 6-minute stop.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "media/base/MediaLog.h"
#include "tests/media/support/StudioFixture.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

using namespace std::chrono_literals;
using testing::packet_buffer;
using testing::read_records;

struct CountingObserver : IAudioStudioRecordObserver {
  std::atomic<int> calls{0};
  std::atomic<int> last{-1};
  void OnRecordStopped(AudioStudioReason reason) override {
    last = reason;
    ++calls;
  }
};

struct StudioRecord : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  zorva::test::TempDir dir;
  std::string path = (dir / "rec.zrec").string();
  CountingObserver observer;
  std::uint32_t seq = 0;

  void SetUp() override { media_clock_use(clock); }
  void TearDown() override { media_clock_use(nullptr); }

  // One packet every 20 ms for `ms`, speakers and payload types taken in turn.
  void feed_for(CAudioStudio& studio, int ms, std::vector<std::uint32_t> uids = {7},
                std::vector<std::uint32_t> payload_types = {21}) {
    for (int t = 0; t < ms; t += 20) {
      clock->advance(20ms);
      ++seq;
      audio_buffer* b = packet_buffer(uids[seq % uids.size()], payload_types[seq % payload_types.size()], seq);
      if (studio.RecordFeed(b, nullptr) == 0) buf_release(b);
    }
  }
};

// A broken invariant of the studio: one log line naming the source file's last path component, the
// function and the line, and false to the caller, which then puts the studio right; the process
// goes on. A holding invariant logs nothing. A whole recording and its replay break none.
TEST_F(StudioRecord, ABrokenInvariantIsLoggedAndTheStudioGoesOn) {
  zorva::test::LogTrap log(dir / "log");
  const media_log_hook before = get_log_hook();
  media_set_log_hook(nullptr);
  EXPECT_TRUE(AudioStudioAssert(true, "studio/audiostudio/AudioStudio.cpp", "RecordStart", 12));
  EXPECT_FALSE(AudioStudioAssert(false, "studio/audiostudio/AudioStudio.cpp", "RecordStart", 131));
  EXPECT_FALSE(AudioStudioAssert(false, "LocalPlayer.cpp", "Play", 7));
  {
    CAudioStudio studio;
    ASSERT_EQ(studio.RecordSwitchPrerecord(true), 1);
    feed_for(studio, 200);
    ASSERT_EQ(studio.RecordStart(path.c_str(), &observer, nullptr), 1);
    feed_for(studio, 200);
    ASSERT_EQ(studio.RecordStop(nullptr, nullptr), 1);
    ASSERT_EQ(studio.RecordStart(path.c_str(), &observer, nullptr), 1);
    ASSERT_EQ(studio.RecordStop(nullptr, nullptr), 1);
    ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
    ASSERT_EQ(studio.ReplayClose(), 1);
    ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
  }
  media_set_log_hook(before);
  const std::string text = log.everything();
  EXPECT_NE(text.find("assert failed: AudioStudio.cpp:RecordStart:131"), std::string::npos) << text;
  EXPECT_NE(text.find("assert failed: LocalPlayer.cpp:Play:7"), std::string::npos) << text;
  EXPECT_EQ(text.find("RecordStart:12"), std::string::npos) << text;
  EXPECT_EQ(text.find("studio/audiostudio"), std::string::npos) << text;
  // The console and the log file hold each line: count by kind, not by number.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("assert failed: AudioStudio.cpp:"), count("assert failed: AudioStudio.cpp:RecordStart:131"))
      << "the recording broke no invariant:\n" << text;
  EXPECT_EQ(count("assert failed: AudioStudioReplay.cpp"), 0u) << "the replay broke no invariant:\n" << text;
  EXPECT_EQ(observer.calls, 0);
}

TEST_F(StudioRecord, PrerecordCacheGivesAtMostTheLastMinute) {
  struct Case {
    int fed_ms;
    std::uint32_t pre_ms;
    std::size_t records;
  } cases[] = {{90000, 60000, 3001}, {20000, 19980, 1000}};
  for (const auto& c : cases) {
    CAudioStudio studio;
    ASSERT_EQ(studio.RecordSwitchPrerecord(true), 1);
    feed_for(studio, c.fed_ms);
    const std::uint32_t started = now();
    std::uint32_t pre = 0;
    ASSERT_EQ(studio.RecordStart(path.c_str(), &observer, &pre), 1);
    EXPECT_EQ(pre, c.pre_ms) << c.fed_ms;
    std::uint32_t total = 0, packets = 0;
    ASSERT_EQ(studio.RecordStop(&total, &packets), 1);
    EXPECT_EQ(total, pre);
    EXPECT_EQ(packets, c.records);
    RecordHeader header;
    const auto records = read_records(path, &header);
    ASSERT_EQ(records.size(), c.records) << c.fed_ms;
    EXPECT_EQ(header.start, started - pre);
    EXPECT_EQ(records.front().time, started - pre) << "the oldest cached packet first";
    EXPECT_EQ(records.back().time, started);
    EXPECT_GT(studio.cached_packets(), 0) << "the cached packets stay cached";
  }
}

TEST_F(StudioRecord, SixMinuteLimitWritesTheCrossingPacketAndTellsObserver3) {
  CAudioStudio studio;
  ASSERT_EQ(studio.RecordStart(path.c_str(), &observer, nullptr), 1);
  const std::uint32_t start = now();
  feed_for(studio, 359980);
  EXPECT_TRUE(studio.RecordState());
  EXPECT_EQ(observer.calls, 0);
  feed_for(studio, 20);  // this packet reaches 360000 ms
  EXPECT_FALSE(studio.RecordState());
  EXPECT_EQ(observer.calls, 1);
  EXPECT_EQ(observer.last, kStudioLimitOrEnd);
  EXPECT_EQ(studio.RecordStop(nullptr, nullptr), 0);
  feed_for(studio, 1000);  // nothing records any more

  RecordHeader header;
  const auto records = read_records(path, &header);
  EXPECT_EQ(header.start, start);
  EXPECT_EQ(header.stop - header.start, 360000u);
  EXPECT_EQ(header.packets, 18000u);
  EXPECT_EQ(records.size(), 18000u);
  EXPECT_EQ(std::filesystem::file_size(path), 20u + 18000u * (8 + 28 + 20));
}

TEST_F(StudioRecord, HeaderCountsEachSpeakerAndPayloadTypeOnce) {
  CAudioStudio studio;
  std::uint32_t pre = 99;
  ASSERT_EQ(studio.RecordStart(path.c_str(), &observer, &pre), 1);
  EXPECT_EQ(pre, 0u) << "no cache, nothing pre-recorded";
  feed_for(studio, 10000, {7, 8, 9}, {21, 0});
  std::uint32_t total = 0, packets = 0;
  ASSERT_EQ(studio.RecordStop(&total, &packets), 1);
  EXPECT_EQ(total, 10000u);
  EXPECT_EQ(packets, 500u);
  RecordHeader header;
  read_records(path, &header);
  EXPECT_EQ(header.counts, (3u << 16) | 2u);
  EXPECT_EQ(header.uids(), 3u);
  EXPECT_EQ(header.packets, 500u);
  EXPECT_EQ(observer.calls, 0);
}

TEST_F(StudioRecord, IdleStudioLeavesBuffersWithTheCallerAndSwitchingRules) {
  CAudioStudio studio;
  audio_buffer* b = packet_buffer(7, 21, 1);
  EXPECT_EQ(studio.RecordFeed(b, nullptr), 0);
  buf_release(b);  // still ours

  // The late list is released by the studio once it takes packets.
  ASSERT_EQ(studio.RecordSwitchPrerecord(true), 1);
  audio_buffer late;
  buf_list_init(&late);
  buf_link_tail(&late, packet_buffer(7, 21, 2));
  EXPECT_EQ(studio.RecordFeed(nullptr, &late), 1);
  EXPECT_TRUE(buf_list_empty(&late));
  feed_for(studio, 1000);
  EXPECT_EQ(studio.cached_packets(), 50);

  ASSERT_EQ(studio.RecordStart(path.c_str(), &observer, nullptr), 1);
  EXPECT_EQ(studio.RecordStart(path.c_str(), &observer, nullptr), 0) << "one recording at a time";
  EXPECT_EQ(studio.RecordSwitchPrerecord(false), 0) << "refused while recording";
  EXPECT_EQ(studio.cached_packets(), 50);
  ASSERT_EQ(studio.RecordStop(nullptr, nullptr), 1);
  EXPECT_EQ(studio.RecordStop(nullptr, nullptr), 0);
  EXPECT_EQ(studio.RecordSwitchPrerecord(false), 1);
  EXPECT_EQ(studio.cached_packets(), 0);
  EXPECT_EQ(studio.RecordStart((dir / "missing" / "x.zrec").string().c_str(), &observer, nullptr), 0);
}

TEST_F(StudioRecord, WriteFailureEndsTheRecordingWithObserver2) {
  // A file that cannot take even the header refuses the recording at its start.
  if (std::filesystem::exists("/dev/full")) {
    CAudioStudio full;
    EXPECT_EQ(full.RecordStart("/dev/full", &observer, nullptr), 0);
    EXPECT_FALSE(full.RecordState());
    EXPECT_EQ(observer.calls, 0);
  }
  // A file that may grow no further than its first packets fails the next packet written (in a
  // process of its own: the size limit holds for every file of the process).
  const auto fill_a_small_file = [this] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t bytes = kRecordHeaderSize + 10 * 56;
    const rlimit small{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &small);
    CAudioStudio studio;
    if (studio.RecordStart(path.c_str(), &observer, nullptr) != 1) std::_Exit(2);
    feed_for(studio, 1000);
    std::_Exit(!studio.RecordState() && observer.calls == 1 && observer.last == kStudioFileError ? 0 : 1);
  };
  EXPECT_EXIT(fill_a_small_file(), ::testing::ExitedWithCode(0), "");
}

// A stop from the client and the 6-minute stop on the feeding thread meet: exactly one of them
// finishes the file, and the header it leaves is whole.
TEST_F(StudioRecord, StopRacingTheSixMinuteStopFinishesTheFileOnce) {
  for (int round = 0; round < 40; ++round) {
    CAudioStudio studio;
    CountingObserver obs;
    ASSERT_EQ(studio.RecordStart(path.c_str(), &obs, nullptr), 1);
    const std::uint32_t start = now();
    feed_for(studio, 20);
    clock->advance(359980ms);  // the next packet crosses the limit
    std::atomic<bool> go{false};
    std::thread feeder([&] {
      while (!go) std::this_thread::yield();
      audio_buffer* b = packet_buffer(7, 21, 99);
      if (studio.RecordFeed(b, nullptr) == 0) buf_release(b);
    });
    go = true;
    if (round % 2) std::this_thread::yield();
    const int stopped = studio.RecordStop(nullptr, nullptr);
    feeder.join();
    EXPECT_EQ(stopped + obs.calls.load(), 1) << round;
    if (obs.calls) {
      EXPECT_EQ(obs.last, kStudioLimitOrEnd);
    }
    RecordHeader header;
    const auto records = read_records(path, &header);
    EXPECT_EQ(header.start, start);
    EXPECT_EQ(header.packets, records.size()) << round;
    EXPECT_GE(header.stop - header.start, 360000u) << round;
  }
}

}  // namespace
}  // namespace zorva::media
