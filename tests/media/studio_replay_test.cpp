// The studio's replay side on the manual clock: range, speakers, real-time replay in 500 ms ticks
// through the local player, export, and the ways a replay ends.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "media/base/MediaLog.h"
#include "tests/media/support/StudioFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

using namespace std::chrono_literals;
using testing::ClockSleeper;
using testing::FakeLocalOutput;
using testing::FileRecord;
using testing::packet_bytes;
using testing::read_records;
using testing::write_record_file;

constexpr std::uint32_t kStart = 1000000;  // the recording's start on its own clock

struct ReplayObserver : IAudioStudioReplayObserver {
  std::mutex lock;
  std::condition_variable done;
  int reason = -1;
  std::uint32_t range_start = 0;
  int calls = 0;
  void OnReplayStopped(AudioStudioReason r, std::uint32_t start) override {
    std::lock_guard g(lock);
    reason = r;
    range_start = start;
    ++calls;
    done.notify_all();
  }
  int wait() {
    std::unique_lock g(lock);
    done.wait(g, [&] { return calls > 0; });
    return reason;
  }
};

// Ten minutes of packets every 20 ms: speaker 5 alone, except speakers 7 and 8 in turn during the
// second minute (both of its ends included, as a range is).
std::vector<FileRecord> ten_minutes() {
  std::vector<FileRecord> records;
  for (std::uint32_t t = 0, seq = 0; t < 600000; t += 20, ++seq) {
    std::uint32_t uid = t >= 60000 && t <= 120000 ? 7 + seq % 2 : 5;
    records.push_back({kStart + t, packet_bytes(uid, 21, seq)});
  }
  return records;
}

struct StudioReplay : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ClockSleeper> sleeper = std::make_shared<ClockSleeper>(clock);
  std::shared_ptr<FakeLocalOutput> output = std::make_shared<FakeLocalOutput>();
  zorva::test::TempDir dir;
  std::string path = (dir / "ten.zrec").string();
  ReplayObserver observer;

  void SetUp() override {
    media_clock_use(clock);
    backend_init();
    sleeper->on_sleep = [this](std::uint32_t) { output->drain(); };
  }
  void TearDown() override {
    backend_cleanup();
    media_clock_use(nullptr);
  }
  void write_ten_minutes() {
    RecordHeader h;
    h.start = kStart;
    h.stop = kStart + 600000;
    h.counts = (3u << 16) | 1u;
    h.packets = 30000;
    write_record_file(path, h, ten_minutes());
  }
};

TEST_F(StudioReplay, MinuteOfATenMinuteFilePlaysInHalfSecondTicksAndEndsWith3) {
  write_ten_minutes();
  CAudioStudio studio(output, sleeper);
  std::uint32_t length = 0;
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), &length), 1);
  EXPECT_EQ(length, 600000u);
  EXPECT_EQ(studio.ReplayPrepare(path.c_str(), &length), 0) << "a file is already open";
  ASSERT_EQ(studio.ReplayRange(60000, 120000), 1);
  int uids[8] = {};
  ASSERT_EQ(studio.ReplayUids(uids, 8), 2);
  EXPECT_EQ(uids[0], 7);
  EXPECT_EQ(uids[1], 8);
  EXPECT_EQ(studio.ReplayProgress(), -1);

  struct Tick {
    std::uint32_t at, ms;
    int progress;
    std::uint32_t position;
  };
  std::vector<Tick> ticks;
  const std::uint32_t began = now();
  sleeper->on_sleep = [&](std::uint32_t ms) {
    output->drain();
    ticks.push_back({now() - began, ms, studio.ReplayProgress(), studio.ReplayPosition()});
  };
  ASSERT_EQ(studio.ReplayStart(&observer), 1);
  EXPECT_EQ(observer.wait(), kStudioLimitOrEnd);
  EXPECT_EQ(observer.range_start, 60000u);
  EXPECT_FALSE(studio.ReplayState());

  // Ticks of 500 ms until the range is played, then at most the wait for the streams to play out.
  std::size_t half_seconds = 0;
  while (half_seconds < ticks.size() && ticks[half_seconds].ms == 500) ++half_seconds;
  EXPECT_GE(half_seconds, 119u);
  EXPECT_LE(half_seconds, 121u);
  const std::uint32_t ended = ticks.back().at;
  EXPECT_GE(ended, 60000u);
  EXPECT_LE(ended, 61000u);
  int last_progress = 0;
  std::uint32_t last_position = 60000;
  for (std::size_t i = 0; i < half_seconds; ++i) {
    EXPECT_GE(ticks[i].progress, last_progress);
    EXPECT_GE(ticks[i].position, last_position);
    // A tick queues no packet later than the time played so far.
    EXPECT_LE(ticks[i].position, 60000 + ticks[i].at) << i;
    last_progress = ticks[i].progress;
    last_position = ticks[i].position;
  }
  // A tick sees what the previous one queued.
  EXPECT_LE(ticks.front().progress, 1);
  EXPECT_GE(ticks[half_seconds - 1].progress, 99);
  EXPECT_GE(last_position, 119500u);
  EXPECT_EQ(output->added, 2) << "one stream per speaker of the minute";
  EXPECT_EQ(output->removed, 2);
  EXPECT_EQ(output->closes, 1);
  EXPECT_EQ(output->format.rate, 8000);
  EXPECT_GT(output->pulled, 2900L * 320) << "the minute's packets were decoded and played";
  EXPECT_EQ(studio.ReplayPosition(), 60000u);
  EXPECT_EQ(studio.ReplayClose(), 1);
}

// A take of a room holds the user's own voice as its local copy (one frame every 20 ms, frame
// number 0 on each, packet numbers 2 apart) and a member's voice as full messages (four frames
// every 80 ms, no frame numbers).
std::vector<std::uint8_t> take_packet(std::uint32_t kind, std::uint32_t uid, std::uint32_t seq, std::uint32_t frame_seq,
                                      int frames) {
  media_packet_header h{};
  h.kind = kind;
  h.uid = uid;
  h.ssid = 87001;
  h.seq = seq;
  h.stamp = seq * 10;
  h.frame_seq = frame_seq;
  h.payload_type = 21;
  std::vector<std::uint8_t> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  for (int i = 0; i < frames; ++i) {
    const auto& f = testing::studio_speex_frames()[(seq + static_cast<std::uint32_t>(i)) % testing::studio_speex_frames().size()];
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

std::atomic<int> g_rewinds{0};
int count_rewinds(const char* format, ...) {
  if (std::strstr(format, "rewind")) ++g_rewinds;
  return 0;
}

// Three seconds of the user's own voice; the member speaks only in the last 240 ms: three packets,
// twelve frames, fewer than a stream holds back before it starts playing.
struct TwoSpeakerTake : StudioReplay {
  static constexpr std::uint32_t kOwn = 10001, kMember = 87101, kLength = 3000;
  static constexpr std::uint32_t kOwnFrames = kLength / 20 + 1, kMemberFrames = 12;
  void write_take() {
    std::vector<FileRecord> records;
    for (std::uint32_t t = 0; t <= kLength; t += 20) {
      records.push_back({kStart + t, take_packet(kKindLocalCopy, kOwn, 2 + t / 10, 0, 1)});
      if (t >= kLength - 240 && t < kLength && (t - (kLength - 240)) % 80 == 0)
        records.push_back({kStart + t + 1, take_packet(kKindFullMessage, kMember, 40 + t / 40, 0xFFFFFFFFu, 4)});
    }
    RecordHeader h;
    h.start = kStart;
    h.stop = kStart + kLength;
    write_record_file(path, h, records);
  }
  void SetUp() override {
    StudioReplay::SetUp();
    g_rewinds = 0;
    previous_hook = get_log_hook();
    media_set_log_hook(count_rewinds);
  }
  void TearDown() override {
    media_set_log_hook(previous_hook);
    StudioReplay::TearDown();
  }
  media_log_hook previous_hook = nullptr;
};

// Every frame of both speakers is played, also when a tick comes late and queues more than half a
// second at once, and the replay ends with its range, not after a wait for frames held back.
TEST_F(TwoSpeakerTake, EveryFrameIsPlayedAndTheReplayEndsWithItsRange) {
  write_take();
  CAudioStudio studio(output, sleeper);
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
  int uids[4] = {};
  ASSERT_EQ(studio.ReplayUids(uids, 4), 2);
  int sleeps = 0;
  sleeper->on_sleep = [&](std::uint32_t) {
    // The third tick wakes 400 ms late: it queues 900 ms of the user's voice at once.
    if (++sleeps == 3) clock->advance(std::chrono::milliseconds(400));
    output->drain();
  };
  const std::uint32_t began = now();
  ASSERT_EQ(studio.ReplayStart(&observer), 1);
  EXPECT_EQ(observer.wait(), kStudioLimitOrEnd);
  const std::uint32_t took = now() - began;
  EXPECT_GE(took, kLength);
  EXPECT_LE(took, kLength + 1000) << "the replay waited for frames that were never played";
  EXPECT_EQ(output->added, 2) << "one stream per speaker";
  EXPECT_EQ(output->removed, 2);
  EXPECT_EQ(output->pulled, static_cast<long>(kOwnFrames + kMemberFrames) * 320) << "every frame was heard";
  EXPECT_EQ(g_rewinds.load(), 0) << "the frames' numbers are the network's, not the replay's";
  EXPECT_EQ(studio.ReplayClose(), 1);
}

// A stop while the streams play out (a sound device that has stopped taking sound) ends the replay
// at once, not after the wait for the streams.
TEST_F(TwoSpeakerTake, AStopWhileTheStreamsPlayOutReturnsAtOnce) {
  write_take();
  CAudioStudio studio(output, sleeper);
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
  std::mutex lock;
  std::condition_variable changed;
  bool draining = false;
  sleeper->on_sleep = [&](std::uint32_t ms) {
    if (ms != 50) return output->drain();
    // The first wait for the streams: nothing is pulled any more, and the replay thread is held in
    // its next wait until the stop is under way.
    std::lock_guard g(lock);
    if (draining) return;
    draining = true;
    sleeper->hold();
    changed.notify_all();
  };
  ASSERT_EQ(studio.ReplayStart(&observer), 1);
  {
    std::unique_lock g(lock);
    changed.wait(g, [&] { return draining; });
  }
  const std::uint32_t stopped_at = now();
  std::thread releaser([&] {
    while (studio.ReplayState()) std::this_thread::yield();
    sleeper->release();
  });
  EXPECT_EQ(studio.ReplayStop(), 1);
  releaser.join();
  EXPECT_LE(now() - stopped_at, 500u) << "the stop waited for the streams to play out";
  EXPECT_EQ(observer.calls, 0) << "a stop reports nothing";
  EXPECT_EQ(output->removed, 2);
  EXPECT_EQ(studio.ReplayClose(), 1);
}

TEST_F(StudioReplay, RangeRefusalsAndExportKeepingPacketTimes) {
  write_ten_minutes();
  CAudioStudio studio(output, sleeper);
  EXPECT_EQ(studio.ReplayRange(0, 1000), 0) << "no file open";
  EXPECT_EQ(studio.ReplayUids(nullptr, 0), -1);
  EXPECT_EQ(studio.ReplayExport((dir / "x.zrec").string().c_str()), 0);
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
  EXPECT_EQ(studio.ReplayRange(5000, 5000), 0);
  EXPECT_EQ(studio.ReplayRange(6000, 5000), 0);
  EXPECT_EQ(studio.ReplayRange(0, 600001), 0) << "beyond the file's length";
  ASSERT_EQ(studio.ReplayRange(60000, 120000), 1);

  const std::string exported = (dir / "minute.zrec").string();
  ASSERT_EQ(studio.ReplayExport(exported.c_str()), 1);
  RecordHeader header;
  const auto records = read_records(exported, &header);
  EXPECT_EQ(header.start, kStart + 60000);
  EXPECT_EQ(header.stop, kStart + 120000);
  EXPECT_EQ(header.counts, (2u << 16) | 1u);
  // Packets from 60000 up to and including 120000 ms, times and bytes unchanged.
  const auto source = ten_minutes();
  ASSERT_EQ(records.size(), 3001u);
  EXPECT_EQ(header.packets, 3001u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(records[i].time, source[3000 + i].time) << i;
    ASSERT_EQ(records[i].packet, source[3000 + i].packet) << i;
  }
  ASSERT_EQ(studio.ReplayClose(), 1);
  EXPECT_EQ(studio.ReplayClose(), 0);

  // The export replays as exactly that minute.
  std::uint32_t length = 0;
  ASSERT_EQ(studio.ReplayPrepare(exported.c_str(), &length), 1);
  EXPECT_EQ(length, 60000u);
  int uids[1] = {};
  EXPECT_EQ(studio.ReplayUids(uids, 1), 1) << "at most the capacity";
}

TEST_F(StudioReplay, PayloadType5EndsTheReplayWith4) {
  RecordHeader h;
  h.start = kStart;
  h.stop = kStart + 10000;
  write_record_file(path, h, {{kStart + 100, packet_bytes(5, 5, 1, 20)}, {kStart + 200, packet_bytes(5, 5, 2, 20)}});
  CAudioStudio studio(output, sleeper);
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
  ASSERT_EQ(studio.ReplayStart(&observer), 1);
  EXPECT_EQ(observer.wait(), kStudioPlayerRefused);
  EXPECT_EQ(observer.range_start, 0u);
  EXPECT_EQ(output->added, 0);
}

TEST_F(StudioReplay, WithoutAPlayerTheReplayEndsWith4) {
  write_ten_minutes();
  output->can_open = false;
  CAudioStudio studio(output, sleeper);
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
  ASSERT_EQ(studio.ReplayStart(&observer), 1);
  EXPECT_EQ(observer.wait(), kStudioPlayerRefused);
}

// A recording with no pre-record and no packet has stop = start: its range is empty.
TEST_F(StudioReplay, EmptyRangeEndsWithoutDividingByZero) {
  RecordHeader h;
  h.start = h.stop = kStart;
  write_record_file(path, h, {});
  CAudioStudio studio(output, sleeper);
  std::uint32_t length = 99;
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), &length), 1);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(studio.ReplayRange(0, 0), 0);
  std::vector<int> progress;
  sleeper->on_sleep = [&](std::uint32_t) { progress.push_back(studio.ReplayProgress()); };
  ASSERT_EQ(studio.ReplayStart(&observer), 1);
  EXPECT_EQ(observer.wait(), kStudioLimitOrEnd);
  ASSERT_FALSE(progress.empty());
  for (int p : progress) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 100);
  }
}

TEST_F(StudioReplay, WhileReplayingTheFileIsLeftAloneAndStopReportsNothing) {
  write_ten_minutes();
  CAudioStudio studio(output, sleeper);
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 1);
  sleeper->hold();
  ASSERT_EQ(studio.ReplayStart(&observer), 1);
  sleeper->wait_for_sleeps(1);
  EXPECT_TRUE(studio.ReplayState());
  EXPECT_EQ(studio.ReplayStart(&observer), 0);
  EXPECT_EQ(studio.ReplayClose(), 0);
  EXPECT_EQ(studio.ReplayRange(0, 1000), 0);
  int uids[4];
  EXPECT_EQ(studio.ReplayUids(uids, 4), -1);
  EXPECT_EQ(studio.ReplayExport((dir / "x.zrec").string().c_str()), 0);
  EXPECT_EQ(studio.ReplayProgress(), 0);
  std::thread releaser([&] {
    while (studio.ReplayState()) std::this_thread::yield();
    sleeper->release();
  });
  EXPECT_EQ(studio.ReplayStop(), 1);
  releaser.join();
  EXPECT_EQ(studio.ReplayStop(), 0);
  EXPECT_EQ(observer.calls, 0);
  EXPECT_EQ(studio.ReplayClose(), 1);
}

// Files cut off while written, or damaged: the records they hold stay usable, and no record length
// is trusted beyond the bytes the file has.
TEST_F(StudioReplay, CutOffAndDamagedFilesKeepWhatTheyHold) {
  RecordHeader start_header;  // what a recording writes first
  start_header.start = start_header.stop = kStart;
  std::vector<FileRecord> records;
  for (std::uint32_t i = 0; i < 100; ++i) records.push_back({kStart + 20 * i, packet_bytes(5 + i % 2, 21, i)});
  write_record_file(path, start_header, records);
  // Cut in the middle of the last record.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10);

  CAudioStudio studio(output, sleeper);
  std::uint32_t length = 0;
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), &length), 1);
  EXPECT_EQ(length, 98u * 20) << "up to the last whole record";
  int uids[4] = {};
  EXPECT_EQ(studio.ReplayUids(uids, 4), 2);
  const std::string exported = (dir / "cut-export.zrec").string();
  ASSERT_EQ(studio.ReplayRange(0, length), 1);
  ASSERT_EQ(studio.ReplayExport(exported.c_str()), 1);
  EXPECT_EQ(read_records(exported).size(), 99u);
  ASSERT_EQ(studio.ReplayClose(), 1);

  // A record claiming 4 GB: the file ends there.
  std::string bytes = zorva::test::readWholeFile(path);
  bytes.resize(20 + 10 * (8 + 48));
  const std::uint8_t huge[8] = {0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF};
  bytes.append(reinterpret_cast<const char*>(huge), 8);
  bytes.append(std::string(100, '\0'));
  zorva::test::writeWholeFile(path, bytes);
  ASSERT_EQ(studio.ReplayPrepare(path.c_str(), &length), 1);
  EXPECT_EQ(length, 9u * 20);
  EXPECT_EQ(studio.ReplayUids(uids, 4), 2);
  ASSERT_EQ(studio.ReplayClose(), 1);

  // Not a record file at all.
  zorva::test::writeWholeFile(path, "ZRE");
  EXPECT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 0);
  zorva::test::writeWholeFile(path, std::string(40, 'x'));
  EXPECT_EQ(studio.ReplayPrepare(path.c_str(), nullptr), 0);
  EXPECT_EQ(studio.ReplayPrepare((dir / "none.zrec").string().c_str(), nullptr), 0);
}

// The real-time waits of the replay and of a voice note's playback end as soon as their owner stops
// them, not at the end of the tick: a wait of 49 days ends at a wake (or the test never ends).
TEST(StudioSleeperTest, AWakeEndsTheRealWaitUnderWay) {
  const auto sleeper = StudioSleeper::real();
  std::atomic<bool> ended{false};
  std::thread waiter([&] {
    sleeper->sleep_ms(0xFFFFFFFFu);
    ended = true;
  });
  // A wake before the wait began does not shorten it: wake until the wait has ended.
  while (!ended.load()) {
    sleeper->wake();
    std::this_thread::yield();
  }
  waiter.join();
}

}  // namespace
}  // namespace zorva::media
